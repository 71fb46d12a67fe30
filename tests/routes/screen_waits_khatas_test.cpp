// Khata and party actions that wait and then write, run through the table of waits: the
// board's bulk trash and "Add to khata group", a khata group's members added and taken
// out, its rename, hiding and delete, an installment plan cancelled, and the party
// roster's bulk trash and "Add to group", each with the world moved while it waits (the
// row trashed as a pull writes it, another device's change, the page closed).
#include "screen_waits.h"

#include <QCheckBox>
#include <QListView>
#include <QToolButton>

#include "core/engage/alert_gate.h"

#include "features/khatas/khata_groups_screens.h"
#include "features/ledger/ledger_details.h"
#include "features/ledger/ledger_screen.h"
#include "features/common/people/any_person_picker.h"
#include "features/loans/loan_guarantors_sheet.h"
#include "features/khatas/khatas_screen.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/parties/customer_detail_screen.h"
#include "features/parties/party_form_screen.h"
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
         ScreenWaits::namePromptShows();
       },
       ScreenWaits::answerName(u"Bazaar"_s),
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
      // The customer's photo taken off, another device putting a new one meanwhile: the
      // question was about the photo shown, so the new one stays.
      {"customer_photo_remove", "/customer/{customer}", "parties", "{customer}",
       [](ScreenWaits& t, QWidget* p) {
         t.pulled(u"parties"_s, u"UPDATE parties SET photo_url = 'photos/old.jpg' WHERE id = ?"_s, t.customerParty);
         spawn(ScreenWaits::page<CustomerDetailScreen>(p)->removePartyImage(u"photo"_s), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE parties SET photo_url = 'photos/new.jpg', updated_at = 1718460000 WHERE id = ?", "photo_url",
       "photos/new.jpg", {}, {},
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(photo_url, '') FROM parties WHERE id = ?"_s, t.customerParty), u"photos/old.jpg"_s)
             << "the customer that went keeps his photo";
       }},
      // The customer's alerts sheet: a switch turned while another device's choice for
      // another alert of his arrives, or while he goes.
      {"customer_alerts_switch", "/customer/{customer}", "parties", "{customer}",
       [](ScreenWaits&, QWidget* p) {
         spawn(ScreenWaits::page<CustomerDetailScreen>(p)->openAlertsSheet(), p);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QCheckBox>(u"custAlert_messages"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* sw = findShown<QCheckBox>(u"custAlert_messages"_s)) sw->setChecked(!sw->isChecked());
         settle();
       },
       {}, "UPDATE parties SET alert_prefs = '{\"reminders\":false}', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         const QMap<QString, bool> stored =
             decodePartyAlertPrefs(t.value(u"SELECT COALESCE(alert_prefs, '') FROM parties WHERE id = ?"_s, t.customerParty));
         EXPECT_EQ(stored.value(u"reminders"_s, true), false) << "the choice that arrived is kept";
         EXPECT_EQ(stored.value(u"messages"_s, true), false) << "the switch turned is written";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(alert_prefs, '') FROM parties WHERE id = ?"_s, t.customerParty), QString())
             << "nothing written onto the customer that went";
       }},
      // The customer's review written in its dialog while another device gives him other
      // stars, or while he goes: the review is written, the stars stand as they are stored.
      {"customer_review_edit", "/customer/{customer}", "parties", "{customer}",
       [](ScreenWaits& t, QWidget* p) {
         t.pulled(u"parties"_s, u"UPDATE parties SET rating = 4 WHERE id = ?"_s, t.customerParty);
         auto* page = ScreenWaits::page<CustomerDetailScreen>(p);
         page->setTab(2);
         settle();
         auto* review = page->findChild<QToolButton*>(u"custReview"_s);
         ASSERT_TRUE(review);
         review->click();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"custReviewDialog"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (QDialog* d = ScreenWaits::shownDialog(u"custReviewDialog"_s)) {
           d->findChild<QTextEdit*>(u"custReviewField"_s)->setPlainText(u"Pays on the 5th"_s);
           d->findChild<QPushButton*>(u"custReviewSave"_s)->click();
         }
         settle();
       },
       {}, "UPDATE parties SET rating = 2, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.count(u"SELECT COALESCE(rating, 0) FROM parties WHERE id = ?"_s, t.customerParty), 2) << "the stars that arrived stay";
         EXPECT_EQ(t.value(u"SELECT COALESCE(rating_note, '') FROM parties WHERE id = ?"_s, t.customerParty), u"Pays on the 5th"_s);
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(rating_note, '') FROM parties WHERE id = ?"_s, t.customerParty), QString())
             << "nothing written onto the customer that went";
       }},
      // A loan person's guarantor picked while he goes or another device changes him.
      {"loan_guarantor_add", "/loan/loan-1", "loan_people", "loan-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<LoanDetailScreen>(p)->openGuarantors();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QPushButton>(u"loanAddGuarantor"_s) != nullptr; }));
         findShown<QPushButton>(u"loanAddGuarantor"_s)->click();
         ASSERT_TRUE(ScreenWaits::waitShown([] {
           auto* picker = ScreenWaits::shownScreen<AnyPersonPicker>();
           return picker && !picker->rows().isEmpty();
         }));
       },
       [](ScreenWaits&) {
         if (auto* picker = ScreenWaits::shownScreen<AnyPersonPicker>()) {
           const QList<AnyPersonRow> rows = picker->rows();
           const auto g = std::find_if(rows.begin(), rows.end(), [](const AnyPersonRow& r) { return r.pick.id == u"guar-1"; });
           picker->choose(g == rows.end() ? 0 : int(g - rows.begin()));
         }
         settle();
       },
       {}, "UPDATE loan_people SET phone = '03004445556', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(phone, '') FROM loan_people WHERE id = ?"_s, u"loan-1"_s), u"03004445556"_s);
         EXPECT_TRUE(t.value(u"SELECT COALESCE(guarantors_json, '') FROM loan_people WHERE id = ?"_s, u"loan-1"_s).contains(u"guar-1"_s))
             << "the guarantor picked is written";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_FALSE(t.value(u"SELECT COALESCE(guarantors_json, '') FROM loan_people WHERE id = ?"_s, u"loan-1"_s).contains(u"guar-1"_s))
             << "nothing written onto the person that went";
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

