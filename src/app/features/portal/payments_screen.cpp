/*
 * Shows a customer's balance with one shop, the payments they have reported to it and a button
 * that opens the payment form prefilled. Provider changes reach followParty, which on a new party
 * builds the row model and starts the summary watch; arriving rows and figures update members and
 * schedule a render. render sets text, colours and visibility from those members and ends by
 * serving a pending pay request. The free functions at the top turn a summary or a submission into
 * the suggested amount, the form arguments and the status line.
 */
#include "features/portal/payments_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {

// The roles form the contract between the model's data function in followParty and the delegate; a
// role added here needs a case there, or it reads as an empty value.
constexpr int kPayRowTitle = Qt::DisplayRole;
constexpr int kPayRowSubtitle = Qt::UserRole + 1;
constexpr int kPayRowDate = Qt::UserRole + 2;
constexpr int kPayRowStatus = Qt::UserRole + 3;

// One bordered, rounded row per report: status icon, amount, status line, date.
class PaySubmissionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The 72 pixels include the gap between rows: paint trims 4.5 from top and bottom, so the box
    // is 63 high and neighbours stand 9 apart. The half pixels centre the one-pixel border on
    // whole pixels.
    return {option.rect.width(), 72};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QirvaneTheme& t = ThemeController::instance().theme();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(0.5, 4.5, -0.5, -4.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p->fillPath(path, t.sky.card);
    p->setPen(QPen(t.sky.line, 1));
    p->drawPath(path);
    const QString status = index.data(kPayRowStatus).toString();
    // Amber hourglass is the default, so a status that is neither confirmed nor rejected shows as
    // waiting, the same split paySubmissionSubtitle makes.
    QString icon = QStringLiteral("round/hourglass_empty");
    QColor color(0xE0, 0x9B, 0x1A);  // amber
    if (status == QStringLiteral("confirmed")) {
      icon = QStringLiteral("filled/check_circle");
      color = t.money.positive;
    } else if (status == QStringLiteral("rejected")) {
      icon = QStringLiteral("outlined/cancel");
      color = t.money.negative;
    }
    const QRectF iconBox(box.left() + 12, box.center().y() - 13, 26, 26);
    IconRegistry::paint(p, iconBox, icon, 24, color);
    const QString date = index.data(kPayRowDate).toString();
    // The font has to be set before the date is measured, as the width comes from the painter's
    // current font. The date is laid out first because the title and subtitle get what is left of
    // it.
    p->setFont(controls::fontPx(11.5));
    const int dateW = p->fontMetrics().horizontalAdvance(date);
    const QRectF dateBox(box.right() - 12 - dateW, box.top(), dateW, box.height());
    p->setPen(t.sky.muted);
    p->drawText(dateBox, Qt::AlignVCenter | Qt::AlignRight, date);
    const qreal textLeft = iconBox.right() + 12;
    // With a row 400 wide and a date 60 wide, the date starts at 327.5 and the text at 50.5,
    // leaving 327.5 - 10 - 50.5 = 267 for the text; longer text is elided.
    const qreal textW = dateBox.left() - 10 - textLeft;
    p->setFont(controls::fontPx(15, 700));
    p->setPen(t.sky.ink);
    p->drawText(QRectF(textLeft, box.top() + 10, textW, 22), Qt::AlignVCenter | Qt::AlignLeft,
                p->fontMetrics().elidedText(index.data(kPayRowTitle).toString(), Qt::ElideRight, int(textW)));
    p->setFont(controls::fontPx(12.5));
    p->setPen(t.sky.muted);
    p->drawText(QRectF(textLeft, box.top() + 34, textW, 20), Qt::AlignVCenter | Qt::AlignLeft,
                p->fontMetrics().elidedText(index.data(kPayRowSubtitle).toString(), Qt::ElideRight, int(textW)));
    p->restore();
  }
};

