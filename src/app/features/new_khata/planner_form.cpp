/*
 * Shows an installment plan as fields, a split card for the advance and one row per payment, and
 * hands the finished draft to its caller. The model holds the values and does the sums: an edit
 * goes to it first, then afterChange() copies back what it rewrote, enables or hides controls and
 * brings the rows and summary up to date. The field being typed in is passed along so its text is
 * not replaced under the cursor. boxes_ runs parallel to the model's rows, so both must change
 * together.
 */
#include "core/text/decimal_cap_formatter.h"
#include "features/new_khata/planner_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/format/money_format.h"
#include "core/khata/installment_schedule.h"
#include "core/khata/khata_form.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/theme_tokens.h"
#include "core/theme/icons.h"
#include "core/util/animation_speed.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/khata/nk_support.h"
#include "features/common/khata/nk_texts.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/tab_order.h"

namespace qirvane {

using namespace khata;

namespace {
QLineEdit* field(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setPlaceholderText(QStringLiteral("0"));
  return e;
}
void setColor(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}
}  // namespace

// Presses that no child takes arrive here. Clearing the focus also ends the editing of a row's
// date, whose editingFinished then takes the new day over. The ancestor check leaves a focus
// outside this form alone.
void PlannerForm::mousePressEvent(QMouseEvent* event) {
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

PlannerForm::PlannerForm(ProviderContainer& container, Inputs inputs, QWidget* parent)
    : QWidget(parent), container_(&container), in_(std::move(inputs)) {
  setObjectName(QStringLiteral("PlannerForm"));
  // Built from in_, which the initializer list has already filled; the inputs argument is moved
  // from by now and must not be read.
  model_ = std::make_unique<PlannerModel>(in_.model, Clock::current().now());
  auto* top = new QFormLayout;
  total_ = field(this, "plannerTotal");
  advance_ = field(this, "plannerAdvance");
  profit_ = field(this, "plannerProfit");
  capMoneyInput(total_);
  capMoneyInput(advance_);
  count_ = field(this, "plannerCount");
  dueDay_ = field(this, "plannerDueDay");
  dueDay_->setPlaceholderText(QStringLiteral("1–31"));
  frequency_ = new QComboBox(this);
  frequency_->setObjectName(QStringLiteral("plannerFrequency"));
  // The entries get their words from retranslate(), which names them by index, so monthly must
  // stay at 0 and weekly at 1. The model is given the item data, not the shown text.
  frequency_->addItem(QString(), kMonthly);
  frequency_->addItem(QString(), kWeekly);
  khataDate_ = new QDateEdit(this);
  khataDate_->setObjectName(QStringLiteral("plannerKhataDate"));
  khataDate_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  khataDate_->setCalendarPopup(true);
  khataDate_->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
  khataDate_->setMinimumWidth(140);
  totalLabel_ = new QLabel(this);
  advanceLabel_ = new QLabel(this);
  profitLabel_ = new QLabel(this);
  countLabel_ = new QLabel(this);
  frequencyLabel_ = new QLabel(this);
  dateLabel_ = new QLabel(this);
  dueDayLabel_ = new QLabel(this);
  top->addRow(totalLabel_, total_);
  top->addRow(advanceLabel_, advance_);
  // Starts with empty inputs; refreshSplitCard() fills it and decides whether it shows.
  splitCard_ = new PaymentSplitCard(PaymentSplitCardInputs{}, this);
  splitCard_->setObjectName(QStringLiteral("plannerAdvanceSplit"));
  top->addRow(splitCard_);
  top->addRow(profitLabel_, profit_);
  markupLine_ = new QLabel(this);
  markupLine_->setObjectName(QStringLiteral("plannerMarkupLine"));
  splitLine_ = new QLabel(this);
  splitLine_->setObjectName(QStringLiteral("plannerSplitLine"));
  QFont big = splitLine_->font();
  big.setPixelSize(18);
  big.setBold(true);
  splitLine_->setFont(big);
  paidLine_ = new QLabel(this);
  paidLine_->setObjectName(QStringLiteral("plannerPaidLine"));
  top->addRow(markupLine_);
  top->addRow(paidLine_);
  top->addRow(splitLine_);
  {
    // The number of payments stands beside the "How often" drop-down.
    auto* pair = new QWidget(this);
    auto* ph = new QHBoxLayout(pair);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->addWidget(count_, 1);
    ph->addSpacing(12);
    ph->addWidget(frequencyLabel_);
    ph->addWidget(frequency_, 1);
    top->addRow(countLabel_, pair);
  }
  top->addRow(dateLabel_, khataDate_);
  top->addRow(dueDayLabel_, dueDay_);

  auto* head = new QHBoxLayout;
  rowsTitle_ = new QLabel(this);
  QFont bold = rowsTitle_->font();
  bold.setBold(true);
  rowsTitle_->setFont(bold);
  evenSplit_ = new QPushButton(this);
  evenSplit_->setObjectName(QStringLiteral("plannerEvenSplit"));
  evenSplit_->setProperty("qirvaneButton", QStringLiteral("text"));
  head->addWidget(rowsTitle_, 1);
  head->addWidget(evenSplit_);
  lockLine_ = new QLabel(this);
  lockLine_->setWordWrap(true);
  rowsBox_ = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rowsBox_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  footer_ = new QLabel(this);
  footer_->setObjectName(QStringLiteral("plannerFooter"));
  footer_->setWordWrap(true);
  {
    QFont small = footer_->font();
    small.setPixelSize(12);
    footer_->setFont(small);
  }
  submit_ = new QPushButton(this);
  submit_->setObjectName(QStringLiteral("plannerSubmit"));
  submit_->setFixedHeight(52);
  submit_->setProperty("qirvaneButton", QStringLiteral("filled"));

  auto* l = new QVBoxLayout(this);
  l->addLayout(top);
  l->addLayout(head);
  l->addWidget(lockLine_);
  l->addWidget(rowsBox_);
  l->addWidget(footer_);
  l->addStretch(1);
  l->addWidget(submit_);

  // Fields from the model, then the controls drive it.
  PlannerModel& m = *model_;
  // The fields are filled before the signals are connected, so filling them sends nothing back to
  // the model.
  total_->setText(m.total);
  advance_->setText(m.advance);
  profit_->setText(m.profit);
  count_->setText(m.count);
  dueDay_->setText(m.dueDay);
  frequency_->setCurrentIndex(m.frequency == kWeekly ? 1 : 0);
  khataDate_->setDate(m.khataDate.date());
  // textEdited fires for the user's typing only, unlike textChanged. The setText() calls in
  // afterChange() therefore do not come back here as new input.
  connect(total_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_->setTotal(t);
    afterChange(total_);
  });
  connect(advance_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_->setAdvance(t);
    afterChange(advance_);
  });
  connect(profit_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_->setProfit(t);
    afterChange(profit_);
  });
  connect(count_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_->setCount(t);
    afterChange(count_);
  });
  connect(dueDay_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_->setDueDay(t);
    afterChange(dueDay_);
  });
  connect(frequency_, &QComboBox::activated, this, [this](int i) {
    model_->setFrequency(frequency_->itemData(i).toString());
    afterChange();
  });
  connect(khataDate_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // dateChanged also fires for dates set by code, so a day the model already has is ignored.
    if (d == model_->khataDate.date()) return;
    model_->setKhataDate(QDateTime(d, QTime(0, 0)));
    afterChange();
  });
  connect(evenSplit_, &QPushButton::clicked, this, [this] {
    // Has the model lay the rows out anew; afterChange() without a typing field then rebuilds
    // their widgets.
    model_->generate();
    afterChange();
  });
  connect(submit_, &QPushButton::clicked, this, &PlannerForm::submit);
  retranslate();
  // Called without a typing field, this builds the rows, so it has to come before the tab order is
  // taken from the layout.
  afterChange();
  // Tab walks the plan's fields, its rows and its buttons as they stand.
  keepTabOrderAsLaidOut(this);
}

