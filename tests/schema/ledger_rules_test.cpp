// The rules the khata ledger tables keep beyond their column definitions.

#include <gtest/gtest.h>

#include "core/db/tables/khata_ledger_rules.h"

namespace qirvane {
namespace {

// The effect is the amount with a sign: 1500 given raises the balance by 1500 and 1500 received
// lowers it by 1500. The match is exact and case-sensitive, so "Received" with a capital counts as
// given.
TEST(KhataLedgerRules, EntryDirectionAndRebuildBasis) {
  EXPECT_EQ(entryBalanceEffect(QStringLiteral("gave"), 1500), 1500);
  EXPECT_EQ(entryBalanceEffect(QStringLiteral("received"), 1500), -1500);
  // Only "received" lowers the balance: any other word (a pulled row) counts as given,
  // as the summing queries count it.
  EXPECT_EQ(entryBalanceEffect(QStringLiteral("Gave"), 1500), 1500);
  EXPECT_EQ(entryBalanceEffect(QStringLiteral("refund"), 700), 700);
  EXPECT_EQ(entryBalanceEffect(QStringLiteral("Received"), 700), 700);

  // A khata first seen through a pull may be rebuilt only when the history says so.
  EXPECT_FALSE(mayRebuildKhataFromEntries({}));
  // Each call sets a single flag and leaves the others at their defaults, showing that any one of
  // the three reasons is enough by itself.
  EXPECT_TRUE(mayRebuildKhataFromEntries({.entriesLocalComplete = true}));
  EXPECT_TRUE(mayRebuildKhataFromEntries({.fullEntryHistoryLocal = true}));
  EXPECT_TRUE(mayRebuildKhataFromEntries({.khatasNeverPulled = true}));
}

TEST(KhataLedgerRules, MirrorFlagsFollowLiveHiddenGroups) {
  using M = KhataGroupMembershipState;
  // As the cases show, a membership lists in order: membership live, group live, group hidden,
  // group hides from customers. The expected pair is hidden first, then hidden for the customer.
  struct Case {
    const char* what;
    QList<M> memberships;
    KhataMirrorFlags expected;
  };
  // A group counts only while both it and the membership are live and it is hidden. The flags of
  // the counting groups are then joined by "or": {true, false} and {true, true} give {true, true},
  // and once the second group is deleted only {true, false} is left.
  const QList<Case> cases = {
      {"no group", {}, {false, false}},
      {"hide-from-customers without hidden hides nothing", {M{true, true, false, true}}, {false, false}},
      {"hidden group that also hides from customers", {M{true, true, true, true}}, {true, true}},
      {"hidden group only", {M{true, true, true, false}}, {true, false}},
      {"trashed membership hides nothing", {M{false, true, true, true}}, {false, false}},
      {"trashed group hides nothing", {M{true, false, true, true}}, {false, false}},
      {"two hidden groups, one hiding from customers", {M{true, true, true, false}, M{true, true, true, true}},
       {true, true}},
      {"that one deleted", {M{true, true, true, false}, M{true, false, true, true}}, {true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(khataMirrorFlags(c.memberships), c.expected) << c.what;
}

TEST(KhataLedgerRules, DuplicateGroupsNeedTwoSourcesAndNoResolution) {
  // Wraps a device name as a known device. A candidate whose device is unknown carries
  // std::nullopt instead.
  const auto dev = [](const char* d) { return std::optional<QString>(QString::fromLatin1(d)); };
  using D = DuplicateCandidate;
  struct Case {
    const char* what;
    QList<D> group;
    bool flagged;
  };
  // Each candidate gives its id, its device and whether it was already resolved. Two entries
  // without a device count as two sources and are flagged, while a single resolved entry clears
  // the whole group, even with three different devices in it.
  const QList<Case> cases = {
      {"single entry", {D{"e1", dev("A"), false}}, false},
      {"same device", {D{"e1", dev("A"), false}, D{"e2", dev("A"), false}}, false},
      {"two devices", {D{"e1", dev("A"), false}, D{"e2", dev("B"), false}}, true},
      {"unknown device counts as its own source", {D{"e1", std::nullopt, false}, D{"e2", dev("A"), false}}, true},
      {"both unknown", {D{"e1", std::nullopt, false}, D{"e2", std::nullopt, false}}, true},
      {"resolved group is never flagged again",
       {D{"e1", dev("A"), true}, D{"e2", dev("B"), false}, D{"e3", dev("C"), false}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSuspectedDuplicateGroup(c.group), c.flagged) << c.what;
}

TEST(KhataLedgerRules, InstallmentPouringAndStatus) {
  // The sum fills the installments in order: 2500 pays the first 1000, then the second, and leaves
  // 500 for the third.
  EXPECT_EQ(pourInstallmentPayments(2500, {1000, 1000, 1000}), (QList<qint64>{1000, 1000, 500}));
  // A negative sum pays nothing, and the result still has one value per installment.
  EXPECT_EQ(pourInstallmentPayments(-300, {1000, 1000}), (QList<qint64>{0, 0}));
  // No installment takes more than its own amount, so 3000 of the 5000 does not appear in the
  // result.
  EXPECT_EQ(pourInstallmentPayments(5000, {1000, 1000}), (QList<qint64>{1000, 1000}));

  // Today is passed in as a fixed day, so the outcome does not depend on the clock of the machine
  // running the test.
  const QDate today(2024, 3, 10);
  const QDate past(2024, 3, 5);
  const QDate future(2024, 3, 15);
  struct Case {
    qint64 amount, paid;
    QDate due;
    bool hidden;
    const char* current;
    const char* expected;
  };
  // Full payment is decided first, whatever the date. Lateness comes next, so 400 of 1000 due on 5
  // March is overdue on 10 March, not partial. The same 400 due on 15 March is partial. The
  // current status makes a difference for a hidden khata, where an overdue installment stays
  // overdue.
  const QList<Case> cases = {
      {1000, 1000, past, false, "overdue", "paid"},
      {1000, 1200, future, false, "pending", "paid"},
      {1000, 400, past, false, "partial", "overdue"},
      {1000, 0, today, false, "pending", "pending"},  // due today is not late yet
      {1000, 400, future, false, "pending", "partial"},
      {1000, 0, past, true, "pending", "pending"},    // hidden khata: the date does not make it late
      {1000, 400, past, true, "overdue", "overdue"},  // but an overdue one stays so
  };
  for (const auto& c : cases) {
    EXPECT_EQ(installmentStatus(c.amount, c.paid, c.due, today, c.hidden, QString::fromLatin1(c.current)),
              QString::fromLatin1(c.expected))
        << c.amount << "/" << c.paid << " due " << c.due.toString(Qt::ISODate).toStdString();
  }
}

TEST(KhataLedgerRules, ReminderMarkersAndPhotos) {
  const QDateTime noDue = reminderNoDueAt();
  // Compared in UTC because the marker is one fixed moment, whose local date may differ from zone
  // to zone.
  EXPECT_EQ(noDue.toUTC().toString(Qt::ISODate), QStringLiteral("2999-12-31T00:00:00Z"));
  EXPECT_TRUE(reminderHasNoDate(noDue));
  // Only the marker itself means "no date". Another day in the same year is still treated as a
  // date someone chose.
  EXPECT_FALSE(reminderHasNoDate(QDateTime(QDate(2999, 1, 1), QTime(0, 0), Qt::UTC)));
  EXPECT_FALSE(reminderHasNoDate(QDateTime(QDate(2025, 6, 1), QTime(10, 0))));

  // Elements that are not texts, here 3 and null, are passed over, and the remaining keys keep
  // their order.
  EXPECT_EQ(reminderPhotoKeys(QStringLiteral(R"(["a/1.jpg", 3, null, "b/2.jpg"])")),
            (QStringList{QStringLiteral("a/1.jpg"), QStringLiteral("b/2.jpg")}));
  // Text that does not parse, or parses to something other than an array, gives no photos instead
  // of an error. A single quoted key outside an array is not taken as a list of one.
  for (const char* none : {"", "[]", "not json", R"({"a":"b"})", R"("a/1.jpg")"})
    EXPECT_TRUE(reminderPhotoKeys(QString::fromLatin1(none)).isEmpty()) << none;

  // The tag is either the bare word or the word followed by a colon and more, so a longer tag
  // still counts while a different spelling does not.
  EXPECT_TRUE(isZakatReminderTag(QStringLiteral("zakat")));
  EXPECT_TRUE(isZakatReminderTag(QStringLiteral("zakat:1446:11")));
  EXPECT_FALSE(isZakatReminderTag(QStringLiteral("zakaat")));
  EXPECT_FALSE(isZakatReminderTag(std::nullopt));

  // The id depends on nothing but the expense's own id: the same expense gives the same reminder
  // id on each call, and another expense gives a different one.
  const QString id = expenseReminderId(QStringLiteral("exp-1"));
  EXPECT_EQ(id, expenseReminderId(QStringLiteral("exp-1")));
  EXPECT_NE(id, expenseReminderId(QStringLiteral("exp-2")));
  // In the text form of a UUID, index 14 is the version digit, after eight digits, a dash, four
  // digits and another dash.
  EXPECT_EQ(id.at(14), QLatin1Char('5'));  // a name-based id
  // Other devices and the server derive it from the same name, so its value is fixed.
  EXPECT_EQ(id, QStringLiteral("156c630b-445e-5d34-abe0-d610dad22bff"));
}

TEST(KhataLedgerRules, CallPromisesAndShownOutcomes) {
  const QDateTime evening(QDate(2024, 3, 5), QTime(16, 30));
  const CallPromise promised = callPromiseFor(QStringLiteral("promised"), evening);
  // Fatal, because the date is dereferenced on the next line.
  ASSERT_TRUE(promised.promiseDate.has_value());
  // The time of day is dropped: 16:30 on 5 March becomes local midnight of that day.
  EXPECT_EQ(*promised.promiseDate, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  EXPECT_EQ(promised.promiseStatus, QStringLiteral("open"));

  // A date is passed here as well, yet the outcome decides: without a promise neither the date nor
  // the status is set.
  const CallPromise noAnswer = callPromiseFor(QStringLiteral("no_answer"), evening);
  EXPECT_FALSE(noAnswer.promiseDate.has_value());
  EXPECT_FALSE(noAnswer.promiseStatus.has_value());

  EXPECT_EQ(shownCallOutcome(QStringLiteral("due_date_changed")), QStringLiteral("due_date_changed"));
  // A word outside the known outcomes is shown as "no_answer", so a row holding a newer or foreign
  // outcome can still be displayed.
  EXPECT_EQ(shownCallOutcome(QStringLiteral("voicemail")), QStringLiteral("no_answer"));
}

TEST(KhataLedgerRules, LoggedActionsAndGuaranteeHistory) {
  // "update" is read as "edit", so both words lead to the same action. A known action such as
  // "restore" passes through unchanged.
  EXPECT_EQ(editLogActionRead(QStringLiteral("update")), QStringLiteral("edit"));
  EXPECT_EQ(editLogActionRead(QStringLiteral("restore")), QStringLiteral("restore"));

  // The action is looked at before the status: a "create" reads as a request even if the guarantee
  // has since been removed. Only for an edit does the status choose the text.
  EXPECT_EQ(guaranteeHistoryKey(QStringLiteral("create"), QStringLiteral("removed")),
            QStringLiteral("guarantee_requested"));
  EXPECT_EQ(guaranteeHistoryKey(QStringLiteral("edit"), QStringLiteral("removed")), QStringLiteral("guarantor_removed"));
  EXPECT_EQ(guaranteeHistoryKey(QStringLiteral("edit"), QStringLiteral("accepted")),
            QStringLiteral("guarantee_accepted"));
  EXPECT_EQ(guaranteeHistoryKey(QStringLiteral("edit"), QStringLiteral("pending")),
            QStringLiteral("guarantor_restored"));
  // An edit without a known status reads the same as one that is pending again.
  EXPECT_EQ(guaranteeHistoryKey(QStringLiteral("edit"), std::nullopt), QStringLiteral("guarantor_restored"));
}

}  // namespace
}  // namespace qirvane
