/*
 * Shows a list of actions either as a sheet of rows or as a popup menu at a point, and lets a
 * wrapper widget open that menu by right click or from the keyboard. In both forms a pick closes
 * the sheet or menu first and then runs the action's callback. Rows and menu items paint their
 * icons and trailing buttons themselves, so painting, measuring and hit testing must use the same
 * geometry helpers. In the sheet, the focused row and the current index of the key handler are
 * kept in step. The awaitable functions end when the sheet or menu closes or the opener is
 * destroyed, and they don't return which action was picked.
 */
#include "features/common/kit/action_sheet.h"

#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/thin_divider.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
// Puts the action's words, read in `shownIn`, into the language of the moment; false
// when they are in it already.
bool actionInLanguage(SheetAction& action, AppLanguage& shownIn) {
  const AppLanguage to = currentStrings().language();
  // Records the new language before the test, so that the next change translates from the words
  // now on show and not from the first ones.
  const AppLanguage from = std::exchange(shownIn, to);
  if (from == to) return false;
  action.label = kit::tableTextIn(action.label, from, to);
  if (action.subtitle) action.subtitle = kit::tableTextIn(*action.subtitle, from, to);
  for (SheetTrailing& t : action.trailing) t.tooltip = kit::tableTextIn(t.tooltip, from, to);
  // Runs last, so the action's own wording has the final say over the table's.
  if (action.reword) action.reword(action, currentStrings());
  return true;
}

// Measuring and painting both go through here, so the text wraps the same way in heightForWidth
// and in paintEvent. The colour has no effect on the size, which is why measuring can pass black.
void setSubtitle(AutoTextItem& item, const QString& text, const ActionSheetStyle& st, const QColor& color) {
  AutoTextContent look = controls::labelContent(text, fontPx(st.subtitleSize), color, 2);
  look.style.lineHeight = st.subtitleLineHeight;
  look.softWrap = true;
  item.setContent(std::move(look));
  item.setSurrounding(fontPx(st.subtitleSize), Qt::LeftToRight);
}

// The label on up to two lines: beside trailing buttons a long one wraps rather than
// being cut.
void setSheetRowLabel(AutoTextItem& item, const QString& text, const ActionSheetStyle& st, const QColor& color) {
  const QFont font = fontPx(st.labelSize, st.labelWeight);
  AutoTextContent look = controls::labelContent(text, font, color, 2);
  look.softWrap = true;
  item.setContent(std::move(look));
  item.setSurrounding(font, Qt::LeftToRight);
}
}  // namespace

// One instance shared by all rows and returned as a mutable reference: a changed value shows at
// the next measuring or painting of every row. Margins and spacings already set by
// buildActionSheetContent stay as they were.
ActionSheetStyle& ActionSheetRow::style() {
  static ActionSheetStyle s;
  return s;
}

ActionSheetRow::ActionSheetRow(SheetAction action, QWidget* parent) : QWidget(parent), action_(std::move(action)) {
  setObjectName(action_.key.isEmpty() ? QStringLiteral("actionRow") : action_.key);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  // The height is fixed but depends on the width, because the label and the subtitle can wrap.
  // Without the height-for-width flag a layout would not ask heightForWidth.
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setAccessibleName(action_.label);
  // The words came read in the language of the moment; they follow a change while the
  // row stands.
  kit::followLanguage(this, [this, shownIn = currentStrings().language()]() mutable {
    if (!actionInLanguage(action_, shownIn)) return;
    setAccessibleName(action_.label);
    // Words in another language may wrap onto a different number of lines, so the layout has to
    // ask for the height again; a repaint alone would keep the old one.
    updateGeometry();
    update();
  });
}

bool ActionSheetRow::showsSubtitle() const { return action_.subtitle && !action_.subtitle->isEmpty(); }

