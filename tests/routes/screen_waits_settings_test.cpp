// Actions of the board's sheets and of the account's settings that wait and then write,
// run through the table of waits: the khata list's export sheet (its choices stored as
// it closes), a khata's next call and the board's reminders to the khatas' customers,
// each with the world moved while the sheet stands
// (the row trashed as a pull writes it, another device's change, the page closed); and
// the user's signature removed while another device put in a new one.
#include "screen_waits.h"

#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/repos/team_repos.h"
#include "features/common/documents/signature_manager.h"
#include "features/common/khata/khata_calls.h"
#include "features/common/khata/khata_reminders.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {
// Named apart from the other files of waits, which share the build's unit.
namespace settings_waits {

class SettingsScreenWaits : public ScreenWaits {};


// The business's stored export choice at that JSON path under the list's settings.
QString storedChoice(ScreenWaits& t, const char* key) {
  return t.value(u"SELECT COALESCE(json_extract(settings_json, '$.pdf_docs.khatas_export.%1'), '') FROM businesses WHERE id = ?"_s.arg(
                     QLatin1String(key)),
                 t.biz.businessId);
}

void openExportSheet(QWidget* p) {
  spawn(showKhataExportSheet(ScreenWaits::page<KhatasScreen>(p)), p, u"export sheet"_s);
  ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<KhataExportSheet>() != nullptr; }));
  settle();
}
// Closes the export sheet, when it is still there.
void closeExportSheet(ScreenWaits&) {
  if (auto* sheet = ScreenWaits::shownScreen<KhataExportSheet>()) NavStack::of(sheet)->pop();
  settle();
}

// Another device's choices for the list: a heading and the khata number order.
const char* const kChoicesPulled =
    "UPDATE businesses SET settings_json = json_set(COALESCE(settings_json, '{}'), '$.pdf_docs.khatas_export.export_list_heading', "
    "'March', '$.pdf_docs.khatas_export.export_sort_by_khata_no', json('true')), updated_at = 1718460000 WHERE id = ?";

void choicesPulledStand(ScreenWaits& t) {
  EXPECT_EQ(storedChoice(t, "export_list_heading"), u"March"_s) << "another device's heading stands";
  EXPECT_EQ(storedChoice(t, "export_sort_by_khata_no"), u"1"_s) << "another device's order stands";
}

// The khata the next call is set for, and its customer.
const QString kCalledKhata = u"khata-000000"_s;
QString partyOf(ScreenWaits& t, const QString& khata) { return t.value(u"SELECT party_id FROM khatas WHERE id = ?"_s, khata); }
qint64 callsOf(ScreenWaits& t, const QString& khata) {
  return t.count(u"SELECT COUNT(*) FROM call_logs WHERE khata_id = ? AND deleted_at IS NULL"_s, khata);
}

// The reminders the customer was sent.
qint64 remindersSent(ScreenWaits& t) { return t.count(u"SELECT COUNT(*) FROM notifications WHERE kind = ?"_s, u"reminder"_s); }

// The board's Remind for the customer's khatas, up to its review.
void openRemindReview(ScreenWaits& t, QWidget* p) {
  Phase1Queries q(t.app().read(dbProvider));
  const auto party = q.getParty(t.customerParty);
  ASSERT_TRUE(party);
  QList<KhataBoardItem> items;
  const QList<db::Khata> khatas = q.watchKhatasOfParty(t.customerParty)->value();
  for (const db::Khata& k : khatas) items.append(KhataBoardItem{k, *party});
  spawn(remindKhataOwners(p, t.app(), t.biz.businessId, u"PKR"_s, items, false), p, u"remind"_s);
  ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QPushButton>(u"remindSend"_s) != nullptr; }));
}
// Sends from the review, when it is still there.
void sendReminders(ScreenWaits&) {
  if (auto* send = findShown<QPushButton>(u"remindSend"_s)) send->click();
  settle();
}
void remindedOfNothingGone(ScreenWaits& t, const QString& said) {
  EXPECT_EQ(remindersSent(t), 0);
  EXPECT_EQ(said, kRowGoneWords);
}

