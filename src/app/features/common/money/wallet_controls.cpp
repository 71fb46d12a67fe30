#include "core/text/decimal_cap_formatter.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/dialog_run.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <algorithm>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

using namespace controls;

const WalletControlsStyle& walletControlsStyle() {
  static const WalletControlsStyle style;
  return style;
}

// ---- Date row ---------------------------------------------------------------------------

void paintCalendarGlyph(QPainter* p, const QRectF& r, const QColor& color) {
  p->save();
  p->setPen(QPen(color, 1.6));
  p->setBrush(Qt::NoBrush);
  const QRectF page = r.adjusted(1, 3, -1, -1);
  p->drawRoundedRect(page, 2.5, 2.5);
  p->drawLine(QPointF(page.left(), page.top() + 4.5), QPointF(page.right(), page.top() + 4.5));
  p->drawLine(QPointF(page.left() + 4, r.top() + 1), QPointF(page.left() + 4, page.top() + 2));
  p->drawLine(QPointF(page.right() - 4, r.top() + 1), QPointF(page.right() - 4, page.top() + 2));
  p->setPen(Qt::NoPen);
  p->setBrush(color);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col)
      p->drawRect(QRectF(page.left() + 3 + col * 4, page.top() + 7 + row * 3.5, 2, 2));
  p->restore();
}

// ---- Note box ---------------------------------------------------------------------------

NoteFieldFrame::NoteFieldFrame(QPlainTextEdit* note, QString icon, QWidget* parent)
    : QWidget(parent), note_(note), icon_(std::move(icon)) {
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(12, 0, 2, 0);
  h->setSpacing(6);
  mark_ = new QLabel(this);
  mark_->setContentsMargins(0, 13, 0, 0);
  h->addWidget(mark_, 0, Qt::AlignTop);
  note->setParent(this);
  note->installEventFilter(this);
  note->show();
  h->addWidget(note, 1);
  retheme();
  connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &NoteFieldFrame::retheme);
}

void NoteFieldFrame::setInsets(int vertical, int markTop) {
  layout()->setContentsMargins(12, vertical, 2, vertical);
  mark_->setContentsMargins(0, markTop, 0, 0);
}

NoteFieldFrame::~NoteFieldFrame() {
  if (note_) note_->removeEventFilter(this);
}

void NoteFieldFrame::retheme() {
  const SkyTokens& t = sky();
  mark_->setPixmap(IconRegistry::pixmap(icon_, 18, t.muted, devicePixelRatioF()));
  if (note_)
    note_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1; }").arg(t.ink.name()));
  update();
}

bool NoteFieldFrame::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) update();
  return QWidget::eventFilter(watched, e);
}

void paintFieldBox(QPainter* p, const QRectF& rect, bool focused) {
  const QirvaneTheme& t = ThemeController::instance().theme();
  p->setRenderHint(QPainter::Antialiasing);
  const qreal w = focused ? t.metrics.focusedBorderWidth : 1.0;
  const QRectF r = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
  const qreal radius = std::min<qreal>(t.metrics.inputRadius, 22);
  p->setBrush(t.sky.fill);
  p->setPen(focused ? QPen(t.sky.primary, w) : QPen(t.sky.line, 1));
  p->drawRoundedRect(r, radius, radius);
}

void NoteFieldFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintFieldBox(&p, QRectF(rect()), note_ && note_->hasFocus());
}

WalletDateTile::WalletDateTile(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(walletControlsStyle().tileHeight);
}

void WalletDateTile::setDate(std::optional<QDateTime> date) {
  date_ = std::move(date);
  update();
}
void WalletDateTile::setLabel(std::optional<QString> label) {
  label_ = std::move(label);
  update();
}
void WalletDateTile::setEmptyText(std::optional<QString> text) {
  emptyText_ = std::move(text);
  update();
}
void WalletDateTile::setShowToday(bool on) {
  showToday_ = on;
  update();
}

bool WalletDateTile::isToday(const QDateTime& date) { return date.date() == Clock::current().now().toLocalTime().date(); }

QString WalletDateTile::valueText() const {
  if (!date_) return emptyText_.value_or(QStringLiteral("\u2014"));
  if (showToday_ && isToday(*date_)) return currentStrings()[Txt::ledToday];
  return formatDate(*date_);
}

