/*
 * Shows a searchable list of accounts in a sheet and hands the chosen one back to a waiting
 * coroutine. showAccountPicker builds the sheet, gives it a shared sink and waits for it to close;
 * choose fills the sink and pops with true, while dismiss pops with no value. rebuild makes the
 * cards anew for each query or language change and keeps shown_ and cards_ in the same order,
 * since the keys pick by row number. walletAccountPicker wraps all this in a callback for callers
 * that are not coroutines.
 */
#include "features/common/money/account_picker_sheet.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/language_follow.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Wallet;

QList<Wallet> accountPickerCandidates(const QList<Wallet>& wallets, bool hideCash) {
  if (!hideCash) return wallets;
  QList<Wallet> out;
  // A drawer wallet stays whatever its kind; another one goes when it is the default cash wallet
  // or its kind is "cash".
  for (const Wallet& w : wallets)
    if (isDrawerWallet(w) || (!w.isCashDefault() && w.kind() != u"cash")) out.append(w);
  return out;
}

AccountPickerSheet::AccountPickerSheet(ProviderContainer* container, AccountPickerInputs inputs, QWidget* parent)
    : QWidget(parent), container_(container), in_(std::move(inputs)) {
  setObjectName(QStringLiteral("accountPickerBody"));
  const Strings& s = currentStrings();
  auto* l = new QVBoxLayout(this);
  auto* title = new QLabel(in_.title, this);
  kit::followShownText(title);
  title->setFont(walletFont(16.5, 700));
  l->addWidget(title);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("accountPickerSearch"));
  kit::setPlaceholderFollowing(search_, Txt::search);
  search_->setClearButtonEnabled(true);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted, devicePixelRatioF())),
                     QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    // A query of blanks becomes empty, which rebuild also takes as the sign to put the keys back
    // on the current choice.
    query_ = t.trimmed().toLower();
    rebuild();
  });
  l->addWidget(search_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  list_ = new QVBoxLayout(inner);
  list_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(inner);
  l->addWidget(scroll, 1);
  // Pulled well past its top, the list closes the sheet with nothing chosen.
  auto* pull = new SheetPullToClose(scroll);
  connect(pull, &SheetPullToClose::closeRequested, this, &AccountPickerSheet::dismiss);
  empty_ = new QLabel(this);
  empty_->setAlignment(Qt::AlignCenter);
  l->addWidget(empty_);
  // The create row sits under a thin line, its add icon and text in the accent colour.
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::NoFrame);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(sky().line.name()));
  createLine_ = line;
  l->addWidget(line);
  auto* createButton = new QPushButton(s[Txt::newBankAccount], this);
  createButton->setObjectName(QStringLiteral("accountPickerCreate"));
  kit::setTextFollowing(createButton, Txt::newBankAccount);
  createButton->setProperty("qirvaneButton", QStringLiteral("text"));
  createButton->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, sky().accent, devicePixelRatioF())));
  createRow_ = createButton;
  connect(createButton, &QPushButton::clicked, this,
          [this] { spawn(create(this), this, QStringLiteral("account picker create")); });
  l->addWidget(createRow_);
  // Settled once while the sheet is built; rebuild does not ask again.
  createRow_->setVisible(offersCreate());
  createLine_->setVisible(offersCreate());
  // Made before the first rebuild, which tells it about the rows and sets the starting one. The
  // rows are asked for through guarded pointers, so a card that is already gone is skipped.
  keys_ = new ListSheetKeys(
      this, search_,
      [this] {
        QList<QWidget*> rows;
        for (const QPointer<QWidget>& c : std::as_const(cards_))
          if (c) rows << c;
        return rows;
      },
      [this](int row) {
        if (row >= 0 && row < shown_.size()) choose(shown_[row]);
      });
  // The list is built now, and again in the new words when the language changes.
  kit::followLanguage(this, [this] { rebuild(); });
}

bool AccountPickerSheet::offersCreate() const {
  // The container is a guarded pointer and may be null, so it is tested before the viewer's
  // permission is read from it.
  return in_.allowCreate && container_ && walletViewerOf(*container_).hasPerm(QStringLiteral("manage_wallets"));
}

void AccountPickerSheet::rebuild() {
  // takeAt hands over the layout item but not its widget, so each is deleted on its own. The
  // stretch at the end has no widget. Cards go through deleteLater and so live on until control is
  // back in the event loop, which matters if one of them is still handling an event.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const Strings& s = currentStrings();
  const QList<Wallet> candidates = accountPickerCandidates(in_.wallets, in_.hideCash);
  shown_.clear();
  cards_.clear();
  for (const Wallet& w : candidates)
    if (walletMatchesQuery(s, w, query_)) shown_.append(w);
  // Stays 0, the first row, when the selected account is unset or filtered out.
  int chosenRow = 0;
  for (const Wallet& w : shown_) {
    auto* card = new WalletCard(w, in_.currency, walletBalanceAllowed(w, w.businessId(), in_.balancePerms),
                                [this, w] { choose(w); }, list_->parentWidget());
    card->setPickerLook(true);
    if (in_.selectedId && *in_.selectedId == w.id()) {
      card->setSelectedLook(true);
      chosenRow = int(cards_.size());
    }
    list_->addWidget(card);
    cards_ << card;
  }
  // The keys start on the current choice (else the first account).
  if (keys_) {
    keys_->rowsChanged();
    // During a search the keys are not moved to the current choice here.
    if (query_.isEmpty()) keys_->setCurrent(chosenRow);
  }
  list_->addStretch(1);
  empty_->setVisible(shown_.isEmpty());
  // The candidates are counted before the search is applied: none at all means there is no account
  // to offer, while some candidates with an empty list means the query matched none.
  empty_->setText(candidates.isEmpty() ? s[Txt::noBankAccountYet] : s[Txt::nothingMatched]);
}

