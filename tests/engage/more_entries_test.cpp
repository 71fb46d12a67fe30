// Which entries the More hub lists for whom, and the figures of its sync and storage rows.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include "core/account/app_mode.h"
#include "core/l10n/strings.h"
#include "features/more/more_entries.h"

namespace qirvane {
namespace {

// Builds facts about a user by hand, asks for the entries or figures, and compares the answers
// with literal expectations. The entry tests go through two helpers: this one makes facts in which
// a permission check passes in any mode but the employee one, and keysFor reduces the entries to
// their keys. The other tests hand fixed input straight to the pinned-route, caption, size and
// storage functions. Each test makes its own facts, so no state passes from one to the next.
MoreFacts moreFacts(const QString& mode, QSet<QString> perms = {}) {
  MoreFacts f;
  f.mode = mode;
  const bool owner = mode != appmode::kEmployee;
  // Captured by value because the check lives on inside the returned facts; a reference to owner
  // or perms would dangle once this call ends.
  f.hasPerm = [owner, perms](const QString& k) { return owner || perms.contains(k); };
  return f;
}

// Keeps order and duplicates, so comparing with a whole list also checks the sequence of the
// entries.
QStringList keysFor(const MoreFacts& f) {
  QStringList out;
  for (const MoreEntry& e : moreEntriesFor(f)) out << e.key;
  return out;
}

TEST(MoreEntries, OwnerSeesEverythingButTheEmployeeEntries) {
  MoreFacts f = moreFacts(appmode::kShopkeeper);
  f.storage = true;
  // The whole list is compared in order, so adding, removing or moving a shopkeeper entry means
  // changing it here too. moreWallets is expected although wallets was not set, so that fact must
  // be on by default, while referral must be off.
  EXPECT_EQ(keysFor(f),
            QStringList({"moreApprovals", "moreReminders", "moreUsers", "moreBusinessProfile", "moreDocumentSettings",
                         "moreDocuments", "morePaymentMethods", "moreTags", "moreGuarantors", "moreConfirmations",
                         "moreDisputes", "moreComplaints", "moreMessages", "moreBroadcast", "moreReported", "moreLogs",
                         "moreImport", "moreExport", "moreBackup", "moreTrash", "moreStorage", "moreWallets",
                         "moreExpenses", "moreSuppliers", "moreTools", "moreNotifications", "moreWhatsNew",
                         "moreSettings", "moreFeedback", "moreWhatsApp", "moreContact", "moreTerms", "morePrivacy",
                         "moreDangerZone", "moreSwitchView", "moreSignOut"}));
  f.referral = true;
  f.wallets = false;
  const QStringList keys = keysFor(f);
  EXPECT_TRUE(keys.contains("moreReferralTile"));
  EXPECT_FALSE(keys.contains("moreWallets"));  // switched off remotely
}

TEST(MoreEntries, EmployeesSeeWhatTheirPermissionsAllow) {
  // perms is all the employee holds. present and absent are spot checks, so an entry named in
  // neither goes unchecked. The rights overlap: share_documents brings moreSignature alone,
  // view_reports brings moreSignature and moreDocuments.
  const struct {
    QSet<QString> perms;
    bool myKhata;
    QStringList present;
    QStringList absent;
  } cases[] = {
      {{},
       false,
       {"moreNotifications", "moreWhatsNew", "moreSettings", "moreFeedback", "moreTerms", "morePrivacy",
        "moreSwitchView", "moreSignOut"},
       {"moreApprovals", "moreUsers", "moreDocuments", "moreLogs", "moreWhatsApp", "moreContact", "moreDangerZone",
        "moreReadyDocs", "moreSignature", "moreMyKhata", "moreTools", "moreStorage"}},
      {{"approve_doc_invoice"}, false, {"moreReadyDocs"}, {"moreSignature", "moreDocuments"}},
      {{"share_documents"}, false, {"moreSignature"}, {"moreReadyDocs", "moreDocuments"}},
      {{"view_reports"}, false, {"moreSignature", "moreDocuments"}, {}},
      {{"edit_business"}, false, {"moreBusinessProfile", "moreDocumentSettings"}, {"moreUsers"}},
      {{"view_wallets", "view_logs"}, true, {"moreWallets", "moreLogs", "moreMyKhata"}, {"moreExpenses"}},
  };
  for (const auto& c : cases) {
    MoreFacts f = moreFacts(appmode::kEmployee, c.perms);
    f.myKhata = c.myKhata;
    // On in every case, so that moreStorage missing in the first one comes from the employee's
    // rights and not from the fact being off.
    f.storage = true;
    const QStringList keys = keysFor(f);
    for (const QString& k : c.present) EXPECT_TRUE(keys.contains(k)) << k.toStdString() << " " << keys.join(',').toStdString();
    for (const QString& k : c.absent) EXPECT_FALSE(keys.contains(k)) << k.toStdString();
  }
  // Only a shopkeeper sees Approvals; another non-employee mode is an owner otherwise.
  const QStringList other = keysFor(moreFacts(QStringLiteral("customer")));
  // moreFacts grants this mode every permission, so the entry has to be held back by the mode
  // itself.
  EXPECT_FALSE(other.contains("moreApprovals"));
  EXPECT_TRUE(other.contains("moreDangerZone"));
}

TEST(MoreEntries, SidebarPinsHideOnlyPinnedOffEntries) {
  MoreFacts f = moreFacts(appmode::kShopkeeper);
  // Six routes are pinned but only /logs loses its entry. Hiding every entry whose route is pinned
  // would therefore be wrong: the other five must stay reachable from the hub.
  f.pinned = {"/logs", "/guarantors", "/users", "/reported-products", "/backup", "/document-settings"};
  const QStringList keys = keysFor(f);
  EXPECT_FALSE(keys.contains("moreLogs"));
  for (const char* stays : {"moreGuarantors", "moreUsers", "moreReported", "moreBackup", "moreDocumentSettings"})
    EXPECT_TRUE(keys.contains(stays)) << stays;
}

TEST(MoreEntries, PinnedRoutesDropTheirQuery) {
  // Item ids go in and routes come out: new_customer becomes /party/new. home and no_such_item
  // must add nothing, not even an empty route.
  const QSet<QString> pinned = morePinnedRoutes({"logs", "home", "new_customer", "no_such_item"});
  EXPECT_EQ(pinned, (QSet<QString>{"/logs", "/party/new"}));
  for (const QString& r : pinned) EXPECT_FALSE(r.contains('?')) << r.toStdString();
  EXPECT_TRUE(morePinnedRoutes({}).isEmpty());
}

TEST(MoreSyncRows, LastSyncCaption) {
  // Passed in rather than read from the system clock, so that the ages at the unit boundaries
  // below are exact.
  const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
  const Strings& en = Strings::english();
  // Turns an age in seconds into the stored text. A negative age lies ahead of now: ago(-3600) is
  // 13:00 on the same day.
  const auto ago = [&now](qint64 secs) {
    return std::optional<QString>(now.addSecs(-secs).toString(Qt::ISODateWithMs));
  };
  // Ages are cut, not rounded: 23 h 59 min is still 23h. Minutes end at 60, hours at 24, and from
  // there the date is shown day first, here 10 March less one day. A missing and an unreadable
  // time both give the dash.
  const struct {
    std::optional<QString> stored;
    QString label;
  } cases[] = {
      {std::nullopt, "—"},
      {QStringLiteral("not a time"), "—"},
      {ago(30), "Synced just now"},
      {ago(-3600), "Synced just now"},  // a time in the future
      {ago(7 * 60), "Last sync: 7m"},
      {ago(59 * 60), "Last sync: 59m"},
      {ago(60 * 60), "Last sync: 1h"},
      {ago(23 * 3600 + 59 * 60), "Last sync: 23h"},
      {ago(24 * 3600), "Last sync: 09/03/2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(moreLastSyncLabel(c.stored, en, now), c.label) << c.stored.value_or("none").toStdString();
}

TEST(MoreSyncRows, StorageFigures) {
  // Units step by 1024. One byte already shows as 1 KB, and 1048575, one byte short of a megabyte,
  // stays in KB. Megabytes are rounded whole, 1572864 / 1048576 = 1.5 to 2 MB, while gigabytes
  // keep one decimal, 10485760000 / 1073741824 = 9.77 to 9.8 GB.
  const struct {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, "0 KB"},         {1, "1 KB"},           {1048575, "1024 KB"},
               {1048576, "1 MB"},   {1572864, "2 MB"},     {10485760000, "9.8 GB"},
               {1610612736, "1.5 GB"}};
  for (const auto& c : sizes) EXPECT_EQ(moreFormatBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;

  // StorageUsage holds the limit first and the used bytes second: 524288000 of 10485760000 is 5%.
  // A limit of 0 must give 0% instead of a division by zero, and use beyond the limit stops at
  // 100% with no negative photo count. 80% already warns.
  const struct {
    StorageUsage usage;
    const char* amount;
    const char* photos;
    const char* percent;
    bool warn;
  } cases[] = {
      {{0, 5000}, "5 KB / 0 KB", "Fits about 0 photos", "0%", false},
      {{10485760000, 524288000}, "500 MB / 9.8 GB", "Fits about 81,920 photos", "5%", false},
      {{1000, 800}, "1 KB / 1 KB", "Fits about 0 photos", "80%", true},
      {{1000, 5000}, "5 KB / 1 KB", "Fits about 0 photos", "100%", true},
      {{1000, 5}, "1 KB / 1 KB", "Fits about 0 photos", "1%", false},  // 0.5 % rounds up
  };
  for (const auto& c : cases) {
    const StorageLines l = storageLines(c.usage);
    EXPECT_EQ(l.amount, QString::fromLatin1(c.amount));
    EXPECT_EQ(l.photos, QString::fromLatin1(c.photos));
    EXPECT_EQ(l.percent, QString::fromLatin1(c.percent));
    EXPECT_EQ(l.warn, c.warn) << c.percent;
  }
}

TEST(MoreSyncRows, StorageReplyMustHoldNumbers) {
  // The fraction is dropped, not rounded: 12.9 becomes 12.
  EXPECT_EQ(storageUsageFromReply(R"({"used_bytes": 12.9, "limit_bytes": 100})"), (StorageUsage{100, 12}));
  // Each of these must give no value at all. Falling back to zeros would make a malformed reply
  // look like a real usage of nothing.
  for (const char* bad : {"", "[]", R"({"used_bytes": "12", "limit_bytes": 100})", R"({"used_bytes": 1})", "null"})
    EXPECT_FALSE(storageUsageFromReply(bad)) << bad;
}

}  // namespace
}  // namespace qirvane
