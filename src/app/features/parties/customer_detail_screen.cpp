/*
 * Shows one customer's page and keeps it in step with the local database, the active business, the
 * language and the user's rights. The constructor puts watches on the party, its khatas, its
 * guarantees and its hidden figures; each listener stores what it receives in a member and calls
 * rebuild(), which throws the body away and lays out a new one from those members. While there is
 * no party, the body is a waiting view that turns into a "gone" view once the give-up timer fires.
 * Only the top bar and the pulse around the hero card outlive a rebuild, so other state has to
 * live in the screen's members. render() then applies the colours, the icons and the bar's button
 * states.
 */
#include "features/parties/customer_detail_screen.h"

#include <memory>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "core/prefs/account_notifiers.h"
#include "core/text/auto_text.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/auth/permission_providers.h"
#include "core/db/queries/social_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/customer_transfer.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_records.h"
#include "core/pdf/pdf_share.h"
#include "core/repos/repo_base.h"
#include "core/util/payload.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/people/party_balance_card.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/khata/khata_calls.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/customer_quick_view.h"
#include "features/common/people/party_alerts.h"
#include "features/parties/customer_khata_row.h"
#include "features/common/people/party_support.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/kit/highlight_pulse.h"

#include "features/parties/customer_detail_logic.h"
#include "features/parties/customer_detail_widgets.h"

namespace qirvane {

namespace {
// The turning ring shown while the customer is looked for.
class CustomerLookingRing : public QWidget {
 public:
  explicit CustomerLookingRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("custMissingSpinner"));
    setFixedSize(36, 36);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintTurningArc(p, this, QRectF(4, 4, 28, 28), 3, sky().brand);
  }
};
}  // namespace

const SeamProvider<CustomerTransferSeam> customerTransferSeamProvider{QStringLiteral("customerTransferSeamProvider")};

void bindCustomerTransferSeam(ProviderContainer& container) {
  // The function is stored in something the container itself hands out, so it holds a guarded
  // pointer. Once the container is gone, a call returns without doing anything.
  QPointer<ProviderContainer> c(&container);
  container.read(customerTransferSeamProvider).transfer = [c](QString userId, QString fromBusinessId, bool move, QString partyId,
                                                              QString toBusinessId) {
    if (!c) return;
    // The service is built anew for each transfer, from the database and repositories the
    // container gives at that moment.
    CustomerTransferService service(c->read(dbProvider), c->read(partyRepoProvider), c->read(khataRepoProvider));
    service.transfer(userId, fromBusinessId, move, partyId, toBusinessId);
  };
}

