#pragma once
// One row of the change history, shared by the business history and the khata
// history: the context lookup (customer, item, khata number) with its per-boot memo,
// the record a row opens, the painted row, its detail sheet and the Undo of a removed
// guarantor.
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>

#include "core/providers/provider_container.h"
#include "db/tables/edit_logs.h"
#include "features/common/kit/watched_list_model.h"

namespace qirvane {

class AppDb;

// Whom or what a row speaks of.
struct HistoryContext {
  std::optional<QString> customer;
  std::optional<QString> item;
  std::optional<qint64> khataNo;
  bool operator==(const HistoryContext&) const = default;
};

// The looked-up context of rows by edit-log id, one per account boot, so a switched
// account never sees another's names. Emptied when it holds more than 400 lookups.
class HistoryContextMemo {
 public:
  static constexpr int kLimit = 400;
  HistoryContext lookup(AppDb& db, const db::EditLog& log);
  int size() const { return int(memo_.size()); }
  bool holds(const QString& logId) const { return memo_.contains(logId); }

 private:
  QHash<QString, HistoryContext> memo_;
};
extern const Provider<HistoryContextMemo> historyContextMemoProvider;

// Whether the container has an account database (a boot without one shows only the bar).
bool historyHasDb(ProviderContainer& container);

// Reads a row's context from the database (khata, party, entry; trashed rows too).
HistoryContext lookupHistoryContext(AppDb& db, const db::EditLog& log);

// The location a row opens, or none (then the detail sheet opens instead). khataOfEntry
// answers the khata of an entry id, none when the entry is not on this device.
std::optional<QString> historyRoute(const db::EditLog& log,
                                    const std::function<std::optional<QString>(const QString&)>& khataOfEntry);

// Undo of a guarantor removal is offered and runs only with "manage_guarantors".
bool historyMayUndo(ProviderContainer& container, const db::EditLog& log);
// Re-links the removed guarantor; false (nothing done) without the right, without a
// signed-in user or without the ids the removal logged, and when the database refuses
// the write (the error snack then shows on the window in front).
bool undoGuarantorRemoval(ProviderContainer& container, const db::EditLog& log);

// Opens the record of a row, or the detail sheet when it has none.
void openHistoryRecord(QWidget* context, ProviderContainer& container, const db::EditLog& log, const QString& name);
// The detail sheet of a row: title, who, when, context and the field lines.
void showHistoryDetail(QWidget* context, ProviderContainer& container, const db::EditLog& log, const QString& name);

// What the painted rows read besides the row.
struct HistoryRowContext {
  QHash<QString, QString> names;  // actor id -> display name
  std::optional<QString> me;
  bool mayViewExpenseTotals = true;
  bool mayUndoGuarantors = false;
  QString currency = QStringLiteral("PKR");
  bool selecting = false;
  QSet<QString> selected;
  // What stands under the last row: nothing; a divider and a gap (the feed is complete);
  // a divider and a small turning ring (more rows exist or are loading); or a plain gap.
  enum class Footer { none, end, more, gap };
  Footer footer = Footer::none;
};

// A changed payment account as the row lays it out: the lead ("Account: ") in grey, the
// old name red and struck through, "  →  ", the new name green and bold, wrapped to
// at most two lines of `width`, the second cut with an ellipsis. The line runs in the
// direction of the first strong letter of the two names, the row's own without one,
// so an Urdu account name reads right to left in an English row.
struct HistoryAccountLines {
  std::shared_ptr<QTextLayout> layout;  // lines placed from y = 0, one `lineStep` apart
  int lines = 0;
  int lineStep = 0;
  bool elided = false;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  int height() const { return lines * lineStep; }
};
HistoryAccountLines historyAccountLines(const QString& lead, const QString& was, const QString& now, int width,
                                        Qt::LayoutDirection rowDirection);

// Draws one history row: icon, title, amount and account lines, who · when · customer,
// and the trailing controls (Undo, or Details and Open).
// The filter button's tune icon; an 8-point accent dot on its corner while a filter is set.
QIcon historyFilterIcon(bool dot, qreal dpr);

class HistoryRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  HistoryRowDelegate(ProviderContainer* container, const HistoryRowContext* ctx,
                     const WatchedListModel<db::EditLog>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  enum class Hit { row, details, open, undo, check };
  // Which part of the row at `rect` a point falls on.
  Hit hitAt(const db::EditLog& log, const QRect& rect, const QPoint& pos, bool rtl) const;
  // The tooltip of the trailing mark under a point: "Details" for the eye, "Open" for
  // the open mark, empty elsewhere.
  QString tipAt(const db::EditLog& log, const QRect& rect, const QPoint& pos, bool rtl) const;
  bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // The room under the row at `row` taken by the list's footer (0 but for the last row).
  int footerHeight(int row) const;
  // The width of the row's text column in a row `rowWidth` wide.
  int textWidth(const db::EditLog& log, int rowWidth) const;
  static constexpr int kRowHeight = 78;

 private:
  QPointer<ProviderContainer> container_;
  const HistoryRowContext* ctx_;
  const WatchedListModel<db::EditLog>* model_;
};

// The row's colour of a tone in the current theme.
QColor historyToneColor(int tone);

}  // namespace qirvane
