#pragma once
// A staff action waiting for the owner (or decided) told in words: its context read
// from the local rows, title, icon, the record it opens, the merged steps, and the
// filters of the queue and of the decisions' history. No widgets.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/l10n/strings.h"
#include "db/tables/action_approvals.h"

namespace qirvane {

class AppDb;

namespace sqlite {
class Connection;
}

struct ApprovalContext {
  std::optional<QString> name;
  std::optional<QString> khataNo;
  std::optional<qint64> amountPaisa;
  std::optional<qint64> oldAmountPaisa;
  std::optional<QString> entryType;
  std::optional<QString> settlement;
  bool operator==(const ApprovalContext&) const = default;
};

// The khatas (number and customer's name) already looked up while one queue is read,
// so many actions on one khata read it once.
struct ApprovalContextMemo {
  struct Khata {
    QString khataNo;
    std::optional<QString> name;
  };
  QHash<QString, std::optional<Khata>> khatas;  // a missing khata is remembered as missing
};

// Reads what the approval touched (trashed rows too); missing rows leave fields out.
ApprovalContext resolveApprovalContext(AppDb& db, const Strings& s, const db::ActionApproval& a);
ApprovalContext resolveApprovalContext(sqlite::Connection& c, const Strings& s, const db::ActionApproval& a,
                                       ApprovalContextMemo* memo = nullptr);

// The fixed label of a document kind ("Invoice / receipt", "Statement", ... "Document").
QString approvalDocLabel(const QString& kind);
QString approvalTitle(const Strings& s, const db::ActionApproval& a, const ApprovalContext& ctx);
// Tone index of HistoryTone (red, green, amber, blue) and the icon.
std::pair<int, QString> approvalVisual(const QString& actionType, const std::optional<QString>& entryType);
// "Ali · 05/03/2025, 07:04 PM".
QString approvalMeta(const QString& memberName, const QDateTime& createdAt);
// The context line: name · Khata #n · amount (the amount left out when a change line shows).
QString approvalContextLine(const ApprovalContext& ctx);
bool approvalShowsChange(const ApprovalContext& ctx);

// The one id gathered from the undo data's lists under key (and key2), or none.
std::optional<QString> approvalLoneGroupMember(const std::optional<QString>& undoJson, const char* key,
                                               const char* key2 = nullptr);
// Whether the approval stands for the whole loan list.
bool approvalIsWholeLoanList(const db::ActionApproval& a);

// What opening an approval does: a location to push, the snack "not on this phone",
// or nothing.
struct ApprovalOpen {
  std::optional<QString> location;
  bool customerGone = false;
};
ApprovalOpen approvalOpenTarget(AppDb& db, const db::ActionApproval& a);

// One line of the merged steps.
struct ApprovalStep {
  QDateTime at;
  std::optional<std::pair<qint64, qint64>> change;  // before, after
  QString text;                                     // when there is no change
};
QList<ApprovalStep> approvalSteps(const Strings& s, const QList<db::ActionApproval>& group,
                                  const std::optional<qint64>& currentAmount);

// The queue's kind filter: "entry", "khata", ..., "document".
bool approvalKindMatches(const QString& key, const QString& actionType);
// The history's kind of change: "document", "added", "edited", "deleted" or "other".
QString approvalCategory(const QString& actionType);

// The owner's decision on a request: "approved" or "rejected". A document approval the
// member has since used ("consumed") was approved all the same.
QString approvalDecision(const db::ActionApproval& a);

struct ApprovalFilters {
  std::optional<QString> member;
  std::optional<QString> kind;    // queue: a kinds key
  std::optional<QString> status;  // history: "approved" or "rejected"
  std::optional<QString> type;    // history: a category
  std::optional<QDate> from, to;  // local days
  bool any() const { return member || kind || status || type || from || to; }
  bool operator==(const ApprovalFilters&) const = default;
};
// The queue (by the request time) or the history (by the decision time), in order.
QList<db::ActionApproval> filterApprovals(const QList<db::ActionApproval>& rows, const ApprovalFilters& f, bool byDecision);

// Owner-only screens and decisions: anyone but a signed-in employee.
bool approvalsOwnerSession(const std::optional<QString>& appMode);

}  // namespace qirvane