// Counts from the end edge, so the last button touches it. Say the row is 300 wide with two
// buttons of 40 and a gap of 6: button 1 spans 260 to 300 and button 0 spans 214 to 254.
QRectF ActionSheetRow::trailingRect(int i) const {
  const ActionSheetStyle& st = style();
  const int n = int(action_.trailing.size());
  const int w = n == 1 ? st.trailingWidthSingle : st.trailingWidthMany;
  const qreal right = width() - (n - 1 - i) * (w + st.trailingGap);
  const qreal x = right - w;
  QRectF r(x, (height() - st.trailingHeight) / 2.0, w, st.trailingHeight);
  // Mirrors the button for right-to-left. QRectF's right is exactly left plus width, so the span
  // 214 to 254 of 300 becomes 46 to 86 with no correction by one.
  if (layoutDirection() == Qt::RightToLeft) r.moveLeft(width() - r.right());
  return r;
}

// The part that stands for the action itself: the row less each trailing button and its gap. With
// the 300 wide row and two buttons of 40 and gap 6, it takes 300 - 92 = 208, which leaves the gap
// of 6 before the first button at 214.
QRectF ActionSheetRow::mainRect() const {
  const ActionSheetStyle& st = style();
  const int n = int(action_.trailing.size());
  const int w = n == 1 ? st.trailingWidthSingle : st.trailingWidthMany;
  const qreal trailing = n ? n * (w + st.trailingGap) : 0;
  QRectF r(0, 0, width() - trailing, height());
  if (layoutDirection() == Qt::RightToLeft) r.moveLeft(trailing);
  return r;
}

// Empty unless the action is the current choice. Otherwise it sits inside the padding at the end
// of the main part, in the room that textWidth sets aside for it.
QRectF ActionSheetRow::checkRect() const {
  if (!action_.current) return {};
  const ActionSheetStyle& st = style();
  const QRectF main = mainRect();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  return QRectF(rtl ? main.left() + st.padding : main.right() - st.padding - st.checkSize,
                (height() - st.checkSize) / 2.0, st.checkSize, st.checkSize);
}

// Must subtract just what paintEvent places beside the text, or the measured height and the drawn
// lines differ. With width 300, trailing buttons taking 92, padding 12, a tile of 36 and a gap of
// 12, the text gets 300 - 92 - 24 - 48 = 136. The floor of 10 keeps a very narrow row from laying
// out text at zero or negative width.
qreal ActionSheetRow::textWidth(int w) const {
  const ActionSheetStyle& st = style();
  const int n = int(action_.trailing.size());
  const int tw = n == 1 ? st.trailingWidthSingle : st.trailingWidthMany;
  const int tile = showsTile() ? st.tileSize + st.gap : 0;
  const int check = action_.current ? st.checkSize + st.gap : 0;
  return std::max<qreal>(10, w - (n ? n * (tw + st.trailingGap) : 0) - 2 * st.padding - tile - check);
}

int ActionSheetRow::heightForWidth(int w) const {
  const ActionSheetStyle& st = style();
  AutoTextItem label;
  setSheetRowLabel(label, action_.label, st, Qt::black);
  // One line of the font is the least height, so an empty label still takes up a line.
  qreal text = std::max(QFontMetricsF(fontPx(st.labelSize, st.labelWeight)).height(), label.layout(textWidth(w)).height());
  if (showsSubtitle()) {
    AutoTextItem sub;
    setSubtitle(sub, *action_.subtitle, st, Qt::black);
    text += sub.layout(textWidth(w)).height();
  }
  // Without a tile the check size is the least content height, whether or not the row is current,
  // so a row does not change height when it becomes the choice.
  qreal inner = std::max<qreal>(showsTile() ? st.tileSize : st.checkSize, text) + 2 * st.padding;
  if (!action_.trailing.isEmpty()) inner = std::max<qreal>(inner, st.trailingHeight);
  // Rounds up, since a fraction cut off here would clip the last line of text.
  return int(std::ceil(inner));
}

// The width is only a nominal one; once a layout gives the row its real width, heightForWidth
// decides.
QSize ActionSheetRow::sizeHint() const { return {356, heightForWidth(356)}; }

