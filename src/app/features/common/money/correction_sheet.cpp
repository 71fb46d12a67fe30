#include "core/text/decimal_cap_formatter.h"
#include "features/common/money/correction_sheet.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {

// A rounded panel in the soft panel colour, read at paint time (a theme change
// repaints it).
class RoundBox : public QWidget {
 public:
  RoundBox(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(sky().fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  }

 private:
  qreal radius_;
};

// The direction chip: an arrow for the side, the side's label and a swap mark, in the
// correction ink on a 12 % tint with a 1.2 px border, fully rounded.
class CorrectionDirectionChip : public QPushButton {
 public:
  explicit CorrectionDirectionChip(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(fontPx(12, 700));
  }
  void set(bool positive, const QString& label, const QColor& ink) {
    positive_ = positive;
    label_ = label;
    ink_ = ink;
    setAccessibleName(label);
    updateGeometry();
    update();
  }
  QString label() const { return label_; }
  QString arrowIcon() const { return positive_ ? QStringLiteral("round/north_east") : QStringLiteral("round/south_west"); }
  QSize sizeHint() const override {
    return {int(std::ceil(kPad + kIcon + kGap + controls::textWidth(label_, font()) + kGap + kIcon + kPad)), kHeight};
  }
  QSize minimumSizeHint() const override { return {kPad + kIcon + kGap + kGap + kIcon + kPad + 24, kHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    p.setPen(QPen(ink_, 1.2));
    p.setBrush(withAlpha(ink_, 0.12));
    p.drawRoundedRect(box, std::min(20.0, box.height() / 2), std::min(20.0, box.height() / 2));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal y = (height() - kIcon) / 2.0;
    const QRectF lead(rtl ? width() - kPad - kIcon : kPad, y, kIcon, kIcon);
    const QRectF tail(rtl ? kPad : width() - kPad - kIcon, y, kIcon, kIcon);
    IconRegistry::paint(&p, lead, arrowIcon(), kIcon, ink_);
    IconRegistry::paint(&p, tail, QStringLiteral("round/swap_horiz"), kIcon, ink_);
    const qreal textLeft = std::min(lead.right(), tail.right()) + kGap;
    const qreal textRight = std::max(lead.left(), tail.left()) - kGap;
    if (textRight > textLeft)
      controls::drawText(&p, QRectF(textLeft, 0, textRight - textLeft, height()), label_, font(), ink_, 1,
                         Qt::AlignHCenter);
  }

 private:
  static constexpr int kPad = 10;
  static constexpr int kIcon = 14;
  static constexpr int kGap = 4;
  static constexpr int kHeight = 30;
  bool positive_ = true;
  QString label_;
  QColor ink_;
};

// Keeps a chip inside the end edge of its field, the field's text clear of it.
class ChipInFieldEnd : public QObject {
 public:
  ChipInFieldEnd(QLineEdit* field, QWidget* chip)
      : QObject(field), fieldKey_(field), chipKey_(chip), field_(field), chip_(chip) {
    chip->setParent(field);
    field->installEventFilter(this);
    chip->installEventFilter(this);
  }
  // The watched objects are told apart by address alone: a field being destroyed still
  // sends events (its children leave), and is no longer a line edit then.
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if ((watched == fieldKey_ && (t == QEvent::Resize || t == QEvent::LayoutDirectionChange || t == QEvent::Show)) ||
        (watched == chipKey_ && t == QEvent::LayoutRequest))
      place();
    return false;
  }
  void place() {
    if (!field_ || !chip_) return;
    const int room = std::max(0, field_->width() / 2);
    const int w = std::clamp(chip_->sizeHint().width(), std::min(chip_->minimumSizeHint().width(), room), room);
    const int h = std::min(chip_->sizeHint().height(), std::max(0, field_->height() - 8));
    const bool rtl = field_->layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? kInset : field_->width() - kInset - w;
    chip_->setGeometry(x, (field_->height() - h) / 2, w, h);
    chip_->show();
    const QMargins clear = rtl ? QMargins(w + kInset + 4, 0, 0, 0) : QMargins(0, 0, w + kInset + 4, 0);
    if (field_->textMargins() != clear) field_->setTextMargins(clear);
  }

 private:
  static constexpr int kInset = 6;
  const QObject* fieldKey_;
  const QObject* chipKey_;
  QPointer<QLineEdit> field_;
  QPointer<QWidget> chip_;
};

void setInk(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  w->setPalette(pal);
}

QLabel* label(const QString& text, qreal size, int weight, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(fontPx(size, weight));
  return l;
}

}  // namespace

