#pragma once
// The entries of the More hub as one table: section, title, caption, what a tap
// opens, who sees the entry and whether a desktop sidebar that already shows its route
// hides it. Also the small figures of its sync and storage rows. No widgets here.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qirvane {

class Strings;

enum class MoreSection { business, customers, messages, data, app, help, danger, last };
// The fixed English caption of a section ("MY BUSINESS"); empty for the last card.
QString moreSectionTitle(MoreSection section);

enum class MoreBadge { none, approvals, confirmations, complaints, readyDocs };

// What a tap does besides pushing `route`.
enum class MoreAction {
  route, signature, storage, whatsNew, feedback, whatsApp, contact, terms, privacy, modeSwitch, signOut, referral
};

// What decides which entries show, taken at once.
struct MoreFacts {
  std::optional<QString> mode;
  std::function<bool(const QString&)> hasPerm;
  bool wallets = true;
  bool expenses = true;
  bool suppliers = true;
  bool myKhata = false;   // the member's own staff record shows its khata
  bool referral = false;  // the referral area allows its door
  bool storage = false;   // the storage figure of the business is known
  QSet<QString> pinned;   // routes the desktop sidebar shows

  bool owner() const;       // any mode but "employee"
  bool shopkeeper() const;  // exactly "shopkeeper"
  bool employee() const;
  bool perm(const char* key) const;
  bool readyDocs() const;   // an employee who may ask for a document approval
  bool signature() const;   // an employee who makes documents
};

struct MoreEntry {
  MoreSection section = MoreSection::app;
  QString key;   // object name of the tile
  QString icon;
  std::function<QString(const Strings&)> title;
  std::function<QString(const Strings&)> caption;  // none, or empty text: no caption
  MoreAction action = MoreAction::route;
  QString route;
  std::function<bool(const MoreFacts&)> shown;
  bool pinnedOff = false;
  MoreBadge badge = MoreBadge::none;
  bool danger = false;  // red title and icon
};

// Every entry in page order (built once).
const QList<MoreEntry>& moreEntryTable();
// The entries this user sees, in page order.
QList<MoreEntry> moreEntriesFor(const MoreFacts& facts);

// The routes of the sidebar items chosen, each without its query.
QSet<QString> morePinnedRoutes(const QStringList& sidebarIds);

// ---- sync and storage rows ----

// "Synced just now", "Last sync: 7m", "Last sync: 3h", "Last sync: dd/MM/yyyy" or "—".
QString moreLastSyncLabel(const std::optional<QString>& stored, const Strings& s, const QDateTime& now);

struct StorageUsage {
  qint64 limit = 0;
  qint64 used = 0;
  friend bool operator==(const StorageUsage&, const StorageUsage&) = default;
};
// The reply of the storage procedure: an object with numeric "used_bytes" and "limit_bytes".
std::optional<StorageUsage> storageUsageFromReply(const QByteArray& json);
QString moreFormatBytes(qint64 bytes);   // "1.5 GB", "12 MB", "1024 KB"
qint64 morePhotosFor(qint64 bytes);      // how many 128,000-byte photos fit
double storageFill(const StorageUsage& u);  // used / limit within 0..1, 0 without a limit
struct StorageLines {
  QString amount;   // "12 MB / 1.0 GB"
  QString photos;   // "Fits about 8,388 photos"
  QString percent;  // "1%"
  bool warn = false;
};
StorageLines storageLines(const StorageUsage& u);

}  // namespace qirvane