QLabel* payPill(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// The first amount of at least 1 wins, in the order overdue, next due, whole balance. With nothing
// overdue, 50000 due next and a balance of 200000, the result is 50000 with dueLabel. A zero or
// negative balance with nothing due gives an empty suggestion.
PaySuggestion paySuggestion(const CustomerHomeSummary& summary, const QString& dueLabel, const QString& fullLabel) {
  if (summary.overduePaisa >= 1) return {summary.overduePaisa, QStringLiteral("Late")};
  if (summary.nextDuePaisa >= 1) return {summary.nextDuePaisa, dueLabel};
  if (summary.balancePaisa >= 1) return {summary.balancePaisa, fullLabel};
  return {};
}

CustomerPayFormArgs payFormArgsFromSummary(const db::Business& business, const db::Party& party,
                                           const CustomerHomeSummary& summary, const QString& dueLabel,
                                           const QString& fullLabel) {
  CustomerPayFormArgs a;
  a.business = business;
  a.party = party;
  a.currency = payCurrencyOf(business);
  const PaySuggestion s = paySuggestion(summary, dueLabel, fullLabel);
  a.prefillPaisa = s.paisa;
  a.prefillLabel = s.label;
  // Carried apart from the prefill, so the form knows the overdue sum even if the customer types
  // another amount.
  a.overduePaisa = summary.overduePaisa;
  return a;
}

QString paySubmissionSubtitle(const db::PaymentSubmission& submission, const QString& confirmed,
                              const QString& notConfirmed, const QString& waiting) {
  if (submission.status() == QStringLiteral("confirmed")) return confirmed;
  if (submission.status() != QStringLiteral("rejected")) return waiting;
  // A reason made of blanks counts as none, so the dash is not left hanging. A reason of " wrong
  // amount " is shown as the notConfirmed text, the dash and "wrong amount".
  const QString reason = submission.rejectionReason().value_or(QString()).trimmed();
  return reason.isEmpty() ? notConfirmed : notConfirmed + QStringLiteral(" — ") + reason;
}

PayScreen::PayScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("PayScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  loading_ = new TurningRing(this, 32);
  loading_->setObjectName(QStringLiteral("payScreenLoading"));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("payScreenMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  auto* column = new QWidget;
  column->setMaximumWidth(720);
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(16, 12, 16, 0);
  l->setSpacing(10);
  card_ = new QWidget(column);
  card_->setObjectName(QStringLiteral("paySummaryCard"));
  auto* cl = new QVBoxLayout(card_);
  cl->setContentsMargins(16, 16, 16, 16);
  cl->setSpacing(8);
  caption_ = new QLabel(card_);
  caption_->setObjectName(QStringLiteral("payCaption"));
  caption_->setAlignment(Qt::AlignCenter);
  amount_ = new QLabel(card_);
  amount_->setObjectName(QStringLiteral("payBalance"));
  amount_->setAlignment(Qt::AlignCenter);
  amount_->setFont(controls::fontPx(30, 900));
  pills_ = new QWidget(card_);
  auto* pl = new QHBoxLayout(pills_);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(10);
  paidPill_ = payPill(pills_, QStringLiteral("payPaidPill"));
  latePill_ = payPill(pills_, QStringLiteral("payLatePill"));
  pl->addStretch(1);
  pl->addWidget(paidPill_);
  pl->addWidget(latePill_);
  pl->addStretch(1);
  pay_ = new QPushButton(card_);
  pay_->setObjectName(QStringLiteral("payMakePayment"));
  pay_->setMinimumHeight(46);
  pay_->setCursor(Qt::PointingHandCursor);
  connect(pay_, &QPushButton::clicked, this, [this] { makePayment(); });
  cl->addWidget(caption_);
  cl->addWidget(amount_);
  cl->addWidget(pills_);
  cl->addSpacing(4);
  cl->addWidget(pay_);
  heading_ = new QLabel(column);
  heading_->setObjectName(QStringLiteral("payHeading"));
  empty_ = new QLabel(column);
  empty_->setObjectName(QStringLiteral("payNoSubmissions"));
  empty_->setAlignment(Qt::AlignCenter);
  list_ = newPaintedList(column, true, true);
  list_->setObjectName(QStringLiteral("paySubmissions"));
  list_->setItemDelegate(new PaySubmissionDelegate(list_));
  l->addWidget(card_);
  l->addSpacing(6);
  l->addWidget(heading_);
  l->addWidget(empty_);
  l->addWidget(list_, 1);
  body_ = centredBody(this, column);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(bar_);
  // These three share the same space with equal stretch; render keeps exactly one of them visible,
  // so they act as alternative pages.
  root->addWidget(loading_, 1, Qt::AlignCenter);
  root->addWidget(message_, 1);
  root->addWidget(body_, 1);

  container.listen(stringsProvider, this, [this](AppStrings&) {
    // Row texts are made when the view asks for them, so after a language change the rows must be
    // announced as changed to be read again. The max keeps the last row number from becoming -1 in
    // an empty list.
    if (model_) emit model_->dataChanged(model_->index(0), model_->index(std::max(0, model_->rowCount() - 1)));
    scheduleRender();
  });
  // Both listeners run the same method, which reads party and business itself, so it doesn't
  // matter which of the two arrives first.
  container.listen(myPartyProvider, this, [this](auto&) { followParty(); });
  container.listen(activeCustomerBusinessProvider, this, [this](auto&) { followParty(); }, true);
  scheduleRender();
}

// Refreshes the party and business copies on each call, but rebuilds the model and watches just
// when the party's id changes. An update to the same party, such as a new balance, keeps the list
// in place and ends in a render.
void PayScreen::followParty() {
  if (!container_) return;
  const auto& party = container_->read(myPartyProvider).value();
  const auto& business = container_->read(activeCustomerBusinessProvider).value();
  partyLoading_ = party.isLoading();
  party_ = party.hasValue() ? party.value() : std::nullopt;
  business_ = business.hasValue() ? business.value() : std::nullopt;
  if (party_ && party_->id() != watchedPartyId_) {
    watchedPartyId_ = party_->id();
    // Figures and visibility choice belong to the previous party; clearing them makes summary()
    // fall back to the new party's own balance until its summary arrives.
    summary_.reset();
    hideSettled_.reset();
    // The query lambda captures this copy by value and so touches no member of the screen when it
    // runs.
    const QString partyId = party_->id();
    model_ = new WatchedListModel<db::PaymentSubmission>(
        container_->read(dbProvider).watchInBackground<QList<db::PaymentSubmission>>([partyId](sqlite::Connection& c) {
          return query::queryList<db::PaymentSubmissionsTable>(
              c, QStringLiteral("SELECT * FROM payment_submissions WHERE party_id = ? AND deleted_at IS NULL ORDER BY "
                                "created_at DESC"),
              partyId);
        }),
        [](const db::PaymentSubmission& r) { return r.id(); },
        [this](const db::PaymentSubmission& r, int role) -> QVariant {
          // Strings and currency are looked up at each read, not stored with the row, so rows
          // follow the current language and business.
          const Strings& s = currentStrings();
          switch (role) {
            case kPayRowTitle: return formatPaisa(r.amountPaisa(), payCurrencyOf(business_));
            case kPayRowSubtitle:
              return paySubmissionSubtitle(r, s[Txt::confirmed], s[Txt::notConfirmed], s[Txt::waitingForConfirmation]);
            case kPayRowDate: return formatDate(r.createdAt());
            case kPayRowStatus: return r.status();
            default: return {};
          }
        },
        list_);
    // setModel does not delete the model it replaces, so the old one is taken first and released
    // after the view has moved to the new one.
    QAbstractItemModel* old = list_->model();
    list_->setModel(model_);
    if (old && old != model_) old->deleteLater();
    auto counted = [this] {
      hasSubmissions_ = model_ && model_->rowCount() > 0;
      scheduleRender();
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, counted);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, counted);
    connect(model_, &QAbstractItemModel::modelReset, this, counted);
    // Drops the previous party's answer; the signals connected above set it again once rows come
    // in.
    hasSubmissions_ = false;
    container_->listen(hiddenVisibilityKeysProvider(party_->businessId()), this, [this](AsyncCell<QSet<QString>>& cell) {
      // Settled khatas stay hidden until the key set has loaded and is known not to contain this
      // key, so a loading or failed set counts as hidden.
      const bool hide = !cell.value().hasValue() || cell.value().value().contains(QStringLiteral("show_settled_khatas"));
      // An unchanged choice leaves the running summary watch alone.
      if (hideSettled_ == hide) return;
      hideSettled_ = hide;
      watchSummary();
    }, true);
    // If the listener has not made a choice yet, start with settled khatas hidden, so the new
    // party has a summary watch either way. A later differing choice restarts it.
    if (!hideSettled_) {
      hideSettled_ = true;
      watchSummary();
    }
  }
  scheduleRender();
}

// Needs a party and a visibility choice, and does nothing without them. A restart for a changed
// choice leaves summary_ as it is, so the old figures stay on screen until new ones arrive.
void PayScreen::watchSummary() {
  if (!container_ || !party_ || !hideSettled_) return;
  // The listener below is tied to this object; replacing it drops the earlier watch, which would
  // otherwise keep writing its figures into summary_ too.
  delete summaryLife_;
  summaryLife_ = new QObject(this);
  CustomerHomeQueries(container_->read(dbProvider))
      .watchCustomerHomeSummary(party_->id(), true, *hideSettled_)
      ->listen(summaryLife_, [this](const CustomerHomeSummary& s) {
        summary_ = s;
        scheduleRender();
      });
}

// Before the watched summary arrives, this stands in with the party's stored balance. makePayment
// uses it as well, so an early press takes that balance into the form.
CustomerHomeSummary PayScreen::summary() const {
  if (summary_) return *summary_;
  CustomerHomeSummary s;
  if (party_) s.balancePaisa = party_->balancePaisa();
  return s;
}

int PayScreen::submissionCount() const { return model_ ? model_->rowCount() : 0; }

void PayScreen::makePayment() {
  if (!container_) return;
  // Without both records there is nothing to build the form arguments from, so the press asks for
  // a sync instead of opening the form.
  if (!business_ || !party_) {
    requestSync(*container_, this);
    return;
  }
  const Strings& s = currentStrings();
  const CustomerPayFormArgs args = payFormArgsFromSummary(*business_, *party_, summary(), s[Txt::recDue], s[Txt::full]);
  // The arguments travel as a QVariant; the factory for CustomerPayFormScreen unpacks the same
  // type.
  AppRouter::instance().pushLocation(QStringLiteral("/customer-pay-form"), QVariant::fromValue(args));
}

// Called at the end of each full render, so it is retried until the data is there. It tests
// summary_ itself, not summary(), so the form is not prefilled from the fallback balance.
void PayScreen::servePayNow() {
  // A tapped payment reminder asks once; the first payments screen with its figures serves it.
  if (payNowServed_ || !summary_ || !business_ || !party_ || !container_) return;
  if (!container_->read(pendingPayNowProvider).value()) return;
  // Set before the timer is queued, so another render in between cannot queue a second form. The
  // return above comes earlier, so a request made later can still be served by this screen.
  payNowServed_ = true;
  QPointer<PayScreen> self = this;
  // Waits for the event loop, so navigation starts after the current render has returned. The
  // guarded pointer and the container are tested again because either may be gone by then.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->container_) return;
    // Cleared before the form opens, so another payments screen does not serve the same request.
    self->container_->read(pendingPayNowProvider).set(false);
    self->makePayment();
  });
}

