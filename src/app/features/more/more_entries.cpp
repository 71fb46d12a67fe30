#include "features/more/more_entries.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "core/account/app_mode.h"
#include "core/format/date_format.h"
#include "core/l10n/strings.h"
#include "features/shell/sidebar_catalog.h"

namespace qirvane {
namespace {

using Text = std::function<QString(const Strings&)>;
using Rule = std::function<bool(const MoreFacts&)>;

Text fixed(const char* text) {
  const QString t = QString::fromUtf8(text);
  return [t](const Strings&) { return t; };
}
Text field(Txt t) {
  return [t](const Strings& s) { return s[t]; };
}
Text keyed(const char* key, const char* english) {
  return [key, english](const Strings& s) { return keyedText(s, key, english); };
}
// A keyed caption that is left out when the language has no text for its key.
Text keyedOrNone(const char* key) {
  return [key](const Strings& s) { return s.extraTexts().value(QString::fromLatin1(key)); };
}
Rule always() {
  return [](const MoreFacts&) { return true; };
}
Rule owner() {
  return [](const MoreFacts& f) { return f.owner(); };
}
Rule perm(const char* key) {
  return [key](const MoreFacts& f) { return f.perm(key); };
}
Rule ownerOr(const char* key) {
  return [key](const MoreFacts& f) { return f.owner() || f.perm(key); };
}

bool anyOf(const MoreFacts& f, std::initializer_list<const char*> keys) {
  return std::any_of(keys.begin(), keys.end(), [&f](const char* k) { return f.perm(k); });
}

QList<MoreEntry> buildTable() {
  QList<MoreEntry> t;
  auto add = [&t](MoreSection section, const char* key, const char* icon, Text title, Text caption, const char* route,
                  Rule shown, bool pinnedOff) -> MoreEntry& {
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
  const Text none;

  add(S::business, "moreApprovals", "outlined/fact_check", field(Txt::approvals), none, "/approvals",
      [](const MoreFacts& f) { return f.shopkeeper(); }, true)
      .badge = MoreBadge::approvals;
  add(S::business, "moreReminders", "outlined/alarm", keyed("rmTitle", "My reminders"), keyedOrNone("rmTileSub"),
      "/reminders", owner(), true);
  add(S::business, "moreUsers", "outlined/manage_accounts", fixed("Users & permissions"),
      fixed("Employees, customer logins & what they can do"), "/users", owner(), false);
  add(S::business, "moreBusinessProfile", "outlined/storefront", field(Txt::businessProfile),
      fixed("Name, logo, phone & address"), "/business-profile", ownerOr("edit_business"), true);
  add(S::business, "moreDocumentSettings", "outlined/receipt_long", fixed("Customize invoices & receipts"),
      fixed("Pick any paper and change how it looks"), "/document-settings", ownerOr("edit_business"), false);
  add(S::business, "moreDocuments", "outlined/description", fixed("Generate documents"),
      fixed("Invoices, statements, exports & reports"), "/documents",
      [](const MoreFacts& f) {
        return f.owner() || anyOf(f, {"generate_invoice", "khata_statement", "customer_statement", "export_data",
                                      "view_logs", "view_reports"});
      },
      false);
  add(S::business, "morePaymentMethods", "outlined/account_balance_wallet", field(Txt::paymentMethods),
      fixed("Bank / JazzCash details customers pay to"), "/payment-methods", perm("manage_payment_methods"), true);
  add(S::business, "moreReadyDocs", "round/download", fixed("Ready to download"),
      fixed("Documents the owner approved for you"), "/ready-documents",
      [](const MoreFacts& f) { return f.readyDocs(); }, false)
      .badge = MoreBadge::readyDocs;
  add(S::business, "moreSignature", "outlined/edit_note", fixed("My signature"), fixed("Signs the documents you generate"),
      "", [](const MoreFacts& f) { return f.signature(); }, false)
      .action = MoreAction::signature;
  add(S::business, "moreMyKhata", "outlined/person_outline", keyed("empMyKhata", "My khata"),
      keyed("empMyKhataSub", "Your salary, advances and attendance"), "/my-khata",
      [](const MoreFacts& f) { return f.employee() && f.myKhata; }, false);

  add(S::customers, "moreTags", "outlined/label", field(Txt::toolbarGroups),
      fixed("Put customers in groups (e.g. Village, Bazaar)"), "/tags", perm("manage_tags"), true);
  add(S::customers, "moreGuarantors", "outlined/person_add", field(Txt::guarantors), none, "/guarantors",
      perm("manage_guarantors"), false);
  add(S::customers, "moreConfirmations", "outlined/check_circle", field(Txt::paymentConfirmations),
      fixed("Payments customers say they sent — check & accept"), "/confirmations", perm("confirm_payments"), true)
      .badge = MoreBadge::confirmations;
  add(S::customers, "moreDisputes", "outlined/gavel", field(Txt::disputes), none, "/disputes", perm("handle_disputes"),
      true);
  add(S::customers, "moreComplaints", "outlined/flag", field(Txt::complaints), none, "/complaints",
      perm("handle_complaints"), true)
      .badge = MoreBadge::complaints;

  add(S::messages, "moreMessages", "round/chat", field(Txt::messages), none, "/chat-inbox", perm("chat_customers"), true);
  add(S::messages, "moreBroadcast", "outlined/campaign", fixed("Broadcast"), fixed("Send one message to many customers"),
      "/comms", perm("send_broadcasts"), true);
  add(S::messages, "moreReported", "round/warning_amber", field(Txt::reportedProducts), none, "/reported-products",
      perm("manage_showcase"), false);

  add(S::data, "moreLogs", "outlined/history", field(Txt::history), fixed("Everything that happened, day by day"),
      "/logs", perm("view_logs"), true);
  add(S::data, "moreImport", "round/arrow_upward", field(Txt::importData), none, "/import", perm("import_data"), true);
  add(S::data, "moreExport", "round/download", field(Txt::exportData), none, "/export", perm("export_data"), true);
  add(S::data, "moreBackup", "outlined/savings", field(Txt::backupRestore), fixed("Keep a safe copy of everything"),
      "/backup", perm("export_data"), false);
  add(S::data, "moreTrash", "outlined/delete", fixed("Trash"), fixed("Deleted items — restore within 30 days"), "/trash",
      perm("access_trash"), true);
  add(S::data, "moreStorage", "outlined/folder", fixed("Storage"), none, "",
      [](const MoreFacts& f) { return f.owner() && f.storage; }, false)
      .action = MoreAction::storage;

  add(S::app, "moreWallets", "outlined/wallet", fixed("Cash & Bank"), field(Txt::cashBankWalletsOnePlace), "/wallets",
      [](const MoreFacts& f) { return f.wallets && f.perm("view_wallets"); }, false);
  add(S::app, "moreExpenses", "outlined/receipt_long", field(Txt::expenses), field(Txt::shopExpensesWhere), "/expenses",
      [](const MoreFacts& f) { return f.expenses && f.perm("view_expenses"); }, false);
  add(S::app, "moreSuppliers", "outlined/local_shipping", field(Txt::suppliers), field(Txt::purchasesPaymentsDues),
      "/suppliers", [](const MoreFacts& f) { return f.suppliers && f.perm("view_suppliers"); }, false);
  add(S::app, "moreTools", "outlined/calculate", fixed("Business Tools"), field(Txt::quickHisaab), "/tools", owner(),
      false);
  // Title and caption come from the referral area (see the screen).
  add(S::app, "moreReferralTile", "outlined/card_giftcard", fixed("Refer & earn"), none, "/referral",
      [](const MoreFacts& f) { return f.referral; }, false)
      .action = MoreAction::referral;
  add(S::app, "moreNotifications", "outlined/campaign", fixed("Notifications"), none, "/notification-prefs", always(),
      false);
  add(S::app, "moreWhatsNew", "outlined/celebration", field(Txt::whatsNew), field(Txt::whatChangedEachUpdate), "",
      always(), false)
      .action = MoreAction::whatsNew;
  add(S::app, "moreSettings", "outlined/settings", fixed("Settings"), none, "/settings", always(), false);

  add(S::help, "moreFeedback", "outlined/lightbulb", fixed("Share your feedback"),
      fixed("Ideas, suggestions or report a problem"), "", always(), false)
      .action = MoreAction::feedback;
  add(S::help, "moreWhatsApp", "round/chat", fixed("Contact on WhatsApp"), fixed("Chat with the Qirvane team"), "",
      owner(), false)
      .action = MoreAction::whatsApp;
  add(S::help, "moreContact", "outlined/support_agent", fixed("Contact us"), none, "", owner(), false).action =
      MoreAction::contact;
  add(S::help, "moreTerms", "outlined/description", fixed("Terms of Service"), none, "", always(), false).action =
      MoreAction::terms;
  add(S::help, "morePrivacy", "outlined/security", fixed("Privacy Policy"), none, "", always(), false).action =
      MoreAction::privacy;

  add(S::danger, "moreDangerZone", "round/warning_amber", fixed("Delete business / data / account"), none,
      "/danger-zone", owner(), false)
      .danger = true;

  add(S::last, "moreSwitchView", "outlined/swap_horiz", field(Txt::switchView), none, "", always(), false).action =
      MoreAction::modeSwitch;
  MoreEntry& out = add(S::last, "moreSignOut", "outlined/logout", field(Txt::signOut), none, "", always(), false);
  out.action = MoreAction::signOut;
  out.danger = true;
  return t;
}

QString groupedDigits(qint64 n) {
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
         anyOf(*this, {"approve_doc_invoice", "approve_doc_statement", "approve_doc_statement_wallet",
                       "approve_doc_statement_supplier", "approve_doc_statement_loan", "approve_doc_export",
                       "approve_doc_expense_export", "approve_doc_expense_report", "approve_doc_stock_report",
                       "approve_doc_buy_list", "approve_doc_roznamcha", "approve_doc_report", "approve_doc_history"});
}

bool MoreFacts::signature() const {
  return employee() && anyOf(*this, {"generate_invoice", "khata_statement", "customer_statement", "share_documents",
                                     "export_data", "view_reports"});
}

const QList<MoreEntry>& moreEntryTable() {
  static const QList<MoreEntry> table = buildTable();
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
  l.photos = QStringLiteral("Fits about ") + groupedDigits(morePhotosFor(u.limit)) + QStringLiteral(" photos");
  l.percent = QString::number(std::llround(std::floor(fill * 100 + 0.5))) + QLatin1Char('%');
  l.warn = fill >= 0.8;
  return l;
}

}  // namespace qirvane