CustomerDetailScreen::CustomerDetailScreen(ProviderContainer& container, QString id, std::optional<QString> focusKind,
                                           std::optional<QString> openSection, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)), focusKind_(std::move(focusKind)) {
  setObjectName(QStringLiteral("CustomerDetailScreen"));
  setAutoFillBackground(true);
  // An absent section compares unequal to the text, so it opens tab 0 just as an unknown section
  // does.
  tab_ = openSection == QStringLiteral("guarantees") ? 1 : 0;
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  bar_ = new QWidget(this);
  auto* bl = new QHBoxLayout(bar_);
  back_ = new QToolButton(bar_);
  back_->setObjectName(QStringLiteral("custDetailBack"));
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  barTitle_ = cust_ui::label(bar_, QString(), 18, true);
  menu_ = new QToolButton(bar_);
  menu_->setObjectName(QStringLiteral("custDetailMenu"));
  menu_->setAutoRaise(true);
  connect(menu_, &QToolButton::clicked, this, [this] { spawn(openMenu(), this, QStringLiteral("customer menu")); });
  bl->addWidget(back_);
  bl->addWidget(barTitle_, 1);
  bl->addWidget(menu_);
  layout_->addWidget(bar_);

  AppDb& db = container.read(dbProvider);
  Phase1Queries q(db);
  partyWatch_ = q.watchParty(id_);
  khatasWatch_ = q.watchKhatasOfParty(id_);
  guaranteesWatch_ = q.watchKhatasGuaranteedBy(id_);
  partyWatch_->listen(this, [this](const std::optional<db::Party>& p) {
    // The first delivery has to pass even when it equals party_. If the customer is not found,
    // both are empty, and without this flag that answer would be taken for a repeat and dropped.
    const bool first = !partyDelivered_;
    partyDelivered_ = true;
    if (p == party_ && !first) return;
    // This is worked out before party_ is overwritten, since it compares the old business with the
    // new one. Tags belong to a business, so their watches are replaced only when the customer
    // appears or changes business, not on each edit of the name or photo.
    const bool businessChanged = !party_ || !p || party_->businessId() != p->businessId();
    party_ = p;
    if (party_ && businessChanged && container_) {
      tagsWatch_ = Phase4Queries(container_->read(dbProvider)).watchPartyTags(party_->businessId());
      tagsWatch_->listen(this, [this](const QList<db::PartyTag>&) { rebuild(); });
      groupsWatch_ = Phase4Queries(container_->read(dbProvider)).watchTags(party_->businessId());
      // The current rows are taken over before listening, so a first delivery that brings the same
      // rows is seen as no change and costs no rebuild.
      groups_ = groupsWatch_->value();
      groupsWatch_->listen(this, [this](const QList<db::Tag>& rows) {
        if (rows == groups_) return;
        groups_ = rows;
        rebuild();
      });
    }
    rebuild();
  });
  khatasWatch_->listen(this, [this](const QList<db::Khata>& rows) {
    khatas_ = rows;
    rebuild();
  });
  hiddenWatch_ = q.watchPartyHiddenTotal(id_);
  hiddenGroupsWatch_ = q.watchHiddenGroupsOfParty(id_);
  hiddenWatch_->listen(this, [this](const PartyHiddenTotal& t) {
    hidden_ = t;
    rebuild();
  });
  hiddenGroupsWatch_->listen(this, [this](const QList<db::KhataGroup>& rows) {
    hiddenGroups_ = rows;
    rebuild();
  });
  guaranteesWatch_->listen(this, [this](const QList<GuaranteedKhata>& rows) {
    guarantees_ = rows;
    // Tells an empty result from one that has not arrived yet; effectiveTab() needs the
    // difference.
    guaranteesDelivered_ = true;
    rebuild();
  });
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuild(); });
  // The shop's row: a currency changed while the page is open shows on its amounts.
  try {
    // The last currency shown is held in a shared pointer so that it survives from one call of the
    // listener to the next. Other changes to the business row leave the currency equal and end
    // without a rebuild.
    auto shown = std::make_shared<QString>(currency());
    container.listen(activeBusinessProvider, this, [this, shown](auto&) {
      const QString now = currency();
      if (now == *shown) return;
      *shown = now;
      rebuild();
    });
  } catch (const std::exception&) {
    // No account database: the page keeps the currency it opened with.
  }
  // The action row, the menu's door and the tabs follow a change of rights at once.
  for (const char* key : {"edit_customer", "view_customer_contact", "create_customer_login", "send_reminders", "chat_customers",
                          "view_balances", "add_khata", "rate_customer"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { rebuild(); });
  // party_ is set at this point only if the watch delivered during listen(). Otherwise the
  // customer may simply not have reached this device yet, so a sync is asked for and the wait is
  // limited by the timer.
  if (!party_) {
    requestSync(container, this);
    startGiveUpTimer();
  }
  // Gives the page a body even if none of the watches has delivered yet; the waiting view is shown
  // in that case.
  rebuild();
}

CustomerDetailScreen::~CustomerDetailScreen() {
  // Zero means that no timer is pending, here and wherever giveUpTimer_ is tested.
  if (giveUpTimer_) TimerSource::current().cancel(giveUpTimer_);
}

// Falls back to PKR both when the container is gone and when no business is active, so callers
// always get a code to format with.
QString CustomerDetailScreen::currency() const {
  if (!container_) return QStringLiteral("PKR");
  const std::optional<db::Business> b = activeBusinessOf(*container_);
  return b ? b->currency() : QStringLiteral("PKR");
}

void CustomerDetailScreen::startGiveUpTimer() {
  // Cancelling the earlier timer keeps at most one pending. Without this, an older timer could end
  // a wait that checkAgain() has just started anew.
  if (giveUpTimer_) TimerSource::current().cancel(giveUpTimer_);
  QPointer<CustomerDetailScreen> self(this);
  giveUpTimer_ = TimerSource::current().start(6000, this, [self] {
    if (!self) return;
    // The id is cleared before the rebuild, because the timer has fired and neither rebuildBody()
    // nor the destructor should cancel it afterwards.
    self->giveUpTimer_ = 0;
    self->givenUp_ = true;
    self->rebuild();
  });
}

