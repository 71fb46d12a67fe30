// Khata and party actions that wait and then write, run through the table of waits: the
// board's bulk trash and "Add to khata group", a khata group's members added and taken
// out, its rename, hiding and delete, an installment plan cancelled, and the party
// roster's bulk trash and "Add to group", each with the world moved while it waits (the
// row trashed as a pull writes it, another device's change, the page closed).
#include "screen_waits.h"

#include "features/khatas/khata_groups_screens.h"
#include "features/ledger/ledger_details.h"
#include "features/ledger/ledger_screen.h"
#include "features/khatas/khatas_screen.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/parties/party_roster.h"

namespace qirvane {
namespace {

class KhataScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    // The first khata's plan, of two monthly installments.
    run(u"DELETE FROM installments WHERE plan_id IN (SELECT id FROM installment_plans WHERE khata_id = 'khata-000000')"_s);
    run(u"DELETE FROM installment_plans WHERE khata_id = 'khata-000000'"_s);
    run(u"INSERT INTO installment_plans (id, business_id, khata_id, total_paisa, down_payment_paisa, frequency, status, created_at, "
        "updated_at) VALUES ('plan-1', '%1', 'khata-000000', 200000, 0, 'monthly', 'active', 1718000000, 1718000000)"_s.arg(biz.businessId));
    for (int seq : {1, 2})
      run(u"INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, status, created_at, updated_at) "
          "VALUES ('inst-%2', '%1', 'plan-1', %2, %3, 100000, 0, 'pending', 1718000000, 1718000000)"_s.arg(biz.businessId)
              .arg(seq)
              .arg(1718000000 + seq * 2592000));
    // A guarantor of the shop's, on the guarantors' roster.
    run(u"INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('guar-1', '%1', 'guarantor', 'Rashid', 0, 0)"_s.arg(
        biz.businessId));
    // Two more, one standing for the first khata already.
    run(u"INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('guar-2', '%1', 'guarantor', 'Nadeem', 0, 0)"_s.arg(
        biz.businessId));
    run(u"INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('guar-3', '%1', 'guarantor', 'Saleem', 0, 0)"_s.arg(
        biz.businessId));
    run(u"INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, updated_at) "
        "VALUES ('kg-2', '%1', 'khata-000000', 'guar-2', 0, 0)"_s.arg(biz.businessId));
  }
};

bool isMember(ScreenWaits& t, const QString& group, const QString& khata) {
  return t.count(u"SELECT COUNT(*) FROM khata_group_members WHERE group_id = ? AND khata_id = '"_s + khata + u"' AND deleted_at IS NULL"_s,
                 group) > 0;
}
// A khata of the market group, as the business was made.
const QString kMarketKhata = u"khata-000013"_s;

// Taps the sheet's row of that name, when it is still there.
void tapSheetRow(const QString& name) {
  if (auto* row = findShown<QWidget>(name)) QTest::mouseClick(row, Qt::LeftButton);
  settle();
}

// Ticks the khata on the open member picker and presses its action, when it is still there.
void pickMember(const QString& khata) {
  if (auto* picker = ScreenWaits::shownScreen<KhataMemberPicker>()) {
    picker->toggle(khata);
    findShown<QPushButton>(u"pickerAction"_s)->click();
  }
  settle();
}

KhatasScreen* board(QWidget* p) { return ScreenWaits::page<KhatasScreen>(p); }

// The board's selection, as it stands after the action.
QStringList boardSelection() {
  QStringList out;
  if (auto* b = ScreenWaits::shownScreen<KhatasScreen>()) {
    if (b->selecting())
      for (const QString& id : b->selected()) out << id;
  }
  out.sort();
  return out;
}

// The khata's live guarantors, one after the other.
QString guarantorsOf(ScreenWaits& t, const QString& khata) {
  return t.value(u"SELECT COALESCE(group_concat(guarantor_party_id), '') FROM (SELECT guarantor_party_id FROM khata_guarantors "
                 "WHERE khata_id = ? AND deleted_at IS NULL ORDER BY guarantor_party_id)"_s,
                 khata);
}
// Another device's guarantor for the khata, as the pull stores it.
const char* const kGuarantorPulled =
    "INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, updated_at) "
    "SELECT 'kg-pulled', business_id, id, 'guar-3', 1718460000, 1718460000 FROM khatas WHERE id = ?";

