/*
 * Shows the installments of one khata's plan with their state, the next amount due and, where
 * allowed, a pay button. Data flows one way: the plan watch leads to follow(), which watches the
 * rows of that plan; show() copies them, refresh() works out the view for the present day and
 * render() draws it. A new day enters at refresh(), a change of language or palette at render().
 * The big form adds its lines in batches, with built_ as the count of lines already made, while
 * the compact form makes them all at once inside a bordered card.
 */
#include "features/common/khata/installment_schedule_view.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/providers/clock_step.h"
#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

using controls::fontPx;
using khata::buildScheduleView;
using khata::NextDue;
using khata::ScheduleInstallment;
using khata::ScheduleLine;

namespace {
// The sheet's first lines; the rest follow a screenful at a time as the list scrolls.
constexpr int kFirstBigLines = 24;

// QLabel draws its text in the WindowText role, so this recolours one label and leaves the rest of
// its palette as it was.
void tone(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}
}  // namespace

InstallmentScheduleView::InstallmentScheduleView(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(&container), opt_(std::move(options)) {
  setObjectName(QStringLiteral("InstallmentScheduleView"));
  auto* l = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  headIcon_ = new QLabel(this);
  headIcon_->setObjectName(QStringLiteral("scheduleHeadIcon"));
  header_ = new QLabel(this);
  header_->setObjectName(QStringLiteral("scheduleHeader"));
  edit_ = new QToolButton(this);
  edit_->setObjectName(QStringLiteral("scheduleEdit"));
  edit_->setAutoRaise(true);
  // Decided once, from whether a callback was given; the options are not looked at again for this.
  edit_->setVisible(bool(opt_.onEdit));
  connect(edit_, &QToolButton::clicked, this, [this] {
    if (opt_.onEdit) opt_.onEdit();
  });
  head->addWidget(headIcon_);
  head->addWidget(header_, 1);
  head->addWidget(edit_);
  // The next amount due; a late one leads with an error mark.
  auto* nextRow = new QHBoxLayout;
  nextRow->setSpacing(6);
  nextIcon_ = new QLabel(this);
  nextIcon_->setObjectName(QStringLiteral("scheduleNextIcon"));
  next_ = new QLabel(this);
  next_->setObjectName(QStringLiteral("scheduleNext"));
  next_->setWordWrap(true);
  nextRow->addWidget(nextIcon_);
  nextRow->addWidget(next_, 1);
  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("scheduleDivider"));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  list_ = new QWidget(scroll_);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  scroll_->setWidget(list_);
  if (opt_.big) {
    // Two signals are needed: the value changes when the user scrolls, the range when lines are
    // added or the sheet is resized, which can leave empty room without any scrolling.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildMoreWhenNearEnd(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { buildMoreWhenNearEnd(); });
  } else {
    // The compact form is a bordered card.
    scroll_->setMaximumHeight(320);
    l->setContentsMargins(12, 10, 12, 10);
  }
  // The lines sit on the sheet's or the card's own colour.
  scroll_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  l->addLayout(head);
  l->addLayout(nextRow);
  l->addWidget(line);
  l->addWidget(scroll_, 1);
  planWatch_ = Phase3Queries(container.read(dbProvider)).watchPlanForKhata(opt_.khataId);
  planWatch_->listen(this, [this](const std::optional<db::InstallmentPlan>& p) { follow(p); });
  // Past midnight the days to the next due count from the new day, and a due day
  // that has passed turns its line late.
  onNewDay(container, this, [this](const QDate&) { refresh(); });
}

// The plan watch may report the same plan again, for instance after an edit to it; the rows watch
// is then left running. A different plan, or none, drops it and starts over.
void InstallmentScheduleView::follow(const std::optional<db::InstallmentPlan>& plan) {
  if (!container_) return;
  const std::optional<QString> id = plan ? std::optional<QString>(plan->id()) : std::nullopt;
  // followed_ marks that a first answer has come. Without it a first answer of no plan would equal
  // the empty planId_ and return before show({}) hides the view.
  if (followed_ && id == planId_) return;
  followed_ = true;
  planId_ = id;
  // The old watch goes first, so that rows of the former plan cannot arrive after the change.
  rowsWatch_.reset();
  if (!id) {
    show({});
    return;
  }
  rowsWatch_ = Phase3Queries(container_->read(dbProvider)).watchInstallments(*id);
  rowsWatch_->listen(this, [this](const QList<db::Installment>& rows) { show(rows); });
}

