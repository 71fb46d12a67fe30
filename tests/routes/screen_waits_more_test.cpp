// More screen actions that wait and then write, run through the table of waits: a
// group's delete (on its page and in the list), rename and member taken off, customers
// told of an offer, a loan line's delete and write-off, an investor deleted from his
// page, a profit calculation's delete and a transfer taken back, each with the world
// moved while its question stands.
#include "screen_waits.h"

#include <cstdlib>

#include "features/comms/group_detail_screen.h"
#include "features/comms/offer_screens.h"
#include "features/comms/tags_manager_screen.h"
#include "features/common/money/wallet_controls.h"
#include "features/loans/loan_adjust_screens.h"
#include "features/loans/loan_entry_view_screen.h"
#include "features/tools/investor_detail_screen.h"
#include "features/tools/profit_split_screens.h"

namespace qirvane {
namespace {

class MoreScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    // The customer is a member of the group.
    run(u"INSERT INTO party_tags (id, business_id, tag_id, party_id, created_at, updated_at) "
        "VALUES ('pt-1', '%1', 'tag-1', '%2', 0, 0)"_s.arg(biz.businessId, customerParty));
  }
};

// Answers the name prompt with a new name, when it is still there.
void newName(ScreenWaits&) {
  if (auto* field = findShown<QLineEdit>(u"nameField"_s)) {
    field->setText(u"Retail buyers"_s);
    findShown<QPushButton>(u"nameSave"_s)->click();
  }
  settle();
}

// What the loan person's book stands at, as stored.
qint64 loanBalance(ScreenWaits& t) { return t.app().read(loanRepoProvider).balanceOf(u"loan-1"_s); }

// The group's members as stored, one after the other.
QString membersOf(ScreenWaits& t, const QString& group) {
  return t.value(u"SELECT COALESCE(group_concat(party_id), '') FROM party_tags WHERE tag_id = ? AND deleted_at IS NULL"_s, group);
}

std::vector<WaitingAction> moreWaitingActions() {
  return {
      {"group_delete", "/group/tag-1", "tags", "tag-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<GroupDetailScreen>(p)->deleteGroup();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE tags SET name = 'Wholesale buyers', updated_at = 1718460000 WHERE id = ?", "name",
       "Wholesale buyers"},
      {"groups_list_delete", "/tags", "tags", "tag-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<TagsManagerScreen>(p)->deleteGroup(u"tag-1"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE tags SET name = 'Wholesale buyers', updated_at = 1718460000 WHERE id = ?", "name",
       "Wholesale buyers"},
      {"group_rename", "/group/tag-1", "tags", "tag-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<GroupDetailScreen>(p)->rename();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QLineEdit>(u"nameField"_s) != nullptr; }));
       },
       newName, {}, "UPDATE tags SET color = '#2e7d32', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(color, '') FROM tags WHERE id = ?"_s, u"tag-1"_s), u"#2e7d32"_s)
             << "the change that arrived is kept";
         EXPECT_EQ(t.value(u"SELECT name FROM tags WHERE id = ?"_s, u"tag-1"_s), u"Retail buyers"_s) << "the new name is written";
       }},
      {"group_member_remove", "/group/tag-1", "tags", "tag-1",
       [](ScreenWaits& t, QWidget* p) {
         ScreenWaits::page<GroupDetailScreen>(p)->removeMember(t.customerParty);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, nullptr, nullptr, nullptr, {}, {},
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(membersOf(t, u"tag-1"_s), t.customerParty) << "the group that went keeps its members";
       }},
      // Customers told of an offer: one another device took away or renamed while the
      // question stood is told to nobody, or told as it now reads.
      {"offer_notify", "/offers", "offers", "offer-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<OffersScreen>(p)->notify(u"offer-1"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Customers notified (0)"_s, u"Customers notified (1)"_s},
       "UPDATE offers SET title = 'Eid sale, all fans', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM notifications WHERE kind = 'new_offer' AND body <> ?"_s, u"Eid sale, all fans"_s), 0)
             << "no customer told of the offer as it read before";
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM notifications WHERE kind = 'new_offer' AND body = ?"_s, u"Eid sale, all fans"_s), 1)
             << "the customer is told of it as it now reads";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM notifications WHERE kind = ?"_s, u"new_offer"_s), 0) << "nobody told of an offer that went";
       }},
      {"loan_line_delete", "/loan/loan-1/line/ltx-1", "loan_txns", "ltx-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<LoanEntryViewScreen>(p)->remove();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE loan_txns SET note = 'Paid back half', updated_at = 1718460000 WHERE id = ?", "note",
       "Paid back half"},
      // The whole 2,000 written off; the line it stands on changed to 500 or went while
      // "Mark dead" asked. What is written off is never more than is left.
      {"loan_write_off", "/loan/loan-1/dead", "loan_txns", "ltx-1",
       [](ScreenWaits&, QWidget* p) {
         auto* screen = ScreenWaits::page<LoanWriteOffScreen>(p);
         // Open once the book is read: the whole of it stands in the amount.
         auto* amount = screen->findChild<WalletAmountField*>(u"loanAdjustAmount"_s);
         ASSERT_TRUE(amount);
         ASSERT_TRUE(ScreenWaits::waitShown([amount] { return !amount->text().isEmpty(); }));
         ASSERT_EQ(amount->text(), u"2000"_s);
         screen->confirm();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE loan_txns SET amount_paisa = 50000, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         const qint64 after = loanBalance(t);
         EXPECT_LE(std::llabs(after), 50000) << "no more written off than was left: " << after;
         EXPECT_TRUE(after == 0 || std::llabs(after) == 50000) << "written off whole, or not at all: " << after;
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(loanBalance(t), 0) << "nothing written off a book with nothing open";
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM loan_txns WHERE loan_person_id = ? AND deleted_at IS NULL"_s, u"loan-1"_s), 0);
       }},
      {"investor_detail_delete", "/tools/investor/inv-1", "investors", "inv-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<InvestorDetailScreen>(p)->openMenu();
         ScreenWaits::chooseRow(u"invMenuDelete"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE investors SET phone = '03001112223', updated_at = 1718460000 WHERE id = ?", "phone",
       "03001112223"},
      {"profit_split_delete", "/tools/profit-split/split-1", "profit_splits", "split-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ProfitSplitDetailScreen>(p)->deleteSplit();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE profit_splits SET note = 'Counted again', updated_at = 1718460000 WHERE id = ?",
       "note", "Counted again"},
      {"stock_transfer_take_back", "/products/stock-in/history", "stock_movements", "move-sent",
       [](ScreenWaits&, QWidget* p) {
         auto* history = ScreenWaits::page<StockHistoryScreen>(p);
         history->goTab(1);
         settle();
         const QList<StockHistoryRow> rows = history->shownRows(1);
         const auto sent = std::find_if(rows.begin(), rows.end(), [](const StockHistoryRow& r) { return r.move.id() == u"move-sent"; });
         ASSERT_NE(sent, rows.end()) << "the transfer shows";
         history->openRow(1, int(sent - rows.begin()));
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<StockMovementDetail>() != nullptr; }));
         ScreenWaits::shownScreen<StockMovementDetail>()->takeBackButton()->click();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE stock_movements SET note = 'Sent by van', updated_at = 1718460000 WHERE id = ?", "note",
       "Sent by van"},
  };
}

TEST_P(MoreScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, MoreScreenWaits, ::testing::ValuesIn(waitCasesOf(moreWaitingActions())), waitCaseName);

}  // namespace
}  // namespace qirvane
