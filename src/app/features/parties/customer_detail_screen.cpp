#include "features/parties/customer_detail_screen.h"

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

#include "core/text/auto_text.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/customer_home_queries.h"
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
#include "features/common/action_sheet.h"
#include "features/common/approval_gate.h"
#include "features/common/doc_ready_dialog.h"
#include "features/common/credential_sheet.h"
#include "features/common/form_aids.h"
#include "features/common/image_viewer.h"
#include "features/common/outside_links.h"
#include "features/common/party_balance_card.h"
#include "features/common/progress_runner.h"
#include "features/common/snack_bar.h"
#include "features/common/stored_image.h"
#include "features/common/khata_calls.h"
#include "features/common/customer_login.h"
#include "features/common/customer_quick_view.h"
#include "features/common/party_alerts.h"
#include "features/parties/customer_khata_row.h"
#include "features/common/party_support.h"
#include "features/common/highlight_pulse.h"

namespace qirvane {

std::optional<QString> reminderBody(const Strings& s, const CustomerHomeSummary& summary, const QString& currency) {
  qint64 amount = 0;
  const bool overdue = summary.overduePaisa >= 1;
  if (overdue) amount = summary.overduePaisa;
  else if (summary.nextDuePaisa >= 1) amount = summary.nextDuePaisa;
  else amount = summary.balancePaisa;
  if (amount < 1) return std::nullopt;
  const QString text = overdue ? s[Txt::reminderOverdue] : s[Txt::reminderPending];
  return fill(text, {{QStringLiteral("{amt}"), formatPaisa(amount, currency)}});
}

bool mayActInBusiness(AppDb& db, const QString& userId, const QString& businessId) {
  if (userId.isEmpty() || businessId.isEmpty()) return false;
  const qint64 owned = query::scalar<qint64>(
      db.connection(), QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = ? AND owner_id = ? AND deleted_at IS NULL"),
      businessId, userId);
  if (owned > 0) return true;
  const qint64 member = query::scalar<qint64>(
      db.connection(),
      QStringLiteral("SELECT COUNT(*) FROM business_members m JOIN businesses b ON b.id = m.business_id "
                     "WHERE m.business_id = ? AND m.user_id = ? AND m.deleted_at IS NULL AND m.is_active = 1 "
                     "AND b.deleted_at IS NULL"),
      businessId, userId);
  return member > 0;
}

KhataCardText khataCardText(const Strings& s, const db::Khata& khata, const QStringList& items, qint64 entries) {
  const QString desc = khata.description().value_or(QString()).trimmed();
  const QString number = khataNoLabel(khata.khataNoPrefix(), khata.khataNo(), khata.khataNoSuffix());
  const bool defaultNamed = khata.name() == QLatin1String("Khata") && desc.isEmpty();
  QString fallback;
  if (khata.name() == QLatin1String("Khata")) fallback = !desc.isEmpty() ? desc : s[Txt::navKhata] + QStringLiteral(" #") + number;
  else fallback = khata.name();
  KhataCardText t;
  if (items.isEmpty()) {
    t.title = fallback;
  } else {
    t.title = items.mid(0, 3).join(QStringLiteral(" \u00B7 "));
    if (items.size() >= 4) t.title += QStringLiteral(" +") + QString::number(items.size() - 3);
  }
  if (!(defaultNamed && items.isEmpty())) t.subtitle = QStringLiteral("#") + number + QStringLiteral(" \u00B7 ");
  t.subtitle += QString::number(entries) + QLatin1Char(' ') + s[Txt::entries] + QStringLiteral(" \u00B7 ") + formatDate(khata.openedAt());
  if (khata.balancePaisa() == 0) t.subtitle += QStringLiteral(" \u00B7 ") + s[Txt::navSettled];
  return t;
}

QList<db::Khata> filterKhatas(const QList<db::Khata>& khatas, int filter) {
  QList<db::Khata> out;
  for (const db::Khata& k : khatas) {
    if (filter == 0 && k.balancePaisa() == 0) continue;
    if (filter == 2 && k.balancePaisa() != 0) continue;
    out << k;
  }
  return out;
}

const SeamProvider<CustomerTransferSeam> customerTransferSeamProvider{QStringLiteral("customerTransferSeamProvider")};

void bindCustomerTransferSeam(ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  container.read(customerTransferSeamProvider).transfer = [c](QString userId, QString fromBusinessId, bool move, QString partyId,
                                                              QString toBusinessId) {
    if (!c) return;
    CustomerTransferService service(c->read(dbProvider), c->read(partyRepoProvider), c->read(khataRepoProvider));
    service.transfer(userId, fromBusinessId, move, partyId, toBusinessId);
  };
}

namespace {

// "No entries yet": names the New khata button rather than placing it (on the desktop it
// is not below the list).
QString noEntriesText(const Strings& s) {
  return fill(textOr(s.extraTexts(), QStringLiteral("deskNoEntriesCustomer"), s[Txt::noEntriesTapButton]),
              {{QStringLiteral("{new}"), QStringLiteral("+ ") + s[Txt::newKhata]}});
}

QLabel* label(QWidget* parent, const QString& text, int px = 0, bool bold = false, QColor color = {}) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  QFont f = l->font();
  if (px) f.setPixelSize(px);
  f.setBold(bold);
  l->setFont(f);
  if (color.isValid()) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
  }
  return l;
}

QWidget* card(QWidget* parent) {
  auto* w = new QFrame(parent);
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, sky().card);
  w->setPalette(p);
  w->setFrameShape(QFrame::StyledPanel);
  return w;
}

QToolButton* actionCircle(QWidget* parent, const QString& key, const QString& icon, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setAutoRaise(true);
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, sky().accent)));
  b->setIconSize(QSize(22, 22));
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return b;
}

QWidget* detailRow(QWidget* parent, const QString& icon, const QString& caption, const QString& value, QWidget* trailing = nullptr) {
  auto* w = card(parent);
  auto* l = new QHBoxLayout(w);
  auto* ic = new QLabel(w);
  ic->setPixmap(IconRegistry::pixmap(icon, 20, sky().brand));
  l->addWidget(ic);
  auto* col = new QVBoxLayout;
  col->addWidget(label(w, caption, 12, false, sky().muted));
  col->addWidget(label(w, value, 14, true, sky().ink));
  l->addLayout(col, 1);
  if (trailing) {
    trailing->setParent(w);
    l->addWidget(trailing);
  }
  return w;
}

}  // namespace