LedgerDetailsCard* detailsOf(QWidget* p) { return ScreenWaits::page<LedgerScreen>(p)->detailsCard(); }

PartyRosterBody* roster(QWidget* p) { return ScreenWaits::page<PartyRosterBody>(p); }

std::vector<WaitingAction> khataWaitingActions() {
  return {
      // The board's bulk trash of one ticked khata: one a pull trashed while the question
      // stood is not said to be done by this device.
      {"board_delete_selected", "/khatas", "khatas", "khata-000000",
       [](ScreenWaits&, QWidget* p) {
         board(p)->enterSelect();
         board(p)->toggleSelect(u"khata-000000"_s);
         spawn(board(p)->deleteSelected(), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Done"_s}, "UPDATE khatas SET khata_no = 9001, updated_at = 1718460000 WHERE id = ?", "khata_no", "9001"},
      // "Add to khata group", the group picked as it goes or is renamed elsewhere.
      {"board_add_to_group", "/khatas", "khata_groups", "group-market",
       [](ScreenWaits&, QWidget* p) {
         board(p)->enterSelect();
         board(p)->toggleSelect(u"khata-000000"_s);
         spawn(board(p)->addSelectedToGroup(), p);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QWidget>(u"group:group-market"_s) != nullptr; }));
       },
       [](ScreenWaits&) { tapSheetRow(u"group:group-market"_s); }, {u"Done"_s},
       "UPDATE khata_groups SET name = 'Market street', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM khata_groups WHERE id = ?"_s, u"group-market"_s), u"Market street"_s);
         EXPECT_TRUE(isMember(t, u"group-market"_s, u"khata-000000"_s)) << "the khata is added to the group as it now reads";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_FALSE(isMember(t, u"group-market"_s, u"khata-000000"_s)) << "nothing added to the group that went";
       }},
      // The same, the ticked khata trashed by a pull while the group is picked.
      {"board_add_to_group_khata_gone", "/khatas", "khatas", "khata-000000",
       [](ScreenWaits&, QWidget* p) {
         board(p)->enterSelect();
         board(p)->toggleSelect(u"khata-000000"_s);
         board(p)->toggleSelect(u"khata-000001"_s);
         spawn(board(p)->addSelectedToGroup(), p);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QWidget>(u"group:group-market"_s) != nullptr; }));
       },
       [](ScreenWaits&) { tapSheetRow(u"group:group-market"_s); }, {u"Done"_s},
       "UPDATE khatas SET khata_no = 9001, updated_at = 1718460000 WHERE id = ?", "khata_no", "9001", {}, {},
       [](ScreenWaits& t, const QString& said) {
         EXPECT_FALSE(isMember(t, u"group-market"_s, u"khata-000000"_s)) << "the khata that went is no member";
         EXPECT_EQ(said, kRowGoneWords);
         // The board no longer shows the khata that went, so it could not be unticked:
         // the selection keeps only the khata still here, for another try.
         EXPECT_EQ(boardSelection(), QStringList{u"khata-000001"_s});
       }},
      // A group's page: khatas added through its picker, the group going or renamed meanwhile.
      {"group_add_khatas", "/khata-group/group-market", "khata_groups", "group-market",
       [](ScreenWaits&, QWidget*) {
         findShown<QPushButton>(u"groupAddKhatas"_s)->click();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<KhataMemberPicker>() != nullptr; }));
         settle();
       },
       [](ScreenWaits&) { pickMember(u"khata-000000"_s); }, {},
       "UPDATE khata_groups SET name = 'Market street', updated_at = 1718460000 WHERE id = ?", "name", "Market street", {}, {},
       [](ScreenWaits& t, const QString&) {
         EXPECT_FALSE(isMember(t, u"group-market"_s, u"khata-000000"_s)) << "nothing added to the group that went";
       }},
      // Khatas taken out through the picker and its question.
      {"group_remove_khatas", "/khata-group/group-market", "khata_groups", "group-market",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<KhataGroupDetailScreen>(p);
         findShown<QPushButton>(u"groupMenu"_s)->click();
         ScreenWaits::chooseRow(u"groupRemoveKhatas"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<KhataMemberPicker>() != nullptr; }));
         settle();
         pickMember(kMarketKhata);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE khata_groups SET name = 'Market street', updated_at = 1718460000 WHERE id = ?", "name",
       "Market street", {}, {},
       [](ScreenWaits& t, const QString& said) {
         EXPECT_EQ(said, kRowGoneWords) << "the user is told the group went";
       }},
      {"group_delete_khata_group", "/khata-group/group-market", "khata_groups", "group-market",
       [](ScreenWaits&, QWidget*) {
         findShown<QPushButton>(u"groupMenu"_s)->click();
         ScreenWaits::chooseRow(u"groupDelete"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE khata_groups SET name = 'Market street', updated_at = 1718460000 WHERE id = ?", "name",
       "Market street"},
      {"group_rename_khata_group", "/khata-group/group-market", "khata_groups", "group-market",
       [](ScreenWaits&, QWidget*) {
         findShown<QPushButton>(u"groupMenu"_s)->click();
         ScreenWaits::chooseRow(u"groupRename"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QLineEdit>(u"nameField"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* field = findShown<QLineEdit>(u"nameField"_s)) {
           field->setText(u"Bazaar"_s);
           findShown<QPushButton>(u"nameSave"_s)->click();
         }
         settle();
       },
       {}, "UPDATE khata_groups SET hidden = 1, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.count(u"SELECT hidden FROM khata_groups WHERE id = ?"_s, u"group-market"_s), 1) << "the change that arrived is kept";
         EXPECT_EQ(t.value(u"SELECT name FROM khata_groups WHERE id = ?"_s, u"group-market"_s), u"Bazaar"_s);
       }},
      // The group hidden from its menu, the group going or hidden from customers elsewhere.
      {"group_hide_khata_group", "/khata-group/group-market", "khata_groups", "group-market",
       [](ScreenWaits&, QWidget*) {
         findShown<QPushButton>(u"groupMenu"_s)->click();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<ActionSheetRow>(u"groupHide"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* row = findShown<ActionSheetRow>(u"groupHide"_s)) row->choose();
         settle();
       },
       {}, "UPDATE khata_groups SET hide_from_customers = 1, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.count(u"SELECT hide_from_customers FROM khata_groups WHERE id = ?"_s, u"group-market"_s), 1)
             << "the change that arrived is kept";
         EXPECT_EQ(t.count(u"SELECT hidden FROM khata_groups WHERE id = ?"_s, u"group-market"_s), 1) << "the group is hidden";
       }},
      // One member taken out from its row, the group going meanwhile.
      {"group_remove_one_khata", "/khata-group/group-market", "khata_groups", "group-market",
       [](ScreenWaits&, QWidget* p) {
         auto* screen = ScreenWaits::page<KhataGroupDetailScreen>(p);
         ASSERT_TRUE(ScreenWaits::waitShown([screen] { return screen->model()->indexOfKey(kMarketKhata) >= 0; }));
         auto* list = screen->findChild<QListView*>(u"groupList"_s);
         const QRect row = list->visualRect(screen->model()->index(screen->model()->indexOfKey(kMarketKhata)));
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, screen->rowDelegate()->removeRect(row).center());
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE khata_groups SET name = 'Market street', updated_at = 1718460000 WHERE id = ?", "name",
       "Market street"},
      // A guarantor added from the khata's page: picked while the khata goes, or while
      // another device's guarantor for it arrives.
      {"khata_guarantor_add", "/ledger/khata-000000", "khatas", "khata-000000",
       [](ScreenWaits&, QWidget* p) {
         spawn(detailsOf(p)->addGuarantor(), p);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<RichPartyPicker>() != nullptr; }));
         settle();
       },
       [](ScreenWaits&) { ScreenWaits::chooseParty(u"guar-1"_s); }, {}, kGuarantorPulled, nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(guarantorsOf(t, u"khata-000000"_s), u"guar-1,guar-2,guar-3"_s)
             << "the one picked is added, and the one that arrived is kept";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(guarantorsOf(t, u"khata-000000"_s), u"guar-2"_s) << "nobody added to a khata that went";
       }},
      // A guarantor taken off the khata, its question standing while the khata goes or
      // another device's guarantor arrives.
      {"khata_guarantor_remove", "/ledger/khata-000000", "khatas", "khata-000000",
       [](ScreenWaits&, QWidget* p) {
         spawn(detailsOf(p)->removeGuarantor(u"guar-2"_s), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, kGuarantorPulled, nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(guarantorsOf(t, u"khata-000000"_s), u"guar-3"_s) << "the one asked for goes, the one that arrived stays";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(guarantorsOf(t, u"khata-000000"_s), u"guar-2"_s) << "the khata that went keeps its guarantors";
       }},
      // An installment plan cancelled while another device cancels or changes it.
      {"installment_plan_cancel", "/installment-builder/khata-000000", "installment_plans", "plan-1",
       [](ScreenWaits&, QWidget*) {
         auto* cancel = findShown<QAbstractButton>(u"plannerCancelPlan"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([&cancel] {
           cancel = findShown<QAbstractButton>(u"plannerCancelPlan"_s);
           return cancel != nullptr;
         }));
         cancel->click();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE installment_plans SET frequency = 'weekly', updated_at = 1718460000 WHERE id = ?", nullptr,
       nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT frequency FROM installment_plans WHERE id = ?"_s, u"plan-1"_s), u"weekly"_s);
         EXPECT_NE(t.count(u"SELECT COALESCE(deleted_at, 0) FROM installment_plans WHERE id = ?"_s, u"plan-1"_s), 0)
             << "the plan as it now reads is cancelled";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM installments WHERE plan_id = ? AND deleted_at IS NULL"_s, u"plan-1"_s), 2)
             << "the installments stand as the pull left them";
       }},
      // The roster's bulk trash, of one ticked guarantor.
      {"roster_delete_selected", "/guarantors", "parties", "guar-1",
       [](ScreenWaits&, QWidget* p) {
         PartyRosterController& ctl = roster(p)->controller();
         ctl.startSelect();
         ctl.replaceSelection({u"guar-1"_s});
         spawn(roster(p)->deleteSelected(), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Done"_s}, "UPDATE parties SET address = 'Block 4, Main Bazar', updated_at = 1718460000 WHERE id = ?",
       "address", "Block 4, Main Bazar"},
      // The roster's "Add to group", the group picked as it goes or is renamed elsewhere.
      {"roster_add_to_group", "/guarantors", "tags", "tag-1",
       [](ScreenWaits&, QWidget* p) {
         PartyRosterController& ctl = roster(p)->controller();
         ctl.startSelect();
         ctl.replaceSelection({u"guar-1"_s});
         spawn(roster(p)->addSelectedToGroup(), p);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QPushButton>(u"partyGroup_tag-1"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* row = findShown<QPushButton>(u"partyGroup_tag-1"_s)) row->click();
         settle();
       },
       {u"Done"_s}, "UPDATE tags SET name = 'Wholesale buyers', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM tags WHERE id = ?"_s, u"tag-1"_s), u"Wholesale buyers"_s);
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM party_tags WHERE tag_id = ? AND party_id = 'guar-1' AND deleted_at IS NULL"_s, u"tag-1"_s), 1)
             << "the guarantor is added to the group as it now reads";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM party_tags WHERE tag_id = ? AND party_id = 'guar-1'"_s, u"tag-1"_s), 0)
             << "nobody added to the group that went";
       }},
  };
}

TEST_P(KhataScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, KhataScreenWaits, ::testing::ValuesIn(waitCasesOf(khataWaitingActions())), waitCaseName);

}  // namespace
}  // namespace qirvane