// Brings the form in line with the model after any change. `typing` is the field the user is in,
// or null when the change came from elsewhere; that field keeps its text, since replacing it would
// move the cursor and undo half-typed input such as a trailing point.
void PlannerForm::afterChange(QLineEdit* typing) {
  PlannerModel& m = *model_;
  // Fields the model rewrote (the total in spread mode follows the profit and back).
  if (typing != total_ && total_->text() != m.total) total_->setText(m.total);
  if (typing != profit_ && profit_->text() != m.profit) profit_->setText(m.profit);
  // One locked row is enough to freeze the advance, the frequency and the due day and to hide the
  // even split. The total, the profit, the count and the khata date stay open.
  const bool locked = m.hasLocked();
  advance_->setEnabled(!locked);
  frequency_->setEnabled(!locked);
  dueDay_->setEnabled(!locked);
  // A weekly plan has no day of the month, so the due day and its label go away.
  const bool monthly = m.frequency != kWeekly;
  dueDay_->setVisible(monthly);
  dueDayLabel_->setVisible(monthly);
  evenSplit_->setVisible(!locked && !m.rows().isEmpty());
  lockLine_->setVisible(locked);
  refreshSplitCard();
  // A rebuild destroys the row boxes and with them the focus and the cursor. It is avoided only
  // while the user types in one of those boxes and the number of rows stays the same; typing in
  // the total, for one, rebuilds them all.
  if (builtRows_ != m.rows().size() || !typing || !boxes_.contains(typing))
    rebuildRows();
  else
    refreshRowTexts(typing);
  refreshSummary();
}

