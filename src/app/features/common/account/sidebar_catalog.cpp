/*
 * Holds the table of sidebar entries and the plain functions that work on a choice of them, a
 * choice being an ordered list of entry keys. Stored JSON text is checked against the catalogue by
 * parseSidebarIds and goes back out through sidebarIdsToJson. Nothing here keeps state between
 * calls, so a result depends only on the arguments.
 */
#include "features/common/account/sidebar_catalog.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qirvane {

// An entry has either a tab index or a route, never both, depending on which of the two helpers
// builds it. The keys are what saved choices contain, so renaming one makes parseSidebarIds drop
// it from choices already stored.
QList<SidebarItem> sidebarCatalog() {
  // Icons are "style/name" of the vendored set: outlined when not selected, filled when selected.
  auto tab = [](const char* key, const char* icon, const char* selectedIcon, ShellText label, int t,
                bool locked = false) {
    return SidebarItem{QString::fromLatin1(key), QString::fromLatin1(icon), QString::fromLatin1(selectedIcon), label, t,
                       std::nullopt, false, std::nullopt, locked};
  };
  // A null perm becomes an empty optional, which sidebarItemAllowed reads as "no permission
  // needed".
  auto route = [](const char* key, const char* icon, const char* selectedIcon, ShellText label, const char* r,
                  bool ownerOnly, const char* perm) {
    return SidebarItem{QString::fromLatin1(key), QString::fromLatin1(icon), QString::fromLatin1(selectedIcon), label,
                       std::nullopt, QString::fromLatin1(r), ownerOnly,
                       perm ? std::optional<QString>(QString::fromLatin1(perm)) : std::nullopt, false};
  };
  return {
      tab("home", "outlined/home", "filled/home", ShellText::tabHome, 0, true),
      tab("customers", "outlined/groups", "filled/groups", ShellText::tabCustomers, 1),
      tab("khatas", "outlined/receipt_long", "filled/receipt_long", ShellText::tabKhatas, 2),
      tab("products", "outlined/warehouse", "filled/warehouse", ShellText::tabStock, 3),
      route("learn", "outlined/play_circle", "filled/play_circle", ShellText::learn, "/learn", false, nullptr),
      route("messages", "outlined/chat_bubble", "filled/chat_bubble", ShellText::messages, "/chat-inbox", false, "chat_customers"),
      route("logs", "outlined/history", "filled/history", ShellText::history, "/logs", false, "view_logs"),
      route("approvals", "outlined/fact_check", "filled/fact_check", ShellText::approvals, "/approvals", true, nullptr),
      tab("more", "round/more_horiz", "round/more_horiz", ShellText::tabMore, 4, true),
      route("new_customer", "outlined/person_add", "filled/person_add", ShellText::addCustomer, "/party/new?kind=customer", false, "add_customer"),
      route("users", "outlined/manage_accounts", "filled/manage_accounts", ShellText::users, "/users", true, nullptr),
      route("tags", "outlined/groups", "filled/groups", ShellText::groups, "/tags", false, "manage_tags"),
      route("guarantors", "outlined/handshake", "filled/handshake", ShellText::guarantors, "/guarantors", false, "manage_guarantors"),
      route("offers", "outlined/local_offer", "filled/local_offer", ShellText::offers, "/offers", false, "manage_offers"),
      route("confirmations", "outlined/check_circle", "filled/check_circle", ShellText::confirmations, "/confirmations", false, "confirm_payments"),
      route("payment_methods", "outlined/wallet", "filled/wallet", ShellText::paymentMethods, "/payment-methods", false, "manage_payment_methods"),
      route("broadcast", "outlined/record_voice_over", "filled/record_voice_over", ShellText::broadcast, "/comms", false, "send_broadcasts"),
      route("document_settings", "outlined/description", "filled/description", ShellText::customizeDocuments, "/document-settings", false, "edit_business"),
      route("business_profile", "outlined/storefront", "filled/storefront", ShellText::businessProfile, "/business-profile", false, "edit_business"),
      route("trash", "outlined/delete", "filled/delete", ShellText::trash, "/trash", false, "access_trash"),
  };
}