QColor correctionInk() { return sky().brand; }
QString correctionTitle(const Strings& strings) { return keyedText(strings, "balFixRow", "Balance corrected"); }
QString correctionNoMoney(const Strings& strings) { return keyedText(strings, "balFixNoMoney", "No money moved"); }

DirectionLabels directionLabels(Txt negative, Txt positive) {
  const auto in = [negative, positive](const Strings& s) { return DirectionLabels{s[negative], s[positive], {}}; };
  DirectionLabels labels = in(currentStrings());
  labels.readIn = in;
  return labels;
}

DirectionLabels keyedDirectionLabels(const char* negativeKey, const char* negativeEnglish, const char* positiveKey,
                                     const char* positiveEnglish) {
  const auto in = [=](const Strings& s) {
    return DirectionLabels{keyedText(s, negativeKey, negativeEnglish), keyedText(s, positiveKey, positiveEnglish), {}};
  };
  DirectionLabels labels = in(currentStrings());
  labels.readIn = in;
  return labels;
}

QString correctionSigned(qint64 paisa, const QString& currency, const DirectionLabels& labels) {
  if (paisa == 0) return formatPaisa(0, currency);
  return formatPaisa(std::llabs(paisa), currency) + QStringLiteral(" \u00B7 ") +
         (paisa < 0 ? labels.negativeLabel : labels.positiveLabel);
}

CorrectBalanceSheet::CorrectBalanceSheet(Input input, const Strings& strings, QWidget* parent)
    : QWidget(parent), in_(std::move(input)), strings_(&strings) {
  setObjectName(QStringLiteral("correctBalanceSheet"));
  positive_ = in_.currentPaisa >= 0;
  when_ = in_.date.value_or(Clock::current().now());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 16);
  column->setSpacing(12);

  auto* title = label(in_.title.isEmpty() ? keyedText(*strings_, "balFixTitle", "Correct balance") : in_.title, 16, 800,
                      this);
  title_ = title;
  title->setObjectName(QStringLiteral("balFixTitle"));
  column->addWidget(title);
  auto* sub = label(in_.subtitle.isEmpty()
                        ? keyedText(*strings_, "balFixSub", "Write what the balance should be right now. We will fix it for you.")
                        : in_.subtitle,
                    12, 400, this);
  sub_ = sub;
  sub->setWordWrap(true);
  sub->setAlignment(Qt::AlignCenter);
  column->addWidget(sub);

  // What the balance is now.
  auto* nowBox = new RoundBox(12, this);
  auto* nowRow = new QHBoxLayout(nowBox);
  nowRow->setContentsMargins(14, 12, 14, 12);
  nowCaption_ = label(keyedText(*strings_, "balFixNow", "Right now"), 12.5, 400, nowBox);
  nowRow->addWidget(nowCaption_);
  nowValue_ = label(nowText(), 13.5, 800, nowBox);
  nowValue_->setObjectName(QStringLiteral("balFixNowValue"));
  nowValue_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  nowValue_->setWordWrap(true);
  nowRow->addWidget(nowValue_, 1);
  column->addWidget(nowBox);

  // The amount with the direction chip inside its end edge.
  amount_ = new AutoField(this);
  amount_->setObjectName(QStringLiteral("balFixAmount"));
  amount_->setPlaceholderText((*strings_)[Txt::ledAmount]);
  capMoneyInput(amount_);
  amount_->setCallerFont(fontPx(15.5, 600));
  amount_->setMinimumHeight(44);
  if (in_.currentPaisa != 0) amount_->setText(rupeesFromPaisa(std::llabs(in_.currentPaisa)));
  chip_ = new CorrectionDirectionChip(amount_);
  connect(chip_, &QPushButton::clicked, this, &CorrectBalanceSheet::flipDirection);
  new ChipInFieldEnd(amount_, chip_);
  column->addWidget(amount_);

  dateRow_ = new QPushButton(this);
  dateRow_->setObjectName(QStringLiteral("balFixDate"));
  dateRow_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  dateRow_->setCursor(Qt::PointingHandCursor);
  dateRow_->setMinimumHeight(44);
  // The row: a calendar icon, the word "Date" (muted) and the date itself (bold).
  auto* dateLine = new QHBoxLayout(dateRow_);
  dateLine->setContentsMargins(14, 0, 14, 0);
  dateLine->setSpacing(8);
  auto* dateIcon = new QLabel(dateRow_);
  dateIcon->setObjectName(QStringLiteral("balFixDateIcon"));
  dateIcon->setFixedSize(18, 18);
  dateLine->addWidget(dateIcon);
  for (const char* name : {"balFixDateCaption", "balFixDateValue"}) {
    auto* part = new QLabel(dateRow_);
    part->setObjectName(QString::fromLatin1(name));
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    dateLine->addWidget(part);
  }
  dateLine->addStretch(1);
  dateIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(dateRow_, &QPushButton::clicked, this, &CorrectBalanceSheet::pickDate);
  column->addWidget(dateRow_);

  // One line, growing to a second for a longer reason (then it scrolls).
  note_ = new AutoDirectionField(this);
  note_->setObjectName(QStringLiteral("balFixNote"));
  note_->setTabChangesFocus(true);
  note_->setPlaceholderText(keyedText(*strings_, "balFixWhy", "Why? (optional)"));
  if (in_.note) note_->setPlainText(*in_.note);
  const auto fitNote = [note = note_] {
    const int lines = std::clamp(int(std::ceil(note->document()->size().height())), 1, 2);
    const QMargins m = note->contentsMargins();
    note->setFixedHeight(lines * note->fontMetrics().lineSpacing() + int(2 * note->document()->documentMargin()) + m.top() +
                         m.bottom() + 2 * note->frameWidth());
  };
  fitNote();
  connect(note_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, note_, fitNote);
  column->addWidget(note_);

  auto* info = label(QStringLiteral("\u24D8  ") + keyedText(*strings_, "balFixNoMoneyLong",
                                                         "This does not move any money. Cash & Bank and profit stay "
                                                         "exactly as they are."),
                     11.5, 400, this);
  info_ = info;
  info->setWordWrap(true);
  column->addWidget(info);

  auto* saveButton = new QPushButton((*strings_)[Txt::save], this);
  saveButton->setObjectName(QStringLiteral("balFixSave"));
  saveButton->setProperty("qirvaneButton", QStringLiteral("filled"));
  saveButton->setMinimumHeight(46);
  connect(saveButton, &QPushButton::clicked, this, &CorrectBalanceSheet::save);
  connect(amount_, &QLineEdit::returnPressed, this, &CorrectBalanceSheet::save);
  column->addWidget(saveButton);
  applyColors();
  render();
}