// Decides both whether the split card shows and whether submit() checks the split, so a hidden
// card cannot hold up a submit. It needs a business, wallets switched on, no locked row and an
// advance above zero.
bool PlannerForm::payRowOn() const {
  return in_.businessId && container_ && nk::khataWalletsOn(*container_) && !model_->hasLocked() &&
         model_->advancePaisa() > 0;
}

// A changed split drops the old refusal. The parts go to the model, and the card is then filled
// from there, so the model stays the one place that holds them.
void PlannerForm::setAdvanceSplit(const PaymentSplit& split) {
  splitError_.reset();
  model_->setSplit(nk::draftLegsOf(split));
  refreshSplitCard();
}

void PlannerForm::refreshSplitCard() {
  const bool on = payRowOn();
  splitCard_->setVisible(on);
  if (!on) return;
  PaymentSplitCardInputs in;
  in.businessId = *in_.businessId;
  in.title = currentStrings()[Txt::advanceReceivedIn];
  in.totalPaisa = model_->advancePaisa();
  in.value = nk::paymentSplitOf(*container_, model_->split);
  in.errorText = splitError_;
  fillPaymentInputsFrom(*container_, in);
  in.picker = walletAccountPicker(*container_);
  // The callbacks stay with the card and may run late; the weak pointer turns them into no-ops
  // once the form is gone.
  QPointer<PlannerForm> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setAdvanceSplit(split);
  };
  // The parts typed past the advance raise it to their sum.
  in.onRaiseTotal = [self](qint64 paisa) {
    if (!self) return;
    // setText() does not fire textEdited, so the model is told by hand. With an advance of 500 and
    // parts of 300 and 400, the advance becomes 700.
    const QString text = paisaToRupees(paisa);
    self->advance_->setText(text);
    self->model_->setAdvance(text);
    self->afterChange();
  };
  splitCard_->setInputs(in);
}