std::vector<WaitingAction> settingsWaitingActions() {
  return {
      // The board's Remind, its review open while the customer went or lost his login.
      {"khata_owners_remind", "/khatas", "parties", "{customer}", openRemindReview, sendReminders, {},
       "UPDATE parties SET linked_user_id = NULL, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) { EXPECT_EQ(remindersSent(t), 0) << "nobody told through a login taken off meanwhile"; },
       remindedOfNothingGone},
      // A payment of the customer's arrived while the review stood: the reminder asks for
      // what he owes when it goes, never for what he paid already.
      {"khata_owners_remind_paid", "/khatas", "parties", "{customer}", openRemindReview, sendReminders, {},
       "UPDATE khatas SET balance_paisa = 12300, updated_at = 1718460000 WHERE party_id = ? AND deleted_at IS NULL", nullptr, nullptr,
       {},
       [](ScreenWaits& t) {
         const auto amount =
             reminderAmount(CustomerHomeQueries(t.app().read(dbProvider)).watchCustomerHomeSummary(t.customerParty)->value());
         ASSERT_TRUE(amount);
         ASSERT_EQ(remindersSent(t), 1);
         const QString body = t.value(u"SELECT body FROM notifications WHERE kind = ?"_s, u"reminder"_s);
         EXPECT_TRUE(body.contains(formatPaisa(*amount, u"PKR"_s))) << "the amount as it stands: " << body.toStdString();
       },
       remindedOfNothingGone},
      // The sheet opened and closed with nothing changed: what another device stored for
      // the list while it stood is not put back to what the board read before.
      {"khata_export_sheet_untouched", "/khatas", "businesses", "{biz}", [](ScreenWaits&, QWidget* p) { openExportSheet(p); },
       closeExportSheet, {}, kChoicesPulled, nullptr, nullptr, {},
       [](ScreenWaits& t) {
         choicesPulledStand(t);
         EXPECT_NE(storedChoice(t, "export_format"), u"excel"_s);
       }},
      // The sheet's format switched to Excel: that choice is stored, and only that one.
      {"khata_export_sheet_format", "/khatas", "businesses", "{biz}",
       [](ScreenWaits&, QWidget* p) {
         openExportSheet(p);
         auto* excel = findShown<QPushButton>(u"format:excel"_s);
         ASSERT_TRUE(excel);
         excel->click();
         settle();
         ASSERT_EQ(ScreenWaits::page<KhatasScreen>(p)->exportSetup().format, u"excel"_s);
       },
       closeExportSheet, {}, kChoicesPulled, nullptr, nullptr, {},
       [](ScreenWaits& t) {
         choicesPulledStand(t);
         EXPECT_EQ(storedChoice(t, "export_format"), u"excel"_s) << "the format the sheet changed is stored";
       }},
      // A khata's next call: the khata trashed while its sheet stands is told in the
      // row-gone words, and the sheet does not come back for a call that cannot be logged.
      {"khata_next_call", "/khatas", "khatas", "khata-000000",
       [](ScreenWaits& t, QWidget* p) {
         spawn(
             [](QWidget* at, ProviderContainer* c, QString party) -> QCoro::Task<> {
               auto sheet = openNextCallForKhata(at, *c, kCalledKhata, party);
               co_await sheet;
             }(p, &t.app(), partyOf(t, kCalledKhata)),
             p, u"next call"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<NextCallSheet>() != nullptr; }));
         settle();
       },
       [](ScreenWaits&) {
         if (auto* sheet = ScreenWaits::shownScreen<NextCallSheet>()) {
           sheet->tapTime(0);
           sheet->pressDone();
         }
         settle();
       },
       {}, "UPDATE khatas SET khata_no = 9001, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT khata_no FROM khatas WHERE id = ?"_s, kCalledKhata), u"9001"_s);
         EXPECT_EQ(callsOf(t, kCalledKhata), 1) << "the call is logged on the khata as it stands";
       },
       [](ScreenWaits& t, const QString& said) {
         EXPECT_EQ(callsOf(t, kCalledKhata), 0) << "no call logged on the khata that went";
         EXPECT_EQ(said, kRowGoneWords);
         EXPECT_EQ(ScreenWaits::shownScreen<NextCallSheet>(), nullptr) << "the sheet is not shown again";
       }},
  };
}

// "Remove" on the signature sheet takes away the signature the sheet showed: one another
// device put in while the sheet stood stays, and the user is told it changed.
TEST_F(SettingsScreenWaits, ASignatureRemovedTakesOnlyTheOneTheSheetShowed) {
  const struct {
    const char* what;
    const char* arrived;  // another device's signature, pulled while the sheet stands
    const char* stands;
    QString said;
  } cases[] = {
      {"nothing arrived", nullptr, "", u"Done"_s},
      {"another signature arrived", "sig-new", "sig-new",
       u"Not saved \u2014 this was changed elsewhere meanwhile. It now shows as it stands; make your change again."_s},
  };
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  AppRouter::instance().pushLocation(u"/khatas"_s);
  ASSERT_TRUE(settle());
  QWidget* page = AppRouter::instance().view()->top();
  const auto stored = [this] {
    return value(u"SELECT COALESCE(signature_url, '') FROM profiles WHERE user_id = ?"_s, *currentUserId());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(currentUserId());
    ProfileUpdate mine;
    mine.signatureUrl = u"sig-old"_s;
    ProfileRepo(app().read(dbProvider)).updateProfile(*currentUserId(), mine);
    ASSERT_EQ(stored(), u"sig-old"_s);
    test::hideShownSnacks();
    spawn(manageMySignature(page, app()), page, u"signature"_s);
    ASSERT_TRUE(waitShown([] { return shownScreen<SignatureChoiceSheet>() != nullptr; }));
    if (c.arrived)
      pulled(u"profiles"_s, u"UPDATE profiles SET signature_url = '%1', updated_at = 1718460000 WHERE user_id = ?"_s.arg(QLatin1String(c.arrived)),
             *currentUserId());
    shownScreen<SignatureChoiceSheet>()->choose(u"remove"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(stored(), QString::fromLatin1(c.stands));
    EXPECT_EQ(test::shownSnack(/*errorsOnly=*/false), c.said);
  }
}

TEST_P(SettingsScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

// The sheet's choices hang on the business itself, whose going while the sheet stands is
// the export sheet's own refused-write test: here the sheet is moved by another device's
// change and by the page closing.
std::vector<WaitCase> settingsWaitCases() {
  std::vector<WaitCase> out = waitCasesOf(settingsWaitingActions());
  std::erase_if(out, [](const WaitCase& c) { return c.moved == Moved::trashed && QLatin1String(c.action.table) == u"businesses"; });
  return out;
}

INSTANTIATE_TEST_SUITE_P(Actions, SettingsScreenWaits, ::testing::ValuesIn(settingsWaitCases()), waitCaseName);

}  // namespace settings_waits
}  // namespace qirvane
