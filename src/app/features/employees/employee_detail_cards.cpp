// The painted pieces of an employee's page: the login card, a card of the details tab
// and the rows of his khata.
#include "features/employees/employee_detail_cards.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/people/employee_doors.h"
#include "features/employees/employee_month_grid.h"
#include "features/employees/employee_kind_words.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employees_screen.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/people/employee_form_logic.h"
#include "features/common/people/quick_employee_login.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

namespace emp_ui {

// Paints the cards of an employee's page by hand with QPainter, with small helpers for colour,
// label ink and the acting user that the page's other code uses too. The login card and the detail
// card are widgets that keep their data and call a callback on a left click. The khata rows are
// drawn by a delegate that reads the record from the model at each paint. Where text can wrap,
// measuring and painting have to use the same font and width, or the text is cut off.
QColor tint(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}
// Changes a copy of the label's own palette, so its other colour roles stay as they were; size and
// weight come from the wallet font.
void ink(QLabel* l, const QColor& c, qreal px, int weight) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}
QIcon icon(const QString& name, int size, const QColor& colour) { return QIcon(IconRegistry::pixmap(name, size, colour, 2.0)); }

// Names the user who is recorded as doing a write; with nobody signed in it falls back to a fixed
// word, so callers get a non-empty name in that case too.
QString actor() { return currentUserId().value_or(QStringLiteral("offline")); }
}  // namespace emp_ui

// ---- Login card ----------------------------------------------------------------------

EmployeeLoginCard::EmployeeLoginCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("empLoginCard"));
  // The fixed height fits the painting below: two text lines of 22 px from 10 to 54, and a tile of
  // 36 px centred from 14 to 50.
  setFixedHeight(64);
}

// Replaces the card's whole state at once. The title is also set as the accessible name, since
// painted text is not visible to a screen reader, and update asks for the repaint that shows the
// new values.
void EmployeeLoginCard::set(bool hasLogin, bool tappable, QString title, QString line) {
  hasLogin_ = hasLogin;
  tappable_ = tappable;
  title_ = std::move(title);
  line_ = std::move(line);
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleName(title_);
  update();
}

void EmployeeLoginCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset puts the 1 px outline on pixel centres; on the bare edge half of it would
  // fall outside the widget and the rest would look blurred.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
  const QRectF tile(14, height() / 2.0 - 18, 36, 36);
  QPainterPath tp;
  tp.addRoundedRect(tile, 10, 10);
  p.fillPath(tp, emp_ui::tint(hasLogin_ ? t.accent : t.muted, 0.14));
  IconRegistry::paint(&p, tile.adjusted(8, 8, -8, -8), hasLogin_ ? QStringLiteral("outlined/key") : QStringLiteral("outlined/key_off"), 20,
                      hasLogin_ ? t.accent : t.muted);
  const int x = 62;
  // Room for the chevron is kept only when the card can be tapped. At a width of 360 the text runs
  // from 62 to 320 and the chevron from 326 to 348; without it the text may reach 346.
  const int end = width() - (tappable_ ? 40 : 14);
  p.setPen(t.ink);
  p.setFont(walletFont(14, 700));
  p.drawText(QRect(x, 10, end - x, 22), Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(title_, Qt::ElideRight, end - x));
  p.setPen(t.muted);
  p.setFont(walletFont(12, 500));
  p.drawText(QRect(x, 32, end - x, 22), Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(line_, Qt::ElideRight, end - x));
  if (tappable_) IconRegistry::paint(&p, QRectF(width() - 34, height() / 2.0 - 11, 22, 22), QStringLiteral("round/chevron_right"), 22, t.muted);
}

void EmployeeLoginCard::mouseReleaseEvent(QMouseEvent* e) {
  // Both the tappable flag and a set callback are needed, so a card that was made tappable without
  // a callback ignores the click.
  if (e->button() == Qt::LeftButton && tappable_ && onTap) onTap();
}

// ---- Details card --------------------------------------------------------------------