// A new customer's number matches one in the trash, and "Restore" is asked while the
// world moves: another device restores that customer (and changes him), he is removed
// for good, or the form goes. What the user asked for that already holds is taken as
// done; a customer gone for good is said to have gone, and nothing is made or restored.
enum class DuplicateMoved { restoredElsewhere, removedForGood, closed };

class PartyFormDuplicateWaits : public test::RouteFixture, public ::testing::WithParamInterface<DuplicateMoved> {
 public:
  void TearDown() override {
    test::hideShownSnacks();
    RouteFixture::TearDown();
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
};

TEST_P(PartyFormDuplicateWaits, RestoreTakesTheCustomerAsHeStandsWhenTheAnswerComes) {
  run(u"INSERT INTO parties (id, business_id, kind, name, deleted_at, deleted_by, created_at, updated_at) "
      "VALUES ('cust-old', '%1', 'customer', 'Tariq', 1718000000, 'owner', 0, 1718000000)"_s.arg(biz.businessId));
  run(u"INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) "
      "VALUES ('ph-old', '%1', 'cust-old', '03007654321', 0, 0, 0)"_s.arg(biz.businessId));
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  AppRouter::instance().pushLocation(u"/party/new?kind=customer"_s);
  ASSERT_TRUE(settle());
  auto* form = ScreenWaits::page<PartyFormScreen>(AppRouter::instance().view()->top());
  form->findChild<AutoFormField*>(u"partyField_name"_s)->setText(u"Tariq"_s);
  form->findChild<AutoFormField*>(u"partyField_phone0"_s)->setText(u"0300 7654321"_s);
  form->findChild<QPushButton*>(u"partyFormSave"_s)->click();
  ASSERT_TRUE(test::runUntil([] { return ScreenWaits::shownDialog(u"partyDuplicateDialog"_s) != nullptr; }));
  ASSERT_EQ(ScreenWaits::shownDialog(u"partyDuplicateDialog"_s)->findChild<QPushButton*>(u"dupFilled"_s)->text(), u"Restore"_s);
  const qint64 parties = count(u"SELECT COUNT(*) FROM parties"_s);
  const qint64 outbox = count(u"SELECT COUNT(*) FROM outbox"_s);
  switch (GetParam()) {
    case DuplicateMoved::restoredElsewhere:
      db->connection().run(u"UPDATE parties SET deleted_at = NULL, deleted_by = NULL, address = 'Block 4', updated_at = 1718460000 "
                           "WHERE id = 'cust-old'"_s);
      db->announce({u"parties"_s});
      break;
    case DuplicateMoved::removedForGood:
      db->connection().run(u"DELETE FROM party_phones WHERE party_id = 'cust-old'"_s);
      db->connection().run(u"DELETE FROM parties WHERE id = 'cust-old'"_s);
      db->announce({u"parties"_s, u"party_phones"_s});
      break;
    case DuplicateMoved::closed:
      AppRouter::instance().pop();
      break;
  }
  settle();
  if (QDialog* d = ScreenWaits::shownDialog(u"partyDuplicateDialog"_s)) d->findChild<QPushButton*>(u"dupFilled"_s)->click();
  ASSERT_TRUE(settle());
  const QString said = test::shownSnack(/*errorsOnly=*/false);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties"_s), GetParam() == DuplicateMoved::removedForGood ? parties - 1 : parties)
      << "no customer made";
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM outbox"_s), outbox) << "nothing written";
  switch (GetParam()) {
    case DuplicateMoved::restoredElsewhere:
      EXPECT_EQ(query::scalar<QString>(db->connection(), u"SELECT COALESCE(address, '') FROM parties WHERE id = 'cust-old'"_s), u"Block 4"_s);
      EXPECT_TRUE(said.isEmpty()) << "said: " << said.toStdString();
      EXPECT_EQ(AppRouter::instance().currentLocation(), u"/customer/cust-old"_s) << "the customer, back already, is opened";
      break;
    case DuplicateMoved::removedForGood:
      EXPECT_EQ(said, kRowGoneWords);
      EXPECT_EQ(AppRouter::instance().currentLocation(), u"/party/new?kind=customer"_s) << "the form stays";
      break;
    case DuplicateMoved::closed:
      EXPECT_TRUE(said.isEmpty()) << "said: " << said.toStdString();
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, PartyFormDuplicateWaits,
                         ::testing::Values(DuplicateMoved::restoredElsewhere, DuplicateMoved::removedForGood, DuplicateMoved::closed),
                         [](const ::testing::TestParamInfo<DuplicateMoved>& info) {
                           switch (info.param) {
                             case DuplicateMoved::restoredElsewhere: return std::string("restored_elsewhere");
                             case DuplicateMoved::removedForGood: return std::string("removed_for_good");
                             case DuplicateMoved::closed: return std::string("closed");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace qirvane