// Keeps plain copies of the rows, so that refresh() can count again on a new day without asking
// the database.
void InstallmentScheduleView::show(const QList<db::Installment>& rows) {
  rows_.clear();
  for (const auto& r : rows) rows_ << ScheduleInstallment{r.id(), r.seq(), r.dueDate(), r.amountPaisa(), r.paidPaisa()};
  refresh();
}

// Lateness and the days to the next due date depend on the present time, so the whole view is
// computed anew and not patched.
void InstallmentScheduleView::refresh() {
  view_ = buildScheduleView(rows_, now());
  render();
}

// Only words and colours differ after these events, so view_ is kept and just drawn again.
void InstallmentScheduleView::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) render();
}

// The card is painted here behind the children; the half pixel inset puts the 1 wide border on
// whole pixels so that it stays sharp.
void InstallmentScheduleView::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  if (opt_.big) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(sky().line, 1));
  p.setBrush(sky().card);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// Clears the list and fills it again from view_. Without rows the whole widget hides. Old rows are
// deleted later and not at once, because the change can come from a press on one of their own pay
// buttons.
void InstallmentScheduleView::render() {
  setVisible(!rows_.isEmpty());
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Must return to 0 with the list emptied; otherwise buildMoreWhenNearEnd() would take the
  // removed lines for present and skip them.
  built_ = 0;
  if (rows_.isEmpty()) return;
  const Strings& s = currentStrings();
  const QString& cur = opt_.currency;
  const qreal dpr = devicePixelRatioF();
  if (auto* divider = findChild<QFrame*>(QStringLiteral("scheduleDivider"))) {
    QPalette pal = divider->palette();
    pal.setColor(QPalette::WindowText, sky().line);
    divider->setPalette(pal);
  }
  headIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/event_repeat"), 20, sky().accent, dpr));
  edit_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/open_in_new"), 20, sky().brand, dpr)));
  // The header is rich text, so the translated word and the amounts are escaped before they are
  // joined with the markup.
  header_->setText(QStringLiteral("<b>") + s[Txt::installments].toHtmlEscaped() + QStringLiteral("</b>  <span style=\"color:") +
                   sky().muted.name() + QStringLiteral("\">") + formatPaisa(view_.paidPaisa, cur).toHtmlEscaped() +
                   QStringLiteral(" / ") + formatPaisa(view_.totalPaisa, cur).toHtmlEscaped() + QStringLiteral("</span>"));
  if (view_.next) {
    const NextDue& n = *view_.next;
    next_->setVisible(true);
    next_->setText(s[Txt::nextDue] + QStringLiteral(": ") + formatDate(n.dueDate) + QStringLiteral(" \u00B7 ") +
                   formatPaisa(n.amountPaisa, cur));
    // One day late (-1) gives the negative colour and the error mark, 0 to 3 days the warning
    // colour, and 4 or more the plain ink.
    const QColor colour = n.days < 0 ? money().negative : (n.days <= 3 ? sky().warn : sky().ink);
    tone(next_, colour);
    nextIcon_->setVisible(n.days < 0);
    if (n.days < 0) nextIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/error_outline"), 18, colour, dpr));
  } else {
    next_->setVisible(false);
    nextIcon_->setVisible(false);
  }
  // The sheet builds its lines a screenful at a time as they scroll in; the card all at once.
  addLines(0, opt_.big ? kFirstBigLines : int(view_.lines.size()));
  // Waits for the event loop, so that the new rows can be laid out before the scroll range is
  // measured. With this widget as context the call is dropped if the widget is destroyed first.
  if (opt_.big) QTimer::singleShot(0, this, [this] { buildMoreWhenNearEnd(); });
}

// With a maximum of 1200, a value of 700 and a viewport 600 high, 500 remain, less than one
// screen, so a batch is added. A list that does not scroll has 0 left and also gets one. The
// longer list changes the range, which calls this again until the sheet is filled or no lines are
// left.
void InstallmentScheduleView::buildMoreWhenNearEnd() {
  if (built_ >= view_.lines.size()) return;
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Near the end, or the lines so far do not fill the sheet yet.
  if (bar->maximum() - bar->value() < scroll_->viewport()->height()) addLines(built_, kFirstBigLines);
}