// Throws all row widgets away and makes them again from the model. The lambdas below keep the
// row's index, which holds only because a change in the number or order of rows comes through
// here.
void PlannerForm::rebuildRows() {
  PlannerModel& m = *model_;
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    // Deleted later, not at once: a rebuild can run inside a signal of a widget in one of these
    // rows, such as a date's editingFinished. The layout item has no owner after takeAt() and is
    // freed here.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old boxes are on their way out, so no pointer to them may stay in the list.
  boxes_.clear();
  const Strings& s = currentStrings();
  for (int i = 0; i < m.rows().size(); ++i) {
    const khata::ScheduleRow& r = m.rows()[i];
    auto* row = new QWidget(rowsBox_);
    row->setObjectName(QStringLiteral("plannerRow%1").arg(i));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    // A paid row shows a lock on a green tint, a partly paid one its number on a lighter one.
    auto* badge = new QLabel(row);
    badge->setObjectName(QStringLiteral("plannerRowBadge%1").arg(i));
    badge->setFixedSize(28, 28);
    badge->setAlignment(Qt::AlignCenter);
    if (m.isLocked(i))
      badge->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 16, money().positive, devicePixelRatioF()));
    else
      badge->setText(QString::number(r.seq));
    const QColor badgeTint = m.isLocked(i)    ? money().positiveSoft
                             : m.isPartial(i) ? QColor::fromRgbF(money().positiveSoft.redF(), money().positiveSoft.greenF(),
                                                                 money().positiveSoft.blueF(), 0.5)
                                              : QColor();
    badge->setProperty("tint", badgeTint);
    // An invalid colour stands for no tint, and the badge then stays plain. HexArgb writes the
    // alpha too; without it the half-strength tint of a partly paid row would come out solid.
    if (badgeTint.isValid())
      badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 14px; }").arg(badgeTint.name(QColor::HexArgb)));
    h->addWidget(badge);
    auto* dates = new QVBoxLayout;
    if (m.isLocked(i)) {
      // A paid row's date is plain text after a calendar icon.
      auto* fixedDate = new QHBoxLayout;
      auto* calendar = new QLabel(row);
      calendar->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/calendar_month"), 16, sky().muted, devicePixelRatioF()));
      fixedDate->addWidget(calendar);
      auto* dateText = new QLabel(r.dueDate.toString(QStringLiteral("dd/MM/yyyy")), row);
      dateText->setObjectName(QStringLiteral("plannerRowDateText%1").arg(i));
      fixedDate->addWidget(dateText, 1);
      dates->addLayout(fixedDate);
    } else {
      auto* date = new QDateEdit(r.dueDate.date(), row);
      date->setObjectName(QStringLiteral("plannerRowDate%1").arg(i));
      date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
      date->setCalendarPopup(true);
      date->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
      date->setMinimumWidth(140);
      connect(date, &QDateEdit::editingFinished, this, [this, date, i] {
        // editingFinished also fires on Enter or a lost focus without any change. Those calls end
        // here, as does one whose row the model no longer has.
        if (i >= model_->rows().size() || date->date() == model_->rows()[i].dueDate.date()) return;
        // Each row keeps who it was across the re-sort, so the moved ones can slide.
        QList<std::pair<QDate, QString>> before;
        for (int k = 0; k < model_->rows().size(); ++k)
          before << std::pair{k == i ? date->date() : model_->rows()[k].dueDate.date(), model_->boxes().value(k)};
        // The model may sort the rows by date here, so from this point `i` can mean another row.
        // The rows are rebuilt first, and the slide then finds them by date and amount.
        model_->pickDate(i, QDateTime(date->date(), QTime(0, 0)));
        rebuildRows();
        slideMovedRows(before);
        refreshSummary();
      });
      dates->addWidget(date);
    }
    if (m.isPartial(i)) {
      auto* paid = new QLabel(
          fill(nk::keyed(s, "nkhPaidOf", QStringLiteral("{paid} received of {total}")),
               {{QStringLiteral("{paid}"), formatPaisa(r.paidPaisa, in_.currency)},
                {QStringLiteral("{total}"), formatPaisa(r.amountPaisa, in_.currency)}}),
          row);
      setColor(paid, money().positive);
      dates->addWidget(paid);
    }
    h->addLayout(dates, 1);
    // The last open row is a label because its amount is worked out, not typed. It falls below
    // zero when the payments above it add up to too much, and then takes the bad colour.
    const bool last = i == m.rows().size() - 1;
    if (m.isLocked(i) || last) {
      auto* amount = new QLabel(formatPaisa(m.isLocked(i) ? r.amountPaisa : m.boxAt(i), in_.currency), row);
      amount->setObjectName(QStringLiteral("plannerRowAmount%1").arg(i));
      amount->setFixedWidth(145);
      amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (m.isLocked(i)) setColor(amount, money().positive);
      if (!m.isLocked(i) && m.boxAt(i) < 0) setColor(amount, sky().bad);
      h->addWidget(amount);
      // A null entry keeps each box at the index of its row.
      boxes_ << nullptr;
    } else {
      auto* box = new QLineEdit(m.boxes()[i], row);
      box->setObjectName(QStringLiteral("plannerRowAmount%1").arg(i));
      capMoneyInput(box);
      box->setFixedWidth(145);
      box->setAlignment(Qt::AlignRight);
      box->setPlaceholderText(QStringLiteral("0"));
      setFieldAffix(box, in_.currency + QLatin1Char(' '), true);
      connect(box, &QLineEdit::textEdited, this, [this, box, i](const QString& t) {
        model_->setBox(i, t);
        afterChange(box);
      });
      h->addWidget(box);
      boxes_ << box;
    }
    rowsLayout_->addWidget(row);
  }
  // Remembered so that afterChange() can tell when the number of rows has changed.
  builtRows_ = int(m.rows().size());
}