QSize WalletDateTile::sizeHint() const { return {320, walletControlsStyle().tileHeight}; }

void WalletDateTile::paintEvent(QPaintEvent*) {
  const auto& st = walletControlsStyle();
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
  p.setPen(QPen(t.line, 1.2));
  p.setBrush(t.card);
  p.drawRoundedRect(box, st.radius, st.radius);
  const qreal x = st.padding;
  paintCalendarGlyph(&p, QRectF(x, (height() - 18) / 2.0, 18, 18), t.muted);
  // At the end a small calendar-edit mark; before it the value, shrunk to fit what
  // the row leaves it (the caption gives way first).
  constexpr qreal kMark = 16;
  const qreal markLeft = width() - st.padding - kMark;
  IconRegistry::paint(&p, QRectF(markLeft, (height() - kMark) / 2.0, kMark, kMark), QStringLiteral("outlined/edit_calendar"),
                      kMark, t.muted);
  const QString value = valueText();
  QFont vf = fontPx(st.valueSize, 600);
  const qreal room = std::max<qreal>(0, markLeft - 6 - (x + 30));
  const qreal natural = textWidth(value, vf) + 4;
  if (natural > room && natural > 0) vf = fontPx(std::max<qreal>(8, st.valueSize * room / natural), 600);
  const qreal vw = std::min(room, textWidth(value, vf) + 4);
  const QRectF valueRect(markLeft - 6 - vw, 0, vw, height());
  drawText(&p, valueRect, value, vf, date_ ? t.ink : t.muted);
  const QString caption = label_ ? *label_ : currentStrings()[Txt::date];
  const QFont cf = fontPx(st.captionSize, 600);
  const QRectF captionRect(x + 30, 0, std::max<qreal>(0, valueRect.left() - x - 38), height());
  drawText(&p, captionRect, QFontMetricsF(cf).elidedText(caption, Qt::ElideRight, captionRect.width()), cf, t.muted);
}

void WalletDateTile::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

// ---- Amount field ----------------------------------------------------------------------

WalletAmountField::WalletAmountField(std::function<void()> onChanged, QWidget* parent) : QWidget(parent) {
  const auto& st = walletControlsStyle();
  caption_ = new QLabel(this);
  prefix_ = new QLabel(this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("walletAmount"));
  capMoneyInput(edit_);
  edit_->setFrame(false);
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit_->setFont(fontPx(st.amountSize, 800));
  prefix_->setFont(fontPx(st.prefixSize, 700));
  caption_->setFont(fontPx(12, 600));
  connect(edit_, &QLineEdit::textChanged, this, [onChanged] {
    if (onChanged) onChanged();
  });
  auto* row = new QHBoxLayout;
  row->addWidget(prefix_);
  row->addWidget(edit_, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(st.padding, 8, st.padding, 8);
  l->addWidget(caption_);
  l->addLayout(row);
  setCurrency(QStringLiteral("PKR"));
  retranslate();
}

QString WalletAmountField::text() const { return edit_->text(); }
void WalletAmountField::setText(const QString& text) { edit_->setText(text); }

void WalletAmountField::setColor(const QColor& color) {
  color_ = color;
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::Text, color);
  pal.setColor(QPalette::Base, sky().card);
  edit_->setPalette(pal);
}

QString WalletAmountField::currencySymbol(const QString& currency) {
  return formatPaisa(0, currency, true).section(QLatin1Char(' '), 0, 0);
}

void WalletAmountField::setCurrency(const QString& currency) {
  prefix_->setText(currencySymbol(currency) + QStringLiteral("  "));
}

void WalletAmountField::setCaption(std::optional<QString> caption) {
  captionText_ = std::move(caption);
  retranslate();
}

QString WalletAmountField::caption() const { return caption_->text(); }

void WalletAmountField::retranslate() {
  const SkyTokens& t = sky();
  caption_->setText(captionText_.value_or(currentStrings()[Txt::ledAmount]));
  for (QLabel* l : {caption_, prefix_}) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, t.muted);
    l->setPalette(pal);
  }
  if (color_.isValid()) setColor(color_);
}

// Its own caption follows the language, whatever the form around it renders.
void WalletAmountField::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) retranslate();
}

// ---- Save button -----------------------------------------------------------------------

WalletSaveButton::WalletSaveButton(QWidget* parent) : QPushButton(parent) {
  setObjectName(QStringLiteral("walletSave"));
  setCursor(Qt::PointingHandCursor);
}

