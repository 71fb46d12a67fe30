/*
 * Takes the sharing of account details from the permission check to the chosen output. Accounts
 * are filtered first, two or more go through the pick sheet, and then either a document is made at
 * once or an action sheet offers the possible forms. The pick sheet holds the chosen ids in one
 * set, brings its items and buttons in line with it after each change, and returns the ids through
 * the navigation stack. The screen may close while a coroutine waits, so it is held in a QPointer
 * and tested again before later use.
 */
#include "features/wallets/wallet_details_share.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_present.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/app_config_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/wallets/wallet_details.h"
#include "features/wallets/wallet_details_card.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using db::Wallet;

namespace {

// One account of the pick sheet: its details card, dimmed while left out, with a round
// mark in its top corner (a check on a white disc when chosen).
class WalletPickItem : public QWidget {
 public:
  WalletPickItem(const Wallet& w, bool chosen, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), chosen_(chosen), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    const Strings& s = currentStrings();
    card_ = new WalletDetailsCard(w, s, walletDisplayName(s, w), false, {}, {}, this);
    l->addWidget(card_);
    // Starts out dimmed without a fade. The card must exist by now, as dim() puts the effect on
    // it.
    if (!chosen) dim()->setOpacity(0.45);
    mark_ = new QLabel(this);
    mark_->setObjectName(QStringLiteral("walletPickMark"));
    mark_->setFixedSize(22, 22);
    mark_->setAlignment(Qt::AlignCenter);
    // Clicks on the mark fall through to the item, so it toggles the account like the rest of the
    // card.
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    paintMark();
  }
  // Taken in or left out: the card fades to full or 45 % over 200 ms.
  void setChosen(bool on) {
    // The sheet calls this for all items after each tap; the unchanged ones leave here and keep a
    // running fade undisturbed.
    if (on == chosen_) return;
    chosen_ = on;
    paintMark();
    QGraphicsOpacityEffect* effect = dim();
    if (!fade_) {
      fade_ = new QVariantAnimation(this);
      fade_->setDuration(200);
      connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The effect is looked up at each step instead of being captured, because it is deleted
        // once a card is whole again and a later fade works on a new one.
        if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(card_->graphicsEffect())) e->setOpacity(v.toReal());
      });
      connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (chosen_) card_->setGraphicsEffect(nullptr);  // drawn plainly once whole again
      });
    }
    fade_->stop();
    // The fade starts from the opacity of the moment. A card tapped again at 0.7 goes back from
    // 0.7 instead of jumping to an end first.
    fade_->setStartValue(effect->opacity());
    fade_->setEndValue(on ? 1.0 : 0.45);
    AnimationSpeed::start(fade_);
  }
  bool chosen() const { return chosen_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The mark sits 10 pixels from the trailing edge: in a left-to-right item 300 wide it starts
    // at 300 - 10 - 22 = 268, in a right-to-left one at 10.
    const int x = layoutDirection() == Qt::RightToLeft ? 10 : width() - 10 - mark_->width();
    mark_->move(x, 10);
    mark_->raise();
  }
  // Accepting the left press is what brings the matching release to this widget; other buttons are
  // passed on to the parent.
  void mousePressEvent(QMouseEvent* e) override { e->setAccepted(e->button() == Qt::LeftButton); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release outside the item doesn't count, so a press can be called off by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) {
      std::function<void()> tap = onTap_;  // the tap rebuilds the list
      tap();
    }
  }

 private:
  // Returns the card's effect, or adds one at full opacity, which changes nothing on screen until
  // a fade moves it. The card owns the effect, and setting another or null deletes it.
  QGraphicsOpacityEffect* dim() {
    if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(card_->graphicsEffect())) return e;
    auto* e = new QGraphicsOpacityEffect(card_);
    e->setOpacity(1.0);
    card_->setGraphicsEffect(e);
    return e;
  }
  // A check on a white disc when chosen, a faint disc otherwise.
  void paintMark() {
    QColor disc(Qt::white);
    if (!chosen_) disc.setAlphaF(0.25);
    // The HexArgb form keeps the alpha; the plain colour name would drop it and turn the faint
    // disc solid white.
    mark_->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(disc.name(QColor::HexArgb)));
    mark_->setPixmap(chosen_ ? IconRegistry::pixmap(QStringLiteral("round/check"), 16, sky().primary, devicePixelRatioF())
                             : QPixmap());
  }

  bool chosen_;
  std::function<void()> onTap_;
  WalletDetailsCard* card_;
  QLabel* mark_;
  QVariantAnimation* fade_ = nullptr;
};

}  // namespace