void CustomerDetailScreen::checkAgain() {
  if (container_) requestSync(*container_, this);
  // Has to be reset before the rebuild, which chooses between the turning ring and the "gone" view
  // by this flag.
  givenUp_ = false;
  startGiveUpTimer();
  rebuild();
}

// A page opened on the guarantees tab stays there until the guarantees are known, and falls back
// to tab 0 only if there turn out to be none. tab_ itself is left alone, so the guarantees tab
// comes back if one is added later.
int CustomerDetailScreen::effectiveTab() const {
  if (tab_ == 1 && guaranteesDelivered_ && guarantees_.isEmpty()) return 0;
  return tab_;
}

void CustomerDetailScreen::setTab(int t) {
  tab_ = t;
  rebuild();
}

void CustomerDetailScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // Both conditions must hold: the wide window class and at least 940 for this widget itself,
  // which can be narrower than the window. In a wide window, growing from 930 to 950 rebuilds
  // once, and going on to 1000 does not, as the layout kind stays the same.
  const bool two = isWide(this) && width() >= 940;
  if (two != twoColumns_) {
    twoColumns_ = two;
    rebuild();
  }
}

QWidget* CustomerDetailScreen::missingBody(QWidget* parent) {
  const Strings& s = currentStrings();
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("custMissing"));
  auto* l = new QVBoxLayout(w);
  // One part of the free height goes above and two parts below, so the content sits higher than
  // the middle.
  l->addStretch(1);
  if (!givenUp_) {
    l->addWidget(new CustomerLookingRing(w), 0, Qt::AlignHCenter);
  } else {
    const auto& x = s.extraTexts();
    auto* gone = new QLabel(w);
    gone->setObjectName(QStringLiteral("custGoneIcon"));
    gone->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/person_off"), 42, sky().muted, w->devicePixelRatioF()));
    l->addWidget(gone, 0, Qt::AlignHCenter);
    auto* t = cust_ui::label(w, textOr(x, QStringLiteral("custGoneTitle"), QString()), 16, true, sky().ink);
    t->setObjectName(QStringLiteral("custGoneTitle"));
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    auto* why = cust_ui::label(w, textOr(x, QStringLiteral("custGoneWhy"), QString()), 13, false, sky().muted);
    why->setAlignment(Qt::AlignCenter);
    l->addWidget(why);
    auto* again = new QPushButton(textOr(x, QStringLiteral("custGoneSync"), QString()), w);
    again->setObjectName(QStringLiteral("custGoneSync"));
    again->setProperty("qirvaneButton", QStringLiteral("outlined"));
    again->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/refresh"), 18, sky().brand)));
    connect(again, &QPushButton::clicked, this, &CustomerDetailScreen::checkAgain);
    l->addWidget(again, 0, Qt::AlignHCenter);
  }
  l->addStretch(2);
  return w;
}