void WalletSaveButton::setFill(const QColor& color) {
  fill_ = color;
  update();
}

void WalletSaveButton::setBusy(bool busy) {
  busy_ = busy;
  setEnabled(!busy);
  update();
}

void WalletSaveButton::setLabel(std::optional<QString> label) {
  label_ = std::move(label);
  update();
}

void WalletSaveButton::setLabelPx(qreal px) {
  labelPx_ = px;
  update();
}

qreal WalletSaveButton::labelPx() const { return labelPx_ > 0 ? labelPx_ : walletControlsStyle().saveSize; }

QSize WalletSaveButton::sizeHint() const {
  const auto& st = walletControlsStyle();
  return {120, int(QFontMetricsF(fontPx(st.saveSize, 700)).height()) + 2 * st.savePadding};
}

void WalletSaveButton::paintEvent(QPaintEvent*) {
  const auto& st = walletControlsStyle();
  const MoneyColors& m = money();
  QColor ink = Qt::white;
  if (fill_ == m.positive) ink = m.onPositive;
  else if (fill_ == m.negative) ink = m.onNegative;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(busy_ ? withAlpha(fill_.isValid() ? fill_ : sky().brand, 0.6) : (fill_.isValid() ? fill_ : sky().brand));
  p.drawRoundedRect(QRectF(rect()), st.radius, st.radius);
  const QFont f = fontPx(labelPx(), 700);
  // A label of the caller's own stands alone; "Save" has its check mark.
  const QString icon = !icon_.isEmpty() ? icon_ : label_ ? QString() : QStringLiteral("round/check");
  if (icon.isEmpty()) {
    const QString label = *label_;
    const qreal w = textWidth(label, f) + 4;
    drawText(&p, QRectF((width() - w) / 2, 0, w, height()), label, f, ink);
    return;
  }
  // The icon (or an 18-point ring of stroke 2 while busy) and the label, centred together.
  const QString label = label_ ? *label_ : currentStrings()[Txt::save];
  const qreal mark = 20, gap = 8, w = textWidth(label, f) + 4;
  const qreal left = std::max<qreal>(8, (width() - mark - gap - w) / 2);
  const QRectF markBox(left, (height() - mark) / 2, mark, mark);
  if (busy_) paintTurningArc(p, this, markBox.adjusted(1, 1, -1, -1), 2, ink);
  else IconRegistry::paint(&p, markBox, icon, mark, ink);
  drawText(&p, QRectF(markBox.right() + gap, 0, std::min(w, width() - markBox.right() - gap), height()), label, f, ink);
}

void WalletSaveButton::setIconName(const QString& icon) {
  icon_ = icon;
  update();
}

// ---- Dashed add button -----------------------------------------------------------------

DashedAddButton::DashedAddButton(QWidget* parent) : QPushButton(parent) { setCursor(Qt::PointingHandCursor); }

void DashedAddButton::setOutline(const QColor& color) {
  outline_ = color;
  update();
}

QSize DashedAddButton::sizeHint() const { return {200, 52}; }

void DashedAddButton::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  const qreal in = stroke_ / 2;
  outline.addRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), 14, 14);
  QPen pen(outline_.isValid() ? outline_ : t.line, stroke_);
  pen.setCapStyle(Qt::FlatCap);
  pen.setDashPattern({dash_ / stroke_, (step_ - dash_) / stroke_});  // in pen widths
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
  const QFont f = fontPx(14, 700);
  const QString label = text();
  const qreal w = std::min<qreal>(textWidth(label, f) + 4, width() - 24);
  drawText(&p, QRectF((width() - w) / 2, 0, w, height()),
           QFontMetricsF(f).elidedText(label, Qt::ElideRight, w), f, t.accent);
}

// ---- Bordered text box -----------------------------------------------------------------

WalletTextBox::WalletTextBox(QWidget* parent) : QWidget(parent) {
  edit_ = new QLineEdit(this);
  edit_->setFont(fontPx(15, 500));
  edit_->setTextMargins(8, 0, 8, 0);
  setCursor(Qt::IBeamCursor);
}

void WalletTextBox::setCaption(const QString& caption) {
  caption_ = caption;
  // The input sits flat on the box.
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::Base, sky().card);
  pal.setColor(QPalette::Text, sky().ink);
  edit_->setPalette(pal);
  update();
}