WalletPickSheet::WalletPickSheet(QList<Wallet> candidates, QWidget* parent)
    : QWidget(parent), candidates_(std::move(candidates)) {
  setObjectName(QStringLiteral("walletPickSheet"));
  // All accounts start out chosen, so "Done" at once shares the lot.
  for (const Wallet& w : candidates_) chosen_.insert(w.id());
  const Strings& s = currentStrings();
  auto* l = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(s[Txt::chooseAccountsToShare], this);
  title->setFont(walletFont(16, 700));
  clear_ = new QPushButton(this);
  clear_->setObjectName(QStringLiteral("walletPickClear"));
  clear_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(clear_, &QPushButton::clicked, this, &WalletPickSheet::clearOrSelectAll);
  head->addWidget(title, 1);
  head->addWidget(clear_);
  l->addLayout(head);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  list_ = new QVBoxLayout(inner);
  scroll->setWidget(inner);
  l->addWidget(scroll, 1);
  done_ = new QPushButton(this);
  done_->setObjectName(QStringLiteral("walletPickDone"));
  done_->setProperty("qirvaneButton", QStringLiteral("filled"));
  done_->setMinimumHeight(50);
  connect(done_, &QPushButton::clicked, this, [this] {
    QStringList ids;
    for (const Wallet& w : selected()) ids << w.id();
    if (NavStack* st = NavStack::of(this)) st->pop(QVariant(ids));
  });
  l->addWidget(done_);
  // Comes last because it fills the list and sets the texts of both buttons, which must exist by
  // then.
  rebuild();
}

void WalletPickSheet::toggle(const QString& id) {
  // remove() tells whether the id was there, so one call both tests and takes out; only an absent
  // id is inserted.
  if (!chosen_.remove(id)) chosen_.insert(id);
  refreshChoice();
}

void WalletPickSheet::clearOrSelectAll() {
  // Comparing sizes is enough because the set holds only ids of candidates, provided these are
  // unique. With 3 of 3 chosen this goes down to the first alone, which leaves "Done" usable; with
  // 1 or 2 of 3 it selects all.
  if (chosen_.size() == candidates_.size()) {
    chosen_.clear();
    if (!candidates_.isEmpty()) chosen_.insert(candidates_.first().id());
  } else {
    for (const Wallet& w : candidates_) chosen_.insert(w.id());
  }
  refreshChoice();
}

QList<Wallet> WalletPickSheet::selected() const {
  QList<Wallet> out;
  // Walks the candidates and not the set, so the result keeps the order of the list whatever the
  // order of the taps.
  for (const Wallet& w : candidates_)
    if (chosen_.contains(w.id())) out.append(w);
  return out;
}

void WalletPickSheet::rebuild() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // Taking an item out of a layout doesn't delete its widget, so both are disposed of. The
    // widget goes later, from the event loop, in case one of its own handlers is still running.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (const Wallet& w : candidates_) {
    const QString id = w.id();
    auto* card = new WalletPickItem(w, chosen_.contains(id), [this, id] { toggle(id); }, list_->parentWidget());
    // refreshChoice() finds the items by this name, so the prefix must be the same in both places.
    card->setObjectName(QStringLiteral("walletPick_") + id);
    list_->addWidget(card);
  }
  // Takes up the spare height, so a few cards stay at the top instead of spreading out.
  list_->addStretch(1);
  refreshChoice();
}

void WalletPickSheet::refreshChoice() {
  const Strings& s = currentStrings();
  for (const Wallet& w : candidates_)
    if (auto* item = findChild<QWidget*>(QStringLiteral("walletPick_") + w.id()))
      static_cast<WalletPickItem*>(item)->setChosen(chosen_.contains(w.id()));
  clear_->setText(chosen_.size() == candidates_.size() ? s[Txt::clear] : s[Txt::selectAll]);
  done_->setText(s[Txt::done] + QStringLiteral(" (%1)").arg(chosen_.size()));
  // Single taps can empty the choice, unlike the clear button, and then there is nothing to hand
  // back.
  done_->setEnabled(!chosen_.isEmpty());
}

namespace {

// The parameters are taken by value so that the coroutine owns them for as long as it runs.
QCoro::Task<QByteArray> buildDetails(pdf::ChromeInputs chrome, QList<Wallet> accounts) {
  co_return buildWalletDetailsPdfBytes(chrome, currentStrings(), accounts);
}

QCoro::Task<> runDetails(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QList<Wallet> accounts,
                         bool asPng) {
  if (!screen || !container) co_return;
  try {
    auto completing = pdf::completeChrome(walletChromeInputs(*container));
    const pdf::ChromeInputs chrome = co_await completing;
    // The user may have left during the wait; the work then stops without a message.
    if (!screen) co_return;
    std::function<QCoro::Task<QByteArray>()> build = [chrome, accounts] { return buildDetails(chrome, accounts); };
    auto building = runWithProgress<QByteArray>(screen, build, currentStrings()[Txt::shareAccountDetails]);
    const QByteArray bytes = co_await building;
    if (!screen) co_return;
    auto presenting = pdf::presentPdf(walletPresentContext(screen), bytes, QStringLiteral("qirvane-account-details.pdf"), asPng);
    co_await presenting;
  } catch (const std::exception& e) {
    // Failures from any of the steps above end up here, and are shown only while there is still a
    // screen to show them on.
    if (screen) showRefusalOrFailure(screen, e, QStringLiteral("account details document"));
  }
}

QCoro::Task<> shareText(QString text) {
  auto sharing = Share().shareText(text);
  co_await sharing;
}

}  // namespace

