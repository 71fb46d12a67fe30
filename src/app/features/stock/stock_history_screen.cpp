/*
 * Shows what came into and went out of stock as two tabs of rows read live from the database. A
 * filter, the search text and a per-tab row limit form a key; when a tab's key changes,
 * rebuildWatches opens a new background watch, whose rows go through onRows into that tab's model
 * and are painted by a delegate. The screen and both delegates share one row context (currency,
 * permissions, product binding), so a change there alters both text and row height. Changes to
 * state end in scheduleRender, and render alone decides between the lock notice and the lists. The
 * filter page edits its own copy and hands it back only when applied.
 */
#include "features/stock/stock_history_screen.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QVariantAnimation>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/theme_tokens.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/transfer_repo.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/snack_bar.h"
#include "core/util/clock.h"
#include "core/auth/permission_providers.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/stock/bare_stock_in_screen.h"
#include "features/common/stock/stock_labels.h"
#include "features/stock/stock_movement_detail.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/stock_paint.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

namespace {
// Rows asked for at first, and the step by which a tab's limit grows each time its list nears the
// end.
constexpr int kHistPage = 60;
// Distance from the bottom, in scroll bar units, at which scrolledTo asks for more rows.
constexpr int kHistNearEnd = 600;
constexpr int kHistDeskWidth = 1100;
// Height of one text line in a row. sizeHint and paint both count in it, so a line added in one
// must be added in the other.
constexpr int kHistLine = 20;

QString histText(const Strings& s, const char* key, const char* fallback) { return keyedText(s, key, fallback); }
QString histTrimmed(const std::optional<QString>& v) { return v.value_or(QString()).trimmed(); }
// Zero falls on the negative side here, as it does in the "To" wording and the minus sign of
// stockHistoryRowTexts.
QColor histRowColor(double qty) { return qty > 0 ? money().positive : money().negative; }
QColor histTinted(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}
// A tab button: the tab's colour on a light tint of it when current, neutral otherwise.
class StockTabButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // weight: 1 on the tab's own page, 0 a page or more away, between while the pager moves.
  void setLook(const QString& icon, const QColor& colour, double weight) {
    // The weight is clamped so that the colour blends in paintEvent stay between their two ends.
    // setWeight comes through here too, keeping the icon and colour it already has.
    icon_ = icon;
    colour_ = colour;
    weight_ = std::clamp(weight, 0.0, 1.0);
    update();
  }
  double weight() const { return weight_; }
  void setWeight(double weight) { setLook(icon_, colour_, weight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so that the antialiased border, at most 1.5 wide, is not cut off at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    const double w = weight_;
    // At weight 1 the fill is 13% of the way from the card colour to the tab's colour and the
    // border is 1.5 wide; at weight 0 both are neutral. Between, everything blends except the font
    // weight below, which switches at 0.5.
    p.fillPath(path, lerpColor(t.card, histTinted(colour_, 1.0), 0.13 * w));
    p.setPen(QPen(lerpColor(t.line, colour_, w), 1 + 0.5 * w));
    p.drawPath(path);
    const QColor ink = lerpColor(t.muted, colour_, w);
    p.setFont(walletFont(14.5, w >= 0.5 ? 800 : 600));
    const int textW = p.fontMetrics().horizontalAdvance(text());
    // Icon (20), gap (6) and text are centred as one block. With text 60 wide the block is 86, so
    // around a centre of 100 the icon starts at 57 and the text at 83.
    const int total = 20 + 6 + textW;
    const int x = int(r.center().x()) - total / 2;
    IconRegistry::paint(&p, QRectF(x, r.center().y() - 10, 20, 20), icon_, 19, ink);
    p.setPen(ink);
    p.drawText(QRect(x + 26, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  QString icon_;
  QColor colour_;
  double weight_ = 0;
};

// The two pages side by side while the pager moves between them: a picture of each,
// slid by the pager's fractional page (mirrored in a right-to-left layout). It lies
// over the pages and lets every click through.
class StockPagerSlide : public QWidget {
 public:
  // The slide is a sibling of the pages, not a child, so it can take their geometry unchanged and
  // grabbing the pages never includes it. Raising puts it above them.
  StockPagerSlide(QWidget* pages, const QPixmap& from, int fromTab) : QWidget(pages->parentWidget()), from_(from), fromTab_(fromTab) {
    setObjectName(QStringLiteral("sh-pager-slide"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(pages->geometry());
    raise();
    show();
  }
  void setTo(const QPixmap& to) { to_ = to; }
  // Takes the pager's fractional page, 0 for the first tab and 1 for the second, not a pixel
  // offset.
  void setPage(double page) {
    page_ = page;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const double w = width();
    const double dir = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    // Page i stands (i - page) widths to the right of the view.
    const auto at = [&](int i) { return int(std::lround(dir * (i - page_) * w)); };
    // With a width of 400 and page 0.25, page 0 is drawn at -100 and page 1 at 300; right to left
    // they stand at 100 and -300. The other page is 1 - fromTab_, which holds only while there are
    // exactly two tabs.
    p.drawPixmap(at(fromTab_), 0, from_);
    if (!to_.isNull()) p.drawPixmap(at(1 - fromTab_), 0, to_);
  }

 private:
  QPixmap from_;
  QPixmap to_;
  int fromTab_;
  double page_ = 0;
};

}  // namespace

// Turns the key into query arguments. The group becomes its list of movement reasons, while the
// business and the sort are left out: rebuildWatches passes those to the worker separately.
StockHistoryArgs StockHistoryFeedKey::args() const {
  StockHistoryArgs a;
  a.direction = direction;
  a.from = from;
  a.to = to;
  a.limit = limit;
  a.productId = productId;
  a.query = query;
  a.reasons = stockGroupReasons(group);
  return a;
}

// ---- Row texts and taps -----------------------------------------------------------------

StockHistoryRowTexts stockHistoryRowTexts(const Strings& s, const StockHistoryRow& row, const StockHistoryRowContext& ctx) {
  const db::StockMovement& m = row.move;
  const double qty = m.qty();
  StockHistoryRowTexts t;
  t.reason = stockReasonLabel(s, m.reason(), qty);
  // A screen bound to one product leaves the title empty, since each row would repeat the same
  // name. A folded row of several lines shows its count instead, such as "3 items".
  if (!ctx.productBound)
    t.title = row.lineCount < 2 ? row.productName.value_or(QString())
                                : fill(histText(s, "shItemsCount", "{n} items"), {{QStringLiteral("{n}"), QString::number(row.lineCount)}});
  t.date = formatDate(m.createdAt());
  if (!histTrimmed(row.billNo).isEmpty()) t.billNo = QStringLiteral("#") + histTrimmed(row.billNo);
  // Goods that came in are "From" someone, goods that went out are "To" someone.
  const QString dir = qty > 0 ? histText(s, "shFrom", "From") : histText(s, "shTo", "To");
  const QString person = personOf(row).value_or(QString()).trimmed();
  switch (provenanceOf(row)) {
    case StockProvenance::khata:
      t.whoIcon = QStringLiteral("outlined/person_outline");
      // Without a person the text stays empty, and the delegate then drops the icon along with the
      // line.
      if (!person.isEmpty()) t.who = dir + QLatin1Char(' ') + person;
      break;
    case StockProvenance::counter:
      t.whoIcon = QStringLiteral("outlined/point_of_sale");
      t.who = histText(s, "shCounter", "Counter sale");
      if (!person.isEmpty()) t.who += QStringLiteral(" \u00B7 ") + person;
      break;
    case StockProvenance::bill:
      t.whoIcon = QStringLiteral("outlined/receipt_long");
      // A bill with no person reads as the bazaar. A bill with a person but no permission to see
      // supplier names leaves the line empty, rather than passing the purchase off as a bazaar
      // one.
      if (person.isEmpty()) t.who = dir + QLatin1Char(' ') + histText(s, "bazaar", "Bazaar");
      else if (ctx.showSupplierNames) t.who = dir + QLatin1Char(' ') + person;
      break;
    case StockProvenance::transfer:
      t.whoIcon = QStringLiteral("outlined/swap_horiz");
      t.who = histText(s, "shOtherShop", "Another shop");
      break;
    case StockProvenance::loss: break;
    case StockProvenance::none:
      t.whoIcon = QStringLiteral("outlined/help_outline");
      // Only a stock-in without a bill gets this text; other rows of unknown origin show no such
      // line.
      if (isBillessStockIn(row)) t.who = histText(s, "shNoBill", "No bill");
      break;
  }
  // Notes on sale movements are left out of the row.
  if (m.reason() != u"sale") t.note = histTrimmed(m.note());
  // The rate needs the permission, a single line and a recorded cost. A folded row has several
  // lines, so one unit cost would not describe it.
  if (ctx.showRates && row.lineCount == 1 && m.unitCostPaisa())
    t.rate = histText(s, "moveCostRate", "Buying rate") + QLatin1Char(' ') + formatPaisa(*m.unitCostPaisa(), ctx.currency);
  // The sign is written by hand, with a true minus sign, and the number is formatted from its
  // absolute value so that no second sign appears. A folded row gets no quantity, which is the
  // delegate's cue to paint an arrow.
  if (row.lineCount < 2) t.qty = (qty > 0 ? QStringLiteral("+") : QString(QChar(0x2212))) + formatQty(std::abs(qty));
  return t;
}

// Decides where a tap leads without doing it, so openRow can act on the result. An empty result
// means the tap opens nothing.
StockHistoryTap stockHistoryTap(const StockHistoryRow& row, bool mayRecordPurchases) {
  switch (provenanceOf(row)) {
    case StockProvenance::bill:
      // Both the permission and a purchase id are needed; if either is lacking the row does not
      // respond, and it does not fall back to the detail sheet.
      if (mayRecordPurchases && !histTrimmed(row.purchaseId).isEmpty())
        return {StockHistoryTap::Kind::location, purchaseViewLocation(*row.purchaseId, row.supplierPartyId)};
      return {};
    case StockProvenance::khata: {
      if (histTrimmed(row.khataId).isEmpty()) return {};
      const QString route = QStringLiteral("/ledger/") + *row.khataId;
      // Opens the ledger and points it at the entry behind this movement; a movement without an
      // entry id passes an empty focus.
      return {StockHistoryTap::Kind::location, focusLocation(route, row.move.entryId().value_or(QString()), QStringLiteral("entry"))};
    }
    default:
      // A stock-in without a bill goes to its own screen by movement id. Counter sales, transfers,
      // losses and the remaining rows open the detail sheet.
      if (isBillessStockIn(row))
        return {StockHistoryTap::Kind::location, QStringLiteral("/products/stock-in/movement/") + row.move.id()};
      return {StockHistoryTap::Kind::detail, {}};
  }
}

// ---- Painted rows ------------------------------------------------------------------------

StockHistoryRowDelegate::StockHistoryRowDelegate(const StockHistoryRowContext* ctx,
                                                 const WatchedListModel<StockHistoryRow>* model, QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {
  // A row whose content changed, or that leaves, is measured again when next asked.
  connect(model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) { forget(from.row(), to.row()); });
  // Listens before the removal, not after: forget finds the heights by movement id, and the ids
  // can only be read while the rows are still in the model.
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { forget(first, last); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { heights_.clear(); });
}

// Heights are kept by movement id, not by row number, so they stay right when rows are inserted or
// moved. The range is cut to the rows the model has now.
void StockHistoryRowDelegate::forget(int first, int last) const {
  for (int i = std::max(0, first); i <= last && i < model_->rowCount(); ++i) heights_.remove(model_->rowAt(i).move.id());
}

namespace {
// The rows' fonts, made once and shared: a fresh font looks its face up again on each
// paint. Made again when the application's font changes (another language).
const QFont& histFont(qreal px, int weight) {
  static QFont base;
  static QHash<quint64, QFont> made;
  if (const QFont app = QGuiApplication::font(); !(app == base) || app.resolveMask() != base.resolveMask()) {
    base = app;
    made.clear();
  }
  // Size in hundredths of a pixel above the low 16 bits, weight within them: 14.5 at 700 gives
  // 1450 shifted up by 16, joined with 700. Sizes such as 12 and 12.5 therefore stay apart.
  const quint64 key = (quint64(std::llround(px * 100)) << 16) | quint64(weight);
  auto it = made.find(key);
  if (it == made.end()) it = made.insert(key, walletFont(px, weight));
  return *it;
}

// Lines reserved for a note: none when empty, one when it fits the width, otherwise two. Longer
// notes still count as two, because paint cuts them to that.
int histNoteLines(const QString& note, int width) {
  if (note.isEmpty()) return 0;
  return QFontMetrics(histFont(13, 400)).horizontalAdvance(note) > width ? 2 : 1;
}
// The row's width less the card's outer margins (2 x 16), its inner padding (2 x 14) and 90 for
// the quantity at the end. A 400 wide row leaves 250. sizeHint and paint both use this width to
// count note lines, so the reserved height matches what is drawn.
int histTextWidth(int rowWidth) { return std::max(120, rowWidth - 32 - 28 - 90); }
}  // namespace

// Measures from the texts alone and caches by movement id. A cached height counts only for the
// same width, since the width decides whether a note takes one line or two.
QSize StockHistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Strings& s = currentStrings();
  // The context decides which lines exist and the language decides their wording, so a change in
  // either drops every cached height. render and the currency watch change the context in place,
  // and this comparison is what notices it.
  if (heightsCtx_ != *ctx_ || heightsLanguage_ != s.language()) {
    heights_.clear();
    heightsCtx_ = *ctx_;
    heightsLanguage_ = s.language();
  }
  const StockHistoryRow& row = model_->rowAt(index.row());
  const int width = option.rect.width();
  if (const auto it = heights_.constFind(row.move.id()); it != heights_.constEnd() && it->width == width) return {width, it->height};
  const StockHistoryRowTexts t = stockHistoryRowTexts(s, row, *ctx_);
  // Title and date lines with the fixed space around them: 16 + 26 + 20, plus 18 at the end, makes
  // 80 for the shortest row. With the who and rate lines and a two-line note it is 80 + 20 + 36 +
  // 20 = 156. The optional lines here must match those in paint.
  int h = 16 + 26 + kHistLine;
  if (!t.who.isEmpty()) h += kHistLine;
  h += histNoteLines(t.note, histTextWidth(width)) * 18;
  if (!t.rate.isEmpty()) h += kHistLine;
  h += 18;
  heights_.insert(row.move.id(), {width, h});
  return {width, h};
}

// Draws the row from the end inwards: the quantity is measured first, because the title, bill
// number and other lines get only the width it leaves.
void StockHistoryRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& tk = sky();
  const StockHistoryRow& row = model_->rowAt(index.row());
  const StockHistoryRowTexts t = stockHistoryRowTexts(currentStrings(), row, *ctx_);
  const QColor color = histRowColor(row.move.qty());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The 4 pixels above and below make the gap between cards; they are part of the height sizeHint
  // returns, as is the padding of 10 inside the card.
  const QRect card = option.rect.adjusted(16, 4, -16, -4);
  paintStockCard(*p, card, 14, option.state & QStyle::State_MouseOver ? tk.selected : tk.card);
  const QRect in = card.adjusted(14, 10, -14, -10);

  // The end: the signed quantity, or an arrow for a folded row.
  int endW = 28;
  if (!t.qty.isEmpty()) {
    p->setFont(histFont(16, 800));
    endW = p->fontMetrics().horizontalAdvance(t.qty) + 8;
    p->setPen(color);
    p->drawText(QRect(in.right() - endW, in.top(), endW, 26), Qt::AlignRight | Qt::AlignVCenter, t.qty);
  } else {
    IconRegistry::paint(p, QRectF(in.right() - 24, in.top() + 2, 22, 22),
                        row.move.qty() > 0 ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east"), 22, color);
  }
  // The end edge of everything at the left, 8 short of the quantity or arrow.
  const int right = in.right() - endW - 8;
  // The reason chip.
  p->setFont(histFont(12, 700));
  // The chip is as wide as its text plus 18, but at most half the free width, so a long reason
  // can't push the title out. With 300 free, a text of 100 gives a chip of 118 and a text of 200
  // is held to 150 and elided. The cap never falls below 40.
  const int chipW = std::min(p->fontMetrics().horizontalAdvance(t.reason) + 18, std::max(40, (right - in.left()) / 2));
  const QRect chip(in.left(), in.top() + 1, chipW, 24);
  QPainterPath chipPath;
  chipPath.addRoundedRect(chip, 12, 12);
  p->fillPath(chipPath, histTinted(color, 0.13));
  p->setPen(color);
  p->drawText(chip, Qt::AlignCenter, p->fontMetrics().elidedText(t.reason, Qt::ElideRight, chip.width() - 12));
  if (!t.title.isEmpty()) {
    p->setFont(histFont(14.5, 700));
    p->setPen(tk.ink);
    const QRect title(chip.right() + 10, in.top(), right - chip.right() - 10, 26);
    p->drawText(title, Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(t.title, Qt::ElideRight, title.width()));
  }
  int y = in.top() + 28;
  const int w = right - in.left();
  // Date and bill number.
  p->setFont(histFont(12.5, 500));
  p->setPen(tk.muted);
  p->drawText(QRect(in.left(), y, w, kHistLine), Qt::AlignLeft | Qt::AlignVCenter, t.date);
  if (!t.billNo.isEmpty()) {
    const int x = in.left() + p->fontMetrics().horizontalAdvance(t.date) + 10;
    // The badge takes what is left after the date; the lower bound of 0 keeps its width from going
    // negative in a narrow row.
    const int bw = std::min(p->fontMetrics().horizontalAdvance(t.billNo) + 14, std::max(0, right - x));
    QPainterPath bp;
    bp.addRoundedRect(QRect(x, y + 1, bw, kHistLine - 2), 6, 6);
    p->fillPath(bp, histTinted(tk.muted, 0.14));
    p->setPen(tk.ink);
    p->drawText(QRect(x, y, bw, kHistLine), Qt::AlignCenter, p->fontMetrics().elidedText(t.billNo, Qt::ElideRight, bw - 8));
  }
  y += kHistLine;
  if (!t.who.isEmpty()) {
    IconRegistry::paint(p, QRectF(in.left(), y + 2, 16, 16), t.whoIcon, 15, tk.muted);
    p->setFont(histFont(13, 500));
    p->setPen(tk.ink);
    p->drawText(QRect(in.left() + 22, y, w - 22, kHistLine), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(t.who, Qt::ElideRight, w - 22));
    y += kHistLine;
  }
  if (!t.note.isEmpty()) {
    p->setFont(histFont(13, 400));
    p->setPen(tk.muted);
    // Counts with the same width function as sizeHint, not with the drawing width w, so y advances
    // by exactly the height that was reserved.
    const int lines = histNoteLines(t.note, histTextWidth(option.rect.width()));
    const QRect noteRect(in.left(), y, w, lines * 18);
    QString shown = t.note;
    if (lines == 2) {
      // Two lines at most: whatever does not fit ends in an ellipsis.
      const QFontMetrics fm = p->fontMetrics();
      if (fm.boundingRect(QRect(0, 0, w, 1000), Qt::TextWordWrap, shown).height() > 2 * fm.lineSpacing()) {
        // Shortens by a twelfth at a time, at least one character, until the note and its ellipsis
        // fit two lines: 240 characters lose 20 in the first step, then 18. Long notes take few
        // measurements this way, at the price of sometimes cutting slightly more than needed.
        while (shown.size() > 1 && fm.boundingRect(QRect(0, 0, w, 1000), Qt::TextWordWrap, shown + QChar(0x2026)).height() >
                                       2 * fm.lineSpacing())
          shown.chop(std::max<qsizetype>(1, shown.size() / 12));
        shown += QChar(0x2026);
      }
    }
    p->drawText(noteRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    y += lines * 18;
  }
  if (!t.rate.isEmpty()) {
    p->setFont(histFont(12.5, 500));
    p->setPen(tk.muted);
    p->drawText(QRect(in.left(), y, w, kHistLine), Qt::AlignLeft | Qt::AlignVCenter, t.rate);
  }
  p->restore();
}

// ---- Filter page -------------------------------------------------------------------------

namespace {

// The filter page. Every choice makes a changed copy of the filter and rebuilds all tiles from it,
// so chips and badges have no state of their own to keep in step. The result goes through out_,
// shared with the waiting openStockHistoryFilter.
class StockHistoryFilterPage : public QWidget {
 public:
  StockHistoryFilterPage(StockHistoryFilter filter, std::shared_ptr<std::optional<StockHistoryFilter>> out, QWidget* parent = nullptr)
      : QWidget(parent), f_(std::move(filter)), out_(std::move(out)) {
    setObjectName(QStringLiteral("StockHistoryFilterPage"));
    paintCanvas(this);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
  }

  void set(const StockHistoryFilter& f) {
    f_ = f;
    rebuild();
  }

 private:
  void rebuild() {
    const Strings& s = currentStrings();
    // Deleted later, not at once: the rebuild is usually started by a click on a chip inside this
    // very shell, which must survive until its handler has returned.
    if (shell_) shell_->deleteLater();
    const bool dateOn = f_.from || f_.to;
    const QString dates = dateRangeSummary(s, f_.from, f_.to);
    QList<QWidget*> tiles;
    auto* dateFlow = new ChipFlow;
    // "Any" is on only when neither end is set; a range open at one end still counts as a date
    // filter.
    dateFlow->add(new FilterChip(histText(s, "any", "Any"), !dateOn, [this] {
      StockHistoryFilter::Changes c;
      c.clearDates = true;
      set(f_.copyWith(c));
    }, {}, QStringLiteral("shDateAny")));
    QPointer<StockHistoryFilterPage> self = this;
    dateFlow->add(new FilterChip(dateOn ? dates : s[Txt::chooseDates], dateOn, [self] {
      // The sheet outlives this click, so the coroutine gets a guarded pointer to the page instead
      // of relying on it staying alive.
      if (self) spawn(chooseDates(self), self, QStringLiteral("stock history dates"));
    }, {}, QStringLiteral("shDateChoose")));
    tiles << new FilterTile(QStringLiteral("round/date_range"), s[Txt::date],
                            histText(s, "invFilterDateSub", "Only the lines written in these days"), dateOn, dates, false, false,
                            std::nullopt, dateFlow);
    auto* kindFlow = new ChipFlow;
    for (const StockHistoryGroup g : kStockHistoryGroups)
      kindFlow->add(new FilterChip(stockGroupLabel(s, g), f_.group == g, [this, g] {
        StockHistoryFilter::Changes c;
        c.group = g;
        set(f_.copyWith(c));
      }, {}, QStringLiteral("shKind%1").arg(int(g))));
    tiles << new FilterTile(QStringLiteral("outlined/inventory_2"), histText(s, "shFilterKind", "What happened"), QString(),
                            f_.group != StockHistoryGroup::all,
                            f_.group == StockHistoryGroup::all ? QString() : stockGroupLabel(s, f_.group), false, false,
                            std::nullopt, kindFlow);
    auto* sortFlow = new ChipFlow;
    const std::pair<QString, QString> sorts[] = {{QStringLiteral("newest"), s[Txt::newestFirst]},
                                                 {QStringLiteral("oldest"), s[Txt::oldestFirst]},
                                                 {QStringLiteral("biggest"), s[Txt::biggestAmountFirst]}};
    for (const auto& [key, label] : sorts)
      sortFlow->add(new FilterChip(label, f_.sort == key, [this, key = key] {
        StockHistoryFilter::Changes c;
        c.sort = key;
        set(f_.copyWith(c));
      }, {}, QStringLiteral("shSort_") + key));
    // Newest first is the resting order: it shows no badge and leaves the tile unmarked.
    const QString sortBadge = f_.sort == u"oldest" ? s[Txt::oldestFirst] : f_.sort == u"biggest" ? s[Txt::biggestAmountFirst] : QString();
    tiles << new FilterTile(QStringLiteral("round/tune"), s[Txt::sort], QString(), f_.sort != u"newest", sortBadge, false, false,
                            std::nullopt, sortFlow);
    // Reset replaces the whole filter, its search query included, but stays on the page. Applying
    // writes the result before the pop, because the pop is what ends the wait in
    // openStockHistoryFilter.
    shell_ = new FilterShell(
        s, tiles, f_.activeCount(), f_.active(), [this] { set(StockHistoryFilter{}); }, std::nullopt,
        [this] {
          *out_ = f_;
          if (NavStack* nav = NavStack::of(this)) nav->pop();
        },
        this);
    layout_->addWidget(shell_);
  }

  // Static, with a guarded page passed by value, so that nothing in the coroutine hangs on a page
  // that may close while the sheet is open.
  static QCoro::Task<> chooseDates(QPointer<StockHistoryFilterPage> self) {
    const Strings& s = currentStrings();
    const QDate today = Clock::current().now().toLocalTime().date();
    FilterDateSheetArgs a;
    a.firstDate = QDate(2015, 1, 1);
    a.lastDate = QDate(today.year() + 5, 1, 1);
    a.mode = QStringLiteral("past");
    a.title = s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates];
    a.hint = histText(s, "invFilterDateSub", "Only the lines written in these days");
    a.initialFrom = self->f_.from;
    a.initialTo = self->f_.to;
    auto ask = showFilterDateSheet(self, a);
    const std::optional<FilterDateResult> r = co_await ask;
    // Ends quietly when the page is gone or the sheet was left without a choice; the filter then
    // keeps its dates.
    if (!self || !r) co_return;
    StockHistoryFilter::Changes clear;
    clear.clearDates = true;
    StockHistoryFilter next = self->f_.copyWith(clear);
    next.from = r->from;
    next.to = r->to;
    self->set(next);
  }

  StockHistoryFilter f_;
  std::shared_ptr<std::optional<StockHistoryFilter>> out_;
  QVBoxLayout* layout_;
  QPointer<FilterShell> shell_;
};

}  // namespace

// Shows the filter page and waits until it closes. The result is empty when there is no navigation
// stack or when the page was left without applying, and the caller must then keep its filter.
QCoro::Task<std::optional<StockHistoryFilter>> openStockHistoryFilter(QWidget* context, StockHistoryFilter filter) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  if (!nav) co_return std::nullopt;
  // Shared between this coroutine and the page, so the value can still be read after the page
  // itself is gone.
  auto out = std::make_shared<std::optional<StockHistoryFilter>>();
  auto* page = new StockHistoryFilterPage(std::move(filter), out, nav);
  auto slot = nav->pushPage(page, QStringLiteral("StockHistoryFilterPage"), 440);
  auto waiting = awaitNavResult(slot);
  co_await waiting;
  co_return *out;
}

// ---- Screen ------------------------------------------------------------------------------

StockHistoryScreen::StockHistoryScreen(ProviderContainer& container, std::optional<QString> productId, QWidget* parent)
    : Screen(parent), container_(&container), productId_(std::move(productId)) {
  setObjectName(QStringLiteral("StockHistoryScreen"));
  // An empty id counts as no id, so the screen then lists all products and its rows show titles.
  if (productId_ && productId_->isEmpty()) productId_.reset();
  ctx_.productBound = productId_.has_value();
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  funnel_ = bar_->addAction(QStringLiteral("sh-funnel"), QStringLiteral("round/tune"), QString());
  connect(funnel_, &QToolButton::clicked, this, &StockHistoryScreen::openFilter);
  badge_ = new QLabel(funnel_);
  badge_->setObjectName(QStringLiteral("sh-badge"));
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setFixedSize(16, 16);
  badge_->move(22, 2);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("shItemName"));
  subtitle_->setContentsMargins(60, 0, 16, 4);

  auto* column = new QWidget(this);
  column->setMaximumWidth(kHistDeskWidth);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(8);
  auto* tabsRow = new QWidget(column);
  tabsRow->setObjectName(QStringLiteral("sh-tabs"));
  auto* tl = new QHBoxLayout(tabsRow);
  tl->setContentsMargins(16, 4, 16, 0);
  tl->setSpacing(10);
  for (int i = 0; i < 2; ++i) {
    tabs_[i] = new StockTabButton(tabsRow);
    tabs_[i]->setMinimumHeight(42);
    tabs_[i]->setCursor(Qt::PointingHandCursor);
    connect(tabs_[i], &QPushButton::clicked, this, [this, i] { goTab(i); });
    tl->addWidget(tabs_[i], 1);
  }
  search_ = new QLineEdit(column);
  search_->setObjectName(QStringLiteral("sh-search"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  // Typing only restarts the wait, so a query is not opened for each key. Emptying the field skips
  // the wait and acts at once.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (t.isEmpty()) {
      // The clear button: all rows again at once, the limits as they are.
      searchWait_.cancel();
      if (!filter_.query.isEmpty()) {
        filter_.query.clear();
        rebuildWatches();
      }
      scheduleRender();
      return;
    }
    searchWait_.restart();
  });
  auto* searchRow = new QWidget(column);
  auto* sl = new QHBoxLayout(searchRow);
  sl->setContentsMargins(16, 0, 16, 0);
  sl->addWidget(search_);

  pages_ = new QStackedWidget(column);
  // Runs the fractional page from where it stands to the chosen tab. Each step goes to pagerMoved,
  // which moves both the slide and the tab buttons' look.
  pager_ = new QVariantAnimation(this);
  pager_->setDuration(280);
  pager_->setEasingCurve(QEasingCurve::OutCubic);
  connect(pager_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { pagerMoved(v.toDouble()); });
  connect(pager_, &QVariantAnimation::finished, this, [this] {
    // Sets the exact end value, then removes the pictures so the live page beneath shows again.
    // Deleting clears the guarded pointer, so later calls see no slide.
    pagerMoved(tab_);
    delete slide_.data();
  });
  for (int i = 0; i < 2; ++i) {
    auto* page = new QWidget(pages_);
    auto* pl = new QVBoxLayout(page);
    pl->setContentsMargins(0, 0, 0, 0);
    empties_[i] = new QLabel(page);
    empties_[i]->setObjectName(QStringLiteral("sh-empty-") + (i == 0 ? QStringLiteral("in") : QStringLiteral("out")));
    empties_[i]->setAlignment(Qt::AlignCenter);
    empties_[i]->setWordWrap(true);
    lists_[i] = newPaintedList(page, false, true);
    // Rows are matched by movement id, which lets a new result update the list in place. The model
    // gives out no display data, because the delegate reads whole rows through rowAt.
    models_[i] = new WatchedListModel<StockHistoryRow>(nullptr, [](const StockHistoryRow& r) { return r.move.id(); },
                                                       [](const StockHistoryRow&, int) { return QVariant(); }, this);
    lists_[i]->setModel(models_[i]);
    lists_[i]->setItemDelegate(new StockHistoryRowDelegate(&ctx_, models_[i], lists_[i]));
    connect(lists_[i], &QListView::clicked, this, [this, i](const QModelIndex& ix) {
      if (ix.isValid()) openRow(i, ix.row());
    });
    connect(lists_[i]->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, i](int v) {
      // Passes the distance left to the bottom, not the position, which is what the near-end test
      // needs.
      scrolledTo(i, lists_[i]->verticalScrollBar()->maximum() - v);
    });
    pl->addWidget(empties_[i], 1);
    // The tab's back-to-top button over its list's bottom end corner.
    auto* over = new QGridLayout;
    over->setContentsMargins(0, 0, 0, 0);
    over->addWidget(lists_[i], 0, 0);
    auto* corner = new QWidget(page);
    auto* cl2 = new QHBoxLayout(corner);
    cl2->setContentsMargins(0, 0, 20, 4);
    tops_[i] = new ScrollTopFab(lists_[i]->verticalScrollBar(), QStringLiteral("sh-top-%1").arg(i), corner);
    cl2->addWidget(tops_[i]);
    // Same grid cell as the list, and created after it, so the button lies over the list without
    // taking space from it.
    over->addWidget(corner, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    pl->addLayout(over, 1);
    pages_->addWidget(page);
  }
  cl->addWidget(tabsRow);
  cl->addWidget(searchRow);
  cl->addWidget(pages_, 1);

  lockIcon_ = new QLabel(this);
  lockIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  lock_ = new QLabel(this);
  lock_->setObjectName(QStringLiteral("sh-lock"));
  lock_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lock_->setWordWrap(true);
  body_ = centredBody(this, column);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(subtitle_);
  // The body and the two lock labels share the column, and render shows either the one or the
  // others, so whichever is visible fills the screen.
  l->addWidget(body_, 1);
  l->addWidget(lockIcon_, 1);
  l->addWidget(lock_, 1);

  if (productId_) {
    // Only a screen bound to a product watches it, to show the name under the title and follow a
    // rename.
    productWatch_ = Phase5Queries(container.read(dbProvider)).watchProduct(*productId_);
    productWatch_->listen(this, [this](const std::optional<db::Product>& p) {
      product_ = p;
      scheduleRender();
    });
  }
  // The same rebuild serves the first load and each later change of the inputs; calling it too
  // often is cheap, since tabs with an unchanged key are skipped.
  followStockInputs(container, this, [this] { rebuildWatches(); });
  rebuildWatches();
  scheduleRender();
}

StockHistoryScreen::~StockHistoryScreen() = default;

// Both the product area and the history permission are needed. rebuildWatches asks this before
// reading and render before showing, so the two can't disagree.
bool StockHistoryScreen::allowed() const {
  return container_ && productAreaAllowed(*container_) && stockPerm(*container_, "view_stock_history");
}

QList<StockHistoryRow> StockHistoryScreen::shownRows(int tab) const { return models_[tab]->rows(); }

// Everything that decides a tab's rows must be in this key, since an unchanged key means no new
// watch. The two tabs differ only in direction and limit; filter, query, sort and product are
// shared.
StockHistoryFeedKey StockHistoryScreen::keyFor(int tab) const {
  StockHistoryFeedKey k;
  k.businessId = container_ ? container_->read(activeBusinessIdProvider).value().value_or(QString()) : QString();
  k.direction = tab == 0 ? QStringLiteral("in") : QStringLiteral("out");
  k.from = filter_.from;
  k.to = filter_.to;
  k.group = filter_.group;
  k.limit = limits_[tab];
  k.productId = productId_;
  k.query = filter_.query;
  k.sort = filter_.sort;
  return k;
}

// Brings the watches in line with the current business, permission and keys. It may be called at
// any time: what already matches is left running. Callers change filter_ or limits_ first, because
// the keys are built from them here.
void StockHistoryScreen::rebuildWatches() {
  if (!container_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (biz != lastBiz_) {
    // Another business: nothing of the last one stays on screen.
    lastBiz_ = biz;
    // Clearing the keys also makes sure both tabs open new watches below, and clearing the loaded
    // count keeps scrolledTo from growing the limit on the strength of old rows.
    for (int i = 0; i < 2; ++i) {
      models_[i]->setRows({});
      keys_[i].reset();
      loaded_[i] = 0;
      answered_[i] = false;
    }
  }
  // The currency has its own watch, renewed only when the business changes, not with each filter.
  // Until it answers, and when the stored code is blank, PKR is used.
  if (biz != currencyBiz_ || !currencyWatch_) {
    currencyBiz_ = biz;
    if (currencyScope_) currencyScope_->deleteLater();
    currencyWatch_.reset();
    ctx_.currency = QStringLiteral("PKR");
    if (biz) {
      currencyScope_ = new QObject(this);
      const QString b = *biz;
      currencyWatch_ = container_->read(dbProvider).watchInBackground<QString>([b](sqlite::Connection& c) {
        const QString code = query::scalar<QString>(c, QStringLiteral("SELECT currency FROM businesses WHERE id = ? LIMIT 1"), b);
        return code.trimmed().isEmpty() ? QStringLiteral("PKR") : code;
      });
      currencyWatch_->listen(currencyScope_, [this](const QString& code) {
        if (code == ctx_.currency) return;
        ctx_.currency = code;
        scheduleRender();
      });
    }
  }
  for (int i = 0; i < 2; ++i) {
    // Without a business or permission the watches stop. The key goes too, so that the feed is
    // opened again when access returns.
    if (!biz || !allowed()) {
      watches_[i].reset();
      keys_[i].reset();
      continue;
    }
    const StockHistoryFeedKey key = keyFor(i);
    if (keys_[i] && *keys_[i] == key) continue;
    keys_[i] = key;
    // The shown rows stay until the new key's rows arrive.
    if (scopes_[i]) scopes_[i]->deleteLater();
    scopes_[i] = new QObject(this);
    // The worker's function captures copies and not the screen, because it runs off the UI thread.
    const StockHistoryArgs args = key.args();
    const QString b = key.businessId;
    const QString sort = key.sort;
    // Read and sorted on the worker: the UI thread only takes the rows.
    watches_[i] = container_->read(dbProvider).watchInBackground<QList<StockHistoryRow>>(
        [b, args, sort](sqlite::Connection& c) { return sortStockHistory(Phase5Queries::stockHistoryOn(c, b, args), sort); });
    watches_[i]->listen(scopes_[i], [this, i](const QList<StockHistoryRow>& rows) { onRows(i, rows); });
  }
}

// The count is kept because scrolledTo compares it with the limit: a full page means there may be
// more.
void StockHistoryScreen::onRows(int tab, const QList<StockHistoryRow>& rows) {
  loaded_[tab] = int(rows.size());
  answered_[tab] = true;
  ++deliveries_[tab];
  models_[tab]->setRows(rows);
  scheduleRender();
}

// Takes over a whole filter, its query included. Both tabs start again from the first page, since
// a limit reached by scrolling says nothing about the new result.
void StockHistoryScreen::setFilter(const StockHistoryFilter& filter) {
  const bool resort = filter.sort != filter_.sort;
  filter_ = filter;
  limits_ = {kHistPage, kHistPage};
  if (search_->text() != filter_.query) {
    // Signals are held back while the text is set, or the field's own handler would start a search
    // wait or a second rebuild for a query that is already in filter_.
    const QSignalBlocker quiet(search_);
    search_->setText(filter_.query);
  }
  // Reorders the rows already on screen so the new order shows at once; the rebuilt watch then
  // brings the proper first page in that order.
  if (resort)
    for (int i = 0; i < 2; ++i) models_[i]->setRows(sortStockHistory(models_[i]->rows(), filter_.sort));
  rebuildWatches();
  scheduleRender();
}

// Compares the trimmed text, so typing a trailing space neither queries again nor throws away the
// rows already scrolled in.
void StockHistoryScreen::applySearch() {
  searchWait_.cancel();
  const QString q = search_->text().trimmed();
  if (q == filter_.query) return;
  filter_.query = q;
  limits_ = {kHistPage, kHistPage};
  rebuildWatches();
  scheduleRender();
}

// Grows the limit only when the last answer filled it. At 60 of 60 rows near the end the limit
// becomes 120; further scroll events then see 60 < 120 and wait. If the answer is still 60 rows,
// the list has ended and the limit stops growing.
void StockHistoryScreen::scrolledTo(int tab, int remaining) {
  if (remaining > kHistNearEnd || loaded_[tab] < limits_[tab]) return;
  limits_[tab] += kHistPage;
  rebuildWatches();
}

// Starts from pagerAt_ and not from the old tab's number, so a tap during a slide carries on from
// there. Stopped at 0.4 on the way to tab 1, a tap on tab 0 runs from 0.4 back to 0.
void StockHistoryScreen::goTab(int tab) {
  if (tab < 0 || tab > 1 || tab == tab_) return;
  const double from = pagerAt_;
  pager_->stop();
  // Stopping the pager early does not emit finished, so the old slide has to be removed here.
  delete slide_.data();
  // The pages slide over 280 ms (ease-out cubic) from where the pager stands.
  if (isVisible() && pages_->isVisible()) {
    // The order matters: the old page is grabbed before the stack switches, and the slide covers
    // the pages before they change beneath it.
    auto* slide = new StockPagerSlide(pages_, pages_->grab(), tab_);
    slide_ = slide;
    pages_->setCurrentIndex(tab);
    // Runs the pending layouts now, so the newly shown page has its final geometry when it is
    // grabbed. Otherwise its picture could show a stale layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    slide->setTo(pages_->grab());
    slide->setPage(from);
  } else {
    pages_->setCurrentIndex(tab);
  }
  // Set before the pager starts, because the finished handler snaps to tab_. Until here it still
  // names the old tab, which the slide needed.
  tab_ = tab;
  pager_->setStartValue(from);
  pager_->setEndValue(double(tab));
  AnimationSpeed::start(pager_);
  scheduleRender();
}

// Shares the highlight between the tabs: at page 0.25 the first tab has weight 0.75 and the second
// 0.25. The position is kept for goTab and render, which may both run in the middle of a move.
void StockHistoryScreen::pagerMoved(double page) {
  pagerAt_ = page;
  for (int i = 0; i < 2; ++i)
    if (auto* b = static_cast<StockTabButton*>(tabs_[i])) b->setWeight(1 - std::abs(i - page));
  if (slide_) static_cast<StockPagerSlide*>(slide_.data())->setPage(page);
}

// The cast holds because the constructor fills tabs_ with StockTabButton only; a tab of another
// type would break it here, in pagerMoved and in render.
double StockHistoryScreen::tabWeight(int tab) const { return static_cast<const StockTabButton*>(tabs_[tab])->weight(); }

void StockHistoryScreen::openRow(int tab, int row) {
  if (!container_ || row < 0 || row >= models_[tab]->rowCount()) return;
  const StockHistoryRow& picked = models_[tab]->rowAt(row);
  const StockHistoryTap tap = stockHistoryTap(picked, stockPerm(*container_, "record_purchase"));
  // A tap that leads to a purchase is recognised by building the same location again and
  // comparing. It goes through openStockPurchase, not the router, so both sides must build the
  // location alike.
  if (tap.kind == StockHistoryTap::Kind::location && picked.purchaseId &&
      tap.location == purchaseViewLocation(*picked.purchaseId, picked.supplierPartyId)) {
    openStockPurchase(container_, *picked.purchaseId, picked.supplierPartyId);
    return;
  }
  if (tap.kind == StockHistoryTap::Kind::location) AppRouter::instance().pushLocation(tap.location);
  if (tap.kind == StockHistoryTap::Kind::detail) openDetail(models_[tab]->rowAt(row));
}

void StockHistoryScreen::openDetail(const StockHistoryRow& row) {
  if (!container_) return;
  QPointer<StockHistoryScreen> self = this;
  // The lambda captures nothing and takes its state as parameters: those are copied into the
  // coroutine, while captures would die with the temporary lambda at the first wait. The row is
  // copied too, as the model may replace its rows meanwhile.
  spawn([](QPointer<StockHistoryScreen> self, QPointer<ProviderContainer> cp, StockHistoryRow row) -> QCoro::Task<> {
    const std::optional<db::Product> product = Phase5Queries(cp->read(dbProvider)).getProduct(row.move.productId());
    if (!self || !cp) co_return;
    auto showing = showStockMovementDetail(self, *cp, row.billNo, row.move, product);
    const std::optional<TakeBackResult> taken = co_await showing;
    // The screen or the container may have gone while the sheet was open. Without a take-back
    // result there is nothing to undo, and no message is shown.
    if (!self || !cp || !taken) co_return;
    const Strings& s = currentStrings();
    SnackOptions o;
    o.actionLabel = s[Txt::undo];
    // Runs when the undo is tapped, maybe long after, so it checks the container and the user
    // again. The movement id and stamp from the take-back say which one is to be restored.
    o.onAction = [self, cp, taken] {
      const auto actor = currentUserId();
      if (!cp || !actor) return;
      const std::optional<bool> back = userWriteValue(
          self, [&] { return cp->read(transferRepoProvider).restoreLeg(*actor, taken->movementId, taken->stamp); },
          QStringLiteral("transfer undo"));
      // No value means the write did not go through, and this ends here. True means the leg was
      // restored and a sync is asked for; false means nothing was restored, and the movement's
      // present state decides whether to say so.
      if (!back) return;
      if (*back) {
        requestSync(*cp);
        return;
      }
      // Another device restored it meanwhile (it stands), or took it back again.
      const auto now = cp->read(transferRepoProvider).movement(taken->movementId);
      if (self && (!now || now->deletedAt())) showSnack(self, currentStrings()[Txt::deletedFindInTrash], {.error = true});
    };
    showSnack(self, histText(s, "trUndone", "Transfer taken back"), o);
  }(self, container_, row), this, QStringLiteral("stock movement detail"));
}

void StockHistoryScreen::openFilter() {
  // Text still waiting must reach filter_ first: the page works on a copy, and setFilter later
  // writes that copy's query back into the search field, which would undo the typing.
  searchWait_.flush();
  QPointer<StockHistoryScreen> self = this;
  spawn([](QPointer<StockHistoryScreen> self, StockHistoryFilter f) -> QCoro::Task<> {
    auto page = openStockHistoryFilter(self, f);
    const std::optional<StockHistoryFilter> chosen = co_await page;
    // Leaving the page without applying changes nothing.
    if (self && chosen) self->setFilter(*chosen);
  }(self, filter_), this, QStringLiteral("stock history filter"));
}

// Sets every visible text, colour and visibility from the current state, so it can run after any
// change, including one of theme, language or permission. It reads no stock rows itself.
void StockHistoryScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(s[Txt::stockHistory]);
  QPalette lp = lock_->palette();
  lp.setColor(QPalette::WindowText, t.muted);
  lock_->setPalette(lp);
  lock_->setFont(walletFont(15, 500));
  const bool ok = allowed();
  lock_->setVisible(!ok);
  funnel_->setVisible(ok);
  body_->setVisible(ok);
  lockIcon_->setVisible(!ok);
  // Without access it shows the lock and stops, so nothing below, such as the product's name, is
  // refreshed or shown.
  if (!ok) {
    subtitle_->hide();
    lockIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 56, t.muted, devicePixelRatioF()));
    lock_->setText(s[Txt::noAccessToThis]);
    return;
  }
  subtitle_->setVisible(productId_ && product_);
  if (product_) {
    subtitle_->setFont(walletFont(13, 500));
    QPalette sp = subtitle_->palette();
    sp.setColor(QPalette::WindowText, t.muted);
    subtitle_->setPalette(sp);
    subtitle_->setText(subtitle_->fontMetrics().elidedText(product_->name(), Qt::ElideRight, std::max(60, width() - 80)));
  }
  // Permissions are read again at each render. A change reaches both delegates through the shared
  // context and makes them measure their rows anew.
  ctx_.showRates = stockPerm(*container_, "view_buy_rate");
  ctx_.showSupplierNames = stockPerm(*container_, "view_supplier_name");
  const int count = filter_.activeCount();
  // The badge counts the active filters and disappears at zero.
  badge_->setVisible(count > 0);
  badge_->setText(QString::number(count));
  badge_->setFont(walletFont(10, 800));
  QPalette bp = badge_->palette();
  bp.setColor(QPalette::Window, money().negative);
  bp.setColor(QPalette::WindowText, Qt::white);
  badge_->setPalette(bp);
  badge_->setAutoFillBackground(true);
  search_->setPlaceholderText(histText(s, "shSearchHint", "Search name, phone, bill no\u2026"));
  for (int i = 0; i < 2; ++i) {
    const bool on = tab_ == i;
    const QColor c = i == 0 ? money().positive : money().negative;
    tabs_[i]->setObjectName(QStringLiteral("shTab-") + (i == 0 ? histText(s, "shTabIn", "In") : histText(s, "shTabOut", "Out")));
    tabs_[i]->setText(i == 0 ? histText(s, "shTabIn", "In") : histText(s, "shTabOut", "Out"));
    // The weight follows pagerAt_, not tab_, so a render in the middle of a slide doesn't make the
    // highlight jump.
    static_cast<StockTabButton*>(tabs_[i])
        ->setLook(i == 0 ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east"), c,
                  1 - std::abs(i - pagerAt_));
    lists_[i]->setObjectName(on ? QStringLiteral("sh-list") : QStringLiteral("sh-list-") + (i == 0 ? QStringLiteral("in") : QStringLiteral("out")));
    const bool empty = models_[i]->rowCount() == 0;
    // The label and the list take turns. With an active filter the label says that nothing
    // matched; without one it says that nothing has come in or gone out yet.
    empties_[i]->setVisible(empty);
    lists_[i]->setVisible(!empty);
    QPalette ep = empties_[i]->palette();
    ep.setColor(QPalette::WindowText, t.muted);
    empties_[i]->setPalette(ep);
    empties_[i]->setFont(walletFont(15, 500));
    if (filter_.active()) empties_[i]->setText(s[Txt::noResults]);
    else empties_[i]->setText(i == 0 ? histText(s, "shEmptyIn", "Nothing has come in yet.") : histText(s, "shEmptyOut", "Nothing has gone out yet."));
    // Repaints the rows even when the model hasn't changed, since currency, permissions, language
    // and theme alter them without a model signal.
    lists_[i]->viewport()->update();
  }
  pages_->setCurrentIndex(tab_);
}

void registerStockHistoryScreen(ProviderContainer& container) {
  // The product id is an optional route argument: with it the screen is bound to that product,
  // without it the whole history is shown.
  registerScreen(container, QStringLiteral("StockHistoryScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new StockHistoryScreen(c, m.args.optStr(QStringLiteral("productId")), parent);
                 });
}

}  // namespace qirvane