void WalletTextBox::setIcon(const QString& icon) {
  icon_ = icon;
  if (iconAction_) {
    edit_->removeAction(iconAction_);
    delete iconAction_;
    iconAction_ = nullptr;
  }
  if (icon.isEmpty()) return;
  iconAction_ = edit_->addAction(QIcon(), QLineEdit::LeadingPosition);
  tintIcon();
}

void WalletTextBox::setPrefix(const QString& prefix) {
  if (!prefix_) {
    prefix_ = new QLabel(edit_);
    prefix_->setObjectName(QStringLiteral("walletTextBoxPrefix"));
    prefix_->setAttribute(Qt::WA_TransparentForMouseEvents);
    prefix_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  prefix_->setFont(edit_->font());
  QPalette pal = prefix_->palette();
  pal.setColor(QPalette::WindowText, sky().muted);
  prefix_->setPalette(pal);
  prefix_->setText(prefix);
  prefix_->setVisible(!prefix.isEmpty());
  placeEdit();
}

QString WalletTextBox::prefix() const { return prefix_ ? prefix_->text() : QString(); }

QColor WalletTextBox::iconColor() const { return error_ ? sky().bad : sky().muted; }

void WalletTextBox::tintIcon() {
  if (iconAction_) iconAction_->setIcon(QIcon(IconRegistry::pixmap(icon_, 20, iconColor(), devicePixelRatioF())));
}

void WalletTextBox::setError(std::optional<QString> error) {
  error_ = std::move(error);
  tintIcon();
  update();
}

void WalletTextBox::setFramed(bool framed) {
  if (framed_ == framed) return;
  framed_ = framed;
  edit_->setFrame(!framed);
  placeEdit();
  update();
}

QSize WalletTextBox::sizeHint() const { return {320, framed_ ? 68 : 64}; }

void WalletTextBox::placeEdit() {
  if (framed_) edit_->setGeometry(6, 26, std::max(0, width() - 12), std::max(0, height() - 30));
  else edit_->setGeometry(0, 22, width(), height() - 22);
  // The prefix stands where the text would begin and the text follows it.
  const bool prefixed = prefix_ && !prefix_->text().isEmpty();
  const int width = prefixed ? QFontMetrics(prefix_->font()).horizontalAdvance(prefix_->text()) : 0;
  edit_->setTextMargins(8 + width, 0, 8, 0);
  if (prefixed) {
    const int frame = edit_->hasFrame() ? edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit_) : 0;
    prefix_->setGeometry(frame + 8 + 2, 0, width, edit_->height());
  }
}

void WalletTextBox::resizeEvent(QResizeEvent*) { placeEdit(); }

void WalletTextBox::mousePressEvent(QMouseEvent*) { edit_->setFocus(Qt::MouseFocusReason); }

void WalletTextBox::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QString line = error_ ? *error_ : caption_;
  const QColor lineColor = error_ ? t.bad : t.muted;
  if (!framed_) {
    drawText(&p, QRectF(4, 2, width() - 8, 18), line, fontPx(12, 600), lineColor);
    return;
  }
  const qreal stroke = error_ ? 1.8 : 1.0;
  const qreal in = stroke / 2;
  p.setPen(QPen(error_ ? t.bad : t.line, stroke));
  p.setBrush(t.card);
  p.drawRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), 14, 14);
  drawText(&p, QRectF(16, 8, width() - 32, 18), line, fontPx(12, 600), lineColor);
}

// ---- Date picker -----------------------------------------------------------------------

QCoro::Task<bool> awaitWalletDialog(QWidget* context, QDialog* dialog) {
  if (!context) {
    delete dialog;
    co_return false;
  }
  auto slot = std::make_shared<NavResultSlot>();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, slot.get(),
                   [slot](int code) { slot->complete(NavResult{false, QVariant(code == QDialog::Accepted)}); });
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> guard = dialog;
  QObject::connect(context, &QObject::destroyed, dialog, [guard] {
    if (guard) guard->deleteLater();
  });
  defaultToFilledButton(dialog);
  dialog->open();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  co_return !r.cancelled && r.value && r.value->toBool();
}

QDateTime withDay(const QDateTime& time, const QDate& day) { return QDateTime(day, time.time()); }

}  // namespace qirvane