void ActionSheetRow::paintEvent(QPaintEvent*) {
  const ActionSheetStyle& st = style();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QColor out = money().negative;
  const bool danger = action_.danger;
  const QRectF main = mainRect();
  p.setPen(Qt::NoPen);
  p.setBrush(danger ? withAlpha(out, st.dangerFillOpacity) : t.fill);
  p.drawRoundedRect(main, st.radius, st.radius);
  // The veil for hover and focus goes over the base fill instead of replacing it, so a danger row
  // keeps its tint. It covers the main part only, not the trailing buttons.
  if (hasFocus() || underMouse()) {
    p.setBrush(withAlpha(t.ink, 0.04));
    p.drawRoundedRect(main, st.radius, st.radius);
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  QRectF tile(rtl ? main.right() - st.padding - st.tileSize : main.left() + st.padding,
              (height() - st.tileSize) / 2.0, st.tileSize, st.tileSize);
  if (showsTile()) {
    p.setBrush(danger ? withAlpha(out, st.dangerTileOpacity) : t.selected);
    p.drawRoundedRect(tile, st.tileRadius, st.tileRadius);
    IconRegistry::paint(&p, tile, action_.icon, st.iconSize, danger ? out : t.primary);
  }
  if (action_.current) IconRegistry::paint(&p, checkRect(), QStringLiteral("round/check"), st.checkSize, t.accent);

  const qreal tw = textWidth(width());
  const qreal lead = showsTile() ? st.padding + st.tileSize + st.gap : st.padding;
  // In right-to-left the text box ends where the tile's gap begins, so its left edge is found by
  // going back the full text width.
  const qreal tx = rtl ? main.right() - lead - tw : main.left() + lead;
  AutoTextItem label;
  setSheetRowLabel(label, action_.label, st, danger ? out : t.ink);
  // The same measure as in heightForWidth; a change to one needs the same change in the other.
  const qreal labelH = std::max(QFontMetricsF(fontPx(st.labelSize, st.labelWeight)).height(), label.layout(tw).height());
  qreal subH = 0;
  AutoTextItem sub;
  if (showsSubtitle()) {
    setSubtitle(sub, *action_.subtitle, st, t.muted);
    subH = sub.layout(tw).height();
  }
  // Label and subtitle are centred as one block. Without a subtitle subH is 0 and the label alone
  // is centred.
  const qreal top = (height() - labelH - subH) / 2;
  label.draw(&p, QPointF(tx, top + (labelH - label.layout(tw).height()) / 2), danger ? out : t.ink);
  if (subH > 0) sub.draw(&p, QPointF(tx, top + labelH), t.muted);

  for (int i = 0; i < action_.trailing.size(); ++i) {
    const QRectF r = trailingRect(i);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
    p.drawRoundedRect(r, st.radius, st.radius);
    IconRegistry::paint(&p, r, action_.trailing[i].icon, st.trailingIconSize, t.primary);
  }
}

// A negative index means the row itself, others a trailing button. An index past the end yields an
// empty function, so the sheet closes and nothing runs. The callback is copied out first because
// closing may destroy this row; after the pop only that local copy is touched.
void ActionSheetRow::choose(int trailing) {
  // Close first, then act: a sheet the action opens replaces this one.
  std::function<void()> run = trailing < 0 ? action_.onSelect : action_.trailing.value(trailing).onTap;
  if (NavStack* nav = NavStack::of(this)) nav->pop();
  if (run) run();
}

void ActionSheetRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPointF pos = e->position();
  // Trailing buttons are tested first, and each hit returns at once because the row may be gone
  // after choose. A release in the gap between the buttons and the main part does nothing.
  for (int i = 0; i < action_.trailing.size(); ++i)
    if (trailingRect(i).contains(pos)) return choose(i);
  if (mainRect().contains(pos)) choose(-1);
}

void ActionSheetRow::keyPressEvent(QKeyEvent* e) {
  // The keypad flag is masked out so that the keypad's Enter works like the main one. With Ctrl,
  // Alt or Shift held, the key goes to the base class.
  if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) return choose(-1);
    // Up and Down move the keys to the row above or below, stopping at the ends.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && parentWidget()) {
      // Direct children come in the order they were created, which is the order shown. The heading
      // and the dividers are of other types and are stepped over.
      const QList<ActionSheetRow*> rows = parentWidget()->findChildren<ActionSheetRow*>(Qt::FindDirectChildrenOnly);
      const qsizetype at = rows.indexOf(this) + (e->key() == Qt::Key_Down ? 1 : -1);
      if (at >= 0 && at < rows.size()) rows[at]->setFocus(Qt::TabFocusReason);
      // The key counts as used even at the first or last row, so it does not travel on to the
      // scroll area.
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