QStringList defaultSidebarIds() {
  return {QStringLiteral("home"),  QStringLiteral("customers"), QStringLiteral("khatas"),
          QStringLiteral("products"), QStringLiteral("learn"),  QStringLiteral("messages"),
          QStringLiteral("logs"),  QStringLiteral("approvals"), QStringLiteral("more")};
}

// Normalising happens on reading, so a choice saved under an older catalogue still loads. Order
// and position are kept as stored, except for "more".
QStringList parseSidebarIds(const std::optional<QString>& stored) {
  if (!stored) return defaultSidebarIds();
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return defaultSidebarIds();
  QSet<QString> known;
  for (const SidebarItem& i : sidebarCatalog()) known.insert(i.key);
  QStringList ids;
  for (const QJsonValue& v : doc.array()) {
    // One entry that is not a string rejects the whole list, while an unknown string is merely
    // skipped.
    if (!v.isString()) return defaultSidebarIds();
    if (known.contains(v.toString())) ids.push_back(v.toString());
  }
  // Reached for an empty array and also when no stored key is known any more.
  if (ids.isEmpty()) return defaultSidebarIds();
  const QStringList defaults = defaultSidebarIds();
  // The two keys are named here and not taken from the locked flag, so a change to one needs the
  // other. A missing key goes to its default position, capped at the list's end:
  // ["trash","khatas"] first gets "home" at 0, then "more" at min(8, 3) = 3.
  for (const QString& locked : {QStringLiteral("home"), QStringLiteral("more")}) {
    if (ids.contains(locked)) continue;
    const int at = int(std::min<qsizetype>(defaults.indexOf(locked), ids.size()));
    ids.insert(at, locked);
  }
  const qsizetype more = ids.indexOf(QStringLiteral("more"));
  if (more >= 0) {
    ids.removeAt(more);
    ids.push_back(QStringLiteral("more"));
  }
  return ids;
}

QString sidebarIdsToJson(const QStringList& ids) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

QString sidebarPrefKey(const QString& businessId) { return QStringLiteral("sidebar_items:") + businessId; }

// Not the same set as the catalogue's routes: "/settings" has no sidebar entry, and "/learn" has
// one but is not listed here.
bool isInShellRoute(const QString& route) {
  return route == u"/chat-inbox" || route == u"/logs" || route == u"/approvals" || route == u"/settings";
}

// Only the first letter changes, so "new_customer" gives "navNew_customer". The empty check guards
// k[0], which needs at least one character.
QString sidebarTileKey(const QString& itemKey) {
  if (itemKey == u"products") return QStringLiteral("navStock");
  QString k = itemKey;
  if (!k.isEmpty()) k[0] = k[0].toUpper();
  return QStringLiteral("nav") + k;
}

// The order of the tests matters: "learn" follows its own switch whatever the mode, and ownerOnly
// is settled before perm. Permissions are looked up for employees only; an unset mode compares
// unequal to "employee".
bool sidebarItemAllowed(const SidebarAccess& access, const SidebarItem& item) {
  if (item.key == u"learn") return access.learnEnabled;
  const bool employee = access.appMode == QStringLiteral("employee");
  if (item.ownerOnly) return !employee;
  if (item.perm && employee) return access.permissions.contains(*item.perm);
  return true;
}

// `to` is a gap in the list before the removal. With [a,b,c,d], from 0 and to 3, the target drops
// to 2 and the result is [b,c,a,d]. An invalid `from` returns the list unchanged, and an outlying
// `to` is clamped to the ends.
QStringList moveSidebarItem(QStringList ids, int from, int to) {
  if (from < 0 || from >= ids.size()) return ids;
  if (to > from) --to;
  const QString item = ids.takeAt(from);
  to = std::clamp(to, 0, int(ids.size()));
  ids.insert(to, item);
  return ids;
}

// A negative count also gives no text; 99 is still shown as "99".
QString badgeText(std::optional<int> count) {
  if (!count || *count <= 0) return {};
  if (*count >= 100) return QStringLiteral("99+");
  return QString::number(*count);
}

}  // namespace qirvane