CustomerDetailScreen::CustomerDetailScreen(ProviderContainer& container, QString id, std::optional<QString> focusKind,
                                           std::optional<QString> openSection, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)), focusKind_(std::move(focusKind)) {
  setObjectName(QStringLiteral("CustomerDetailScreen"));
  setAutoFillBackground(true);
  tab_ = openSection == QStringLiteral("guarantees") ? 1 : 0;
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  bar_ = new QWidget(this);
  auto* bl = new QHBoxLayout(bar_);
  back_ = new QToolButton(bar_);
  back_->setObjectName(QStringLiteral("custDetailBack"));
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  barTitle_ = label(bar_, QString(), 18, true);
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
    const bool first = !partyDelivered_;
    partyDelivered_ = true;
    if (p == party_ && !first) return;
    const bool businessChanged = !party_ || !p || party_->businessId() != p->businessId();
    party_ = p;
    if (party_ && businessChanged && container_) {
      tagsWatch_ = Phase4Queries(container_->read(dbProvider)).watchPartyTags(party_->businessId());
      tagsWatch_->listen(this, [this](const QList<db::PartyTag>&) { rebuild(); });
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
    guaranteesDelivered_ = true;
    rebuild();
  });
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuild(); });
  if (!party_) {
    requestSync(container, this);
    startGiveUpTimer();
  }
  rebuild();
}

CustomerDetailScreen::~CustomerDetailScreen() {
  if (giveUpTimer_) TimerSource::current().cancel(giveUpTimer_);
  if (searchTimer_) TimerSource::current().cancel(searchTimer_);
}

QString CustomerDetailScreen::currency() const {
  if (!container_) return QStringLiteral("PKR");
  const std::optional<db::Business> b = activeBusinessOf(*container_);
  return b ? b->currency() : QStringLiteral("PKR");
}

void CustomerDetailScreen::startGiveUpTimer() {
  if (giveUpTimer_) TimerSource::current().cancel(giveUpTimer_);
  QPointer<CustomerDetailScreen> self(this);
  giveUpTimer_ = TimerSource::current().start(6000, this, [self] {
    if (!self) return;
    self->giveUpTimer_ = 0;
    self->givenUp_ = true;
    self->rebuild();
  });
}

void CustomerDetailScreen::checkAgain() {
  if (container_) requestSync(*container_, this);
  givenUp_ = false;
  startGiveUpTimer();
  rebuild();
}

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
  l->addStretch(1);
  if (!givenUp_) {
    l->addWidget(label(w, QStringLiteral("\u2026"), 28, true, sky().muted), 0, Qt::AlignHCenter);
  } else {
    const auto& x = s.extraTexts();
    auto* t = label(w, textOr(x, QStringLiteral("custGoneTitle"), QString()), 16, true, sky().ink);
    t->setObjectName(QStringLiteral("custGoneTitle"));
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    auto* why = label(w, textOr(x, QStringLiteral("custGoneWhy"), QString()), 13, false, sky().muted);
    why->setAlignment(Qt::AlignCenter);
    l->addWidget(why);
    auto* again = new QPushButton(textOr(x, QStringLiteral("custGoneSync"), QString()), w);
    again->setObjectName(QStringLiteral("custGoneSync"));
    connect(again, &QPushButton::clicked, this, &CustomerDetailScreen::checkAgain);
    l->addWidget(again, 0, Qt::AlignHCenter);
  }
  l->addStretch(2);
  return w;
}

QWidget* CustomerDetailScreen::heroCard(QWidget* parent) {
  const Strings& s = currentStrings();
  const db::Party& p = *party_;
  ProviderContainer& c = *container_;
  auto* w = card(parent);
  w->setObjectName(QStringLiteral("custHero"));
  auto* l = new QVBoxLayout(w);
  auto* top = new QHBoxLayout;
  top->addWidget(new AvatarCircle(p.name(), 24, p.photoUrl(), w));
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
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(name);
  }
  const QString father = p.fatherName().value_or(QString()).trimmed();
  if (!father.isEmpty()) col->addWidget(label(w, s[Txt::sonOf] + QLatin1Char(' ') + father, 13, false, sky().muted));
  const bool contact = partyHasPerm(c, QStringLiteral("view_customer_contact"));
  const QList<db::PartyPhone> phones = Phase1Queries(c.read(dbProvider)).phonesOfParty(p.id());
  const std::optional<QString> first = phones.isEmpty() ? std::nullopt : std::optional<QString>(phones.first().phone());
  QToolButton* call = nullptr;
  if (first && contact) {
    auto* phone = new QPushButton(*first, w);
    phone->setObjectName(QStringLiteral("custHeroPhone"));
    phone->setProperty("qirvaneButton", QStringLiteral("text"));
    connect(phone, &QPushButton::clicked, this, [this, n = *first] { spawn(dialPhone(n), this, QStringLiteral("dial")); });
    col->addWidget(phone, 0, Qt::AlignLeft);
    call = actionCircle(w, QStringLiteral("custHeroCall"), QStringLiteral("outlined/record_voice_over"), QString());
    call->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(call, &QToolButton::clicked, this, [this, n = *first] { spawn(dialPhone(n), this, QStringLiteral("dial")); });
  }
  top->addLayout(col, 1);
  if (call) top->addWidget(call);
  l->addLayout(top);
  auto* line = new QFrame(w);
  line->setFrameShape(QFrame::HLine);
  l->addWidget(line);
  const QString ownWa = p.whatsapp().value_or(QString());
  std::optional<QString> wa = !ownWa.isEmpty() ? std::optional<QString>(ownWa) : first;
  if (!contact) wa.reset();
  auto* row = new QHBoxLayout;
  const bool supplier = p.kind() == QLatin1String("supplier");
  const bool hasLogin = !p.linkedUserId().value_or(QString()).isEmpty();
  if (!supplier && partyHasPerm(c, QStringLiteral("create_customer_login"))) {
    auto* b = actionCircle(w, QStringLiteral("custActLogin"), hasLogin ? QStringLiteral("outlined/check_circle") : QStringLiteral("outlined/record_voice_over"), s[Txt::login]);
    connect(b, &QToolButton::clicked, this, [this] { spawn(openAppLoginSheet(), this, QStringLiteral("app login")); });
    row->addWidget(b);
  }
  if (partyHasPerm(c, QStringLiteral("send_reminders"))) {
    auto* b = actionCircle(w, QStringLiteral("custActRemind"), QStringLiteral("round/priority_high"), s[Txt::toolbarRemind]);
    connect(b, &QToolButton::clicked, this, [this] { spawn(remind(), this, QStringLiteral("remind")); });
    row->addWidget(b);
  }
  if (!supplier && partyHasPerm(c, QStringLiteral("chat_customers"))) {
    auto* b = actionCircle(w, QStringLiteral("custActMessage"), QStringLiteral("outlined/chat_bubble"), s[Txt::message]);
    const QString url = QStringLiteral("/chat?biz=") + p.businessId() + QStringLiteral("&party=") + p.id();
    connect(b, &QToolButton::clicked, this, [url] { AppRouter::instance().pushLocation(url); });
    row->addWidget(b);
  }
  if (wa) {
    auto* b = actionCircle(w, QStringLiteral("custActWhatsApp"), QStringLiteral("outlined/chat_bubble"), QStringLiteral("WhatsApp"));
    b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/chat_bubble"), 22, QColor(0x25, 0xD3, 0x66))));
    connect(b, &QToolButton::clicked, this, [this, n = *wa] { spawn(openWhatsApp(n), this, QStringLiteral("whatsapp")); });
    row->addWidget(b);
  }
  l->addLayout(row);
  return w;
}