// The trailing buttons are painted and are not widgets, so their tooltips have to be found here by
// position.
bool ActionSheetRow::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    for (int i = 0; i < action_.trailing.size(); ++i) {
      if (trailingRect(i).contains(he->pos()) && !action_.trailing[i].tooltip.isEmpty()) {
        QToolTip::showText(he->globalPos(), action_.trailing[i].tooltip, this);
        return true;
      }
    }
    // Away from the buttons, or over one with no tooltip text, a tooltip still showing from a
    // neighbouring button is taken down.
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  // paintEvent reads underMouse, so entering and leaving each need a repaint.
  if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) update();
  return QWidget::event(e);
}

namespace {
// The list asks for the height of all its rows at a width, so a bottom sheet grows to
// hold them (up to its cap) before it scrolls.
class ActionSheetScroll : public QScrollArea {
 public:
  ActionSheetScroll() {
    // A layout asks for heightForWidth only when the size policy carries this flag.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // Before the column and its layout are set there is nothing to measure, so the plain size hint
    // stands in.
    const QWidget* column = widget();
    if (!column || !column->layout()) return sizeHint().height();
    return column->layout()->totalHeightForWidth(width);
  }
};
}  // namespace

namespace {
// The sheet given the keys as a whole (as it shows, or as its page is pushed) hands them
// on to its current row, once that delivery has ended; as it opens, also when its card
// gave them to its first row meanwhile.
class SheetKeysToRow : public QObject {
 public:
  // The sheet is the parent, so this helper lives just as long as the sheet and needs no owner
  // elsewhere.
  SheetKeysToRow(QWidget* sheet, ListSheetKeys* keys, std::function<QList<QWidget*>()> rows)
      : QObject(sheet), sheet_(sheet), keys_(keys), rows_(std::move(rows)) {
    sheet->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == sheet_ && event->type() == QEvent::FocusIn)
      QMetaObject::invokeMethod(this, [this] {
        // True for the first delivery only. On that one, focus on something inside the sheet is
        // moved to the current row as well; later only focus on the sheet itself is, so a row the
        // user reached by Tab keeps the keys.
        const bool opening = std::exchange(opening_, false);
        QWidget* focus = QApplication::focusWidget();
        // The call is queued, so by now the sheet or the key handler may be gone, or the focus may
        // have moved elsewhere.
        if (!sheet_ || !keys_ || !focus || (focus != sheet_.data() && !(opening && sheet_->isAncestorOf(focus)))) return;
        const QList<QWidget*> rows = rows_();
        // A negative current index means no row is current, and the first one is taken. value()
        // gives null for an empty list, and then the focus stays where it is.
        if (QWidget* row = rows.value(std::max(0, keys_->current()))) row->setFocus(Qt::OtherFocusReason);
      }, Qt::QueuedConnection);
    // The event is only watched; returning true would keep the sheet from getting its own focus
    // event.
    return false;
  }

 private:
  QPointer<QWidget> sheet_;
  QPointer<ListSheetKeys> keys_;
  std::function<QList<QWidget*>()> rows_;
  bool opening_ = true;
};
}  // namespace