QString CorrectBalanceSheet::nowText() const {
  return correctionSigned(in_.currentPaisa, in_.currency, in_.labels);
}

void CorrectBalanceSheet::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) applyColors();
  if (e->type() == QEvent::LanguageChange && strings_ != &currentStrings()) {
    const AppLanguage was = strings_->language();
    strings_ = &currentStrings();
    applyTexts(was);
  }
}

void CorrectBalanceSheet::applyTexts(AppLanguage shownIn) {
  const Strings& s = *strings_;
  // The opener's own words were read in the language shown until now.
  const auto follow = [shownIn, &s](QString& text) { text = kit::tableTextIn(text, shownIn, s.language()); };
  follow(in_.title);
  follow(in_.subtitle);
  if (in_.labels.readIn) {
    const DirectionLabels now = in_.labels.readIn(s);
    in_.labels.negativeLabel = now.negativeLabel;
    in_.labels.positiveLabel = now.positiveLabel;
  } else {
    follow(in_.labels.negativeLabel);
    follow(in_.labels.positiveLabel);
  }
  title_->setText(in_.title.isEmpty() ? keyedText(s, "balFixTitle", "Correct balance") : in_.title);
  sub_->setText(in_.subtitle.isEmpty()
                    ? keyedText(s, "balFixSub", "Write what the balance should be right now. We will fix it for you.")
                    : in_.subtitle);
  nowCaption_->setText(keyedText(s, "balFixNow", "Right now"));
  nowValue_->setText(nowText());
  amount_->setPlaceholderText(s[Txt::ledAmount]);
  note_->setPlaceholderText(keyedText(s, "balFixWhy", "Why? (optional)"));
  info_->setText(QStringLiteral("\u24D8  ") +
                 keyedText(s, "balFixNoMoneyLong",
                           "This does not move any money. Cash & Bank and profit stay exactly as they are."));
  if (auto* save = findChild<QPushButton*>(QStringLiteral("balFixSave"))) save->setText(s[Txt::save]);
  render();
}