// `asPng` picks the path after the choice of accounts: true makes an image, false a PDF, and no
// value opens the sheet of actions.
QCoro::Task<> shareWalletDetailsFlow(QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                                     std::optional<bool> asPng) {
  if (!screen || !container) co_return;
  const Strings& s = currentStrings();
  const SnackOptions error{std::nullopt, true, {}};
  const WalletViewer& v = walletViewerOf(*container);
  if (!v.hasPerm(QStringLiteral("wallet_share_details"))) {
    showSnack(screen, s[Txt::noAccessToThis], error);
    co_return;
  }
  const auto& cell = container->read(walletsProvider);
  // Copied out of the provider, so the list stays the same over the waits below. A provider
  // without a value counts as no accounts and ends in the same message.
  const QList<Wallet> all = cell.value().hasValue() ? cell.value().value() : QList<Wallet>{};
  QList<Wallet> chosen = walletShareCandidates(all, s);
  if (chosen.isEmpty()) {
    showSnack(screen, s[Txt::addAccountNumberFirst], error);
    co_return;
  }
  // A single candidate needs no choice and is used directly.
  if (chosen.size() >= 2) {
    const QList<Wallet> candidates = chosen;
    SheetBuilder build = [candidates]() -> QWidget* { return new WalletPickSheet(candidates); };
    SheetOptions options;
    options.showDragHandle = true;
    auto picking = showAppSheet(screen, build, options);
    const NavResult r = co_await picking;
    // Closed any other way than by "Done": the flow ends.
    if (!r.value || !screen || !container) co_return;
    // The sheet returns ids only; they are matched against the candidates it was opened with,
    // which also restores their order.
    const QStringList ids = r.value->toStringList();
    chosen.clear();
    for (const Wallet& w : candidates)
      if (ids.contains(w.id())) chosen.append(w);
    if (chosen.isEmpty()) co_return;
  }
  if (asPng) {
    auto running = runDetails(screen, container, chosen, *asPng);
    co_await running;
    co_return;
  }
  AppDb& db = container->read(dbProvider);
  const auto biz = container->read(activeBusinessIdProvider).value();
  std::optional<QString> bizName;
  QString settings;
  // Without an active business the name stays unset, and the message begins with the request to
  // send money.
  if (biz) {
    bizName = query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT name FROM businesses WHERE id = ?"), *biz);
    settings = query::scalar<QString>(db.connection(), QStringLiteral("SELECT settings_json FROM businesses WHERE id = ?"), *biz);
  }
  // The message is composed before the sheet opens, so the text action sends what was read at this
  // point. The PDF and the image are built only when tapped.
  const QString text = walletDetailsText(pdf::pdfDocConfig(settings, QStringLiteral("wallet_details")), s, bizName, chosen,
                                         QString::fromLatin1(AppConfigRepo::kProductSite));
  QPointer<QWidget> ctx = screen;
  QPointer<ProviderContainer> cp = container;
  QList<SheetAction> actions;
  // The actions capture copies and guarded pointers because they may run after this coroutine has
  // ended and its locals are gone. spawn() starts the work without this flow waiting for it.
  actions << SheetAction{QStringLiteral("outlined/description"), s[Txt::shareAsPdf], std::nullopt, [ctx, cp, chosen] {
                           if (ctx) spawn(runDetails(ctx, cp, chosen, false), ctx, QStringLiteral("account details pdf"));
                         }};
  if (pdf::docPngSupported())
    actions << SheetAction{QStringLiteral("round/add_photo_alternate"), s[Txt::shareAsImage], std::nullopt, [ctx, cp, chosen] {
                             if (ctx) spawn(runDetails(ctx, cp, chosen, true), ctx, QStringLiteral("account details image"));
                           }};
  actions << SheetAction{QStringLiteral("round/text_fields"), s[Txt::shareAsText], std::nullopt, [ctx, text] {
                           if (ctx) spawn(shareText(text), ctx, QStringLiteral("account details text"));
                         }};
  // Offered outside employee mode, and to an employee only with the permission to edit the
  // business.
  if (!v.employeeMode || v.hasPerm(QStringLiteral("edit_business")))
    actions << SheetAction{QStringLiteral("round/tune"), QStringLiteral("Documents customization"), std::nullopt, [] {
                             AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=wallet_details"));
                           }};
  auto sheet = showActionSheet(screen, actions);
  co_await sheet;
}

}  // namespace qirvane