// Builds the scroll area with an optional heading and one row per action, then wires up the keys.
// The widget comes back without a parent, so the caller has to place it or delete it.
QWidget* buildActionSheetContent(const QList<SheetAction>& actions, bool compact,
                                 const std::optional<SheetHeading>& heading) {
  const ActionSheetStyle& st = ActionSheetRow::style();
  QScrollArea* scroll = new ActionSheetScroll;
  scroll->setObjectName(QStringLiteral("actionSheet"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("actionSheetColumn"));
  auto* lay = new QVBoxLayout(column);
  // showActionSheet shows a drag handle in the compact form, and there the top inset is dropped.
  lay->setContentsMargins(st.insetH, compact ? 0 : st.insetTop, st.insetH, st.insetBottom);
  lay->setSpacing(0);
  if (heading) {
    auto* head = new QWidget(column);
    head->setObjectName(QStringLiteral("actionSheetHeading"));
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(st.padding, st.rowGap, st.padding, st.rowGap);
    hl->setSpacing(st.gap);
    if (!heading->icon.isEmpty()) {
      auto* icon = new QLabel(head);
      icon->setPixmap(IconRegistry::pixmap(heading->icon, st.iconSize, sky().accent, head->devicePixelRatioF()));
      hl->addWidget(icon);
    }
    auto* title = new QLabel(heading->title, head);
    title->setObjectName(QStringLiteral("actionSheetTitle"));
    kit::followShownText(title);
    QFont f = title->font();
    f.setPixelSize(17);
    f.setBold(true);
    title->setFont(f);
    hl->addWidget(title, 1);
    lay->addWidget(head);
  }
  // Each row has a gap above and one below, so two neighbours stand two gaps apart. A divider
  // brings one more gap above itself.
  for (const SheetAction& a : actions) {
    if (a.dividerAbove) {
      lay->addSpacing(st.rowGap);
      lay->addWidget(thinDivider(column, QStringLiteral("actionSheetDivider")));
    }
    auto* row = new ActionSheetRow(a);
    lay->addSpacing(st.rowGap);
    // The row was made without a parent; adding it makes it a direct child of the column, which
    // the searches for direct children depend on.
    lay->addWidget(row);
    lay->addSpacing(st.rowGap);
  }
  lay->addStretch(1);
  scroll->setWidget(column);
  // The keys: a current row the arrows move and Enter picks, the current choice of a
  // picker first.
  const auto rows = [column] {
    // Looked up at each call from the column's children, so callers hold no row pointers of their
    // own.
    QList<QWidget*> out;
    for (ActionSheetRow* r : column->findChildren<ActionSheetRow*>(Qt::FindDirectChildrenOnly)) out << r;
    return out;
  };
  // Enter on the current row goes through the same choose as a click, so the sheet closes before
  // the action runs.
  auto* keys = new ListSheetKeys(scroll, nullptr, rows, [rows](int row) {
    const QList<QWidget*> shown = rows();
    if (row < shown.size()) static_cast<ActionSheetRow*>(shown[row])->choose(-1);
  });
  // If more than one action is marked as current, the last one wins.
  for (int i = 0; i < actions.size(); ++i)
    if (actions[i].current) keys->setCurrent(i);
  // The rows themselves take the keys, one after the other by Tab and the arrows, the
  // current one first; the ring follows the row that has them, and Enter takes it. The
  // keys given to the sheet as a whole go on to the current row.
  for (QWidget* row : rows()) {
    row->setFocusPolicy(Qt::StrongFocus);
    row->setProperty("qirvaneMarksOwnFocus", true);  // the ring shows where the keys are
  }
  new SheetKeysToRow(scroll, keys, rows);
  // The other half of keeping focus and current row in step: when a row gets the focus by Tab,
  // click or arrows, the index follows it. The connection hangs on keys, so it ends with the sheet
  // even though the application object sends the signal.
  QObject::connect(qApp, &QApplication::focusChanged, keys,
                   [keys, scroll = QPointer<QScrollArea>(scroll), rows](QWidget*, QWidget* now) {
                     if (!now || !scroll || !scroll->isAncestorOf(now)) return;
                     // The focused widget may be something in the sheet that is not a row; its
                     // index is -1 and the current row stays.
                     const qsizetype at = rows().indexOf(now);
                     if (at >= 0 && keys->current() != at) keys->setCurrent(int(at));
                   });
  if (compact) new SheetPullToClose(scroll);
  return scroll;
}

QCoro::Task<> showActionSheet(QWidget* context, QList<SheetAction> actions, std::optional<SheetHeading> heading) {
  if (!context) co_return;
  // Read once, so the content and the sheet's options agree on the form even if the window is
  // resized later.
  const bool compact = !isWide(context);
  SheetOptions options;
  options.intent = SheetIntent::menu;
  options.backgroundColor = sky().card;
  options.showDragHandle = compact;
  options.maxHeight = ActionSheetRow::style().compactMaxHeight;
  // Shared between the builder, which fills it in, and the handler below for a destroyed opener.
  // The QPointer inside turns null once the content is deleted, so a late handler finds nothing to
  // close.
  auto content = std::make_shared<QPointer<QWidget>>();
  auto sheet = openAppSheet(
      context,
      [actions, compact, content, heading] {
        QWidget* w = buildActionSheetContent(actions, compact, heading);
        *content = w;
        return w;
      },
      options);
  // Completes with the sheet, or as cancelled (closing the sheet) when the opener
  // goes away first.
  // The connections capture plain pointers: `done` is their context and the sender
  // outlives its own signal, while this coroutine owns both slots. A connection
  // that held `done` itself would keep it (and itself) alive for ever.
  auto done = std::make_shared<NavResultSlot>();
  NavResultSlot* doneSlot = done.get();
  NavResultSlot* sheetSlot = sheet.get();
  QObject::connect(sheetSlot, &NavResultSlot::finished, doneSlot,
                   [doneSlot, sheetSlot] { doneSlot->complete(sheetSlot->result()); });
  // The sheet may have ended before the connection was made; its signal won't come again, and the
  // wait below would never finish.
  if (sheet->isDone()) done->complete(sheet->result());
  // The opener can go while the sheet is still up. Its page is then taken off the stack by the
  // content widget, and the wait ends as cancelled.
  QObject::connect(context, &QObject::destroyed, doneSlot, [doneSlot, content] {
    if (QWidget* w = content->data())
      if (NavStack* nav = NavStack::of(w)) nav->popPage(w);
    doneSlot->complete(NavResult{true, std::nullopt});
  });
  auto waiting = awaitNavResult(done);
  co_await waiting;
}

namespace {

// One item of the action menu: icon, label, trailing icons.
class ActionMenuItem : public QWidget {
 public:
  // Each item keeps its own copy of the action, so the caller's list need not outlive the menu.
  // The height is fixed, so unlike a sheet row the label stays on one line and the item grows in
  // width instead.
  ActionMenuItem(const SheetAction& action, QMenu* menu) : action_(action), menu_(menu) {
    setObjectName(action.key.isEmpty() ? QStringLiteral("actionMenuItem") : action.key);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(st_.itemHeight);
    fitLabel();
    // The words came read in the language of the moment; they follow a change while the
    // menu is open.
    kit::followLanguage(this, [this, shownIn = currentStrings().language()]() mutable {
      if (!actionInLanguage(action_, shownIn)) return;
      // The new words may be longer, so the least width is worked out again.
      fitLabel();
      update();
    });
  }
  // As wide as the label needs beside the icon, the check and the trailing icons.
  void fitLabel() {
    const QFont f = fontPx(st_.labelSize, st_.labelWeight);
    // Room for the trailing boxes, each an icon with padding on both sides, plus the check mark
    // with its gap when this is the current choice.
    const int trailing = int(action_.trailing.size()) * (st_.trailingIconSize + 2 * st_.trailingPadding) + checkWidth();
    setMinimumWidth(std::max<int>(st_.minWidth, st_.paddingH * 2 + st_.iconSize + st_.gap +
                                                    int(controls::textWidth(action_.label, f)) + trailing));
    setAccessibleName(action_.label);
  }
  int checkWidth() const { return action_.current ? st_.checkSize + st_.gap : 0; }
  // The current choice's check mark, just before any trailing icons.
  QRectF checkRect() const {
    if (!action_.current) return {};
    // With trailing icons the check ends where their first box begins. Say the item is 240 wide
    // with side padding 16 and two boxes of 32: the end is 240 - 8 - 64 = 168. With no trailing
    // icons it is 240 - 16 = 224.
    const int n = int(action_.trailing.size());
    const qreal box = st_.trailingIconSize + 2 * st_.trailingPadding;
    const qreal end = n ? width() - st_.paddingH / 2.0 - n * box : width() - st_.paddingH;
    QRectF r(end - st_.checkSize, (height() - st_.checkSize) / 2.0, st_.checkSize, st_.checkSize);
    if (layoutDirection() == Qt::RightToLeft) r.moveLeft(width() - r.right());
    return r;
  }
  QRectF trailingRect(int i) const {
    const int box = st_.trailingIconSize + 2 * st_.trailingPadding;
    const int n = int(action_.trailing.size());
    // The boxes touch each other and end half a padding from the edge. With width 240, padding 16
    // and two boxes of 32 they span 168 to 200 and 200 to 232, which meets the check mark's end at
    // 168.
    QRectF r(width() - st_.paddingH / 2.0 - (n - i) * box, (height() - box) / 2.0, box, box);
    if (layoutDirection() == Qt::RightToLeft) r.moveLeft(width() - r.right());
    return r;
  }
  // A negative index picks the item itself, others a trailing icon. The callback is copied out
  // before the close because the menu, which owns this item, deletes itself on closing.
  void choose(int trailing) {
    std::function<void()> run = trailing < 0 ? action_.onSelect : action_.trailing.value(trailing).onTap;
    if (menu_) menu_->close();
    if (run) run();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    const QColor out = money().negative;
    if (underMouse()) p.fillRect(rect(), withAlpha(t.ink, 0.05));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon(rtl ? width() - st_.paddingH - st_.iconSize : st_.paddingH, (height() - st_.iconSize) / 2.0,
                      st_.iconSize, st_.iconSize);
    IconRegistry::paint(&p, icon, action_.icon, st_.iconSize, action_.danger ? out : t.primary);
    const int n = int(action_.trailing.size());
    // What the end side takes up: boxes, check mark and padding, which is halved when there are
    // boxes, as in trailingRect. The label gets the rest of the width.
    const qreal trailing =
        n * (st_.trailingIconSize + 2 * st_.trailingPadding) + (n ? st_.paddingH / 2.0 : st_.paddingH) + checkWidth();
    if (action_.current) IconRegistry::paint(&p, checkRect(), QStringLiteral("round/check"), st_.checkSize, t.accent);
    const qreal w = width() - st_.paddingH - st_.iconSize - st_.gap - trailing;
    // In right-to-left the trailing block lies on the left, so the label starts just after it.
    const qreal x = rtl ? trailing : icon.right() + st_.gap;
    controls::drawText(&p, QRectF(x, 0, w, height()), action_.label, fontPx(st_.labelSize, st_.labelWeight),
                       action_.danger ? out : t.ink, 1);
    for (int i = 0; i < n; ++i) {
      const QRectF r = trailingRect(i);
      // Trailing icons are no widgets and get no hover state, so the pointer's position is
      // compared while painting. That works only because each mouse move asks for a repaint and
      // mouse tracking is on.
      if (r.contains(mapFromGlobal(QCursor::pos()))) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(t.primary, 0.1));
        p.drawRoundedRect(r, st_.trailingRadius, st_.trailingRadius);
      }
      IconRegistry::paint(&p, r, action_.trailing[i].icon, st_.trailingIconSize, t.primary);
    }
  }
  void mouseMoveEvent(QMouseEvent*) override { update(); }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // The trailing boxes lie inside the item's own rectangle, so they must be tested before the
    // test for the whole item.
    for (int i = 0; i < action_.trailing.size(); ++i)
      if (trailingRect(i).contains(e->position())) return choose(i);
    if (rect().contains(e->position().toPoint())) choose(-1);
  }

 private:
  SheetAction action_;
  QPointer<QMenu> menu_;
  ActionMenuStyle st_;
};

}  // namespace

