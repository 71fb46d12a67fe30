#include "features/suppliers/supplier_details_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

QList<SupplierDetailRow> supplierDetailRows(const Strings& s, const db::Party& party, const QList<db::PartyPhone>& phones) {
  using A = SupplierDetailRow::Action;
  QList<SupplierDetailRow> out;
  const auto add = [&](const QString& key, const QString& label, const QString& icon, const std::optional<QString>& value, A action) {
    const QString v = value.value_or(QString()).trimmed();
    if (!v.isEmpty()) out.append({key, label, icon, v, action});
  };
  add(QStringLiteral("shop"), s[Txt::shopName], QStringLiteral("outlined/storefront"), party.shopName(), A::none);
  for (int i = 0; i < phones.size(); ++i)
    out.append({QStringLiteral("phone%1").arg(i + 1), phones.size() == 1 ? QStringLiteral("Phone") : s[Txt::phone] + QLatin1Char(' ') + QString::number(i + 1),
                QStringLiteral("round/phone"), phones[i].phone().trimmed(), A::call});
  add(QStringLiteral("whatsapp"), s[Txt::whatsappNumber], QStringLiteral("round/chat"), party.whatsapp(), A::whatsApp);
  add(QStringLiteral("address"), s[Txt::address], QStringLiteral("round/location_on"), party.address(), A::none);
  add(QStringLiteral("email"), QStringLiteral("Email"), QStringLiteral("round/alternate_email"), party.email(), A::email);
  add(QStringLiteral("cnic"), s[Txt::cnicNumber], QStringLiteral("outlined/badge"), party.cnicNumber(), A::none);
  return out;
}

namespace {
// The green of WhatsApp's own mark, for the row's open-outside sign.
const QColor kWhatsAppGreen(0x25, 0xD3, 0x66);

void detailsInk(QLabel* l, const QColor& c, qreal px, int weight) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}
// A row that does something: a button to the keyboard and to screen readers, tapped
// anywhere on its card.
class DetailButton : public QAbstractButton {
 public:
  DetailButton(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [tap = std::move(onTap)] { tap(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The card's own style sheet draws it; the layout holds what it says.
    QStyleOption o;
    o.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &o, &p, this);
  }
};
}  // namespace