// Needs party_ and container_ to be set. rebuild() checks the container and rebuildBody() returns
// early without a party, so the card should be built only through them.
QWidget* CustomerDetailScreen::heroCard(QWidget* parent) {
  const Strings& s = currentStrings();
  const db::Party& p = *party_;
  ProviderContainer& c = *container_;
  auto* w = cust_ui::card(parent);
  w->setObjectName(QStringLiteral("custHero"));
  auto* l = new QVBoxLayout(w);
  auto* top = new QHBoxLayout;
  {
    // The avatar opens the photo (or, with the right and none yet, picks one).
    auto* avatarTap = new QToolButton(w);
    avatarTap->setObjectName(QStringLiteral("custAvatar"));
    avatarTap->setAutoRaise(true);
    avatarTap->setFixedSize(52, 52);
    auto* al = new QVBoxLayout(avatarTap);
    al->setContentsMargins(2, 2, 2, 2);
    auto* avatar = new AvatarCircle(p.name(), 24, p.photoUrl(), avatarTap);
    // The avatar fills the button, so it lets mouse events through; otherwise it would take the
    // click and the button would not fire.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    al->addWidget(avatar);
    // With neither a photo to show nor the right to add one, a tap would have nothing to do, so
    // the button is disabled.
    const bool tappable = p.photoUrl() || partyHasPerm(c, QStringLiteral("edit_customer"));
    avatarTap->setEnabled(tappable);
    connect(avatarTap, &QToolButton::clicked, this, [this] { spawn(openPartyImage(QStringLiteral("photo")), this, QStringLiteral("party photo")); });
    top->addWidget(avatarTap);
  }
  auto* col = new QVBoxLayout;
  {
    // A long name ends in an ellipsis on its second line; the whole name is the tooltip.
    AutoTextContent look;
    look.text = p.name();
    QFont f = w->font();
    f.setPixelSize(20);
    f.setBold(true);
    look.style.font = f;
    look.style.color = sky().ink;
    look.maxLines = 2;
    look.overflow = TextOverflow::ellipsis;
    auto* name = new AutoText(look, w);
    name->setObjectName(QStringLiteral("custHeroName"));
    name->setToolTip(p.name());
    // The name's own width is ignored, so a long name takes the space the row has left instead of
    // forcing the card wider.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(name);
  }
  const QString father = p.fatherName().value_or(QString()).trimmed();
  if (!father.isEmpty()) col->addWidget(cust_ui::label(w, s[Txt::sonOf] + QLatin1Char(' ') + father, 13, false, sky().muted));
  const bool contact = partyHasPerm(c, QStringLiteral("view_customer_contact"));
  const QList<db::PartyPhone> phones = Phase1Queries(c.read(dbProvider)).phonesOfParty(p.id());
  // The first number serves three places: the text button, the round call button and, if the party
  // has no WhatsApp number of its own, the WhatsApp tile.
  const std::optional<QString> first = phones.isEmpty() ? std::nullopt : std::optional<QString>(phones.first().phone());
  QToolButton* call = nullptr;
  if (first && contact) {
    auto* phone = new QPushButton(*first, w);
    phone->setObjectName(QStringLiteral("custHeroPhone"));
    phone->setProperty("qirvaneButton", QStringLiteral("text"));
    // The number is captured by value because the local is gone by the time of the click.
    connect(phone, &QPushButton::clicked, this, [this, n = *first] { spawn(dialPhone(n), this, QStringLiteral("dial")); });
    col->addWidget(phone, 0, Qt::AlignLeft);
    call = new cust_ui::RoundAction(w, QStringLiteral("round/phone"), *first);
    call->setObjectName(QStringLiteral("custHeroCall"));
    connect(call, &QToolButton::clicked, this, [this, n = *first] { spawn(dialPhone(n), this, QStringLiteral("dial")); });
  }
  top->addLayout(col, 1);
  if (call) top->addWidget(call, 0, Qt::AlignVCenter);
  l->addLayout(top);
  // A 1-point divider in the border colour, 14 above and below.
  l->addSpacing(14);
  auto* line = new QFrame(w);
  line->setObjectName(QStringLiteral("custHeroDivider"));
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette lp = line->palette();
  lp.setColor(QPalette::Window, sky().line);
  line->setPalette(lp);
  l->addWidget(line);
  l->addSpacing(14);
  const QString ownWa = p.whatsapp().value_or(QString());
  std::optional<QString> wa = !ownWa.isEmpty() ? std::optional<QString>(ownWa) : first;
  // Without the contact right the number is dropped here, so the tile's own test further down
  // needs no second check of the right.
  if (!contact) wa.reset();
  auto* row = new QHBoxLayout;
  const bool supplier = p.kind() == QLatin1String("supplier");
  const bool hasLogin = !p.linkedUserId().value_or(QString()).isEmpty();
  // Suppliers get neither the login tile nor the message tile, whatever the user's rights are. The
  // remind tile does not depend on the kind.
  if (!supplier && partyHasPerm(c, QStringLiteral("create_customer_login"))) {
    auto* b = new cust_ui::ActionTile(w, hasLogin ? QStringLiteral("outlined/verified_user") : QStringLiteral("round/phone"), s[Txt::login]);
    b->setObjectName(QStringLiteral("custActLogin"));
    // A login: a status dot ringed in the card colour at the tile's top right.
    if (hasLogin) b->setDot(money().positive);
    connect(b, &QToolButton::clicked, this, [this] { spawn(openAppLoginSheet(), this, QStringLiteral("app login")); });
    row->addWidget(b, 1);
  }
  if (partyHasPerm(c, QStringLiteral("send_reminders"))) {
    auto* b = new cust_ui::ActionTile(w, QStringLiteral("outlined/notifications_active"), s[Txt::toolbarRemind]);
    b->setObjectName(QStringLiteral("custActRemind"));
    connect(b, &QToolButton::clicked, this, [this] { spawn(remind(), this, QStringLiteral("remind")); });
    row->addWidget(b, 1);
  }
  if (!supplier && partyHasPerm(c, QStringLiteral("chat_customers"))) {
    auto* b = new cust_ui::ActionTile(w, QStringLiteral("outlined/chat_bubble"), s[Txt::message]);
    b->setObjectName(QStringLiteral("custActMessage"));
    // The address is built now and copied into the handler, so the tile keeps pointing at the
    // customer it was drawn for.
    const QString url = QStringLiteral("/chat?biz=") + p.businessId() + QStringLiteral("&party=") + p.id();
    connect(b, &QToolButton::clicked, this, [url] { AppRouter::instance().pushLocation(url); });
    row->addWidget(b, 1);
  }
  if (wa) {
    auto* b = new cust_ui::ActionTile(w, QStringLiteral("whatsapp"), QStringLiteral("WhatsApp"), QColor(0x25, 0xD3, 0x66));
    b->setObjectName(QStringLiteral("custActWhatsApp"));
    connect(b, &QToolButton::clicked, this, [this, n = *wa] { spawn(openWhatsApp(n), this, QStringLiteral("whatsapp")); });
    row->addWidget(b, 1);
  }
  l->addLayout(row);
  return w;
}

