/*
 * Shows and saves a transfer between two wallets, either a new one or a stored pair of entries
 * being edited. The constructor builds the widgets and then subscribes to the data; listeners and
 * setters change fields and schedule a render, and render() redraws the page from those fields. A
 * new transfer gets its starting accounts from seed() once wallets are known, while an edited one
 * is filled once from its two stored halves. save() checks the input against the repository before
 * handing the write to runWalletSave(). The registered route wraps the screen in a DiscardGuard
 * that asks dirty().
 */
#include "features/common/kit/date_pick.h"
#include "features/wallets/wallet_transfer_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

#include "core/nav/app_router.h"
#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/money_providers.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/text/auto_text.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/control_support.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/nav/app_router.h"
#include "core/sync/request_sync.h"
#include "core/providers/shared_providers.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_money_form.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Wallet;
using db::WalletTransaction;

// Widgets are built before the subscriptions, because the listeners and render() use raw pointers
// that hold nothing until they are assigned here. Without a date the transfer starts at the
// clock's current local time.
WalletTransferScreen::WalletTransferScreen(ProviderContainer& container, std::optional<QString> fromId,
                                           std::optional<QString> txId, std::optional<QDateTime> date, QWidget* parent)
    : Screen(parent), container_(&container), startFrom_(std::move(fromId)), txId_(std::move(txId)),
      date_(date ? *date : Clock::current().now().toLocalTime()) {
  setObjectName(QStringLiteral("WalletTransferScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("walletTransferMessage"));
  message_->setAlignment(Qt::AlignCenter);
  auto* route = new QWidget;
  auto* rl = new QHBoxLayout(route);
  rl->setContentsMargins(0, 0, 0, 0);
  auto* sides = new QVBoxLayout;
  fromSide_ = new QPushButton(route);
  fromSide_->setObjectName(QStringLiteral("walletTransferFrom"));
  toSide_ = new QPushButton(route);
  toSide_->setObjectName(QStringLiteral("walletTransferTo"));
  // Both sides get the same child object names. That works because render() looks them up with
  // findChild() on one button at a time, so a renamed child must be renamed there too.
  for (QPushButton* b : {fromSide_, toSide_}) {
    b->setMinimumHeight(72);
    b->setProperty("qirvaneButton", QStringLiteral("outlined"));
    // The ignored horizontal size hint lets the layout decide the width, so a long account name
    // cannot push the swap button aside.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A round tile with the direction's arrow, the side's caption, the account on one
    // line and its sub line under it, then the expand chevron.
    auto* h = new QHBoxLayout(b);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(12);
    auto* tile = new QLabel(b);
    tile->setObjectName(QStringLiteral("walletTransferTile"));
    tile->setFixedSize(38, 38);
    tile->setAlignment(Qt::AlignCenter);
    h->addWidget(tile);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    auto* caption = new QLabel(b);
    caption->setObjectName(QStringLiteral("walletTransferCaption"));
    col->addWidget(caption);
    auto* name = new AutoText(b);
    name->setObjectName(QStringLiteral("walletTransferName"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(name);
    auto* sub = new QLabel(b);
    sub->setObjectName(QStringLiteral("walletTransferSub"));
    col->addWidget(sub);
    h->addLayout(col, 1);
    auto* chevron = new QLabel(b);
    chevron->setObjectName(QStringLiteral("walletTransferChevron"));
    h->addWidget(chevron);
    // Presses on a label must count as presses on the whole button. The AutoText name is set
    // separately above, as this loop covers the QLabel children that exist by now.
    for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    sides->addWidget(b);
  }
  connect(fromSide_, &QPushButton::clicked, this, [this] { pick(true); });
  connect(toSide_, &QPushButton::clicked, this, [this] { pick(false); });
  swap_ = new QToolButton(route);
  swap_->setObjectName(QStringLiteral("walletTransferSwap"));
  swap_->setAutoRaise(true);
  swap_->setIconSize(QSize(26, 26));
  connect(swap_, &QToolButton::clicked, this, &WalletTransferScreen::swap);
  rl->addLayout(sides, 1);
  rl->addWidget(swap_);
  // The shared builder takes the route row and returns the remaining fields. The members below
  // must be copied from its result before anything reads them.
  const WalletMoneyForm form = buildWalletMoneyForm(
      this, bar_, message_, route, QStringLiteral("walletTransfer"),
      [this] { spawn(pickDateTask(this), this, QStringLiteral("transfer date")); }, [this] { scheduleRender(); });
  scroll_ = form.scroll;
  dateTile_ = form.dateTile;
  amount_ = form.amount;
  warning_ = form.warning;
  note_ = form.note;
  saveButton_ = form.save;
  connect(saveButton_, &QPushButton::clicked, this, &WalletTransferScreen::save);

  if (txId_) {
    // The stored transfer and its other half are watched until both are here (a pull
    // may bring them after the screen opened); the form is filled once from them.
    AppDb& db = container.read(dbProvider);
    QPointer<ProviderContainer> cp(&container);
    const QString id = *txId_;
    using Pair = std::pair<std::optional<WalletTransaction>, std::optional<WalletTransaction>>;
    // The query returns both halves as one value, so the listener never has to match two separate
    // results. A deleted entry, or one with no pair id, comes back without a twin and is handled
    // as missing.
    auto watch = db.watch<Pair>([cp, id]() -> Pair {
      // The closure can outlive the container, so it holds a guarded pointer and yields an empty
      // pair once that is gone.
      if (!cp) return {};
      WalletRepo& repo = cp->read(walletRepoProvider);
      const auto leg = repo.getTransaction(id);
      if (!leg || leg->deletedAt() || !leg->transferPairId()) return {leg, std::nullopt};
      return {leg, repo.watchTransferTwin(*leg->transferPairId(), leg->id())->value()};
    });
    editWatch_ = watch;
    watch->listen(this, [this](const Pair& found) {
      // After the first complete pair, later database changes are ignored, so they cannot
      // overwrite what the user has typed.
      if (loaded_) return;
      const auto& [leg, twin] = found;
      if (!leg || leg->deletedAt() || !twin || twin->deletedAt()) {
        // Missing is not final: the watch goes on, and a later result with both halves clears the
        // flag and brings the form back.
        editMissing_ = true;
        scheduleRender();
        return;
      }
      editMissing_ = false;
      // Setting seeded_ as well stops a wallet list that arrives later from replacing the stored
      // accounts with the starting ones. If the list came first, the assignments below replace
      // what seed() chose.
      loaded_ = seeded_ = true;
      storedLeg_ = leg;
      // The opened id may be either half, so the direction decides the sides. If the opened entry
      // is the "in" half on wallet B and its twin is the "out" half on wallet A, the form shows A
      // as source and B as destination.
      const WalletTransaction& out = leg->direction() == u"out" ? *leg : *twin;
      const WalletTransaction& in = leg->direction() == u"out" ? *twin : *leg;
      from_ = storedFrom_ = out.walletId();
      to_ = storedTo_ = in.walletId();
      amount_->setText(rupeesFromPaisa(leg->amountPaisa()));
      note_->setPlainText(leg->note().value_or(QString()));
      date_ = leg->txDate();
      scheduleRender();
    });
  }

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The shop's row: a currency changed while the page is open shows on its amounts.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // Permissions are read from the viewer on each render, so a change of viewer can hide the form
  // or the balances while the page is open.
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) { scheduleRender(); });
  container.listen(
      walletsProvider, this,
      [this](AsyncCell<QList<Wallet>>& cell) {
        // A cell without a value leaves the previous list in place, so the sides keep their names
        // in the meantime.
        if (!cell.value().hasValue()) return;
        wallets_ = cell.value().value();
        seed();
        scheduleRender();
      },
      true);
  scheduleRender();
}

// Picks the starting accounts once. An empty list returns before seeded_ is set, so a later list
// with wallets still gets its turn. The source is the route's account if there is one, otherwise
// the first in the list.
void WalletTransferScreen::seed() {
  if (seeded_ || wallets_.isEmpty()) return;
  seeded_ = true;
  from_ = startFrom_ ? startFrom_ : std::optional<QString>(wallets_.first().id());
  const auto from = walletById(from_);
  // Only a drawer gets a proposed destination, the cash wallet of its own business, and only when
  // that wallet is in the loaded list. Otherwise the destination stays unset and the user has to
  // choose it.
  if (!to_ && from && isDrawerWallet(*from)) {
    const QString cash = cashWalletIdFor(from->businessId());
    if (walletById(cash)) to_ = cash;
  }
}

// Searches the loaded list only. An unset id and an id that is not in the list give the same empty
// result, which render() shows as a dash.
std::optional<Wallet> WalletTransferScreen::walletById(const std::optional<QString>& id) const {
  if (!id) return std::nullopt;
  for (const Wallet& w : wallets_)
    if (w.id() == *id) return w;
  return std::nullopt;
}

// Does not compare the account with the other side; save() is where two equal sides are refused.
void WalletTransferScreen::setFrom(std::optional<QString> id) {
  from_ = std::move(id);
  scheduleRender();
}

void WalletTransferScreen::setTo(std::optional<QString> id) {
  to_ = std::move(id);
  scheduleRender();
}

void WalletTransferScreen::swap() {
  std::swap(from_, to_);
  scheduleRender();
  // The swap icon turns half a turn from the start, overshooting a little, each press.
  auto* spin = swap_->findChild<QVariantAnimation*>(QStringLiteral("walletTransferSpin"));
  if (!spin) {
    spin = new QVariantAnimation(swap_);
    spin->setObjectName(QStringLiteral("walletTransferSpin"));
    spin->setStartValue(0.0);
    spin->setEndValue(180.0);
    spin->setEasingCurve(QEasingCurve::OutBack);
    QPointer<QToolButton> button(swap_);
    connect(spin, &QVariantAnimation::valueChanged, swap_, [button](const QVariant& v) {
      if (!button) return;
      button->setProperty("turn", v.toDouble());
      QPixmap icon = IconRegistry::pixmap(QStringLiteral("outlined/swap_horiz"), 26, sky().accent, button->devicePixelRatioF());
      QPixmap turned(icon.size());
      // The ratio is set before the painter opens so that drawing uses logical units. For a
      // 52-pixel icon at ratio 2 the half size is 13, and the rotation turns around (13, 13), the
      // centre.
      turned.setDevicePixelRatio(icon.devicePixelRatio());
      turned.fill(Qt::transparent);
      QPainter p(&turned);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      const QSizeF half = QSizeF(icon.size()) / icon.devicePixelRatio() / 2;
      p.translate(half.width(), half.height());
      p.rotate(v.toDouble());
      p.translate(-half.width(), -half.height());
      p.drawPixmap(0, 0, icon);
      // Painting has to end before the pixmap is copied into the icon.
      p.end();
      button->setIcon(QIcon(turned));
    });
  }
  // Starting an animation that is already running has no effect, so it is stopped first and a
  // quick second press turns again from zero.
  spin->stop();
  spin->setDuration(std::max(1, AnimationSpeed::scaled(420)));  // at once it still ends on its last value
  AnimationSpeed::start(spin);
}

// Tells the discard guard whether leaving would lose input. For a new transfer the source does not
// count, since seed() fills it without the user. An edit is compared with the stored values, and
// before these are loaded there is nothing to lose. Amounts are compared in paisa, not as text.
bool WalletTransferScreen::dirty() const {
  if (saving_) return false;
  if (!txId_) return !amount_->text().trimmed().isEmpty() || !note_->toPlainText().trimmed().isEmpty() || to_;
  if (!loaded_ || !storedLeg_) return false;
  return paisaFromText(amount_->text()) != storedLeg_->amountPaisa() ||
         note_->toPlainText().trimmed() != storedLeg_->note().value_or(QString()) ||
         !walletSameDay(date_, storedLeg_->txDate()) || from_ != storedFrom_ || to_ != storedTo_;
}

void WalletTransferScreen::pick(bool fromSide) { spawn(pickTask(this, fromSide), this, QStringLiteral("transfer pick")); }

// Static with a guarded pointer, because the coroutine can still be waiting for the picker when
// the screen is destroyed.
QCoro::Task<> WalletTransferScreen::pickTask(QPointer<WalletTransferScreen> self, bool fromSide) {
  if (!self || !self->container_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  // The account on the opposite side is left out, so the picker cannot make both sides equal. With
  // wallets A, B and C and destination B, the source picker offers A and C.
  const std::optional<QString> other = fromSide ? self->to_ : self->from_;
  QList<Wallet> candidates;
  for (const Wallet& w : self->wallets_)
    if (!other || w.id() != *other) candidates.append(w);
  if (candidates.isEmpty()) {
    showSnack(self, s[Txt::noAccountsYet], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  AccountPickerInputs in;
  in.title = fromSide ? s[Txt::fromAccount] : s[Txt::toAccount];
  in.wallets = candidates;
  in.currency =
      walletCurrencyOf(self->container_->read(dbProvider), self->container_->read(activeBusinessIdProvider).value());
  in.balancePerms = walletBalancePermsOf(walletViewerOf(*self->container_));
  auto picking = showAccountPicker(self, self->container_, in);
  const auto chosen = co_await picking;
  // The screen may have gone while the sheet was open, so self is tested again before use. Closing
  // without a choice changes nothing.
  if (!self || !chosen) co_return;
  if (fromSide) self->setFrom(chosen->id());
  else self->setTo(chosen->id());
}

QCoro::Task<> WalletTransferScreen::pickDateTask(QPointer<WalletTransferScreen> self) {
  const QDate today = Clock::current().now().toLocalTime().date();
  // The range runs from 1 January 2000 to 1 January five years after the current year; during 2030
  // the last day offered is 1 January 2035.
  auto picking = pickDate(self, self->date_.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
  const auto day = co_await picking;
  if (!self || !day) co_return;
  self->date_ = withDay(self->date_, *day);
  self->scheduleRender();
}

// Checks run in order and the first failure shows its message and stops. The saving_ and saved_
// test at the top keeps a second press from recording the transfer twice.
void WalletTransferScreen::save() {
  if (saving_ || saved_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SnackOptions error{std::nullopt, true, {}};
  if (!from_) return showSnack(this, s[Txt::chooseFromAccountFirst], error);
  if (!to_ || *to_ == *from_) return showSnack(this, s[Txt::chooseToAccountFirst], error);
  const qint64 paisa = paisaFromText(amount_->text());
  if (paisa <= 0) return showSnack(this, s[Txt::enterAmount], error);
  WalletRepo& repo = container_->read(walletRepoProvider);
  // Both wallets are read from the repository again instead of from wallets_, so one deleted since
  // it was picked is refused.
  const auto from = repo.getWallet(*from_);
  const auto to = repo.getWallet(*to_);
  if (!from || from->deletedAt() || !to || to->deletedAt()) return showSnack(this, s[Txt::accountWasDeleted], error);
  // Both sides must be accounts this viewer may see: a route cannot reach a hidden one.
  const WalletViewer& viewer = walletViewerOf(*container_);
  const auto allowed = viewer.allowedWalletIds();
  const WalletGroupPerms perms = walletGroupPermsOf(viewer);
  if (!walletVisible(*from, from->businessId(), allowed, perms) || !walletVisible(*to, to->businessId(), allowed, perms))
    return showSnack(this, s[Txt::noAccessToThis], error);
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  const QString actor = currentActorId();
  const std::optional<QString> note = WalletMoneyForm{.note = note_}.noteText();
  // The lambda captures locals of save() by reference, so it is valid only while this call is
  // running. In both calls the note stands between source and destination; swapping the two ids
  // would still compile and reverse the transfer.
  runWalletSave(this, *container_, saving_, saved_, [&] {
    if (txId_) return repo.updateTransfer(actor, paisa, *from_, note, *to_, date_, *txId_);
    repo.transferBetween(actor, paisa, *biz, *from_, note, *to_, date_);
    return true;
  });
}

void WalletTransferScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  paintCanvas(this);
  bar_->retheme();
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  // Exactly one of three states is shown: no access, entry missing, or the form. Access is tested
  // first, so a viewer without it learns nothing about the entry.
  bool showForm = false;
  if (!walletScreenAllowed(*container_, QStringLiteral("wallet_manual_txn"))) {
    bar_->setTitle(QString());
    message_->setText(s[Txt::noAccessToThis]);
  } else if (txId_ && editMissing_) {
    bar_->setTitle(s[Txt::cbEditEntry]);
    message_->setText(s[Txt::entryWasDeleted]);
  } else {
    showForm = true;
    bar_->setTitle(txId_ ? s[Txt::cbEditEntry] : QStringLiteral("Transfer"));
  }
  message_->setVisible(!showForm);
  scroll_->setVisible(showForm);
  saveButton_->setVisible(showForm);
  // The form's fields are not refreshed while hidden; the render that shows it again brings them
  // up to date.
  if (!showForm) return;
  const QString currency =
      walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
  const WalletViewer& v = walletViewerOf(*container_);
  const WalletGroupPerms balancePerms = walletBalancePermsOf(v);
  // Fills one side's button. The "out" side uses the negative colour and the north-east arrow, the
  // other the positive colour and the south-west arrow.
  const auto side = [&](QPushButton* b, const QString& label, const std::optional<QString>& id, bool out) {
    const auto w = walletById(id);
    const QColor tone = out ? money().negative : money().positive;
    QColor soft = tone;
    soft.setAlphaF(0.14);
    auto* tile = b->findChild<QLabel*>(QStringLiteral("walletTransferTile"));
    // The radius of 19 is half the tile's 38 pixels, which makes it round. HexArgb keeps the alpha
    // that a plain colour name would drop.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 19px;").arg(soft.name(QColor::HexArgb)));
    tile->setPixmap(IconRegistry::pixmap(out ? QStringLiteral("round/north_east") : QStringLiteral("round/south_west"), 20, tone,
                                         devicePixelRatioF()));
    const auto ink = [](QLabel* l, const QColor& c, const QFont& f) {
      QPalette p = l->palette();
      p.setColor(QPalette::WindowText, c);
      l->setPalette(p);
      l->setFont(f);
    };
    auto* caption = b->findChild<QLabel*>(QStringLiteral("walletTransferCaption"));
    auto* name = b->findChild<AutoText*>(QStringLiteral("walletTransferName"));
    auto* sub = b->findChild<QLabel*>(QStringLiteral("walletTransferSub"));
    ink(caption, t.muted, walletFont(11.5, 600));
    ink(sub, t.muted, walletFont(12, 500));
    caption->setText(label);
    QStringList under;
    if (w) {
      if (const auto line = walletSubLine(s, *w)) under << *line;
      // The balance is added only if this viewer may see it for this wallet. With neither a sub
      // line nor a balance, the label is hidden.
      if (walletBalanceAllowed(*w, w->businessId(), balancePerms)) under << formatPaisa(w->balancePaisa(), currency);
    }
    const QString shownName = w ? walletDisplayName(s, *w) : QStringLiteral("\u2014");
    name->setContent(controls::labelContent(shownName, walletFont(15, 700), t.ink, 1));
    // The name is laid out on one line, so the tooltip carries it in full.
    name->setToolTip(shownName);
    sub->setText(under.join(QStringLiteral("  \u00B7  ")));
    sub->setVisible(!under.isEmpty());
    b->findChild<QLabel*>(QStringLiteral("walletTransferChevron"))
        ->setPixmap(IconRegistry::pixmap(QStringLiteral("round/expand_more"), 20, t.muted, devicePixelRatioF()));
    b->setAccessibleName(label + QStringLiteral(": ") + shownName);
  };
  side(fromSide_, s[Txt::fromAccount], from_, true);
  side(toSide_, s[Txt::toAccount], to_, false);
  swap_->setEnabled(wallets_.size() > 1);
  swap_->setToolTip(s[Txt::swap]);
  swap_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/swap_horiz"), 26, swap_->isEnabled() ? t.accent : t.muted,
                                            devicePixelRatioF())));
  dateTile_->setDate(date_);
  amount_->setColor(t.accent);
  amount_->retranslate();
  amount_->setCurrency(currency);
  note_->setPlaceholderText(s[Txt::addNote]);
  warning_->hide();
  if (const auto from = walletById(from_)) {
    qint64 available = from->balancePaisa();
    // The stored balance already has the old transfer taken out, so its amount is added back when
    // the source is unchanged. With a balance of 300 and a stored transfer of 200, 500 is
    // available, and changing the amount to 450 is judged against 500. The warning informs only;
    // save() does not consult it.
    if (storedLeg_ && from_ == storedFrom_) available += storedLeg_->amountPaisa();
    if (const auto result = walletBelowZero(available, paisaFromText(amount_->text()), true)) {
      warning_->setText(walletBelowZeroText(s, *result, walletBalanceAllowed(*from, from->businessId(), balancePerms),
                                            currency));
      QPalette wp = warning_->palette();
      wp.setColor(QPalette::WindowText, m.negative);
      warning_->setPalette(wp);
      warning_->show();
    }
  }
  saveButton_->setFill(t.accent);
  saveButton_->setBusy(saving_);
}

// Empty route arguments count as absent. The router receives the guard, not the screen, and the
// guard's check uses a guarded pointer that answers false once the screen is gone.
void registerWalletTransferScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("WalletTransferScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   std::optional<QString> from, tx;
                   const QString id = match.args.str(QStringLiteral("id"));
                   if (!id.isEmpty()) from = id;
                   const QString t = match.args.str(QStringLiteral("tx"));
                   if (!t.isEmpty()) tx = t;
                   // The account's own route starts today; the general one may carry a day.
                   const auto date = from ? std::nullopt : match.args.date(QStringLiteral("date"));
                   auto* screen = new WalletTransferScreen(c, from, tx, date, parent);
                   const Strings& s = *c.read(stringsProvider);
                   QPointer<WalletTransferScreen> guarded = screen;
                   return new DiscardGuard(
                       true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ],
                       s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
                 });
}

}  // namespace qirvane