QString PayScreen::captionText() const { return caption_->text(); }
QString PayScreen::amountText() const { return amount_->text(); }
// Asks whether the row would show if the screen itself were visible, so the answer holds before
// the screen is first shown.
bool PayScreen::showsPills() const { return pills_->isVisibleTo(this); }

void PayScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::pay]);
  bar_->retheme();
  const bool ready = party_.has_value();
  static_cast<TurningRing*>(loading_)->setColor(t.sky.primary);
  loading_->setVisible(!ready && partyLoading_);
  message_->setVisible(!ready && !partyLoading_);
  body_->setVisible(ready);
  if (!ready) {
    message_->setText(s[Txt::noEntriesTapButton]);
    message_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
    return;
  }
  const QString currency = payCurrencyOf(business_);
  const CustomerHomeSummary sum = summary();
  QString caption;
  QColor color;
  // A positive balance is what the customer still owes, a negative one is in their favour. The
  // sign is told by caption and colour, and the amount is printed without it: -5000 appears as
  // 5000 under the favour caption.
  if (sum.balancePaisa > 0) {
    caption = s[Txt::remaining];
    color = t.money.negative;
  } else if (sum.balancePaisa < 0) {
    caption = s[Txt::inYourFavour];
    color = t.money.positive;
  } else {
    caption = keyedText(s, "loanSettled", "Settled");
    color = t.money.zero;
  }
  card_->setStyleSheet(QStringLiteral("QWidget#paySummaryCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                           .arg(t.sky.card.name(), t.sky.line.name()));
  caption_->setText(caption);
  caption_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700; background: transparent;").arg(color.name()));
  amount_->setText(formatPaisa(std::abs(sum.balancePaisa), currency));
  amount_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
  const bool paid = sum.receivedPaisa >= 1;
  const bool late = sum.overduePaisa >= 1;
  // The row is hidden when both pills are, so it takes no space in the card.
  pills_->setVisible(paid || late);
  paidPill_->setVisible(paid);
  latePill_->setVisible(late);
  const QString pill = QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-size: 12px; font-weight: 700;");
  paidPill_->setText(s[Txt::paid] + QStringLiteral(": ") + formatPaisa(sum.receivedPaisa, currency));
  paidPill_->setStyleSheet(pill.arg(t.money.positiveSoft.name(), t.money.positive.name()));
  latePill_->setText(QStringLiteral("Late: ") + formatPaisa(sum.overduePaisa, currency));
  latePill_->setStyleSheet(pill.arg(t.money.negativeSoft.name(), t.money.negative.name()));
  pay_->setText(s[Txt::makeAPayment]);
  pay_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/payments"), 20, t.scheme.onPrimary)));
  pay_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; font-weight: 700; font-size: 15px; }")
                          .arg(t.scheme.primary.name(), t.scheme.onPrimary.name()));
  heading_->setText(s[Txt::myPayments]);
  heading_->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 800; color: %1;").arg(t.sky.ink.name()));
  empty_->setVisible(!hasSubmissions_);
  list_->setVisible(hasSubmissions_);
  empty_->setText(s[Txt::noPaymentsYet]);
  empty_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; padding: 24px;").arg(t.sky.muted.name()));
  // The delegate reads theme colours while painting, and a theme change alters no row, so the list
  // has to be told to repaint.
  list_->viewport()->update();
  servePayNow();
}

}  // namespace qirvane