// Pairs each row with its place before the sort and lets it glide from there. With rows A, B, C on
// days 1, 8 and 15 and A moved to day 20, the order becomes B, C, A: B and C start 54 pixels low
// and rise one row, while A starts 108 pixels high and drops two.
void PlannerForm::slideMovedRows(const QList<std::pair<QDate, QString>>& before) {
  // An assumed row height, not a measured one. A taller row only makes the start less exact, since
  // the end comes from the layout.
  constexpr int kRowStep = 54;
  const PlannerModel& m = *model_;
  // Each old place is given out once, so two rows with the same date and amount are paired in
  // order and not both with the first.
  QList<bool> used(before.size(), false);
  // The new rows get their geometry now; place() reads it before the event loop would have laid
  // them out.
  rowsLayout_->activate();
  for (int j = 0; j < m.rows().size() && j < rowsLayout_->count(); ++j) {
    const std::pair<QDate, QString> now{m.rows()[j].dueDate.date(), m.boxes().value(j)};
    int from = -1;
    for (int k = 0; k < before.size() && from < 0; ++k)
      if (!used[k] && before[k] == now) from = k;
    // A row with no match, for instance because its amount changed, simply appears in its place.
    if (from < 0) continue;
    used[from] = true;
    QWidget* row = rowsLayout_->itemAt(j)->widget();
    if (from == j || !row) continue;
    // It starts where it stood and eases into its new place under a fading accent tint.
    const int offset = (from - j) * kRowStep;
    row->setProperty("slideFrom", offset);
    auto* slide = new QVariantAnimation(row);
    slide->setObjectName(QStringLiteral("plannerRowSlide"));
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setDuration(450);
    slide->setEasingCurve(controls::easeOutCubic());
    row->setAutoFillBackground(true);
    // `c` runs from 0 to 1: with an offset of 54, c = 0.5 puts the row 27 pixels below its home
    // with the tint at 0.05. The home is read again at each step, so a layout change during the
    // slide is followed.
    const auto place = [this, row, j, offset](qreal c) {
      if (j >= rowsLayout_->count()) return;
      const QRect home = rowsLayout_->itemAt(j)->geometry();
      row->move(home.x(), home.y() + qRound(offset * (1.0 - c)));
      row->raise();
      QColor tint = sky().accent;
      tint.setAlphaF(0.1 * (1.0 - c));
      QPalette p = row->palette();
      p.setColor(QPalette::Window, tint);
      row->setPalette(p);
      if (c >= 1.0) row->setAutoFillBackground(false);
    };
    // With the row as context and as parent of the animation, a rebuild in the middle of a slide
    // ends both.
    connect(slide, &QVariantAnimation::valueChanged, row, [place](const QVariant& v) { place(v.toReal()); });
    // Sets the starting place before the first tick, or the row would flash at its new place
    // first.
    place(0.0);
    AnimationSpeed::start(slide);
  }
}