QWidget* CustomerDetailScreen::khatasTab(QWidget* parent) {
  const Strings& s = currentStrings();
  AppDb& db = container_->read(dbProvider);
  const bool balances = partyHasPerm(*container_, QStringLiteral("view_balances"));
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("custKhatasTab"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  auto* search = new QLineEdit(w);
  search->setObjectName(QStringLiteral("custKhataSearch"));
  search->setPlaceholderText(s[Txt::searchKhataNoOrDesc]);
  search->setText(searchText_);
  search->setMinimumHeight(38);
  connect(search, &QLineEdit::textChanged, this, &CustomerDetailScreen::onKhataSearch);
  l->addWidget(search);
  auto* chips = new QHBoxLayout;
  chips->addStretch(1);
  const QStringList labels{QStringLiteral("Active"), s[Txt::pAll], s[Txt::navSettled]};
  for (int i = 0; i < 3; ++i) {
    auto* chip = new QPushButton(labels[i], w);
    chip->setObjectName(QStringLiteral("custKhataFilter") + QString::number(i));
    chip->setProperty("qirvaneButton", i == filter_ ? QStringLiteral("filled") : QStringLiteral("outlined"));
    connect(chip, &QPushButton::clicked, this, [this, i] { setKhataFilter(i); });
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  l->addLayout(chips);
  const bool delivered = query_.isEmpty() ? true : searchedDelivered_;
  const QList<db::Khata> kept = filterKhatas(query_.isEmpty() ? khatas_ : searched_, filter_);
  if (delivered && kept.isEmpty()) {
    auto* none = label(w, noEntriesText(s), 13, false, sky().muted);
    none->setObjectName(QStringLiteral("custKhatasNone"));
    none->setAlignment(Qt::AlignCenter);
    l->addWidget(none);
  }
  RedesignHomeQueries rq(db);
  Phase1Queries q(db);
  for (const db::Khata& k : kept) {
    const KhataCardText text = khataCardText(s, k, rq.khataItems(k.id()), q.entryCountOfKhata(k.id()));
    CustomerKhataRowView view;
    view.icon = k.balancePaisa() == 0 ? QStringLiteral("outlined/check_circle") : QStringLiteral("outlined/receipt_long");
    view.title = text.title;
    view.subtitle = text.subtitle;
    if (balances) {
      view.amount = formatPaisa(std::abs(k.balancePaisa()), currency());
      view.amountColor = money().forAmount(k.balancePaisa());
    }
    auto* b = new CustomerKhataRow(std::move(view), w);
    b->setObjectName(QStringLiteral("custKhata_") + k.id());
    const QString id = k.id();
    connect(b, &QAbstractButton::clicked, this, [id] { AppRouter::instance().pushLocation(QStringLiteral("/ledger/") + id); });
    l->addWidget(b);
  }
  return w;
}

QWidget* CustomerDetailScreen::hiddenNotice(QWidget* parent) {
  if (hidden_.count <= 0) return nullptr;
  const Strings& s = currentStrings();
  auto* w = card(parent);
  w->setObjectName(QStringLiteral("custHiddenNotice"));
  QPalette p = w->palette();
  QColor tint = sky().warn;
  tint.setAlphaF(0.1);
  p.setColor(QPalette::Window, tint);
  w->setPalette(p);
  auto* l = new QHBoxLayout(w);
  const QString text = hidden_.count == 1 ? s[Txt::oneKhataHiddenInGroup]
                                          : fill(s[Txt::nKhatasHiddenInGroup], {{QStringLiteral("{n}"), QString::number(hidden_.count)}});
  auto* t = label(w, text, 13, false, sky().ink);
  t->setObjectName(QStringLiteral("custHiddenText"));
  l->addWidget(t, 1);
  if (!hiddenGroups_.isEmpty()) {
    auto* see = new QPushButton(s[Txt::seeGroup], w);
    see->setProperty("qirvaneButton", QStringLiteral("text"));
    const QString id = hiddenGroups_.first().id();
    connect(see, &QPushButton::clicked, this, [id] { AppRouter::instance().pushLocation(QStringLiteral("/khata-group/") + id); });
    l->addWidget(see);
  }
  return w;
}

void CustomerDetailScreen::setKhataFilter(int f) {
  filter_ = f;
  rebuild();
}

void CustomerDetailScreen::onKhataSearch(const QString& text) {
  searchText_ = text;
  if (searchTimer_) TimerSource::current().cancel(searchTimer_);
  QPointer<CustomerDetailScreen> self(this);
  searchTimer_ = TimerSource::current().start(220, this, [self, text] {
    if (!self) return;
    self->searchTimer_ = 0;
    const QString next = text.trimmed();
    if (next == self->query_) return;
    self->query_ = next;
    self->watchSearch();
    self->rebuild();
  });
}

void CustomerDetailScreen::watchSearch() {
  delete searchCtx_.data();
  searchWatch_.reset();
  searched_.clear();
  searchedDelivered_ = false;
  if (query_.isEmpty() || !container_) return;
  searchCtx_ = new QObject(this);
  searchWatch_ = Phase1Queries(container_->read(dbProvider)).watchKhatasOfParty(id_, query_);
  searchWatch_->listen(searchCtx_, [this](const QList<db::Khata>& rows) {
    searched_ = rows;
    searchedDelivered_ = true;
    rebuild();
  });
}

QWidget* CustomerDetailScreen::guaranteesTab(QWidget* parent) {
  const Strings& s = currentStrings();
  const bool balances = partyHasPerm(*container_, QStringLiteral("view_balances"));
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("custGuaranteesTab"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  if (guarantees_.isEmpty()) return w;
  // The heading: what this tab lists.
  auto* heading = new QWidget(w);
  heading->setObjectName(QStringLiteral("custGuaranteesHeading"));
  auto* hl = new QVBoxLayout(heading);
  hl->setContentsMargins(0, 4, 0, 4);
  hl->setSpacing(2);
  QLabel* title = label(heading, s[Txt::guaranteeingForOthers], 15, true, sky().ink);
  title->setObjectName(QStringLiteral("custGuaranteesTitle"));
  hl->addWidget(title);
  QLabel* line = label(heading, s[Txt::allKhatasGuaranteed], 12, false, sky().muted);
  line->setObjectName(QStringLiteral("custGuaranteesSubtitle"));
  hl->addWidget(line);
  l->addWidget(heading);
  // The totals of the khatas this customer stands guarantor for, seen from the shop's side.
  auto* summary = new PartyBalanceCard(*container_, id_, currency(), balances,
                                       CustomerHomeQueries(container_->read(dbProvider)).watchGuaranteeingSummary(id_),
                                       true, w);
  summary->setObjectName(QStringLiteral("custGuaranteeSummary"));
  l->addWidget(summary);
  for (const GuaranteedKhata& g : guarantees_) {
    CustomerKhataRowView view;
    view.icon = QStringLiteral("outlined/handshake");
    view.title = g.ownerName;
    view.subtitle = s[Txt::navKhata] + QStringLiteral(" #") + khataNoLabel(g.khata.khataNoPrefix(), g.khata.khataNo(), g.khata.khataNoSuffix());
    if (balances) {
      view.amount = formatPaisa(std::abs(g.khata.balancePaisa()), currency());
      view.amountColor = money().forAmount(g.khata.balancePaisa());
    }
    auto* b = new CustomerKhataRow(std::move(view), w);
    b->setObjectName(QStringLiteral("custGuarantee_") + g.khata.id());
    const QString id = g.khata.id();
    connect(b, &QAbstractButton::clicked, this, [id] { AppRouter::instance().pushLocation(QStringLiteral("/ledger/") + id); });
    l->addWidget(b);
  }
  return w;
}

QWidget* CustomerDetailScreen::detailsTab(QWidget* parent) {
  const Strings& s = currentStrings();
  const db::Party& p = *party_;
  ProviderContainer& c = *container_;
  AppDb& db = c.read(dbProvider);
  const bool canEdit = partyHasPerm(c, QStringLiteral("edit_customer"));
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("custDetailsTab"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  const bool contact = partyHasPerm(c, QStringLiteral("view_customer_contact"));
  if (contact) {
    const QList<db::PartyPhone> phones = Phase1Queries(db).phonesOfParty(p.id());
    for (int i = 1; i < phones.size(); ++i)
      l->addWidget(detailRow(w, QStringLiteral("outlined/record_voice_over"), s[Txt::phone] + QLatin1Char(' ') + QString::number(i + 1),
                             phones[i].phone()));
    const QString wa = p.whatsapp().value_or(QString());
    if (!wa.isEmpty()) l->addWidget(detailRow(w, QStringLiteral("outlined/chat_bubble"), s[Txt::whatsappNumber], wa));
  }
  const QString email = p.email().value_or(QString());
  if (!email.isEmpty()) l->addWidget(detailRow(w, QStringLiteral("round/text_fields"), s[Txt::email], email));
  const QString cnic = p.cnicNumber().value_or(QString());
  const bool cnicPhotos = p.cnicPhotoUrl() || p.cnicPhotoBackUrl();
  if (!cnic.isEmpty() || cnicPhotos) {
    QToolButton* photos = nullptr;
    if (cnicPhotos) {
      photos = new QToolButton;
      photos->setObjectName(QStringLiteral("custCnicPhotos"));
      photos->setAutoRaise(true);
      photos->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      photos->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 18, sky().brand)));
      photos->setText(s[Txt::photos]);
      connect(photos, &QToolButton::clicked, this, [this] {
        cnicShown_ = !cnicShown_;
        rebuild();
      });
    }
    l->addWidget(detailRow(w, QStringLiteral("outlined/description"), s[Txt::cnicNumber], cnic.isEmpty() ? QStringLiteral("\u2014") : cnic, photos));
  }
  if (cnicShown_ && cnicPhotos) {
    auto* row = new QHBoxLayout;
    const QList<std::tuple<QString, std::optional<QString>, QString>> cnicSlots{
        {QStringLiteral("cnic_front"), p.cnicPhotoUrl(), s[Txt::cnicFront]}, {QStringLiteral("cnic_back"), p.cnicPhotoBackUrl(), s[Txt::cnicBack]}};
    for (const auto& [slot, key, caption] : cnicSlots) {
      if (!key) continue;
      auto* box = new QWidget(w);
      box->setObjectName(QStringLiteral("custCnicThumb_") + slot);
      auto* bl = new QVBoxLayout(box);
      bl->setContentsMargins(0, 0, 0, 0);
      auto* img = new R2Image(c, *key, ImageFit::cover, std::nullopt, box);
      img->setMinimumHeight(90);
      bl->addWidget(img);
      auto* open = new QPushButton(caption, box);
      open->setProperty("qirvaneButton", QStringLiteral("text"));
      const QString k = *key, sl = slot, pid = p.id();
      connect(open, &QPushButton::clicked, this, [this, k, sl, pid, canEdit] {
        std::function<void()> remove;
        if (canEdit)
          remove = [this, sl, pid] {
            if (!container_) return;
            container_->read(partyRepoProvider).setPartyImage(currentActorId(), std::nullopt, pid, sl);
            requestSync(*container_, this);
          };
        spawn(showImagePreview(this, std::nullopt, k, {}, remove), this, QStringLiteral("cnic photo"));
      });
      bl->addWidget(open);
      row->addWidget(box, 1);
    }
    l->addLayout(row);
  }
  const QString address = p.address().value_or(QString());
  if (!address.isEmpty()) l->addWidget(detailRow(w, QStringLiteral("outlined/home"), s[Txt::address], address));
  // Custom fields.
  QHash<QString, db::CustomFieldDef> defs;
  for (const db::CustomFieldDef& d : Phase1Queries(db).fieldDefs(p.businessId())) defs.insert(d.id(), d);
  for (const db::CustomFieldValue& v : Phase1Queries(db).fieldValuesOfParty(p.id())) {
    const auto d = defs.constFind(v.defId());
    const QString value = v.value().value_or(QString());
    if (d == defs.constEnd() || value.isEmpty()) continue;
    if (d->type() == QLatin1String("photo")) {
      auto* b = new QPushButton(d->label() + QStringLiteral("  \u203A"), w);
      b->setProperty("qirvaneButton", QStringLiteral("outlined"));
      connect(b, &QPushButton::clicked, this, [this, value] { spawn(showImagePreview(this, std::nullopt, value), this, QStringLiteral("photo")); });
      l->addWidget(b);
    } else {
      l->addWidget(detailRow(w, QStringLiteral("outlined/local_offer"), d->label(), value));
    }
  }
  // Groups.
  {
    auto* g = card(w);
    g->setObjectName(QStringLiteral("custGroupsCard"));
    auto* gl = new QVBoxLayout(g);
    gl->addWidget(label(g, QStringLiteral("Groups"), 14, true, sky().ink));
    auto* chips = new QHBoxLayout;
    const QList<db::Tag> tags = Phase4Queries(db).watchTags(p.businessId())->value();
    QSet<QString> mine;
    for (const db::PartyTag& t : Phase4Queries(db).partyTagsOf(p.id())) mine.insert(t.tagId());
    int shown = 0;
    for (const db::Tag& t : tags) {
      if (!mine.contains(t.id())) continue;
      ++shown;
      auto* chip = new QToolButton(g);
      chip->setObjectName(QStringLiteral("custGroupChip_") + t.id());
      chip->setText(t.name() + (canEdit ? QStringLiteral("  \u2715") : QString()));
      const QString id = t.id();
      if (canEdit) connect(chip, &QToolButton::clicked, this, [this, id] { toggleGroup(id, false); });
      chips->addWidget(chip);
    }
    if (shown == 0 && !canEdit) chips->addWidget(label(g, s[Txt::noGroupsYet], 13, false, sky().muted));
    if (canEdit) {
      auto* add = new QToolButton(g);
      add->setObjectName(QStringLiteral("custGroupAdd"));
      add->setText(QStringLiteral("+ ") + s[Txt::addGroup]);
      connect(add, &QToolButton::clicked, this, [this] {
        SheetBuilder builder = [this]() -> QWidget* {
    QWidget* parent = nullptr;
          auto* sheet = new QWidget(parent);
          sheet->setObjectName(QStringLiteral("custAddGroupSheet"));
          auto* sl = new QVBoxLayout(sheet);
          sl->addWidget(label(sheet, QStringLiteral("Groups"), 18, true));
          if (!container_ || !party_) return sheet;
          AppDb& db2 = container_->read(dbProvider);
          const QList<db::Tag> all = Phase4Queries(db2).watchTags(party_->businessId())->value();
          QSet<QString> have;
          for (const db::PartyTag& t : Phase4Queries(db2).partyTagsOf(party_->id())) have.insert(t.tagId());
          if (all.isEmpty()) sl->addWidget(label(sheet, currentStrings()[Txt::noGroupsYet], 13, false, sky().muted));
          QPointer<CustomerDetailScreen> self(this);
          for (const db::Tag& t : all) {
            auto* chip = new QCheckBox(t.name(), sheet);
            chip->setObjectName(QStringLiteral("custGroupPick_") + t.id());
            chip->setChecked(have.contains(t.id()));
            const QString id = t.id();
            connect(chip, &QCheckBox::toggled, sheet, [self, id](bool on) {
              if (self) self->toggleGroup(id, on);
            });
            sl->addWidget(chip);
          }
          auto* row = new QHBoxLayout;
          auto* name = new QLineEdit(sheet);
          name->setObjectName(QStringLiteral("custNewGroupName"));
          name->setPlaceholderText(currentStrings()[Txt::addGroup]);
          auto* addBtn = new QPushButton(currentStrings()[Txt::add], sheet);
          addBtn->setObjectName(QStringLiteral("custNewGroupAdd"));
          connect(addBtn, &QPushButton::clicked, sheet, [self, name, sheet] {
            const QString n = name->text().trimmed();
            if (n.isEmpty() || !self || !self->container_ || !self->party_) return;
            ProviderContainer& cc = *self->container_;
            const QString business = self->party_->businessId();
            const QString tag = cc.read(tagRepoProvider).create(business, currentActorId(), n);
            cc.read(tagRepoProvider).addMember(business, tag, self->party_->id(), currentActorId());
            requestSync(cc, &cc);
            name->clear();
            if (NavStack* nav = NavStack::of(sheet)) nav->pop();
          });
          row->addWidget(name, 1);
          row->addWidget(addBtn);
          sl->addLayout(row);
          sl->addStretch(1);
          return sheet;
        };
        SheetOptions opts;
        opts.showDragHandle = true;
        openAppSheet(this, builder, opts);
      });
      chips->addWidget(add);
    }
    chips->addStretch(1);
    gl->addLayout(chips);
    l->addWidget(g);
  }
  // Customer alerts.
  if (!p.linkedUserId().value_or(QString()).isEmpty() && canEdit) {
    const int off = ownAlertsOff(decodePartyAlertPrefs(p.alertPrefs()));
    auto* b = new QPushButton(s[Txt::customerAlerts] + QStringLiteral(":  ") +
                                  (off > 0 ? QString::number(off) + QLatin1Char(' ') + s[Txt::offLower] : s[Txt::allOn]) +
                                  QStringLiteral("  \u203A"),
                              w);
    b->setObjectName(QStringLiteral("custAlertsRow"));
    b->setProperty("qirvaneButton", QStringLiteral("outlined"));
    connect(b, &QPushButton::clicked, this, [this] { spawn(openAlertsSheet(), this, QStringLiteral("alerts")); });
    l->addWidget(b);
  }
  // Rating (private).
  {
    auto* r = card(w);
    r->setObjectName(QStringLiteral("custRatingCard"));
    auto* rl = new QVBoxLayout(r);
    rl->addWidget(label(r, s[Txt::ratingPrivate], 13, true, sky().ink));
    auto* stars = new QHBoxLayout;
    const qint64 rating = p.rating().value_or(0);
    for (int n = 1; n <= 5; ++n) {
      auto* st = new QToolButton(r);
      st->setObjectName(QStringLiteral("custStar") + QString::number(n));
      st->setAutoRaise(true);
      st->setEnabled(canEdit);
      st->setIcon(QIcon(IconRegistry::pixmap(n <= rating ? QStringLiteral("round/star") : QStringLiteral("round/star_outline"), 24, sky().gold)));
      const QString id = p.id();
      const std::optional<QString> note = p.ratingNote();
      connect(st, &QToolButton::clicked, this, [this, id, n, note] {
        if (!container_) return;
        container_->read(partyRepoProvider).setRating(id, n, note);
        requestSync(*container_, this);
      });
      stars->addWidget(st);
    }
    stars->addStretch(1);
    rl->addLayout(stars);
    const QString note = p.ratingNote().value_or(QString()).trimmed();
    if (!note.isEmpty()) rl->addWidget(label(r, note, 13, false, sky().muted));
    l->addWidget(r);
  }
  return w;
}

QWidget* CustomerDetailScreen::tabsAndBody(QWidget* parent) {
  const Strings& s = currentStrings();
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  const bool hasGuarantees = !guarantees_.isEmpty();
  const int eff = effectiveTab();
  if (QWidget* notice = hiddenNotice(w)) l->addWidget(notice);
  auto* bar = new QHBoxLayout;
  auto tabButton = [&](int index, const QString& text) {
    auto* b = new QPushButton(text, w);
    b->setObjectName(QStringLiteral("custTab") + QString::number(index));
    b->setProperty("qirvaneButton", index == eff ? QStringLiteral("filled") : QStringLiteral("text"));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(b, &QPushButton::clicked, this, [this, index] { setTab(index); });
    bar->addWidget(b);
  };
  tabButton(0, s[Txt::khatas] + QStringLiteral(" (") + QString::number(khatas_.size()) + QLatin1Char(')'));
  if (hasGuarantees) tabButton(1, s[Txt::guarantees]);
  tabButton(2, s[Txt::details]);
  l->addLayout(bar);
  if (eff == 0) l->addWidget(khatasTab(w));
  else if (eff == 1) l->addWidget(guaranteesTab(w));
  else l->addWidget(detailsTab(w));
  return w;
}

void CustomerDetailScreen::rebuild() {
  if (!container_) return;
  QWidget* focused = QApplication::focusWidget();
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
  if (giveUpTimer_) {
    TimerSource::current().cancel(giveUpTimer_);
    giveUpTimer_ = 0;
  }
  barTitle_->setText(QString());
  menu_->setVisible(true);
  auto columnOf = [this](QWidget* parent) {
    auto* col = new QWidget(parent);
    auto* cl = new QVBoxLayout(col);
    cl->setContentsMargins(16, 8, 16, 16);
    cl->setSpacing(12);
    QWidget* hero = heroCard(nullptr);
    auto* pulse = new HighlightPulse(hero, 18, col);
    auto* pulseLayout = new QVBoxLayout(pulse);
    pulseLayout->setContentsMargins(0, 0, 0, 0);
    pulseLayout->addWidget(hero);
    pulse->setObjectName(QStringLiteral("custHeroPulse"));
    pulse->setActive(focusKind_ == QStringLiteral("party"));
    cl->addWidget(pulse);
    auto* balance = new PartyBalanceCard(*container_, party_->id(), currency(),
                                         partyHasPerm(*container_, QStringLiteral("view_balances")), {}, true, col);
    cl->addWidget(balance);
    if (partyHasPerm(*container_, QStringLiteral("add_khata"))) {
      auto* nk = new QPushButton(QStringLiteral("+  ") + currentStrings()[Txt::newKhata], col);
      nk->setObjectName(QStringLiteral("custNewKhata"));
      nk->setProperty("qirvaneButton", QStringLiteral("filled"));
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
    auto* leftScroll = scrollOf(left, body_);
    leftScroll->setFixedWidth(400);
    bl->addWidget(leftScroll);
    bl->addSpacing(20);
    bl->addWidget(scrollOf(right, body_), 1);
  } else {
    auto [col, cl] = columnOf(nullptr);
    cl->addWidget(tabsAndBody(col));
    cl->addStretch(1);
    col->setMaximumWidth(isWide(this) ? 720 : QWIDGETSIZE_MAX);
    auto* holder = new QWidget;
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(col, 1, Qt::AlignTop | Qt::AlignHCenter);
    bl->addWidget(scrollOf(holder, body_), 1);
  }
  layout_->addWidget(body_, 1);
  scheduleRender();
}

void CustomerDetailScreen::render() {
  QPalette p = palette();
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, sky().ink)));
  back_->setVisible(!inSplit(this));
  menu_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, sky().ink)));
  menu_->setEnabled(!busy_);
}