void CorrectBalanceSheet::applyColors() {
  if (applying_) return;
  applying_ = true;
  const SkyTokens& t = sky();
  const QColor ink = correctionInk();
  setInk(title_, t.ink);
  setInk(sub_, t.muted);
  setInk(nowCaption_, t.muted);
  setInk(nowValue_, in_.currentPaisa == 0 ? t.muted : ink);
  setInk(info_, t.muted);
  if (auto* caption = dateRow_->findChild<QLabel*>(QStringLiteral("balFixDateCaption"))) setInk(caption, t.muted);
  if (auto* value = dateRow_->findChild<QLabel*>(QStringLiteral("balFixDateValue"))) setInk(value, t.ink);
  if (auto* icon = dateRow_->findChild<QLabel*>(QStringLiteral("balFixDateIcon")))
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/calendar_month"), 18, t.primary, devicePixelRatioF()));
  setInk(amount_, ink);
  applying_ = false;
  render();
}

void CorrectBalanceSheet::render() {
  chip_->setObjectName(positive_ ? QStringLiteral("balFixDirPos") : QStringLiteral("balFixDirNeg"));
  static_cast<CorrectionDirectionChip*>(chip_)->set(
      positive_, positive_ ? in_.labels.positiveLabel : in_.labels.negativeLabel, correctionInk());
  auto* caption = dateRow_->findChild<QLabel*>(QStringLiteral("balFixDateCaption"));
  auto* value = dateRow_->findChild<QLabel*>(QStringLiteral("balFixDateValue"));
  caption->setText((*strings_)[Txt::date]);
  caption->setFont(fontPx(13));
  value->setText(formatDate(when_));
  value->setFont(fontPx(13.5, 700));
  dateRow_->setAccessibleName((*strings_)[Txt::date] + QStringLiteral(" ") + formatDate(when_));
}

void CorrectBalanceSheet::flipDirection() {
  positive_ = !positive_;
  render();
}

void CorrectBalanceSheet::setChosenDate(const QDateTime& when) {
  when_ = when;
  render();
}

CorrectionResult CorrectBalanceSheet::result() const {
  const qint64 amount = paisaFromText(amount_->text());
  const QString note = note_->toPlainText().trimmed();
  return CorrectionResult{note.isEmpty() ? std::nullopt : std::optional<QString>(note), positive_ ? amount : -amount,
                          when_};
}

void CorrectBalanceSheet::save() {
  const CorrectionResult r = result();
  if (in_.commit) {
    QPointer<CorrectBalanceSheet> self(this);
    const bool close = in_.commit(this, r);
    if (!self || !close) return;
  }
  QVariantMap v{{QStringLiteral("targetPaisa"), r.targetPaisa}, {QStringLiteral("when"), r.when}};
  if (r.note) v.insert(QStringLiteral("note"), *r.note);
  if (NavStack* nav = NavStack::of(this)) nav->pop(v);
}

namespace {
QCoro::Task<> runDatePick(QPointer<CorrectBalanceSheet> sheet, QDateTime initial) {
  const QDateTime now = Clock::current().now();
  auto picking = pickDate(sheet, initial.date(), QDate(2000, 1, 1), now.addSecs(86400).date());
  const std::optional<QDate> picked = co_await picking;
  // A date picked after the sheet closed is dropped.
  if (!picked || !sheet) co_return;
  sheet->setChosenDate(QDateTime(*picked, initial.time()));
}
}  // namespace

void CorrectBalanceSheet::pickDate() { spawn(runDatePick(this, when_), this, QStringLiteral("correction date")); }

QCoro::Task<std::optional<CorrectionResult>> showCorrectBalanceSheet(QWidget* context, QString currency,
                                                                     qint64 currentPaisa, const Strings& strings,
                                                                     DirectionLabels labels,
                                                                     std::optional<QDateTime> date,
                                                                     std::optional<QString> note, QString subtitle,
                                                                     QString title, CorrectionCommit commit) {
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  const Strings* s = &strings;
  CorrectBalanceSheet::Input in{currency, currentPaisa, labels, date, note, subtitle, title, std::move(commit)};
  auto opening = showAppSheet(
      context, [in, s] { return new CorrectBalanceSheet(in, *s); }, options);
  const NavResult r = co_await opening;
  if (r.cancelled || !r.value) co_return std::nullopt;
  const QVariantMap v = r.value->toMap();
  CorrectionResult out;
  out.targetPaisa = v.value(QStringLiteral("targetPaisa")).toLongLong();
  out.when = v.value(QStringLiteral("when")).toDateTime();
  if (v.contains(QStringLiteral("note"))) out.note = v.value(QStringLiteral("note")).toString();
  co_return out;
}