// Since the body is deleted and made again, a user typing in the khata search would lose the field
// at each delivery from a watch. The focus and the cursor position are therefore noted first and
// given to the new field of the same name, if the new body has one.
void CustomerDetailScreen::rebuild() {
  if (!container_) return;
  QWidget* focused = QApplication::focusWidget();
  // The ancestor test keeps a search field of the same name on another page out of this. The cast
  // below relies on the name alone, so custKhataSearch must remain the name of a QLineEdit.
  const bool searchFocused = focused && focused->objectName() == QLatin1String("custKhataSearch") && isAncestorOf(focused);
  const int cursor = searchFocused ? static_cast<QLineEdit*>(focused)->cursorPosition() : 0;
  rebuildBody();
  if (searchFocused)
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("custKhataSearch"))) {
      field->setFocus();
      field->setCursorPosition(cursor);
    }
}

void CustomerDetailScreen::rebuildBody() {
  // The pulse sits inside body_ and would be deleted with it. Moving it to the screen first keeps
  // a running highlight alive across rebuilds, and hiding it keeps it from showing there in the
  // meantime.
  if (heroPulse_) {
    heroPulse_->hide();
    heroPulse_->setParent(this);
  }
  delete body_;
  body_ = nullptr;
  const Strings& s = currentStrings();
  if (!party_) {
    barTitle_->setText(s[Txt::customers]);
    menu_->setVisible(false);
    body_ = missingBody(this);
    layout_->addWidget(body_, 1);
    scheduleRender();
    return;
  }
  // The customer has been found, so the wait is over; a timer left running would still fire and
  // rebuild the page for nothing.
  if (giveUpTimer_) {
    TimerSource::current().cancel(giveUpTimer_);
    giveUpTimer_ = 0;
  }
  // The title stays empty because the hero card right below carries the name.
  barTitle_->setText(QString());
  menu_->setVisible(true);
  // Builds the hero card, the balance and the new-khata button, which both layouts share. The
  // inner layout is returned as well, so the caller can add the tabs or a stretch below them.
  auto columnOf = [this](QWidget* parent) {
    auto* col = new QWidget(parent);
    auto* cl = new QVBoxLayout(col);
    cl->setContentsMargins(16, 8, 16, 16);
    cl->setSpacing(12);
    // Made once in the life of the screen. The highlight is switched on only here, so it does not
    // start over with each rebuild.
    if (!heroPulse_) {
      auto* slot = new QWidget;
      auto* slotLayout = new QVBoxLayout(slot);
      slotLayout->setContentsMargins(0, 0, 0, 0);
      auto* pulse = new HighlightPulse(slot, 18, col);
      auto* pulseLayout = new QVBoxLayout(pulse);
      pulseLayout->setContentsMargins(0, 0, 0, 0);
      pulseLayout->addWidget(slot);
      pulse->setObjectName(QStringLiteral("custHeroPulse"));
      heroPulse_ = pulse;
      heroSlot_ = slot;
      pulse->setActive(focusKind_ == QStringLiteral("party"));
    }
    // Only the card inside the lasting slot is replaced. On the first build none is found, and
    // deleting a null pointer does nothing.
    delete heroSlot_->findChild<QWidget*>(QStringLiteral("custHero"), Qt::FindDirectChildrenOnly);
    heroSlot_->layout()->addWidget(heroCard(heroSlot_));
    heroPulse_->setParent(col);
    cl->addWidget(heroPulse_);
    // Qt hides a widget when its parent changes, and the pulse was also hidden explicitly above,
    // so it has to be shown again.
    heroPulse_->show();
    auto* balance = new PartyBalanceCard(*container_, party_->id(), currency(),
                                         partyHasPerm(*container_, QStringLiteral("view_balances")), {}, true, col);
    cl->addWidget(balance);
    if (partyHasPerm(*container_, QStringLiteral("add_khata"))) {
      // A dashed full-width button in the accent colour, as the account form's add button.
      auto* nk = new DashedAddButton(col);
      nk->setText(QStringLiteral("+  ") + currentStrings()[Txt::newKhata]);
      nk->setObjectName(QStringLiteral("custNewKhata"));
      nk->setOutline(sky().accent);
      nk->setDashes(1.5, 5, 9);  // dashes 5 long, one starting every 9
      // The id is copied, so the click does not depend on party_ still being set by then.
      const QString id = party_->id();
      connect(nk, &QPushButton::clicked, this, [id] { AppRouter::instance().pushLocation(QStringLiteral("/new-khata?party=") + id); });
      cl->addWidget(nk);
    }
    return std::pair<QWidget*, QVBoxLayout*>(col, cl);
  };
  auto scrollOf = [](QWidget* content, QWidget* parent) {
    auto* sa = new QScrollArea(parent);
    sa->setWidgetResizable(true);
    sa->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of its content, which is why the columns are first made
    // without a parent.
    sa->setWidget(content);
    return sa;
  };
  body_ = new QWidget(this);
  auto* bl = new QHBoxLayout(body_);
  bl->setContentsMargins(0, 0, 0, 0);
  if (twoColumns_) {
    auto [left, ll] = columnOf(nullptr);
    ll->addStretch(1);
    auto* right = new QWidget;
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 8, 16, 16);
    rl->addWidget(tabsAndBody(right));
    rl->addStretch(1);
    // The two columns keep to 1100 together, centred; the left one is 380 wide.
    auto* pair = new QWidget(body_);
    pair->setObjectName(QStringLiteral("custDetailColumns"));
    // At the full 1100, the left column takes 380 and the gap 20, which leaves 700 for the tabs.
    // In a narrower page only the right column shrinks.
    pair->setMaximumWidth(1100);
    auto* pl = new QHBoxLayout(pair);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    auto* leftScroll = scrollOf(left, pair);
    leftScroll->setObjectName(QStringLiteral("custDetailLeft"));
    leftScroll->setFixedWidth(380);
    pl->addWidget(leftScroll);
    pl->addSpacing(20);
    pl->addWidget(scrollOf(right, pair), 1);
    bl->addStretch(0);
    bl->addWidget(pair, 1);
    bl->addStretch(0);
  } else {
    auto [col, cl] = columnOf(nullptr);
    // In one column the tabs come below the customer's cards and scroll together with them,
    // whereas the two-column layout scrolls each side by itself.
    cl->addWidget(tabsAndBody(col));
    cl->addStretch(1);
    // A wide window that is still too narrow for two columns caps the column at 720, so its lines
    // don't grow too long. QWIDGETSIZE_MAX is Qt's value for no limit.
    col->setMaximumWidth(isWide(this) ? 720 : QWIDGETSIZE_MAX);
    // The scroll area stretches its direct content to the full width. The holder takes that
    // stretch, so the column inside can keep its cap and stay centred at the top.
    auto* holder = new QWidget;
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(col, 1, Qt::AlignTop | Qt::AlignHCenter);
    bl->addWidget(scrollOf(holder, body_), 1);
  }
  layout_->addWidget(body_, 1);
  scheduleRender();
}

// Colours and icons are read from the current theme on each run, and rebuildBody() schedules a run
// after each new body. The bar is not rebuilt, so this is where its icons and button states are
// refreshed.
void CustomerDetailScreen::render() {
  QPalette p = palette();
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, sky().ink)));
  // In a split view the page stands beside its list, so there is nothing to go back to and the
  // arrow is hidden.
  back_->setVisible(!inSplit(this));
  menu_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, sky().ink)));
  menu_->setEnabled(!busy_);
}

}  // namespace qirvane