void AccountPickerSheet::choose(const Wallet& wallet) {
  chosen_ = wallet;
  // The sink must be filled before the pop, because showAccountPicker reads it once the sheet has
  // closed. The popped true tells this close from dismiss, which carries no value.
  if (sink_) *sink_ = wallet;
  if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(true));
}

void AccountPickerSheet::dismiss() {
  if (NavStack* nav = NavStack::of(this)) nav->pop();
}

namespace {
// The layer the sheet is shown in over its window (the sheet itself when shown alone).
QWidget* accountPickerLayer(QWidget* sheet) {
  // Walks up from the sheet, itself included, to the nearest parent that bears one of the two
  // layer names.
  for (QWidget* w = sheet; w; w = w->parentWidget())
    if (w->objectName() == u"bottomSheet" || w->objectName() == u"floatingPanel") return w;
  return sheet;
}

// Every sheet layer lying over the window's pages: any the picker was opened from (a money
// form inside a sheet) first, the picker's own last, so that it comes back on top.
QList<QPointer<QWidget>> accountPickerLayers(QWidget* sheet) {
  QWidget* own = accountPickerLayer(sheet);
  QList<QPointer<QWidget>> layers;
  for (QWidget* w : sheet->window()->findChildren<QWidget*>())
    if (w != own && w->isVisible() && (w->objectName() == u"bottomSheet" || w->objectName() == u"floatingPanel"))
      layers.append(w);
  layers.append(own);
  return layers;
}
}  // namespace

// Static, with a guarded pointer in place of `this`, because the sheet can be destroyed while the
// account form is open; self is therefore tested again after the wait.
QCoro::Task<> AccountPickerSheet::create(QPointer<AccountPickerSheet> self) {
  // The sheet lies over its window: it steps aside while the account form (a page of
  // that window) is open, and comes back as it was unless an account was made. So does a
  // sheet it was opened from, which would otherwise cover the form.
  const QList<QPointer<QWidget>> layers = accountPickerLayers(self);
  for (const QPointer<QWidget>& layer : layers) layer->hide();
  auto pushing = AppRouter::instance().push(QStringLiteral("/wallets/new"));
  const NavResult r = co_await pushing;
  if (!self) co_return;
  std::optional<Wallet> made;
  // The form answers with the new account's id, which is looked up here. A cancelled form, or one
  // that closes without a value, leaves `made` empty.
  if (!r.cancelled && r.value && self->container_)
    made = self->container_->read(walletRepoProvider).getWallet(r.value->toString());
  if (!self) co_return;
  // The layers come back in both cases; with a new account, choose then closes the picker as if
  // its card had been clicked.
  for (const QPointer<QWidget>& layer : layers)
    if (layer) {
      layer->show();
      layer->raise();
    }
  if (made) {
    self->choose(*made);
    co_return;
  }
  self->search_->setFocus();
}

QCoro::Task<std::optional<Wallet>> showAccountPicker(QWidget* context, ProviderContainer* container,
                                                     AccountPickerInputs inputs) {
  if (!context) co_return std::nullopt;
  // Shared between this coroutine and the sheet, so the choice can still be read after the sheet
  // is gone.
  auto chosen = std::make_shared<std::optional<Wallet>>();
  auto shared = std::make_shared<AccountPickerInputs>(std::move(inputs));
  QPointer<ProviderContainer> c = container;
  // The builder copies the inputs from `shared` and does not move them, so each run starts with
  // the same ones.
  SheetBuilder build = [c, shared, chosen]() -> QWidget* {
    auto* sheet = new AccountPickerSheet(c, *shared);
    sheet->setChoiceSink(chosen);
    return sheet;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  // On a narrow window the sheet stops at 86 % of the window's height.
  options.maxHeight = 0.86;
  auto showing = showAppSheet(context, build, options);
  const NavResult r = co_await showing;
  // A cancelled sheet, a pop without a value (dismiss) and a false value all count as no choice.
  if (r.cancelled || !r.value || !r.value->toBool()) co_return std::nullopt;
  co_return *chosen;
}

namespace {
// The parameters are taken by value so that they live in the coroutine while it waits; the anchor
// and the container are guarded because either may go in the meantime.
QCoro::Task<> pickFor(QPointer<QWidget> anchor, QPointer<ProviderContainer> container, AccountPickerInputs inputs,
                      std::function<void(std::optional<Wallet>)> done) {
  auto picking = showAccountPicker(anchor, container, std::move(inputs));
  const auto chosen = co_await picking;
  // Called on a close without a choice too, then with no account.
  if (done) done(chosen);
}
}  // namespace

AccountPicker walletAccountPicker(ProviderContainer& container) {
  QPointer<ProviderContainer> c = &container;
  return [c](QWidget* anchor, const QString& title, const QList<Wallet>& candidates,
             const std::optional<QString>& currentId, bool hideCash, std::function<void(std::optional<Wallet>)> done) {
    // With the container or the anchor gone, the caller still gets its answer: no account.
    if (!c || !anchor) return done(std::nullopt);
    AccountPickerInputs in;
    in.title = title;
    in.wallets = candidates;
    // The currency and the viewer's permissions are read at each opening, so they follow the
    // business that is active then, not the one at binding time.
    in.currency = walletCurrencyOf(c->read(dbProvider), c->read(activeBusinessIdProvider).value());
    in.balancePerms = walletBalancePermsOf(walletViewerOf(*c));
    in.selectedId = currentId;
    in.allowCreate = true;
    in.hideCash = hideCash;
    spawn(pickFor(anchor, c, std::move(in), std::move(done)), anchor, QStringLiteral("account picker"));
  };
}

}  // namespace qirvane