EmployeeDetailCard::EmployeeDetailCard(EmployeeDetailRow row, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("empDetail-") + row_.key);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Without this flag a layout would not ask heightForWidth, and a value that wraps would not get
  // the height it needs.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  if (onTap_) setCursor(Qt::PointingHandCursor);
  if (row_.tap == EmployeeDetailRow::Tap::whatsapp) setToolTip(QStringLiteral("Message on WhatsApp"));
}

QString EmployeeDetailCard::shownValue(int width) const {
  // At most the row's lines; what does not fit ends in an ellipsis.
  const QFontMetrics fm(walletFont(14, 600));
  QString v = row_.value;
  // The very tall box lets the text wrap freely, so the measured height is what the value really
  // needs. The width is kept at 20 or more for cards that have hardly any room yet.
  const QRect box(0, 0, std::max(20, width), 100000);
  while (v.size() > 1 && fm.boundingRect(box, Qt::TextWordWrap, v).height() > row_.maxLines * fm.lineSpacing())
    v = v.left(v.size() - std::max<qsizetype>(1, v.size() / 12)).trimmed() + QChar(0x2026);
  return v;
}

int EmployeeDetailCard::heightForWidth(int w) const {
  // Has to match the left and right edges in paintEvent: 48 for the icon, then 34 with a tap
  // action or 14 without. A card 320 wide measures its value at 238 or 258 px.
  const int textW = w - 48 - (row_.tap != EmployeeDetailRow::Tap::none ? 34 : 14);
  const QFontMetrics fm(walletFont(14, 600));
  // An empty value measures no height but still counts as one line, so the card does not shrink
  // below a normal row.
  const int lines = std::max(1, fm.boundingRect(QRect(0, 0, std::max(20, textW), 100000), Qt::TextWordWrap, shownValue(textW)).height() /
                                    std::max(1, fm.lineSpacing()));
  // With a line spacing of 18 and two lines this gives 77. paintEvent starts the value at 29 and
  // gives it 77 - 37 = 40 px, enough for the 36 px of text.
  return 12 + 17 + lines * fm.lineSpacing() + 12;
}

void EmployeeDetailCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
  const bool wa = row_.tap == EmployeeDetailRow::Tap::whatsapp;
  if (wa) {
    // WhatsApp leads with its own mark.
    p.setFont(WhatsAppIcon::glyphFont(22));
    p.setPen(QColor(0x25, 0xD3, 0x66));
    p.drawText(QRectF(13, 13, 22, 22), Qt::AlignCenter, QString::fromUcs4(&WhatsAppIcon::kGlyph, 1));
  } else {
    IconRegistry::paint(&p, QRectF(14, 14, 20, 20), row_.icon, 20, t.accent);
  }
  const int x = 48;
  const int end = width() - (row_.tap != EmployeeDetailRow::Tap::none ? 34 : 14);
  p.setPen(t.muted);
  p.setFont(walletFont(11.5, 500));
  p.drawText(QRect(x, 10, end - x, 17), Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(row_.label, Qt::ElideRight, end - x));
  p.setPen(t.ink);
  p.setFont(walletFont(14, 600));
  p.drawText(QRect(x, 29, end - x, height() - 37), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shownValue(end - x));
  if (row_.tap == EmployeeDetailRow::Tap::dial)
    IconRegistry::paint(&p, QRectF(width() - 30, height() / 2.0 - 9, 18, 18), QStringLiteral("round/phone"), 18, t.accent);
  else if (wa)
    IconRegistry::paint(&p, QRectF(width() - 30, height() / 2.0 - 9, 18, 18), QStringLiteral("round/open_in_new"), 18, QColor(0x25, 0xD3, 0x66));
}

void EmployeeDetailCard::mouseReleaseEvent(QMouseEvent* e) {
  // The click depends on the callback, while the icon at the right edge depends on the row's tap
  // kind, so whoever builds the card has to keep the two in step.
  if (e->button() == Qt::LeftButton && onTap_) onTap_();
}

// ---- Pay-record cards ----------------------------------------------------------------