QCoro::Task<> CustomerDetailScreen::remind() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  ProviderContainer& c = *container_;
  const db::Party p = *party_;
  const Strings& s = currentStrings();
  QPointer<ProviderContainer> cp(&c);
  std::function<void()> noLogin = [self, cp] {
    if (!self || !cp) return;
    SnackOptions o;
    if (partyHasPerm(*cp, QStringLiteral("create_customer_login")) && cp->read(customerLoginSeamProvider).available()) {
      o.actionLabel = currentStrings()[Txt::createAppLogin];
      o.onAction = [self] {
        if (self) spawn(self->promptCreateLogin(), self, QStringLiteral("create login"));
      };
    }
    showSnack(self, currentStrings()[Txt::noAppLoginYet], o);
  };
  if (p.linkedUserId().value_or(QString()).isEmpty()) {
    noLogin();
    co_return;
  }
  ReminderRepo& reminders = c.read(reminderRepoProvider);
  if (const auto left = reminders.reminderCooldownLeft(p.id())) {
    showSnack(this, s[Txt::remindAgainIn] + QLatin1Char(' ') + ReminderRepo::formatCooldown(*left));
    co_return;
  }
  const CustomerHomeSummary summary = CustomerHomeQueries(c.read(dbProvider)).watchCustomerHomeSummary(p.id())->value();
  const std::optional<QString> body = reminderBody(s, summary, currency());
  if (!body) {
    // Nothing is owed: a reminder would ask the customer for money they do not owe.
    showSnack(this, s[Txt::ptyNothingToRemind]);
    co_return;
  }
  const int sent = reminders.blast(*body, p.businessId(), {p}, s[Txt::navReminders]);
  requestSync(c, &c);
  if (!self) co_return;
  if (sent < 1) noLogin();
  else showSnack(this, s[Txt::reminderSent]);
}