SupplierDetailsScreen::SupplierDetailsScreen(ProviderContainer& container, QString partyId, QWidget* parent)
    : Screen(parent), container_(&container), partyId_(std::move(partyId)) {
  setObjectName(QStringLiteral("SupplierDetailsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  edit_ = bar_->addAction(QStringLiteral("supDetailsEdit"), QStringLiteral("round/edit"), QString());
  const QString editLoc = QStringLiteral("/party/") + partyId_ + QStringLiteral("/edit?kind=supplier");
  connect(edit_, &QToolButton::clicked, this, [editLoc] { AppRouter::instance().pushLocation(editLoc); });
  body_ = new QWidget;
  body_->setMaximumWidth(1360);
  list_ = new QVBoxLayout(body_);
  list_->setContentsMargins(16, 8, 16, 24);
  list_->setSpacing(10);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("supDetailsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(centredBody(scroll, body_));
  scroll->viewport()->setAutoFillBackground(false);
  scroll->widget()->setAutoFillBackground(false);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("supDetailsMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll, 1);
  l->addWidget(message_, 1);

  // The party and its numbers in one watched read: the page follows both tables, so a
  // number that reaches the device after its party row (a pull brings them apart) shows.
  AppDb& db = container.read(dbProvider);
  partyWatch_ = db.watch<SupplierDetailsRead>([&db, id = partyId_] {
    SupplierDetailsRead read;
    Phase1Queries q(db);
    read.party = q.getParty(id);
    if (read.party) read.phones = q.phonesOfParty(id);
    return read;
  });
  partyWatch_->listen(this, [this](const SupplierDetailsRead& read) {
    party_ = read.party;
    phones_ = read.phones;
    partyRead_ = true;
    scheduleRender();
  });
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(myMembershipProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(suppliersEnabledProvider, this, [this](auto&) { scheduleRender(); });
  scheduleRender();
}

SupplierDetailsScreen::~SupplierDetailsScreen() = default;

void SupplierDetailsScreen::act(const SupplierDetailRow& row) {
  using A = SupplierDetailRow::Action;
  switch (row.action) {
    case A::call: spawn(dialPhone(row.value), this, QStringLiteral("supplier details call")); break;
    case A::whatsApp: spawn(openWhatsApp(row.value), this, QStringLiteral("supplier details whatsapp")); break;
    case A::email: spawn(openEmail(row.value), this, QStringLiteral("supplier details email")); break;
    case A::none: break;
  }
}

void SupplierDetailsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  detailsInk(message_, t.muted, 15, 500);
  auto* scroll = findChild<QScrollArea*>(QStringLiteral("supDetailsScroll"));
  const bool ok = suppliersAllowed(*container_);
  const bool live = party_ && !party_->deletedAt();
  const bool manage = container_->read(hasPermProvider(QStringLiteral("manage_suppliers")));
  if (!ok || !live) {
    setOneLineBarTitle(bar_, s[Txt::details]);
    edit_->hide();
    scroll->hide();
    message_->show();
    message_->setText(!ok ? s[Txt::noAccessToThis] : partyRead_ ? s[Txt::noResults] : QString());
    return;
  }
  // The party's name on one line, cut with an ellipsis.
  setOneLineBarTitle(bar_, party_->name());
  edit_->setVisible(manage);
  edit_->setToolTip(s[Txt::pEdit]);
  rows_ = supplierDetailRows(s, *party_, phones_);
  scroll->setVisible(!rows_.isEmpty() || manage);
  message_->setVisible(rows_.isEmpty());
  if (rows_.isEmpty()) message_->setText(s[Txt::btNothingSaved]);
  QString key = QString::number(manage) + QString::number(int(t.brightness)) + appLanguageName(s.language());
  for (const auto& r : rows_) key += QLatin1Char('|') + r.label + QLatin1Char('=') + r.value;
  if (key == shownKey_) return;
  shownKey_ = key;
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  QPointer<SupplierDetailsScreen> self(this);
  for (const SupplierDetailRow& r : rows_) {
    const bool tappable = r.action != SupplierDetailRow::Action::none;
    QWidget* card = nullptr;
    if (tappable) {
      card = new DetailButton([self, r] {
        if (self) self->act(r);
      }, body_);
      card->setAccessibleName(r.label + QStringLiteral(": ") + r.value);
    } else {
      card = new QWidget(body_);
      card->setAttribute(Qt::WA_StyledBackground);
    }
    card->setObjectName(QStringLiteral("supDetail_") + r.key);
    card->setStyleSheet(QStringLiteral("#supDetail_%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(r.key, t.card.name(), t.line.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    if (r.action == SupplierDetailRow::Action::whatsApp) {
      // WhatsApp carries its own mark.
      auto* mark = new WhatsAppIcon(22, card);
      mark->setObjectName(QStringLiteral("supDetailWhatsAppMark"));
      row->addWidget(mark, 0, Qt::AlignVCenter);
    } else {
      auto* icon = new QLabel(card);
      icon->setObjectName(QStringLiteral("supDetailIcon"));
      icon->setPixmap(IconRegistry::pixmap(r.icon, 22, t.accent, devicePixelRatioF()));
      row->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new QLabel(r.label, card);
    detailsInk(label, t.muted, 12, 500);
    auto* value = new QLabel(r.value, card);
    value->setObjectName(QStringLiteral("supDetailValue"));
    value->setWordWrap(true);
    value->setTextFormat(Qt::PlainText);
    detailsInk(value, t.ink, 15, 600);
    texts->addWidget(label);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    if (tappable) {
      auto* mark = new QLabel(card);
      mark->setObjectName(QStringLiteral("supDetailTrailing"));
      const bool call = r.action == SupplierDetailRow::Action::call;
      const bool whatsApp = r.action == SupplierDetailRow::Action::whatsApp;
      mark->setPixmap(IconRegistry::pixmap(call ? QStringLiteral("round/phone") : QStringLiteral("round/open_in_new"), 20,
                                           whatsApp ? kWhatsAppGreen : t.accent, devicePixelRatioF()));
      if (whatsApp) mark->setToolTip(s[Txt::messageOnWhatsapp]);
      row->addWidget(mark);
    }
    list_->addWidget(card);
  }
  if (manage) {
    auto* edit = new QPushButton(s[Txt::pEdit], body_);
    edit->setObjectName(QStringLiteral("supDetailsEditButton"));
    edit->setMinimumHeight(48);
    edit->setCursor(Qt::PointingHandCursor);
    edit->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/edit"), 18, t.accent, 2.0)));
    edit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; font-weight: 600; }")
                            .arg(t.card.name(), t.ink.name(), t.line.name()));
    const QString loc = QStringLiteral("/party/") + partyId_ + QStringLiteral("/edit?kind=supplier");
    connect(edit, &QPushButton::clicked, edit, [loc] { AppRouter::instance().pushLocation(loc); });
    list_->addWidget(edit);
  }
  list_->addStretch(1);
}

void registerSupplierDetailsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SupplierDetailsScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new SupplierDetailsScreen(c, m.args.str(QStringLiteral("id")), parent);
  });
}

}  // namespace qirvane