namespace {
constexpr int kFactRow = 30;
constexpr int kTitleRow = 48;
constexpr int kInfoRow = 44;
constexpr int kPad = 16;
}  // namespace

CorrectionFactsCard::CorrectionFactsCard(const Strings& strings, QString currency, DirectionLabels labels,
                                         std::optional<qint64> wasPaisa, qint64 nowPaisa,
                                         std::optional<QDateTime> when, std::optional<QString> note, bool showTitle,
                                         QWidget* parent)
    : QWidget(parent), showTitle_(showTitle) {
  setObjectName(QStringLiteral("balFixFacts"));
  if (wasPaisa) facts_.append({keyedText(strings, "balFixWas", "It was"), correctionSigned(*wasPaisa, currency, labels)});
  facts_.append({keyedText(strings, "balFixBecame", "Now it is"), correctionSigned(nowPaisa, currency, labels), true});
  if (wasPaisa && *wasPaisa != nowPaisa)
    facts_.append({keyedText(strings, "balFixChange", "Change"), formatPaisa(std::llabs(nowPaisa - *wasPaisa), currency),
                   true});
  if (when) facts_.append({strings[Txt::date], formatDate(*when)});
  if (note && !note->trimmed().isEmpty()) facts_.append({keyedText(strings, "balFixWhy2", "Why"), *note});
  title_ = correctionTitle(strings);
  info_ = keyedText(strings, "balFixNoMoneyLong",
                "This does not move any money. Cash & Bank and profit stay exactly as they are.");
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(kPad * 2 + (showTitle_ ? kTitleRow + 9 : 0) + int(facts_.size()) * kFactRow + 9 + kInfoRow);
}

void CorrectionFactsCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const QColor ink = correctionInk();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withAlpha(ink, 0.3), 1));
  p.setBrush(t.card);
  p.drawRoundedRect(box, 14, 14);
  const qreal x = kPad, w = width() - 2 * kPad;
  qreal y = kPad;
  if (showTitle_) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ink, 0.12));
    p.drawRoundedRect(QRectF(x, y + 8, 32, 32), 9, 9);
    IconRegistry::paint(&p, QRectF(x, y + 8, 32, 32), QStringLiteral("round/tune"), 18, ink);
    controls::drawText(&p, QRectF(x + 42, y, w - 42, kTitleRow), title_, fontPx(15, 800), t.ink);
    y += kTitleRow + 4;
    p.setPen(QPen(t.line, 1));
    p.drawLine(QPointF(x, y + 0.5), QPointF(x + w, y + 0.5));
    y += 5;
  }
  for (const Fact& f : facts_) {
    const QFont valueFont = fontPx(13.5, 700);
    const qreal vw = std::min(w * 0.6, controls::textWidth(f.value, valueFont) + 2);
    controls::drawText(&p, QRectF(x, y, w - vw - 8, kFactRow), f.caption, fontPx(12.5), t.muted);
    controls::drawText(&p, QRectF(x + w - vw, y, vw, kFactRow), f.value, valueFont, f.ink ? ink : t.ink, 1,
                       Qt::AlignTrailing);
    y += kFactRow;
  }
  y += 4;
  p.setPen(QPen(t.line, 1));
  p.drawLine(QPointF(x, y + 0.5), QPointF(x + w, y + 0.5));
  y += 5;
  IconRegistry::paint(&p, QRectF(x, y + 6, 14, 14), QStringLiteral("outlined/info"), 14, t.muted);
  controls::drawText(&p, QRectF(x + 20, y, w - 20, kInfoRow), info_, fontPx(11.5), t.muted, 2);
}

QCoro::Task<> showCorrectionDetails(QWidget* context, QString currency, qint64 nowPaisa, const Strings& strings,
                                    std::optional<QDateTime> when, DirectionLabels labels, std::optional<QString> note,
                                    std::optional<qint64> wasPaisa) {
  SheetOptions options;
  options.intent = SheetIntent::menu;
  options.showDragHandle = true;
  const Strings* s = &strings;
  auto opening = showAppSheet(
      context,
      [=] {
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("balFixDetails"));
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(16, 12, 16, 16);
        layout->addWidget(new CorrectionFactsCard(*s, currency, labels, wasPaisa, nowPaisa, when, note, true, holder));
        layout->addStretch(1);
        return holder;
      },
      options);
  co_await opening;
}

}  // namespace qirvane
