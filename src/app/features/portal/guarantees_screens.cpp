/*
 * Shows a signed-in user the khatas they guarantee: a list with one card per khata, a tab screen
 * around that list, and a detail screen for a single khata that is registered for the router.
 * Database watches and provider listeners store what they deliver in members, and the widgets are
 * then built again from that state, so the answers may arrive in any order. The detail screen
 * learns the shop and the debtor from the khata row, so those two watches start only after the
 * khata has arrived. Its body is held back until both the khata and the shop's visibility settings
 * are known, because the settings decide which sections are drawn.
 */
#include "features/portal/guarantees_screens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/people/party_balance_card.h"
#include "features/common/kit/stored_image.h"
#include "features/common/khata/installment_schedule_view.h"
#include "features/portal/customer_kit.h"
#include "features/portal/customer_mode.h"
#include "features/portal/customer_view_logic.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

AppDb* guaranteeDb(ProviderContainer* c) {
  // A missing container and a provider that throws both end as null, so callers need a single
  // check: without a database the watches are not started and overdue sums count as 0.
  if (!c) return nullptr;
  try {
    return &c->read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

QString guaranteeCurrencyOf(const std::optional<db::Business>& b) {
  // A row without its business and a business with an empty currency both fall back to PKR, so
  // such rows join the PKR group in the list instead of forming a group without a name.
  return b && !b->currency().isEmpty() ? b->currency() : QStringLiteral("PKR");
}

bool itemHiddenIn(ProviderContainer& c, const QString& businessId) {
  const auto& v = c.read(hiddenVisibilityKeysProvider(businessId)).value();
  // The set holds the keys that are switched off, so finding "show_item" in it means the item must
  // not be shown. Settings without a value count as not hidden; rebuild() listens to the same
  // provider and works the titles out again when they change.
  return v.hasValue() && v.value().contains(QStringLiteral("show_item"));
}

// Reaches only widgets placed directly in the layout, plus its spacings and stretches. A nested
// layout added straight to the column would lose its layout item but leave its widgets behind, so
// rows have to be wrapped in a card or another widget first.
void guaranteeClearColumn(QVBoxLayout* layout) {
  while (layout->count() > 0) {
    // takeAt() hands over the layout item, which is deleted below, but the widget in it still
    // belongs to its parent and has to be removed separately.
    QLayoutItem* item = layout->takeAt(0);
    if (QWidget* w = item->widget()) {
      // deleteLater() acts only when control is back in the event loop, so the old widget is
      // hidden now to keep it from showing beside its replacement. The delay also lets a widget
      // finish its own event handler if that handler led to the rebuild.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// A card that runs `tap` on a click.
class GuaranteeTapCard : public QFrame {
 public:
  GuaranteeTapCard(std::function<void()> tap, QWidget* parent) : QFrame(parent), tap_(std::move(tap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // QFrame's handler is not called, so the release stays accepted and does not travel on to the
    // parent widget. An empty function is allowed and makes the card do nothing.
    if (e->button() == Qt::LeftButton && tap_) tap_();
  }

 private:
  std::function<void()> tap_;
};

// A custom field's photo: rounded, and a click opens it full screen.
class GuaranteeFieldPhoto : public R2Image {
 public:
  GuaranteeFieldPhoto(ProviderContainer& container, const QString& key, QWidget* parent)
      : R2Image(container, key, ImageFit::cover, false, parent), key_(key) {
    setObjectName(QStringLiteral("guarantorFieldPhoto"));
    setCornerRadius(12);
    setFixedHeight(200);
    // A blank key has no picture to open, so the hand cursor is left off; mouseReleaseEvent makes
    // the same test before it opens the preview.
    if (!key_.trimmed().isEmpty()) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || key_.trimmed().isEmpty()) return R2Image::mouseReleaseEvent(e);
    spawn(showImagePreview(this, std::nullopt, key_.trimmed()), this, QStringLiteral("guarantor field photo"));
  }

 private:
  // Kept beside the copy given to R2Image, because the click handler needs the key again for the
  // full screen view.
  QString key_;
};

// Expects a name that is not empty: GuaranteesList trims the name it is given and leaves the
// greeting out when nothing remains.
QWidget* guaranteeGreeting(QWidget* parent, const QString& name) {
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 14);
  l->setSpacing(2);
  auto* hello = new QLabel(currentStrings()[Txt::welcomeBack], box);
  customerMuted(hello, 13);
  auto* who = new QLabel(name + QStringLiteral(" 🤝"), box);
  who->setObjectName(QStringLiteral("custGreetingName"));
  customerInk(who, sky().brand, 22, 800);
  new ElideLabelText(who, who->text());
  l->addWidget(hello);
  l->addWidget(who);
  return box;
}

}  // namespace

// A row is dropped only when three things hold together: its balance is exactly 0, its business is
// known and that business is in settledHidden. With {A} hidden, balances of 500 in A, 0 in A and 0
// in B keep the first and the third. A negative balance is not settled and stays, and the order of
// the rows is unchanged.
QList<KhataIGuarantee> keptGuarantees(const QList<KhataIGuarantee>& rows, const QSet<QString>& settledHidden) {
  QList<KhataIGuarantee> out;
  for (const KhataIGuarantee& r : rows)
    if (r.khata.balancePaisa() != 0 || !r.business || !settledHidden.contains(r.business->id())) out.append(r);
  return out;
}

// Gives each currency once, sorted, so the summary cards keep their places however the rows are
// ordered. Rows in PKR, in AED and without a business give AED, PKR.
QStringList guaranteeCurrencies(const QList<KhataIGuarantee>& rows) {
  QStringList out;
  for (const KhataIGuarantee& r : rows) {
    const QString c = guaranteeCurrencyOf(r.business);
    if (!out.contains(c)) out.append(c);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// An overdue sum wins over a coming due date, and 1 paisa is enough for it. With 0 overdue the
// next due date is shown, and with neither the text is empty, which rebuild() takes to mean no
// chip.
QString guaranteeChipText(qint64 overduePaisa, const std::optional<QDateTime>& nextDue, const QString& currency) {
  const Strings& s = currentStrings();
  if (overduePaisa >= 1) return s[Txt::homeLate] + QStringLiteral(": ") + formatPaisa(overduePaisa, currency);
  if (nextDue) return s[Txt::recDue] + u' ' + formatDateShort(*nextDue);
  return {};
}

GuaranteesList::GuaranteesList(ProviderContainer& container, QString greetingName, QWidget* parent)
    : QWidget(parent), container_(&container), greeting_(greetingName.trimmed()) {
  // The scroll area and the empty text are both built once here; rebuild() later shows one of them
  // and refills only the column inside the scroll area.
  setObjectName(QStringLiteral("guaranteesList"));
  auto* column = new QWidget;
  column->setMaximumWidth(760);
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(16, 12, 16, 24);
  column_->setSpacing(10);
  scroll_ = centredScroll(this, column, QStringLiteral("guaranteesScroll"));
  // The empty text stands 120 below the top.
  emptyHost_ = new QWidget(this);
  auto* el = new QVBoxLayout(emptyHost_);
  el->setContentsMargins(16, 0, 16, 0);
  el->setSpacing(0);
  el->addSpacing(120);
  empty_ = new QLabel(emptyHost_);
  empty_->setObjectName(QStringLiteral("guaranteesEmpty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setWordWrap(true);
  el->addWidget(empty_);
  el->addStretch(1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(scroll_, 1);
  l->addWidget(emptyHost_, 1);
  container.listen(settledHiddenBusinessIdsProvider, this, [this](auto&) { rebuild(); });
  const std::optional<QString> user = currentUserId();
  // Without a database or a signed-in user no watch is started. answered_ then stays false, so the
  // list never claims that the user guarantees nobody.
  if (AppDb* db = guaranteeDb(container_); db && user) {
    watch_ = Phase1Queries(*db).watchKhatasIGuarantee(*user);
    watch_->listen(this, [this](const QList<KhataIGuarantee>& rows) {
      // Tells "no answer yet" from "answered with no rows", so the empty text does not flash up
      // before the first result.
      answered_ = true;
      rows_ = rows;
      rebuild();
    });
  }
  // Sets visibility, texts and colours at once, without waiting for the watch to answer.
  rebuild();
}

// Looks at kept_ and not at rows_, so a user whose khatas are all settled and hidden by their
// shops also gets the empty text.
bool GuaranteesList::showsEmpty() const { return answered_ && kept_.isEmpty(); }

void GuaranteesList::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Texts and colours are fixed in the cards when they are built, so a new language or palette
  // needs the cards to be built again.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) rebuild();
}

void GuaranteesList::open(const QString& khataId) {
  AppRouter::instance().pushLocation(QStringLiteral("/guarantor-khata/") + khataId);
}

// Leaves rows_ as the watch delivered it and derives kept_ and currencies_ from it on each run, so
// a change in the settings can bring a dropped khata back. kept_ has to be filled before
// currencies_ and showsEmpty() are used, since both depend on it.
void GuaranteesList::rebuild() {
  if (!container_) return;
  const std::optional<QString> user = currentUserId();
  setVisible(user.has_value());
  // Until the setting has a value an empty set is used and settled khatas stay in the list; the
  // listener from the constructor filters them when the value comes.
  const QSet<QString> settled = container_->read(settledHiddenBusinessIdsProvider).value().valueOr({});
  kept_ = keptGuarantees(rows_, settled);
  // A khata's title hides its item when its shop says so, also when that setting changes
  // while the list is open.
  for (const KhataIGuarantee& row : kept_) {
    const QString biz = row.khata.businessId();
    // One listener per business is enough. Without this check each rebuild would add another, and
    // a single settings change would then cause more and more rebuilds.
    if (hiddenKeysFollowed_.contains(biz)) continue;
    // The id is recorded before listen(), so a rebuild started by that listener already finds the
    // business followed.
    hiddenKeysFollowed_.insert(biz);
    container_->listen(hiddenVisibilityKeysProvider(biz), this, [this](auto&) { rebuild(); });
  }
  currencies_ = guaranteeCurrencies(kept_);
  const Strings& s = currentStrings();
  empty_->setText(s[Txt::notGuaranteeingAnyone]);
  customerMuted(empty_, 14);
  emptyHost_->setVisible(showsEmpty());
  scroll_->setVisible(!showsEmpty());
  guaranteeClearColumn(column_);
  // The column is already cleared at this point, so no old cards stay behind when the list becomes
  // empty or the user signs out.
  if (showsEmpty() || !user) return;
  QWidget* column = column_->parentWidget();
  if (!greeting_.isEmpty()) column_->addWidget(guaranteeGreeting(column, greeting_));
  AppDb* db = guaranteeDb(container_);
  // Amounts in different currencies cannot be added up, so each currency gets its own summary
  // card. The summary query receives the same `settled` set that filtered the rows.
  for (const QString& currency : currencies_) {
    std::shared_ptr<Watch<CustomerHomeSummary>> summary;
    if (db) summary = CustomerHomeQueries(*db).watchGuaranteeingSummaryForUser(*user, currency, settled);
    auto* card = new PartyBalanceCard(*container_, QString(), currency, true, summary, false, column);
    card->setObjectName(QStringLiteral("guaranteeSummary_") + currency);
    // The ignored width lets the card follow the column, so that a long amount cannot force the
    // column wider than a narrow window.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column_->addWidget(card);
  }
  column_->addSpacing(4);
  for (const KhataIGuarantee& row : kept_) {
    // Copied because the tap outlives this loop, while `row` refers into kept_, which the next
    // rebuild replaces.
    const QString khataId = row.khata.id();
    auto* card = new GuaranteeTapCard([this, khataId] { open(khataId); }, column);
    card->setObjectName(QStringLiteral("guaranteeCard"));
    card->setStyleSheet(QStringLiteral("GuaranteeTapCard, QFrame#guaranteeCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(sky().card.name(), sky().line.name()));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    h->addWidget(customerIcon(card, QStringLiteral("outlined/verified_user"), 19, sky().brand), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    const QString title = customerKhataLabel(s, row.khata, itemHiddenIn(*container_, row.khata.businessId()));
    // A khata without a known debtor is headed by its own title, so the card is never left without
    // a main line.
    auto* main = new QLabel(row.debtor ? row.debtor->name() : title, card);
    main->setObjectName(QStringLiteral("guaranteeCardMain"));
    customerInk(main, sky().ink, 14.5, 700);
    new ElideLabelText(main, main->text());
    const QString bizName = row.business ? row.business->name() : QString();
    auto* sub = new QLabel(bizName.isEmpty() ? title : bizName + QStringLiteral("  ·  ") + title, card);
    sub->setObjectName(QStringLiteral("guaranteeCardSub"));
    customerMuted(sub, 12.5);
    new ElideLabelText(sub, sub->text());
    text->addWidget(main);
    text->addWidget(sub);
    const QString currency = guaranteeCurrencyOf(row.business);
    // Read once while the card is built and not watched, so the figure is renewed only when the
    // list is rebuilt.
    const qint64 overdue = db ? RedesignHomeQueries(*db).khataOverduePaisa(khataId) : 0;
    const QString chip = guaranteeChipText(overdue, row.nextDue, currency);
    if (!chip.isEmpty()) {
      auto* pill = new QLabel(chip, card);
      pill->setObjectName(QStringLiteral("guaranteeChip"));
      // The same limit as in guaranteeChipText(), so the late colours always go with the late
      // text.
      const bool late = overdue >= 1;
      pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 7px; padding: 2px 8px; font-size: 11px; font-weight: 600; }")
                              .arg((late ? money().negativeSoft : sky().fill).name(), (late ? customerDueColor() : sky().muted).name()));
      text->addWidget(pill, 0, Qt::AlignLeft);
    }
    h->addLayout(text, 1);
    auto* end = new QVBoxLayout;
    const qint64 b = row.khata.balancePaisa();
    // The sign is dropped from the figure and told by the word below it: balances of 1500 and
    // -1500 show the same amount.
    auto* amount = new QLabel(formatPaisa(qAbs(b), currency), card);
    amount->setObjectName(QStringLiteral("guaranteeCardAmount"));
    customerInk(amount, customerBalanceColor(b), 17, 800);
    auto* word = new QLabel(customerBalanceWord(s, b), card);
    customerMuted(word, 11);
    end->addWidget(amount, 0, Qt::AlignRight);
    end->addWidget(word, 0, Qt::AlignRight);
    h->addLayout(end);
    column_->addWidget(card);
  }
  // Takes up the spare height, so a few cards stay at the top instead of spreading over the
  // window.
  column_->addStretch(1);
}

GuaranteesTabScreen::GuaranteesTabScreen(ProviderContainer& container, QWidget* parent) : Screen(parent) {
  setObjectName(QStringLiteral("guaranteesTabScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  bar_->setObjectName(QStringLiteral("guaranteesBar"));
  // A tab of the shell: nothing to go back to.
  if (auto* back = bar_->findChild<QWidget*>(QStringLiteral("walletBack"))) back->hide();
  refresh_ = new SyncRefreshButton(container, bar_);
  refresh_->setObjectName(QStringLiteral("guaranteesRefresh"));
  bar_->actions()->addWidget(refresh_, 0, Qt::AlignVCenter);
  // The empty greeting makes the list leave out its welcome block.
  list_ = new GuaranteesList(container, {}, this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(list_, 1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

// Renews only the bar. The list follows language and palette changes through its own
// changeEvent().
void GuaranteesTabScreen::render() {
  paintCanvas(this);
  bar_->setTitle(currentStrings()[Txt::guaranteeing]);
  bar_->retheme();
}

// ---- The guarantor's view of one khata ------------------------------------------

GuarantorKhataDetailScreen::GuarantorKhataDetailScreen(ProviderContainer& container, QString khataId, QWidget* parent)
    : Screen(parent), container_(&container), khataId_(std::move(khataId)) {
  setObjectName(QStringLiteral("guarantorKhataDetailScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("guarantorMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setContentsMargins(28, 28, 28, 28);
  auto* ring = new TurningRing(this, 32);
  ring->setObjectName(QStringLiteral("guarantorSpinner"));
  spinner_ = ring;
  body_ = new QWidget;
  body_->setMaximumWidth(760);
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(16, 12, 16, 24);
  column_->setSpacing(12);
  scroll_ = centredScroll(this, body_, QStringLiteral("guarantorScroll"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The message, the spinner and the scroll area share the space below the bar, and render() keeps
  // exactly one of the three visible.
  l->addWidget(message_, 1);
  l->addWidget(spinner_, 1, Qt::AlignCenter);
  l->addWidget(scroll_, 1);
  closeOnEscape(this);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  if (AppDb* db = guaranteeDb(container_)) {
    Phase1Queries q(*db);
    khataWatch_ = q.watchKhata(khataId_);
    khataWatch_->listen(this, [this](const std::optional<db::Khata>& k) {
      // An empty result is stored too, which makes loading() true again and brings the spinner
      // back if the khata disappears.
      state_.khata = k;
      AppDb* d = guaranteeDb(container_);
      // The khata watch answers again whenever the row changes, for example after a payment.
      // Comparing with the id already followed means that the business watch is started again only
      // when the khata belongs to another business.
      if (k && d && watchedBiz_ != k->businessId()) {
        watchedBiz_ = k->businessId();
        bizWatch_ = Phase1Queries(*d).watchBusiness(watchedBiz_);
        bizWatch_->listen(this, [this](const std::optional<db::Business>& b) {
          state_.business = b;
          scheduleRender();
        });
        container_->listen(hiddenVisibilityKeysProvider(watchedBiz_), this, [this](auto&) { scheduleRender(); });
      }
      // The same rule for the debtor: a new watch starts only when the party id differs from the
      // one followed.
      if (k && d && watchedParty_ != k->partyId()) {
        watchedParty_ = k->partyId();
        partyWatch_ = Phase1Queries(*d).watchParty(watchedParty_);
        partyWatch_->listen(this, [this](const std::optional<db::Party>& p) {
          state_.debtor = p;
          scheduleRender();
        });
      }
      scheduleRender();
    });
    totalsWatch_ = q.watchKhataTotals(khataId_);
    totalsWatch_->listen(this, [this](const KhataTotals& t) {
      state_.totals = t;
      scheduleRender();
    });
    fieldsWatch_ = q.watchKhataFields(khataId_);
    fieldsWatch_->listen(this, [this](const QList<KhataFieldEntry>& f) {
      state_.fields = f;
      scheduleRender();
    });
    entriesWatch_ = q.watchEntriesOfKhata(khataId_, 500);
    entriesWatch_->listen(this, [this](const QList<db::Entry>& rows) {
      // Lets render() hold back the "no entries" text until the entries have really been read.
      state_.entriesAnswered = true;
      state_.entries = rows;
      scheduleRender();
    });
  }
  scheduleRender();
}

// Gives the shop's hidden keys and reports through `loading` whether they are still awaited,
// because an empty set alone cannot tell "nothing is hidden" from "not known yet". With no
// business id the answer is still loading. `loading` is written without a check, so it must not be
// null.
QSet<QString> GuarantorKhataDetailScreen::hiddenKeys(bool* loading) const {
  *loading = true;
  if (!container_ || watchedBiz_.isEmpty()) return {};
  const auto& v = container_->read(hiddenVisibilityKeysProvider(watchedBiz_)).value();
  *loading = v.isLoading();
  return v.hasValue() ? v.value() : QSet<QString>{};
}

bool GuarantorKhataDetailScreen::loading() const {
  bool waiting = true;
  hiddenKeys(&waiting);
  // The khata is tested separately because watchedBiz_ keeps its id after a khata has disappeared,
  // and the settings alone would then look ready.
  return !state_.khata || waiting;
}

bool GuarantorKhataDetailScreen::refused() const {
  bool waiting = true;
  // The answer is false while loading, so the refusal appears only once the settings are known. As
  // these are hidden keys, "show_guarantees" in the set means the shop does not show guarantees.
  return !loading() && hiddenKeys(&waiting).contains(QStringLiteral("show_guarantees"));
}

QString GuarantorKhataDetailScreen::titleText() const {
  const Strings& s = currentStrings();
  // This check comes first for two reasons: it ensures that state_.khata holds a value before it
  // is read below, and it keeps the debtor's name out of the bar when the shop refuses the view.
  if (loading() || refused()) return s[Txt::guarantor];
  const QString name = state_.debtor ? state_.debtor->name().trimmed() : QString();
  bool waiting = true;
  return name.isEmpty() ? customerKhataLabel(s, *state_.khata, hiddenKeys(&waiting).contains(QStringLiteral("show_item"))) : name;
}

// phone_ and whatsApp_ are filled in by render(), so both links are empty until the body has been
// drawn for the first time.
QUrl GuarantorKhataDetailScreen::callLink() const { return phone_.isEmpty() ? QUrl() : telLink(phone_); }
QUrl GuarantorKhataDetailScreen::chatLink() const { return whatsApp_.isEmpty() ? QUrl() : whatsAppLink(whatsApp_); }

void GuarantorKhataDetailScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  paintCanvas(this);
  bar_->retheme();
  setOneLineBarTitle(bar_, titleText());
  const bool wait = loading();
  const bool refuse = refused();
  message_->setVisible(!wait && refuse);
  spinner_->setVisible(wait);
  // The cast relies on the constructor, which stores a TurningRing in spinner_; a different
  // spinner there needs a change here as well.
  static_cast<TurningRing*>(spinner_)->setColor(sky().primary);
  scroll_->setVisible(!wait && !refuse);
  message_->setText(s[Txt::notGuaranteeingAnyone]);
  customerMuted(message_, 14);
  // From here on state_.khata holds a value and the hidden keys are loaded, which the code below
  // relies on without asking again.
  if (wait || refuse) return;
  bool waiting = true;
  const QSet<QString> hidden = hiddenKeys(&waiting);
  const db::Khata& k = *state_.khata;
  const QString currency = guaranteeCurrencyOf(state_.business);
  const QString title = customerKhataLabel(s, k, hidden.contains(QStringLiteral("show_item")));
  guaranteeClearColumn(column_);
  QWidget* col = body_;
  // Each customerCard() call points this at the layout of the card it creates, so a section has to
  // add its rows before the next card is made.
  QVBoxLayout* b = nullptr;

  // The guarantee banner.
  QFrame* banner = customerCard(col, QStringLiteral("guarantorBanner"), &b);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(customerIcon(banner, QStringLiteral("outlined/verified_user"), 20, sky().brand), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    auto* what = new QLabel(s[Txt::guaranteeing], banner);
    customerInk(what, sky().brandDeep, 14, 700);
    const QString shop = state_.business ? state_.business->name() : QString();
    // The khata and the shop within two lines, a longer text ending in an ellipsis.
    auto* which = new AutoText(controls::labelContent(shop.isEmpty() ? title : title + QStringLiteral("  ·  ") + shop,
                                                      walletFont(12.5), sky().muted, 2),
                               banner);
    which->setObjectName(QStringLiteral("guarantorBannerText"));
    text->addWidget(what);
    text->addWidget(which);
    row->addLayout(text, 1);
    b->addLayout(row);
  }
  column_->addWidget(banner);
  // A closed khata only gains this notice; the sections below are still built for it.
  if (k.status() == u"closed") {
    QFrame* closed = customerCard(col, QStringLiteral("guarantorClosed"), &b);
    auto* row = new QHBoxLayout;
    row->addWidget(customerIcon(closed, QStringLiteral("outlined/lock"), 18, sky().brand));
    auto* t = new QLabel(s[Txt::khataClosed], closed);
    customerMuted(t, 13.5, 700);
    row->addWidget(t, 1);
    b->addLayout(row);
    column_->addWidget(closed);
  }
  // The debtor's contact card.
  phone_.clear();
  // Both numbers are emptied before the debtor is looked at, so callLink() and chatLink() do not
  // keep the number of a debtor who is no longer there.
  whatsApp_.clear();
  if (state_.debtor) {
    if (AppDb* db = guaranteeDb(container_)) {
      const QList<db::PartyPhone> phones = Phase1Queries(*db).phonesOfParty(state_.debtor->id());
      if (!phones.isEmpty()) phone_ = phones.first().phone();
    }
    const QString wa = state_.debtor->whatsapp().value_or(QString()).trimmed();
    // A debtor without a WhatsApp number, or with a blank one, is reached on the first phone
    // number. If that is missing too, the text stays empty and the chat button is left out.
    whatsApp_ = wa.isEmpty() ? phone_ : wa;
    QFrame* contact = customerCard(col, QStringLiteral("guarantorContact"), &b);
    auto* row = new QHBoxLayout;
    const QString name = state_.debtor->name().trimmed();
    // The first letter of the trimmed name, so " ali" gives "A"; a blank name gives "?".
    auto* avatar = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), contact);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; font-weight: 700; }")
                              .arg(sky().fill.name(), sky().brand.name()));
    row->addWidget(avatar);
    auto* text = new QVBoxLayout;
    auto* who = new QLabel(state_.debtor->name(), contact);
    who->setObjectName(QStringLiteral("guarantorDebtorName"));
    customerInk(who, sky().ink, 15, 700);
    new ElideLabelText(who, who->text());
    text->addWidget(who);
    if (!phone_.isEmpty()) {
      auto* ph = new QLabel(phone_, contact);
      customerMuted(ph, 12.5);
      text->addWidget(ph);
    }
    row->addLayout(text, 1);
    if (!phone_.isEmpty()) {
      auto* call = new QToolButton(contact);
      call->setObjectName(QStringLiteral("guarantorCall"));
      call->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/phone"), 22, sky().brand, devicePixelRatioF())));
      call->setToolTip(s[Txt::call]);
      call->setAutoRaise(true);
      // The button gets its own copy, because phone_ is cleared and filled again by each later
      // render.
      const QString phone = phone_;
      connect(call, &QToolButton::clicked, this, [this, phone] { spawn(dialPhone(phone), this, QStringLiteral("call")); });
      row->addWidget(call);
    }
    if (!whatsApp_.isEmpty()) {
      auto* chat = new QToolButton(contact);
      chat->setObjectName(QStringLiteral("guarantorWhatsApp"));
      chat->setIcon(QIcon(WhatsAppIcon::mark(22, devicePixelRatioF())));
      chat->setIconSize(QSize(22, 22));
      chat->setToolTip(QStringLiteral("WhatsApp"));
      chat->setAutoRaise(true);
      const QString number = whatsApp_;
      connect(chat, &QToolButton::clicked, this, [this, number] {
        // The coroutine takes the number as a parameter and captures nothing. Parameters are
        // copied into the coroutine's frame, while captures live in the lambda object, a temporary
        // that is gone once this statement ends, possibly while openWhatsApp() is still being
        // awaited.
        spawn([](QString n) -> QCoro::Task<> {
          try {
            co_await openWhatsApp(n);
          } catch (...) {
            // A link the platform cannot open does nothing.
          }
        }(number), this, QStringLiteral("whatsapp"));
      });
      row->addWidget(chat);
    }
    b->addLayout(row);
    column_->addWidget(contact);
  }
  // The summary card.
  QFrame* summary = customerCard(col, QStringLiteral("guarantorSummary"), &b);
  {
    const qint64 bal = k.balancePaisa();
    auto* word = new QLabel(customerBalanceWord(s, bal), summary);
    customerMuted(word, 13);
    auto* amount = new QLabel(formatPaisa(qAbs(bal), currency), summary);
    amount->setObjectName(QStringLiteral("guarantorBalance"));
    customerInk(amount, customerBalanceColor(bal), 28, 800);
    b->addWidget(word);
    b->addWidget(amount);
    auto* figures = new CustomerFiguresRow(summary);
    const qint64 overdue = guaranteeDb(container_) ? RedesignHomeQueries(*guaranteeDb(container_)).khataOverduePaisa(k.id()) : 0;
    // Given and received come from the totals watch, while the overdue sum is read from the
    // database during this render.
    figures->setFigures(state_.totals.given, state_.totals.received, overdue, currency);
    b->addWidget(figures);
    if (k.dueDate()) {
      auto* due = new QLabel(s[Txt::recDue] + QStringLiteral(": ") + formatDate(*k.dueDate()), summary);
      customerMuted(due, 12);
      b->addWidget(due);
    }
  }
  column_->addWidget(summary);
  // The details.
  const QString description =
      hidden.contains(QStringLiteral("show_description")) ? QString() : k.description().value_or(QString()).trimmed();
  QList<KhataFieldEntry> textFields, photoFields;
  if (!hidden.contains(QStringLiteral("show_extra_fields")))
    for (const KhataFieldEntry& f : state_.fields) {
      // A text field is listed even when its value is empty, but a photo field without a key is
      // left out because there is no picture to load.
      if (f.def.type() != u"photo") textFields.append(f);
      else if (!f.value.value().value_or(QString()).isEmpty()) photoFields.append(f);
    }
  QSet<QString> known;
  // Trimmed and in lower case, as customerDescriptionRows() expects. A field labelled " Colour "
  // is stored as "colour", so a description line "COLOUR: red" is left to the field's own row and
  // not shown twice.
  for (const KhataFieldEntry& f : textFields) known.insert(f.def.label().trimmed().toLower());
  const QList<CustomerDetailRow> rows = customerDescriptionRows(description, known);
  // The card with its heading appears only when at least one row or photo will stand in it.
  if (!rows.isEmpty() || !textFields.isEmpty() || !photoFields.isEmpty()) {
    QFrame* details = customerCard(col, QStringLiteral("guarantorDetails"), &b);
    auto* head = new QLabel(s[Txt::details], details);
    customerInk(head, sky().ink, 15, 700);
    b->addWidget(head);
    auto addRow = [&](const std::optional<QString>& label, const QString& value) {
      auto* row = new QHBoxLayout;
      // Description lines without a label get no key column, so their text uses the full width of
      // the card.
      if (label) {
        auto* key = new QLabel(*label, details);
        // The fixed width makes all labelled values start at the same place, and long labels wrap
        // within it.
        key->setFixedWidth(110);
        key->setWordWrap(true);
        customerMuted(key, 13, 600);
        row->addWidget(key, 0, Qt::AlignTop);
      }
      auto* v = new QLabel(value, details);
      v->setWordWrap(true);
      customerInk(v, sky().ink, 13.5, 400);
      row->addWidget(v, 1);
      b->addLayout(row);
    };
    for (const CustomerDetailRow& r : rows) addRow(r.label, r.value);
    for (const KhataFieldEntry& f : textFields) addRow(f.def.label(), f.value.value().value_or(QString()));
    for (const KhataFieldEntry& f : photoFields) {
      if (!f.def.label().trimmed().isEmpty()) {
        auto* cap = new QLabel(f.def.label(), details);
        customerMuted(cap, 12.5, 600);
        b->addWidget(cap);
      }
      b->addWidget(new GuaranteeFieldPhoto(*container_, f.value.value().value_or(QString()), details));
    }
    column_->addWidget(details);
  }
  // A hidden plan is not built at all, instead of being built and then made invisible.
  if (!hidden.contains(QStringLiteral("show_installment_plan"))) {
    InstallmentScheduleView::Options o;
    o.khataId = k.id();
    o.currency = currency;
    column_->addWidget(new InstallmentScheduleView(*container_, o, col));
  }
  // The activity.
  const QList<db::Entry> listed = customerListedEntries(state_.entries);
  QList<db::Entry> bought, paid;
  // Only the type "received" counts as a payment; each other listed type goes under the items.
  for (const db::Entry& e : listed) (e.type() == u"received" ? paid : bought).append(e);
  // Tests the listed entries and not the stored ones, so a khata that holds nothing but markup
  // lines also gets this text.
  if (state_.entriesAnswered && listed.isEmpty()) {
    auto* none = new QLabel(s[Txt::noEntriesTapButton], col);
    none->setObjectName(QStringLiteral("guarantorNoEntries"));
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 24, 0, 24);
    customerMuted(none, 13);
    column_->addWidget(none);
  }
  auto group = [&](const QString& heading, const QList<db::Entry>& rowsOf, const QString& name) {
    // An empty group adds no heading, so a khata without payments shows only its items.
    if (rowsOf.isEmpty()) return;
    auto* h = new QLabel(heading, col);
    customerInk(h, sky().ink, 15, 700);
    column_->addWidget(h);
    auto* list = new CustomerEntryList(col);
    list->setObjectName(name);
    list->setEntries(rowsOf, currency);
    column_->addWidget(list);
  };
  group(s[Txt::items], bought, QStringLiteral("guarantorItems"));
  group(QStringLiteral("Payments"), paid, QStringLiteral("guarantorPayments"));
  column_->addStretch(1);
}

// Has to run before a route asks for the screen by this name. The khata id comes from the route's
// "khataId" argument. The tab screen is not registered here.
void registerGuaranteeScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("GuarantorKhataDetailScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new GuarantorKhataDetailScreen(c, match.args.str(QStringLiteral("khataId")), parent);
                 });
}

}  // namespace qirvane