// Returns as soon as the menu is up, without waiting for a choice. The menu deletes itself when it
// closes, so the returned pointer must not be used after that.
QMenu* openActionMenuAt(QWidget* context, QPoint globalPos, const QList<SheetAction>& actions) {
  auto* menu = new QMenu(context ? context->window() : nullptr);
  menu->setObjectName(QStringLiteral("actionMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPalette pal = menu->palette();
  pal.setColor(QPalette::Window, sky().card);
  menu->setPalette(pal);
  for (const SheetAction& a : actions) {
    auto* wa = new QWidgetAction(menu);
    // The widget action takes over the item, and the menu owns the action, so all of it goes when
    // the menu does.
    wa->setDefaultWidget(new ActionMenuItem(a, menu));
    menu->addAction(wa);
  }
  // The menu's parent is the whole window, so it would otherwise stay open after the widget it was
  // opened for is gone.
  if (context) QObject::connect(context, &QObject::destroyed, menu, &QMenu::close);
  menu->popup(globalPos);
  return menu;
}

QCoro::Task<> showActionMenuAt(QWidget* context, QPoint globalPos, QList<SheetAction> actions) {
  auto slot = std::make_shared<NavResultSlot>();
  QMenu* menu = openActionMenuAt(context, globalPos, actions);
  NavResultSlot* raw = slot.get();  // the context of both connections; held by this coroutine
  // Hiding is the usual end of the menu, by a choice or a click elsewhere. The second connection
  // covers a menu destroyed without hiding, so the wait ends in that case too.
  QObject::connect(menu, &QMenu::aboutToHide, raw, [raw] { raw->complete({}); });
  QObject::connect(menu, &QObject::destroyed, raw, [raw] { raw->complete(NavResult{true, std::nullopt}); });
  auto waiting = awaitNavResult(slot);
  co_await waiting;
}

// Takes the child over as its own and watches it with all its descendants, since a mouse event
// goes to the innermost widget and not to this one.
ContextMenuRegion::ContextMenuRegion(std::function<QList<SheetAction>()> actions, QWidget* child, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), child_(child) {
  setObjectName(QStringLiteral("contextMenuRegion"));
  child->setParent(this);
  watch(child);
}

// Covers the widgets that exist now; those added later come in through ChildAdded. Installing the
// filter twice does no harm, as Qt keeps an object only once in the list of filters.
void ContextMenuRegion::watch(QObject* o) {
  o->installEventFilter(this);
  for (QObject* c : o->children())
    if (c->isWidgetType()) watch(c);
}

// There is no layout here, so the child is stretched over the whole region by hand.
void ContextMenuRegion::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

// The list is asked for at each opening, so it fits the state of that moment. No function or an
// empty list means no menu.
void ContextMenuRegion::openAt(QPoint globalPos) {
  const QList<SheetAction> list = actions_ ? actions_() : QList<SheetAction>{};
  if (list.isEmpty()) return;
  menu_ = openActionMenuAt(this, globalPos, list);
}

bool ContextMenuRegion::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::ChildAdded: {
      QObject* c = static_cast<QChildEvent*>(e)->child();
      // The child may still be under construction, but the filter is all it gets here. Widgets it
      // receives afterwards report their own ChildAdded through that filter.
      if (c->isWidgetType()) watch(c);
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::RightButton) {
        // The innermost widget reports first; events bubbling to parents are
        // separate deliveries, so only act on the widget that was hit.
        auto* w = static_cast<QWidget*>(o);
        // Null means that no child lies under the pointer, so this is the innermost widget.
        // Without the test one click could open a menu for each parent that the event bubbles up
        // to.
        if (w->childAt(me->position().toPoint()) == nullptr) openAt(me->globalPosition().toPoint());
      }
      break;
    }
    case QEvent::ContextMenu: {
      auto* ce = static_cast<QContextMenuEvent*>(e);
      // Only the keyboard's request is handled here. The mouse already opens the menu on release,
      // and answering its context event as well would open a second one.
      if (ce->reason() == QContextMenuEvent::Keyboard) {
        // A key press has no useful pointer position, so the menu opens just inside the top left
        // corner of the widget that got the event.
        openAt(static_cast<QWidget*>(o)->mapToGlobal(QPoint(0, 0)) + QPoint(8, 8));
        return true;
      }
      break;
    }
    default: break;
  }
  // Everything else goes on to its widget, so the child behaves as it would without this region
  // around it.
  return false;
}

}  // namespace qirvane
