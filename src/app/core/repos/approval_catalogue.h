#pragma once
// The approval catalogue: which approval key an action type or a document kind needs,
// which table each action type acts on (the only tables a rejection may touch), and
// the pure rules that fold a member's pending requests on one row (or one batch) into
// one card that is decided as a whole.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "db/tables/action_approvals.h"

namespace qirvane {

namespace ApprovalAction {
// The approval key an action type needs.
QString permKey(const QString& actionType);
// The approval key a document kind needs.
QString docPermKey(const QString& kind);
// The tables a request of this action type may name as its target; empty for an
// action type outside the catalogue. "document_generate" names a document kind.
QStringList targetTablesOf(const QString& actionType);
inline const QString kDocumentGenerate = QStringLiteral("document_generate");
}  // namespace ApprovalAction

// ---- collapse rules ----
bool approvalCollapsible(const db::ActionApproval& row);
std::optional<QString> approvalBulkId(const db::ActionApproval& row);
QString approvalGroupKey(const db::ActionApproval& row);
// members: the requests of one group, oldest first.
QString collapsedActionType(const QList<db::ActionApproval>& members);
std::optional<QString> collapsedUndoJson(const QList<db::ActionApproval>& members);
// list: a business's pending requests, newest first.
QList<db::ActionApproval> collapsePendingApprovals(const QList<db::ActionApproval>& list);
QList<db::ActionApproval> approvalGroupRows(const QList<db::ActionApproval>& list, const db::ActionApproval& row);
// Every group of list (newest first) in one pass: group key -> its requests, oldest
// first, as approvalGroupRows gives them for a collapsible row.
QHash<QString, QList<db::ActionApproval>> approvalGroupsOf(const QList<db::ActionApproval>& list);

}  // namespace qirvane