// Appends the lines from the given index on and closes the list with a stretch. Callers pass 0
// after a clear or built_ to go on; another start would repeat or skip lines. The index also forms
// the object names of the row's parts.
void InstallmentScheduleView::addLines(int from, int count) {
  const Strings& s = currentStrings();
  const QString& cur = opt_.currency;
  const qreal dpr = devicePixelRatioF();
  // The sheet draws its lines large, the card compact.
  const bool big = opt_.big;
  const int badgeSize = big ? 34 : 26;
  // Drop the closing stretch; it goes back after the new lines.
  if (listLayout_->count() > 0) {
    QLayoutItem* last = listLayout_->itemAt(listLayout_->count() - 1);
    if (last && last->spacerItem()) delete listLayout_->takeAt(listLayout_->count() - 1);
  }
  // Cut to the lines there are: with 50 lines the batches end at 24, 48 and then min(50, 72) = 50.
  const int to = std::min<int>(int(view_.lines.size()), from + count);
  for (int i = from; i < to; ++i) {
    const ScheduleLine& line = view_.lines[i];
    auto* row = new QWidget(list_);
    row->setObjectName(QStringLiteral("scheduleRow%1").arg(i));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, big ? 10 : 3, 0, big ? 10 : 3);
    h->setSpacing(big ? 14 : 10);
    auto* badge = new QLabel(QString::number(line.installment.seq), row);
    badge->setObjectName(QStringLiteral("scheduleSeq%1").arg(i));
    badge->setFixedSize(badgeSize, badgeSize);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(fontPx(big ? 13.5 : 12, 700));
    // A radius of half the side makes the square badge a circle: 17 for 34, 13 for 26.
    badge->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: %2px; }")
                             .arg(sky().line.name())
                             .arg(badgeSize / 2));
    h->addWidget(badge);
    auto* text = new QVBoxLayout;
    text->setSpacing(big ? 3 : 1);
    auto* amount = new QLabel(formatPaisa(line.shownPaisa, cur), row);
    amount->setObjectName(QStringLiteral("scheduleAmount%1").arg(i));
    QFont af = fontPx(big ? 16.5 : 14, 700);
    // A rolled line has its amount struck through and muted, and the text below says that it moved
    // to the next one.
    af.setStrikeOut(line.rolled);
    amount->setFont(af);
    if (line.rolled) tone(amount, sky().muted);
    QStringList sub{s[Txt::recDue] + QStringLiteral(": ") + formatDate(line.installment.dueDate)};
    if (line.rolled) sub << s[Txt::movedToNext];
    if (line.includesOverdue) sub << s[Txt::includesOverdue];
    if (line.showPaid) sub << s[Txt::paid] + QStringLiteral(": ") + formatPaisa(line.installment.paidPaisa, cur);
    auto* subLabel = new QLabel(sub.join(QStringLiteral(" \u00B7 ")), row);
    subLabel->setObjectName(QStringLiteral("scheduleSub%1").arg(i));
    subLabel->setFont(fontPx(big ? 13 : 12));
    subLabel->setWordWrap(true);
    tone(subLabel, sky().muted);
    text->addWidget(amount);
    text->addWidget(subLabel);
    h->addLayout(text, 1);
    QString chip;
    QColor chipColour;
    if (line.status == QLatin1String("paid")) {
      chip = s[Txt::paid];
      chipColour = money().positive;
    } else if (line.status == QLatin1String("overdue")) {
      chip = QStringLiteral("Late");
      chipColour = money().negative;
    } else if (line.status == QLatin1String("partial")) {
      chip = s[Txt::partial];
      chipColour = money().negative;
    } else {
      // A status other than the three tested above is shown as pending.
      chip = s[Txt::nkPending];
      chipColour = sky().muted;
    }
    auto* status = new QLabel(chip, row);
    status->setObjectName(QStringLiteral("scheduleStatus%1").arg(i));
    status->setFont(fontPx(big ? 12.5 : 11.5, 700));
    tone(status, chipColour);
    // A small bordered label in the status colour.
    status->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; padding: 1px 6px; }")
                              .arg(chipColour.name()));
    h->addWidget(status, 0, Qt::AlignVCenter);
    if (opt_.onPay && line.canPay) {
      auto* pay = new QToolButton(row);
      pay->setObjectName(QStringLiteral("schedulePay%1").arg(i));
      pay->setAutoRaise(true);
      const int icon = big ? 24 : 20;
      pay->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/payments"), icon, money().positive, dpr)));
      pay->setIconSize(QSize(icon, icon));
      pay->setToolTip(opt_.onEdit ? s[Txt::recordPayment] : s[Txt::pay]);
      // A copy for the click handler: line refers into view_.lines, which the next refresh()
      // replaces while the button may still exist.
      const ScheduleInstallment inst = line.installment;
      connect(pay, &QToolButton::clicked, this, [this, inst] {
        if (opt_.onPay) opt_.onPay(inst);
      });
      h->addWidget(pay);
    }
    listLayout_->addWidget(row);
  }
  built_ = std::max(built_, to);
  // Takes up the spare height below the last row, so that a short list stays at the top and its
  // rows are not spread apart.
  listLayout_->addStretch(1);
}

}  // namespace qirvane