void CustomerDetailScreen::toggleGroup(const QString& tagId, bool add) {
  if (!container_ || !party_) return;
  ProviderContainer& c = *container_;
  TagRepo& tags = c.read(tagRepoProvider);
  const QString business = party_->businessId();
  if (add) {
    tags.addMember(business, tagId, party_->id(), currentActorId());
  } else {
    QStringList keep;
    for (const db::PartyTag& m : Phase4Queries(c.read(dbProvider)).partyTagsForTag(tagId))
      if (m.partyId() != party_->id()) keep << m.partyId();
    tags.setMembers(business, tagId, currentActorId(), keep);
  }
  requestSync(c, &c);
  rebuild();
}

QCoro::Task<> CustomerDetailScreen::openAlertsSheet() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const db::Party p = *party_;
  auto own = std::make_shared<QMap<QString, bool>>(decodePartyAlertPrefs(p.alertPrefs()));
  const PartyAlertRules rules = loadPartyAlertRules(container_->read(dbProvider), p.businessId());
  SheetBuilder builder = [self, own, rules, p]() -> QWidget* {
    QWidget* parent = nullptr;
    const Strings& s = currentStrings();
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("custAlertsSheet"));
    auto* l = new QVBoxLayout(w);
    l->addWidget(label(w, s[Txt::customerAlerts], 18, true));
    l->addWidget(label(w, s[Txt::customerAlertsHelp], 13, false, sky().muted));
    for (const QString& kind : partyAlertKinds()) {
      auto* sw = new QCheckBox(partyAlertLabel(s, kind), w);
      sw->setObjectName(QStringLiteral("custAlert_") + kind);
      sw->setChecked(effectiveAlert(rules, *own, p.id(), kind));
      QObject::connect(sw, &QCheckBox::toggled, w, [self, own, rules, p, kind](bool on) {
        *own = withAlertChoice(*own, rules, p.id(), kind, on);
        if (!self || !self->container_) return;
        QList<std::pair<QString, bool>> prefs;
        for (auto it = own->constBegin(); it != own->constEnd(); ++it) prefs.append({it.key(), it.value()});
        self->container_->read(partyRepoProvider).setAlertPrefs(p.id(), prefs);
        requestSync(*self->container_, self->container_);
      });
      l->addWidget(sw);
    }
    l->addStretch(1);
    return w;
  };
  SheetOptions opts;
  opts.showDragHandle = true;
  auto sheet = showAppSheet(this, builder, opts);
  co_await sheet;
}

