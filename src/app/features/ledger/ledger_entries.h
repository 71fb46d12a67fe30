#pragma once
// The entries of a khata on its ledger: what one row says (title, amount, colour,
// note, badges), the list model fed by the watched entries through a keyed diff, and
// the painted delegate that draws a row as a card (lists) or a table row (wide pane).
#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

#include "core/db/queries/ledger_page_queries.h"
#include "core/l10n/strings.h"
#include "db/tables/entries.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/watched_list_model.h"

namespace qirvane {

// What the rows share: read once per change of the delivered ids.
struct LedgerRowContext {
  QString currency = QStringLiteral("PKR");
  bool closed = false;
  std::optional<QString> principalId;
  qint64 markupPaisa = 0;
  QHash<QString, QStringList> productNames;
  std::optional<QString> focusId;  // the deep-linked entry (the screen pulses over its row)
  QHash<QString, qint64> balances;  // the khata's balance just after each entry
  friend bool operator==(const LedgerRowContext&, const LedgerRowContext&) = default;
};

enum class RowTone { in, out, neutral };

struct LedgerRowView {
  QString title;
  bool marked = false;  // a settlement entry
  bool inflow = false;
  RowTone tone = RowTone::out;
  QString icon;  // the leading mark: a lock for a settlement, else the direction arrow
  qint64 amountPaisa = 0;  // shown without sign
  QString note;
  QString date;
  bool edited = false;
  bool duplicate = false;
};

// The note that marks an installment plan's markup entry.
inline const QString& installmentProfitNote() {
  static const QString n = QStringLiteral("Installment profit");
  return n;
}
bool isMarkupEntry(const db::Entry& e);
// The settlement's marker text, or none for a plain entry.
std::optional<QString> settlementMarker(const Strings& s, const std::optional<QString>& settlement, bool closed);
LedgerRowView describeLedgerRow(const db::Entry& e, const LedgerRowContext& ctx, const Strings& s);
// The balance just after each entry, as the statement counts it: from the oldest entry,
// received entries lower it and every other raises it; the installment markup entry is
// not a row of its own but is counted with the principal sale. `newestFirst` is the
// ledger's order.
using LedgerEffect = LedgerPageQueries::EntryEffect;
QHash<QString, qint64> ledgerRunningBalances(const QList<LedgerEffect>& newestFirst,
                                             const std::optional<QString>& principalId, qint64 markupPaisa);
// The entries table's columns: Date, Type, Note, Amount, Balance.
std::vector<WideTableCol> ledgerTableColumns(const Strings& s);
// A table row's Type and Note cells: the bold title opens the Type cell and the row's
// badges follow it; badges too wide for a narrow Type cell run on into the Note cell
// and the note takes what is left after them, so that nothing draws over anything.
struct LedgerTableTypeCell {
  QRect title;
  QRect badges;  // empty without badges
  QRect note;    // empty when the badges take the whole Note cell
};
LedgerTableTypeCell ledgerTableTypeLayout(const LedgerRowView& v, const Strings& s, const QRect& typeCell,
                                          const QRect& noteCell, const QFont& base);

class LedgerEntriesModel : public WatchedListModel<db::Entry> {
 public:
  explicit LedgerEntriesModel(QObject* parent = nullptr);
  static int entryRole() { return Qt::UserRole + 1; }
  // Drops the markup entries and applies the rest as a keyed diff (a longer list
  // that starts with the shown rows is one insertion at the end).
  void setEntries(const QList<db::Entry>& entries);
  // A later page: the rows after the shown ones (markup entries dropped), one insertion.
  void appendEntries(const QList<db::Entry>& more);
  // Repaints the rows only when the context changed.
  void setContext(LedgerRowContext ctx);
  const LedgerRowContext& context() const { return ctx_; }

 private:
  LedgerRowContext ctx_;
};

struct LedgerRowStyle {
  int cardHeight = 74;
  int cardGap = 10;
  int cardRadius = 14;
  int iconBox = 40;
  int iconRadius = 12;
  int padding = 12;
  int tableRowHeight = 48;
  int badgeRadius = 6;
  qreal titleSize = 14.5;
  qreal subSize = 12.5;
  qreal amountSize = 15;
  qreal badgeSize = 10.5;
};

// Paints one entry. Cards in the list form; in the table form the cells of the
// Date, Type, Note and Amount columns.
class LedgerEntryDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  enum class Form { cards, table };
  LedgerEntryDelegate(Form form, QObject* parent = nullptr);
  void setForm(Form form) { form_ = form; }
  Form form() const { return form_; }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static LedgerRowStyle& style();

 private:
  Form form_;
};

}  // namespace qirvane