// Updates the texts without replacing any widget, so the box being typed in keeps its focus and
// cursor.
void PlannerForm::refreshRowTexts(QLineEdit* typing) {
  const PlannerModel& m = *model_;
  for (int i = 0; i < boxes_.size() && i < m.rows().size(); ++i) {
    if (boxes_[i] && boxes_[i] != typing && boxes_[i]->text() != m.boxes()[i]) boxes_[i]->setText(m.boxes()[i]);
  }
  // The last row is a label: rebuild it.
  if (!m.rows().isEmpty()) {
    const int last = int(m.rows().size()) - 1;
    if (auto* label = rowsBox_->findChild<QLabel*>(QStringLiteral("plannerRowAmount%1").arg(last))) {
      label->setText(formatPaisa(m.isLocked(last) ? m.rows()[last].amountPaisa : m.boxAt(last), in_.currency));
      // The colour is set both ways, so a last amount that climbs back above zero loses the bad
      // colour.
      setColor(label, !m.isLocked(last) && m.boxAt(last) < 0 ? sky().bad : sky().ink);
    }
  }
}

void PlannerForm::refreshSummary() {
  const PlannerModel& m = *model_;
  const Strings& s = currentStrings();
  const qint64 markup = m.markup();
  markupLine_->setVisible(markup != 0);
  // A loss shows as "Profit" with the negative amount alone.
  markupLine_->setText(markup < 0 ? s[Txt::profit] + QStringLiteral("   ") + formatPaisa(markup, in_.currency)
                                  : s[Txt::profit] + QLatin1Char(' ') + fmtPct(m.profitPct()) + QStringLiteral("%   + ") +
                                        formatPaisa(markup, in_.currency));
  setColor(markupLine_, markup < 0 ? sky().bad : sky().muted);
  // Money received is taken off both sides below. With 10,000 to split and 3,000 of it paid, the
  // line shows 7,000 left, and a plan scheduled for the full 10,000 reads 7,000 / 7,000 in the
  // footer.
  const qint64 paid = m.paidInBoxes();
  // Money already in the boxes: "Already received" in green above what is left.
  paidLine_->setVisible(paid >= 1);
  paidLine_->setText(s[Txt::alreadyReceived] + QStringLiteral(": ") + formatPaisa(paid, in_.currency));
  setColor(paidLine_, money().positive);
  if (paid < 1)
    splitLine_->setText(s[Txt::amountToSplit] + QStringLiteral(": ") + formatPaisa(m.toSplit(), in_.currency));
  else
    splitLine_->setText(s[Txt::leftToSplit] + QStringLiteral(": ") + formatPaisa(m.toSplit() - paid, in_.currency));
  rowsTitle_->setVisible(!m.rows().isEmpty());
  footer_->setAlignment(m.rows().isEmpty() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  // The first case that fits wins: no rows, then payments above the amount, then a broken row, and
  // only then the sums, with a tick when they balance.
  if (m.rows().isEmpty()) {
    footer_->setText(s[Txt::enterAmount]);
    setColor(footer_, sky().muted);
  } else if (m.rows().last().amountPaisa < 0) {
    footer_->setText(QStringLiteral("\u26A0 ") + s[Txt::paymentsAddUpMore]);
    setColor(footer_, sky().bad);
  } else if (m.brokenRow()) {
    footer_->setText(QStringLiteral("\u26A0 ") + s[Txt::newTotalLessThanPaid]);
    setColor(footer_, sky().bad);
  } else {
    footer_->setText((m.balanced() ? QStringLiteral("\u2713 ") : QStringLiteral("\u2139 ")) + s[Txt::scheduled] +
                     QStringLiteral(": ") + formatPaisa(m.scheduled() - paid, in_.currency) + QStringLiteral("  / ") +
                     (paid < 1 ? s[Txt::amountToSplit] : s[Txt::leftToSplit]) + QStringLiteral(": ") +
                     formatPaisa(m.toSplit() - paid, in_.currency));
    setColor(footer_, m.balanced() ? money().positive : sky().muted);
  }
  // The button follows the model's verdict alone; the footer only explains it.
  submit_->setEnabled(!m.invalid());
}

void PlannerForm::retranslate() {
  const Strings& s = currentStrings();
  totalLabel_->setText(s[Txt::totalAmount]);
  advanceLabel_->setText(QStringLiteral("Advance"));
  profitLabel_->setText(s[Txt::profitPctAdded]);
  countLabel_->setText(s[Txt::numberOfPayments]);
  frequencyLabel_->setText(s[Txt::howOften]);
  frequency_->setItemText(0, s[Txt::monthly]);
  frequency_->setItemText(1, s[Txt::weekly]);
  dateLabel_->setText(QStringLiteral("Khata Date"));
  dueDayLabel_->setText(s[Txt::dueDay]);
  rowsTitle_->setText(s[Txt::installments]);
  evenSplit_->setText(s[Txt::evenSplit]);
  lockLine_->setText(nk::keyed(s, "nkhLockedRows",
                               QStringLiteral("Fully paid installments are locked. Partly paid and upcoming ones can still be changed.")));
  const QString prefix = in_.currency + QLatin1Char(' ');
  for (QLineEdit* e : {total_, advance_}) {
    e->setPlaceholderText(QStringLiteral("0"));
    setFieldAffix(e, prefix, true);
  }
  setFieldAffix(profit_, QStringLiteral("%"), false);
  submit_->setText(s[in_.submitLabel]);
  // A negative count means no rows have been built yet. Built rows carry translated words and the
  // currency, so they are made anew.
  if (builtRows_ >= 0) {
    rebuildRows();
    refreshSummary();
  }
}

// retranslate() puts the new currency on the fields, rows and summary but does not touch the split
// card, which is therefore refreshed by itself.
void PlannerForm::setCurrency(const QString& currency) {
  if (currency == in_.currency) return;
  in_.currency = currency;
  retranslate();
  refreshSplitCard();
}

void PlannerForm::submit() {
  const Strings& s = currentStrings();
  const bool withSplit = payRowOn();
  // Checked before the model sees the submit: an advance of 5,000 with parts of 3,000 and 1,500
  // stops here, and the message appears on the card.
  if (withSplit && !splitAddsUp(model_->split, model_->advancePaisa())) {
    splitError_ = fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(model_->advancePaisa(), in_.currency)}});
    refreshSplitCard();
    return;
  }
  const auto result = model_->submit(withSplit);
  // Brings the form in line with the model again before a refusal is shown.
  afterChange();
  switch (result.error) {
    // Nothing is said here, as the footer already asks for an amount when there are no rows.
    case PlannerModel::SubmitError::NoRows: return;
    // Refusals: the error snack, and the form as it was typed.
    case PlannerModel::SubmitError::OverAmount: showSnack(this, s[Txt::paymentsAddUpMore], SnackOptions{std::nullopt, true, {}}); return;
    case PlannerModel::SubmitError::Unbalanced: showSnack(this, s[Txt::newTotalLessThanPaid], SnackOptions{std::nullopt, true, {}}); return;
    case PlannerModel::SubmitError::None: break;
  }
  // Comes last, so a callback that closes the form leaves no step behind it that would still use
  // it.
  if (result.draft && in_.onSubmit) in_.onSubmit(*result.draft);
}