QCoro::Task<> CustomerDetailScreen::openAppLoginSheet() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  LoginBusy busy = [self](bool on) {
    if (!self) return;
    self->busy_ = on;
    self->scheduleRender();
  };
  auto sheet = qirvane::openAppLoginSheet(this, *container_, *party_, busy);
  co_await sheet;
}

QCoro::Task<> CustomerDetailScreen::promptCreateLogin() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const QList<db::PartyPhone> phones = Phase1Queries(container_->read(dbProvider)).phonesOfParty(party_->id());
  LoginBusy busy = [self](bool on) {
    if (!self) return;
    self->busy_ = on;
    self->scheduleRender();
  };
  auto creating = createCustomerLogin(this, *container_, *party_, phones.isEmpty() ? QString() : phones.first().phone(), busy);
  co_await creating;
}

QCoro::Task<> CustomerDetailScreen::deleteParty() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const Strings& s = currentStrings();
  const QString id = party_->id();
  auto asking = confirmDialog(this, s[Txt::deleteCustomerQ], s[Txt::deleteCustomer], s[Txt::deleteAction], s[Txt::cancel]);
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  ProviderContainer& c = *self->container_;
  const LedgerResult r = c.read(partyRepoProvider).moveToTrash(id, currentActorId(), /*gateApproval=*/true);
  if (r != LedgerResult::Written) {  // the customer stays, and the page says why
    showSnack(self, partyRefusalText(s, r), SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  requestSync(c, &c);
  if (self) AppRouter::instance().go(QStringLiteral("/"));
}

QCoro::Task<> CustomerDetailScreen::moveOrCopy(bool move) {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  ProviderContainer& c = *container_;
  const std::optional<QString> user = currentUserId();
  const std::optional<QString> active = activeBusinessIdOf(c);
  if (!user || !active) co_return;
  const CustomerTransferSeam seam = c.read(customerTransferSeamProvider);
  if (!seam.transfer) co_return;
  QList<db::Business> others;
  const QList<db::Business> ownedRows = Phase2Queries(c.read(dbProvider)).watchOwnedBusinesses(*user)->value();  // a copy: the watch goes with this statement
  for (const db::Business& b : ownedRows)
    if (b.id() != *active) others << b;
  const Strings& s = currentStrings();
  if (others.isEmpty()) {
    showSnack(this, s[Txt::noOtherBusiness]);
    co_return;
  }
  auto* dlg = new QDialog(this);
  dlg->setObjectName(QStringLiteral("custChooseBusiness"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  auto* l = new QVBoxLayout(dlg);
  l->addWidget(label(dlg, s[Txt::chooseABusiness], 16, true));
  auto chosen = std::make_shared<int>(-1);
  for (int i = 0; i < others.size(); ++i) {
    auto* b = new QPushButton(others[i].name(), dlg);
    b->setObjectName(QStringLiteral("custBusiness_") + others[i].id());
    connect(b, &QPushButton::clicked, dlg, [dlg, chosen, i] {
      *chosen = i;
      dlg->accept();
    });
    l->addWidget(b);
  }
  auto closed = runDialog(dlg);
  co_await closed;
  if (!self || *chosen < 0 || !self->container_) co_return;
  const db::Business target = others[*chosen];
  const QString title = move ? s[Txt::moveToAnotherBusiness] : s[Txt::copyToAnotherBusiness];
  auto asking = confirmDialog(self, self->party_->name() + QStringLiteral(" \u2192 ") + target.name(), title, QStringLiteral("OK"),
                              currentStrings()[Txt::cancel]);
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_ || !self->party_) co_return;
  // The chosen business must be one this user may write into, checked right before the write.
  if (!mayActInBusiness(self->container_->read(dbProvider), *user, target.id())) {
    showSnack(self, currentStrings()[Txt::ptyNoAccessToBusiness]);
    co_return;
  }
  const QString partyId = self->party_->id();
  std::function<QCoro::Task<>()> work = [seam, user, active, move, partyId, target]() -> QCoro::Task<> {
    return [](CustomerTransferSeam sm, QString u, QString from, bool mv, QString pid, QString to) -> QCoro::Task<> {
      sm.transfer(u, from, mv, pid, to);
      co_return;
    }(seam, *user, *active, move, partyId, target.id());
  };
  auto running = runWithProgressVoid(self, work, title, false, QStringList{});
  co_await running;
  if (!self || !self->container_) co_return;
  requestSync(*self->container_, self->container_);
  showSnack(self, move ? currentStrings()[Txt::customerMoved] : currentStrings()[Txt::customerCopied]);
  if (move) AppRouter::instance().pop();
}

QCoro::Task<> CustomerDetailScreen::statement(bool asPng) {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const db::Party p = *party_;
  auto gate = docGenApprovalOk(this, *container_, QStringLiteral("statement_person"), QStringLiteral("Statement for ") + p.name(), p.id());
  const bool ok = co_await gate;
  if (!ok || !self || !self->container_) co_return;
  AppDb& db = self->container_->read(dbProvider);
  const QDateTime now = Clock::current().now();
  pdf::DocEnv env;
  env.currency = self->currency();
  env.now = now;
  env.language = currentStrings().language();
  if (const auto b = query::queryOne<db::BusinessesTable>(db.connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ?"), p.businessId())) {
    pdf::PdfBusinessInfo info;
    info.id = b->id();
    info.name = b->name();
    info.type = b->type().value_or(QString());
    info.address = b->address().value_or(QString());
    info.email = b->email().value_or(QString());
    info.taxNumber = b->taxNumber().value_or(QString());
    info.phonesJson = b->phonesJson();
    info.settingsJson = b->settingsJson();
    info.currency = b->currency();
    env.chrome.business = info;
  }
  env.chrome.now = now;
  env.chrome.signedIn = currentUserId().has_value();
  QList<pdf::KhataDocData> khatas;
  for (const QString& id : pdf::loadPartyKhataIds(db.connection(), p.id())) khatas << pdf::loadKhataDocData(db.connection(), id, now);
  const std::optional<pdf::DocParty> docParty = pdf::loadDocParty(db.connection(), p.id());
  if (!docParty) co_return;
  pdf::PresentContext ctx;
  ctx.strings = &currentStrings();
  ctx.mounted = [self] { return !self.isNull(); };
  ctx.snack = [self](const QString& m) {
    if (self) showSnack(self, m);
  };
  ctx.choose = [self](const QString& fileName) -> QCoro::Task<pdf::DocChoice> {
    return docReadyDialog(self, fileName, currentStrings());
  };
  std::function<QCoro::Task<bool>()> work = [ctx, env, khatas, docParty, asPng]() {
    return pdf::sharePartyStatementPdf(ctx, env, khatas, *docParty, asPng);
  };
  auto running = runWithProgress<bool>(self, work, QStringLiteral("Creating statement"), true, QStringList{});
  const bool made = co_await running;
  if (!self || !self->container_) co_return;
  if (made) {
    AppDb& db2 = self->container_->read(dbProvider);
    db2.transaction([&] {
      OutboxTx(db2).writeEditLog({QStringLiteral("create"), currentActorId(), p.businessId(), p.id(), QStringLiteral("statement"), std::nullopt,
                                  Payload().set("party_id", p.id()).set("amount_paisa", p.balancePaisa())});
    });
    requestSync(*self->container_, self->container_);
  } else {
    showSnack(self, noEntriesText(currentStrings()));
  }
}

namespace {

// A call-note step of the menu: the next call for the customer's owed khatas, or the
// call history; the menu comes back when nothing was saved.
QCoro::Task<> custCallStep(QPointer<CustomerDetailScreen> self, QPointer<ProviderContainer> c, QString partyId, bool next) {
  if (!self || !c) co_return;
  bool done = false;
  if (next) {
    auto step = openNextCallForParty(self, *c, partyId);
    done = co_await step;
  } else {
    auto step = showCallHistory(self, *c, partyId);
    co_await step;
  }
  if (!done && self) {
    auto menu = self->openMenu();
    co_await menu;
  }
}

}  // namespace

QCoro::Task<> CustomerDetailScreen::openMenu() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  ProviderContainer& c = *container_;
  const db::Party p = *party_;
  const Strings& s = currentStrings();
  QList<SheetAction> actions;
  if (partyHasPerm(c, QStringLiteral("customer_statement"))) {
    SheetAction st;
    st.icon = QStringLiteral("outlined/description");
    st.label = QStringLiteral("Statement");
    st.key = QStringLiteral("custMenuStatement");
    st.onSelect = [self] {
      if (self) spawn(self->statement(false), self, QStringLiteral("statement"));
    };
    st.trailing << SheetTrailing{QStringLiteral("outlined/description"), [self] {
                                   if (self) spawn(self->statement(false), self, QStringLiteral("statement"));
                                 },
                                 s[Txt::sendAsPdf]};
    st.trailing << SheetTrailing{QStringLiteral("round/share"), [self] {
                                   if (self) spawn(self->statement(true), self, QStringLiteral("statement image"));
                                 },
                                 s[Txt::sendAsImage]};
    if (partyHasPerm(c, QStringLiteral("edit_business")))
      st.trailing << SheetTrailing{QStringLiteral("outlined/settings"),
                                   [] { AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=statement_person")); },
                                   textOr(s.extraTexts(), QStringLiteral("docCustomizeTitle"), s[Txt::customize])};
    actions << st;
  }
  if (p.kind() == QStringLiteral("customer")) {
    const bool logCalls = partyHasPerm(c, QStringLiteral("log_calls"));
    const bool viewCalls = partyHasPerm(c, QStringLiteral("view_calls"));
    const QPointer<ProviderContainer> cp(&c);
    const std::function<void()> history = [self, cp, id = p.id()] {
      if (self) spawn(custCallStep(self, cp, id, false), self, QStringLiteral("call history"));
    };
    if (logCalls) {
      SheetAction nc;
      nc.icon = QStringLiteral("outlined/record_voice_over");
      nc.label = s[Txt::nextCall];
      nc.key = QStringLiteral("custMenuNextCall");
      nc.onSelect = [self, cp, id = p.id()] {
        if (self) spawn(custCallStep(self, cp, id, true), self, QStringLiteral("next call"));
      };
      if (viewCalls) nc.trailing << SheetTrailing{QStringLiteral("outlined/history"), history, s[Txt::callHistory]};
      actions << nc;
    } else if (viewCalls) {
      SheetAction ch;
      ch.icon = QStringLiteral("outlined/history");
      ch.label = s[Txt::callHistory];
      ch.key = QStringLiteral("custMenuCallHistory");
      ch.onSelect = history;
      actions << ch;
    }
  }
  if (partyHasPerm(c, QStringLiteral("edit_customer"))) {
    SheetAction a;
    a.icon = QStringLiteral("round/edit");
    a.label = QStringLiteral("Edit profile");
    a.key = QStringLiteral("custMenuEdit");
    const QString url = QStringLiteral("/party/") + p.id() + QStringLiteral("/edit?kind=") + p.kind();
    a.onSelect = [url] { AppRouter::instance().pushLocation(url); };
    actions << a;
  }
  const std::optional<QString> mode = c.read(appModeProvider).value();
  if (mode == appmode::kShopkeeper && c.read(customerTransferSeamProvider).transfer) {
    SheetAction mv;
    mv.icon = QStringLiteral("outlined/swap_horiz");
    mv.label = s[Txt::moveToAnotherBusiness];
    mv.key = QStringLiteral("custMenuMove");
    mv.onSelect = [self] {
      if (self) spawn(self->moveOrCopy(true), self, QStringLiteral("move"));
    };
    actions << mv;
    SheetAction cp;
    cp.icon = QStringLiteral("round/content_paste");
    cp.label = s[Txt::copyToAnotherBusiness];
    cp.key = QStringLiteral("custMenuCopy");
    cp.onSelect = [self] {
      if (self) spawn(self->moveOrCopy(false), self, QStringLiteral("copy"));
    };
    actions << cp;
  }
  if (partyHasPerm(c, QStringLiteral("delete_customer"))) {
    SheetAction d;
    d.icon = QStringLiteral("round/delete");
    d.label = s[Txt::deleteCustomer];
    d.danger = true;
    d.key = QStringLiteral("custMenuDelete");
    d.onSelect = [self] {
      if (self) spawn(self->deleteParty(), self, QStringLiteral("delete"));
    };
    actions << d;
  }
  if (actions.isEmpty()) co_return;
  auto showing = showActionSheet(this, actions);
  co_await showing;
}

}  // namespace qirvane