EmployeeTxnDelegate::EmployeeTxnDelegate(const WatchedListModel<EmployeeTxn>* model, const QString* currency, const QString* focus,
                                         QObject* parent)
    : QStyledItemDelegate(parent), model_(model), currency_(currency), focus_(focus) {}

QSize EmployeeTxnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const { return {option.rect.width(), kRowHeight}; }

void EmployeeTxnDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& tk = sky();
  const Strings& s = currentStrings();
  // The record is taken by row number straight from the model and not through item roles, so the
  // view must show this model itself; a sorting proxy in between would make the rows disagree.
  const EmployeeTxn& t = model_->rowAt(index.row());
  const bool opening = t.kind() == u"opening";
  const bool dark = tk.brightness == Brightness::dark;
  // The view paints its rows with one shared painter, so the pen, font and render hint changed
  // here are put back by the restore at the end.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The lowest 8 px of the row stay unpainted and form the gap between two cards.
  const QRectF card = QRectF(option.rect.adjusted(0, 0, 0, -8)).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  const QColor primary(0x03, 0x69, 0xA1);
  QColor fill = opening ? (dark ? QColor(0x12, 0x3E, 0x58) : QColor(0xD7, 0xE7, 0xF0)) : tk.card;
  // An opening line keeps its own fill under the mouse; the hover colour is for the other rows.
  if (!opening && (option.state & QStyle::State_MouseOver)) fill = tk.selected;
  p->fillPath(path, fill);
  const bool focused = focus_ && !focus_->isEmpty() && t.id() == *focus_;
  // Focus comes first: a focused opening line gets the accent outline at 2.2 and not its own at
  // 1.3.
  p->setPen(QPen(focused ? tk.accent : opening ? primary : tk.line, focused ? 2.2 : opening ? 1.3 : 1));
  p->drawPath(path);
  const QRectF in = card.adjusted(14, 10, -14, -10);
  IconRegistry::paint(p, QRectF(in.left(), in.center().y() - 10, 20, 20), employeeKindIcon(t.kind()), 20,
                      opening ? primary : (dark ? QColor(0x82, 0xB7, 0xD5) : primary));
  const qint64 a = t.amountPaisa();
  // The minus sign is dropped from the text, but the signed amount still goes to the colour choice
  // below.
  const QString amount = formatPaisa(a < 0 ? -a : a, *currency_);
  p->setFont(walletFont(15, 800));
  // The amount is measured before the label is laid out, so it is shown in full and the label
  // takes what is left. With the inner card from 14 to 346 and an amount of 80 px, endW is 84, the
  // label starts at 46 and gets 206 px.
  const int endW = p->fontMetrics().horizontalAdvance(amount) + 4;
  p->setPen(employeeKindColor(t.kind(), a));
  p->drawText(QRectF(in.right() - endW, in.top(), endW, in.height()), Qt::AlignRight | Qt::AlignVCenter, amount);
  const qreal x = in.left() + 32;
  const qreal w = std::max<qreal>(40, in.right() - endW - 10 - x);
  p->setPen(tk.ink);
  p->setFont(walletFont(14.5, opening ? 800 : 600));
  p->drawText(QRectF(x, in.top(), w, 22), Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(employeeKindLabel(s, t.kind()), Qt::ElideRight, int(w)));
  p->setPen(tk.muted);
  p->setFont(walletFont(11.5, 500));
  // Taken after the small font is set, because the wrapping and the two-line height below are
  // measured with it.
  const QFontMetrics fm = p->fontMetrics();
  QString sub = plain_ ? employeeTxnDayNote(t) : employeeTxnSubLine(s, t);
  const QRect box(0, 0, int(w), 1000);
  while (sub.size() > 1 && fm.boundingRect(box, Qt::TextWordWrap, sub).height() > 2 * fm.lineSpacing())
    sub = sub.left(sub.size() - std::max<qsizetype>(1, sub.size() / 10)).trimmed() + QChar(0x2026);
  p->drawText(QRectF(x, in.top() + 23, w, 2 * fm.lineSpacing() + 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, sub);
  p->restore();
}

// ---- Screen --------------------------------------------------------------------------

}  // namespace qirvane