// ---- Field affix ------------------------------------------------------------------------

QLabel* setFieldAffix(QLineEdit* field, const QString& text, bool leading) {
  // The name marks the label, so a later call finds it and changes its text instead of adding a
  // second one. A prefix and a suffix have separate names and can stand in the same field.
  const QString name = leading ? QStringLiteral("fieldPrefix") : QStringLiteral("fieldSuffix");
  auto* label = field->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
  if (!label) {
    label = new QLabel(field);
    label->setObjectName(name);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = qobject_cast<QHBoxLayout*>(field->layout());
    if (!row) {
      row = new QHBoxLayout(field);
      row->setContentsMargins(10, 0, 10, 0);
      // The stretch holds the prefix at the left end and the suffix at the right, whichever is
      // added first.
      row->addStretch(1);
    }
    if (leading)
      row->insertWidget(0, label);
    else
      row->addWidget(label);
  }
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  label->setPalette(p);
  label->setFont(field->font());
  label->setText(text);
  // The 14 covers the layout's margin of 10 and a gap of 4, so a text 24 pixels wide moves the
  // typed text in by 38. An empty affix gives the room back, and the margin on the other side is
  // kept.
  const int room = QFontMetrics(field->font()).horizontalAdvance(text) + 14;
  QMargins m = field->textMargins();
  if (leading)
    m.setLeft(text.isEmpty() ? 0 : room);
  else
    m.setRight(text.isEmpty() ? 0 : room);
  field->setTextMargins(m);
  return label;
}

}  // namespace qirvane
