#include "features/more/more_entries.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "core/account/app_mode.h"
#include "core/format/date_format.h"
#include "core/l10n/strings.h"
#include "features/common/account/sidebar_catalog.h"

namespace qirvane {
namespace {

using MoreText = std::function<QString(const Strings&)>;
using MoreRule = std::function<bool(const MoreFacts&)>;

MoreText mFixed(const char* text) {
  const QString t = QString::fromUtf8(text);
  return [t](const Strings&) { return t; };
}
MoreText mField(Txt t) {
  return [t](const Strings& s) { return s[t]; };
}
MoreText mKeyed(const char* key, const char* english) {
  return [key, english](const Strings& s) { return keyedText(s, key, english); };
}
// A keyed caption that is left out when the language has no text for its key.
MoreText mKeyedOrNone(const char* key) {
  return [key](const Strings& s) { return s.extraTexts().value(QString::fromLatin1(key)); };
}
MoreRule mAlways() {
  return [](const MoreFacts&) { return true; };
}
MoreRule mOwner() {
  return [](const MoreFacts& f) { return f.owner(); };
}
MoreRule mPerm(const char* key) {
  return [key](const MoreFacts& f) { return f.perm(key); };
}
MoreRule mOwnerOr(const char* key) {
  return [key](const MoreFacts& f) { return f.owner() || f.perm(key); };
}

bool moreAnyOf(const MoreFacts& f, std::initializer_list<const char*> keys) {
  return std::any_of(keys.begin(), keys.end(), [&f](const char* k) { return f.perm(k); });
}

QList<MoreEntry> buildMoreTable() {
  QList<MoreEntry> t;
  auto add = [&t](MoreSection section, const char* key, const char* icon, MoreText title, MoreText caption, const char* route,
                  MoreRule shown, bool pinnedOff) -> MoreEntry& {
    MoreEntry e;
    e.section = section;
    e.key = QString::fromLatin1(key);
    e.icon = QString::fromLatin1(icon);
    e.title = std::move(title);
    e.caption = std::move(caption);
    e.route = QString::fromLatin1(route);
    e.shown = std::move(shown);
    e.pinnedOff = pinnedOff;
    t << e;
    return t.last();
  };
  using S = MoreSection;
  const MoreText none;

  add(S::business, "moreApprovals", "outlined/fact_check", mField(Txt::approvals), none, "/approvals",
      [](const MoreFacts& f) { return f.shopkeeper(); }, true)
      .badge = MoreBadge::approvals;
  add(S::business, "moreReminders", "outlined/alarm", mKeyed("rmTitle", "My reminders"), mKeyedOrNone("rmTileSub"),
      "/reminders", mOwner(), true);
  add(S::business, "moreUsers", "outlined/manage_accounts", mFixed("Users & permissions"),
      mFixed("Employees, customer logins & what they can do"), "/users", mOwner(), false);
  add(S::business, "moreBusinessProfile", "outlined/storefront", mField(Txt::businessProfile),
      mFixed("Name, logo, phone & address"), "/business-profile", mOwnerOr("edit_business"), true);
  add(S::business, "moreDocumentSettings", "outlined/receipt_long", mFixed("Customize invoices & receipts"),
      mFixed("Pick any paper and change how it looks"), "/document-settings", mOwnerOr("edit_business"), false);
  add(S::business, "moreDocuments", "outlined/description", mFixed("Generate documents"),
      mFixed("Invoices, statements, exports & reports"), "/documents",
      [](const MoreFacts& f) {
        return f.owner() || moreAnyOf(f, {"generate_invoice", "khata_statement", "customer_statement", "export_data",
                                      "view_logs", "view_reports"});
      },
      false);
  add(S::business, "morePaymentMethods", "outlined/account_balance_wallet", mField(Txt::paymentMethods),
      mFixed("Bank / JazzCash details customers pay to"), "/payment-methods", mPerm("manage_payment_methods"), true);
  add(S::business, "moreReadyDocs", "round/download", mFixed("Ready to download"),
      mFixed("Documents the owner approved for you"), "/ready-documents",
      [](const MoreFacts& f) { return f.readyDocs(); }, false)
      .badge = MoreBadge::readyDocs;
  add(S::business, "moreSignature", "outlined/edit_note", mFixed("My signature"), mFixed("Signs the documents you generate"),
      "", [](const MoreFacts& f) { return f.signature(); }, false)
      .action = MoreAction::signature;
  add(S::business, "moreMyKhata", "outlined/person_outline", mKeyed("empMyKhata", "My khata"),
      mKeyed("empMyKhataSub", "Your salary, advances and attendance"), "/my-khata",
      [](const MoreFacts& f) { return f.employee() && f.myKhata; }, false);

  add(S::customers, "moreTags", "outlined/label", mField(Txt::toolbarGroups),
      mFixed("Put customers in groups (e.g. Village, Bazaar)"), "/tags", mPerm("manage_tags"), true);
  add(S::customers, "moreGuarantors", "outlined/person_add", mField(Txt::guarantors), none, "/guarantors",
      mPerm("manage_guarantors"), false);
  add(S::customers, "moreConfirmations", "outlined/check_circle", mField(Txt::paymentConfirmations),
      mFixed("Payments customers say they sent — check & accept"), "/confirmations", mPerm("confirm_payments"), true)
      .badge = MoreBadge::confirmations;
  add(S::customers, "moreDisputes", "outlined/gavel", mField(Txt::disputes), none, "/disputes", mPerm("handle_disputes"),
      true);
  add(S::customers, "moreComplaints", "outlined/flag", mField(Txt::complaints), none, "/complaints",
      mPerm("handle_complaints"), true)
      .badge = MoreBadge::complaints;

  add(S::messages, "moreMessages", "round/chat", mField(Txt::messages), none, "/chat-inbox", mPerm("chat_customers"), true);
  add(S::messages, "moreBroadcast", "outlined/campaign", mFixed("Broadcast"), mFixed("Send one message to many customers"),
      "/comms", mPerm("send_broadcasts"), true);
  add(S::messages, "moreReported", "round/warning_amber", mField(Txt::reportedProducts), none, "/reported-products",
      mPerm("manage_showcase"), false);

  add(S::data, "moreLogs", "outlined/history", mField(Txt::history), mFixed("Everything that happened, day by day"),
      "/logs", mPerm("view_logs"), true);
  add(S::data, "moreImport", "round/arrow_upward", mField(Txt::importData), none, "/import", mPerm("import_data"), true);
  add(S::data, "moreExport", "round/download", mField(Txt::exportData), none, "/export", mPerm("export_data"), true);
  add(S::data, "moreBackup", "outlined/savings", mField(Txt::backupRestore), mFixed("Keep a safe copy of everything"),
      "/backup", mPerm("export_data"), false);
  add(S::data, "moreTrash", "outlined/delete", mFixed("Trash"), mFixed("Deleted items — restore within 30 days"), "/trash",
      mPerm("access_trash"), true);
  add(S::data, "moreStorage", "outlined/folder", mFixed("Storage"), none, "",
      [](const MoreFacts& f) { return f.owner() && f.storage; }, false)
      .action = MoreAction::storage;

  add(S::app, "moreWallets", "outlined/wallet", mFixed("Cash & Bank"), mField(Txt::cashBankWalletsOnePlace), "/wallets",
      [](const MoreFacts& f) { return f.wallets && f.perm("view_wallets"); }, false);
  add(S::app, "moreExpenses", "outlined/receipt_long", mField(Txt::expenses), mField(Txt::shopExpensesWhere), "/expenses",
      [](const MoreFacts& f) { return f.expenses && f.perm("view_expenses"); }, false);
  add(S::app, "moreSuppliers", "outlined/local_shipping", mField(Txt::suppliers), mField(Txt::purchasesPaymentsDues),
      "/suppliers", [](const MoreFacts& f) { return f.suppliers && f.perm("view_suppliers"); }, false);
  add(S::app, "moreTools", "outlined/calculate", mFixed("Business Tools"), mField(Txt::quickHisaab), "/tools", mOwner(),
      false);
  // Title and caption come from the referral area (see the screen).
  add(S::app, "moreReferralTile", "outlined/card_giftcard", mFixed("Refer & earn"), none, "/referral",
      [](const MoreFacts& f) { return f.referral; }, false)
      .action = MoreAction::referral;
  add(S::app, "moreNotifications", "outlined/campaign", mFixed("Notifications"), none, "/notification-prefs", mAlways(),
      false);
  add(S::app, "moreWhatsNew", "outlined/celebration", mField(Txt::whatsNew), mField(Txt::whatChangedEachUpdate), "",
      mAlways(), false)
      .action = MoreAction::whatsNew;
  add(S::app, "moreSettings", "outlined/settings", mFixed("Settings"), none, "/settings", mAlways(), false);

  add(S::help, "moreFeedback", "outlined/lightbulb", mFixed("Share your feedback"),
      mFixed("Ideas, suggestions or report a problem"), "", mAlways(), false)
      .action = MoreAction::feedback;
  add(S::help, "moreWhatsApp", "round/chat", mFixed("Contact on WhatsApp"), mFixed("Chat with the Qirvane team"), "",
      mOwner(), false)
      .action = MoreAction::whatsApp;
  add(S::help, "moreContact", "outlined/support_agent", mFixed("Contact us"), none, "", mOwner(), false).action =
      MoreAction::contact;
  add(S::help, "moreTerms", "outlined/description", mFixed("Terms of Service"), none, "", mAlways(), false).action =
      MoreAction::terms;
  add(S::help, "morePrivacy", "outlined/security", mFixed("Privacy Policy"), none, "", mAlways(), false).action =
      MoreAction::privacy;

  add(S::danger, "moreDangerZone", "round/warning_amber", mFixed("Delete business / data / account"), none,
      "/danger-zone", mOwner(), false)
      .danger = true;

  add(S::last, "moreSwitchView", "outlined/swap_horiz", mField(Txt::switchView), none, "", mAlways(), false).action =
      MoreAction::modeSwitch;
  MoreEntry& out = add(S::last, "moreSignOut", "outlined/logout", mField(Txt::signOut), none, "", mAlways(), false);
  out.action = MoreAction::signOut;
  out.danger = true;
  return t;
}

QString moreGroupedDigits(qint64 n) {
  QString digits = QString::number(n);
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits;
}

}  // namespace

QString moreSectionTitle(MoreSection section) {
  switch (section) {
    case MoreSection::business: return QStringLiteral("MY BUSINESS");
    case MoreSection::customers: return QStringLiteral("CUSTOMERS");
    case MoreSection::messages: return QStringLiteral("MESSAGES");
    case MoreSection::data: return QStringLiteral("MY DATA");
    case MoreSection::app: return QStringLiteral("APP");
    case MoreSection::help: return QStringLiteral("HELP");
    case MoreSection::danger: return QStringLiteral("DANGER ZONE");
    case MoreSection::last: return {};
  }
  return {};
}

bool MoreFacts::owner() const { return !employee(); }
bool MoreFacts::shopkeeper() const { return mode && *mode == appmode::kShopkeeper; }
bool MoreFacts::employee() const { return mode && *mode == appmode::kEmployee; }
bool MoreFacts::perm(const char* key) const { return hasPerm && hasPerm(QString::fromLatin1(key)); }

bool MoreFacts::readyDocs() const {
  return employee() &&
         moreAnyOf(*this, {"approve_doc_invoice", "approve_doc_statement", "approve_doc_statement_wallet",
                       "approve_doc_statement_supplier", "approve_doc_statement_loan", "approve_doc_export",
                       "approve_doc_expense_export", "approve_doc_expense_report", "approve_doc_stock_report",
                       "approve_doc_buy_list", "approve_doc_roznamcha", "approve_doc_report", "approve_doc_history"});
}

bool MoreFacts::signature() const {
  return employee() && moreAnyOf(*this, {"generate_invoice", "khata_statement", "customer_statement", "share_documents",
                                     "export_data", "view_reports"});
}

const QList<MoreEntry>& moreEntryTable() {
  static const QList<MoreEntry> table = buildMoreTable();
  return table;
}

QList<MoreEntry> moreEntriesFor(const MoreFacts& facts) {
  QList<MoreEntry> out;
  for (const MoreEntry& e : moreEntryTable()) {
    if (e.shown && !e.shown(facts)) continue;
    if (e.pinnedOff && facts.pinned.contains(e.route)) continue;
    out << e;
  }
  return out;
}

QSet<QString> morePinnedRoutes(const QStringList& sidebarIds) {
  QSet<QString> out;
  const QList<SidebarItem> catalog = sidebarCatalog();
  for (const QString& id : sidebarIds)
    for (const SidebarItem& item : catalog)
      if (item.key == id && item.route) out.insert(item.route->section(QLatin1Char('?'), 0, 0));
  return out;
}

QString moreLastSyncLabel(const std::optional<QString>& stored, const Strings& s, const QDateTime& now) {
  if (!stored) return QStringLiteral("—");
  QDateTime at = QDateTime::fromString(*stored, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(*stored, Qt::ISODate);
  if (!at.isValid()) return QStringLiteral("—");
  const qint64 minutes = at.secsTo(now) / 60;
  if (minutes < 1) return s[Txt::syncedJustNow];
  const QString head = s[Txt::lastSync] + QStringLiteral(": ");
  if (minutes < 60) return head + QString::number(minutes) + QLatin1Char('m');
  const qint64 hours = minutes / 60;
  if (hours > 23) return head + formatDate(at);
  return head + QString::number(hours) + QLatin1Char('h');
}

std::optional<StorageUsage> storageUsageFromReply(const QByteArray& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isObject()) return std::nullopt;
  const QJsonValue used = doc.object().value(QStringLiteral("used_bytes"));
  const QJsonValue limit = doc.object().value(QStringLiteral("limit_bytes"));
  if (!used.isDouble() || !limit.isDouble()) return std::nullopt;
  return StorageUsage{qint64(std::trunc(limit.toDouble())), qint64(std::trunc(used.toDouble()))};
}

QString moreFormatBytes(qint64 bytes) {
  constexpr qint64 kGb = qint64(1) << 30;
  constexpr qint64 kMb = qint64(1) << 20;
  if (bytes >= kGb) return QString::number(double(bytes) / double(kGb), 'f', 1) + QStringLiteral(" GB");
  if (bytes < kMb) return QString::number(bytes <= 0 ? 0 : (bytes + 1023) / 1024) + QStringLiteral(" KB");
  return QString::number(std::llround(double(bytes) / double(kMb))) + QStringLiteral(" MB");
}

qint64 morePhotosFor(qint64 bytes) { return bytes <= 0 ? 0 : bytes / 128000; }

double storageFill(const StorageUsage& u) {
  if (u.limit <= 0) return 0;
  return std::clamp(double(u.used) / double(u.limit), 0.0, 1.0);
}

StorageLines storageLines(const StorageUsage& u) {
  const double fill = storageFill(u);
  StorageLines l;
  l.amount = moreFormatBytes(u.used) + QStringLiteral(" / ") + moreFormatBytes(u.limit);
  l.photos = QStringLiteral("Fits about ") + moreGroupedDigits(morePhotosFor(u.limit)) + QStringLiteral(" photos");
  l.percent = QString::number(std::llround(std::floor(fill * 100 + 0.5))) + QLatin1Char('%');
  l.warn = fill >= 0.8;
  return l;
}

}  // namespace qirvane
