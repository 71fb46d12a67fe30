#include "features/common/comms/comms_kit.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "core/auth/permission_providers.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

namespace {
using CommsJson = nlohmann::json;

std::optional<CommsJson> commsParse(const QString& text) {
  CommsJson j = CommsJson::parse(text.toStdString(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}
}  // namespace

QList<BroadcastTemplate> broadcastTemplates(const Strings& s, const std::optional<db::Business>& business) {
  const QList<BroadcastTemplate> builtIn{{s[Txt::paymentReminder], s[Txt::qsPaymentPending]},
                                         {QStringLiteral("Eid Mubarak"), s[Txt::qsEidMubarak]},
                                         {s[Txt::newOffer], s[Txt::qsNewOffer]},
                                         {s[Txt::shopClosedToday], s[Txt::qsShopClosed]}};
  if (!business) return builtIn;
  const std::optional<CommsJson> settings = commsParse(business->settingsJson());
  if (!settings || !settings->is_object()) return builtIn;
  const auto it = settings->find("quick_send_templates");
  if (it == settings->end() || !it->is_array() || it->empty()) return builtIn;
  QList<BroadcastTemplate> out;
  for (const CommsJson& e : *it) {
    if (!e.is_object()) return builtIn;
    BroadcastTemplate t;
    for (const auto& [key, field] : {std::pair{"title", &t.title}, std::pair{"body", &t.body}}) {
      const auto f = e.find(key);
      if (f == e.end() || f->is_null()) continue;
      if (!f->is_string()) return builtIn;
      *field = QString::fromStdString(f->get<std::string>());
    }
    out << t;
  }
  return out;
}

QString broadcastAudienceLabel(const Strings& s, const QString& audience) {
  if (audience == u"all") return s[Txt::empAllCustomers];
  if (audience == u"group") return s[Txt::byGroup];
  if (audience == u"employees") return s[Txt::employeesOnly];
  return s[Txt::selectedCustomers];
}

Payload broadcastAudienceMap(const QString& audience, const QStringList& tagIds, const QStringList& partyIds) {
  Payload p;
  const auto list = [](const QStringList& ids) {
    Payload::Json a = Payload::Json::array();
    for (const auto& id : ids) a.push_back(id.toStdString());
    return a;
  };
  if (audience == u"group") {
    p.set("type", "group");
    p.json()["ids"] = list(tagIds);
  } else if (audience == u"selected") {
    p.set("type", "selected");
    p.json()["party_ids"] = list(partyIds);
  } else if (audience == u"employees") {
    p.set("type", "employees");
  } else {
    p.set("type", "all");
  }
  return p;
}

QString broadcastChannelIcon(const QString& audienceJson) {
  const QString push = QStringLiteral("outlined/campaign");
  const std::optional<CommsJson> j = commsParse(audienceJson);
  if (!j || !j->is_object()) return push;
  const auto c = j->find("channel");
  if (c == j->end()) return QStringLiteral("outlined/notifications_none");
  if (!c->is_string()) return push;
  const std::string channel = c->get<std::string>();
  if (channel == "message") return QStringLiteral("outlined/chat_bubble");
  if (channel == "push") return push;
  return QStringLiteral("outlined/notifications_none");
}

bool broadcastCanSend(bool sending, const QString& title, const QString& audience, int groupCount, int customerCount) {
  if (sending || title.trimmed().isEmpty()) return false;
  if (audience == u"group" && groupCount == 0) return false;
  if (audience == u"selected" && customerCount == 0) return false;
  return true;
}

GroupTotals groupTotals(const QList<db::Party>& members) {
  GroupTotals t;
  t.members = int(members.size());
  for (const auto& m : members) {
    t.total += m.balancePaisa();
    if (m.balancePaisa() > 0) ++t.owing;
  }
  return t;
}

QDateTime offerDayStart(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
QDateTime offerDayEnd(const QDate& day) { return QDateTime(day, QTime(23, 59, 59)); }

QString offerDateText(const db::Offer& offer) {
  QStringList parts;
  if (offer.startsAt()) parts << formatDate(offer.startsAt()->toLocalTime());
  if (offer.endsAt()) parts << QStringLiteral("→ ") + formatDate(offer.endsAt()->toLocalTime());
  return parts.join(QLatin1Char(' '));
}

QString offerSubtitle(const Strings& s, const db::Offer& offer) {
  QStringList parts;
  const QString discount = offer.discount().value_or(QString()).trimmed();
  if (!discount.isEmpty()) parts << discount;
  const QString dates = offerDateText(offer);
  if (!dates.isEmpty()) parts << dates;
  if (!offer.isActive()) parts << QStringLiteral("(") + s[Txt::inactive] + QStringLiteral(")");
  return parts.join(QStringLiteral(" · "));
}

QStringList showcaseImageKeys(const db::Product& product) {
  if (const std::optional<CommsJson> j = commsParse(product.imagesJson()); j && j->is_array() && !j->empty()) {
    QStringList keys;
    bool allText = true;
    for (const CommsJson& e : *j) {
      if (!e.is_string()) {
        allText = false;
        break;
      }
      keys << QString::fromStdString(e.get<std::string>());
    }
    if (allText) return keys;
  }
  const QString photo = product.photoUrl().value_or(QString());
  if (!photo.isEmpty()) return {photo};
  return {};
}

QString reportActionText(const Strings& s, const QString& status) {
  if (status == u"removed") return s[Txt::removeFromShowcase];
  if (status == u"dismissed") return s[Txt::dismiss];
  return s[Txt::markReviewed];
}

bool commsPerm(ProviderContainer* container, const QString& key) {
  return container && container->read(hasPermProvider(key));
}

void commsRedrawOn(Screen* screen, ProviderContainer& container, const QStringList& rights) {
  container.listen(stringsProvider, screen, [screen](AppStrings&) { screen->scheduleRender(); });
  for (const QString& key : rights)
    container.listen(hasPermProvider(key), screen, [screen](bool&) { screen->scheduleRender(); });
}

CommsPage buildCommsPage(QWidget* screen, const QString& prefix) {
  CommsPage page;
  paintCanvas(screen);
  page.bar = new WalletAppBar(screen);
  page.bar->setObjectName(prefix + QStringLiteral("Bar"));
  page.denied = new QLabel(screen);
  page.denied->setObjectName(prefix + QStringLiteral("Denied"));
  page.denied->setAlignment(Qt::AlignCenter);
  page.denied->setWordWrap(true);
  page.denied->setContentsMargins(24, 24, 24, 24);
  page.denied->hide();
  page.layout = new QVBoxLayout(screen);
  page.layout->setContentsMargins(0, 0, 0, 0);
  page.layout->setSpacing(0);
  page.layout->addWidget(page.bar);
  page.layout->addWidget(page.denied, 1);
  return page;
}

void commsMuted(QLabel* label) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  label->setPalette(p);
}

QFrame* commsCard(QWidget* parent, const QString& objectName, QVBoxLayout** body, QLabel** heading) {
  auto* card = new QFrame(parent);
  card->setObjectName(objectName);
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(16, 14, 16, 16);
  l->setSpacing(10);
  if (heading) {
    *heading = new QLabel(card);
    (*heading)->setObjectName(objectName + QStringLiteral("Heading"));
    (*heading)->setFont(walletFont(15, 700));
    l->addWidget(*heading);
  }
  *body = l;
  commsRestyleCard(card);
  return card;
}

void commsRestyleCard(QFrame* card) {
  const SkyTokens& t = sky();
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                          .arg(card->objectName(), t.card.name(), t.line.name()));
}

void commsStyleButton(QPushButton* b, bool filled, const QString& icon) {
  const SkyTokens& t = sky();
  const ColorSchemeRoles& scheme = ThemeController::instance().theme().scheme;
  const QColor ink = filled ? scheme.onPrimary : scheme.primary;
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(44);
  if (!icon.isEmpty()) {
    b->setIcon(QIcon(IconRegistry::pixmap(icon, 20, b->isEnabled() ? ink : t.muted, b->devicePixelRatioF())));
    b->setIconSize(QSize(20, 20));
  }
  if (filled)
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 22px; "
                                    "font-weight: 700; padding: 0 18px; } QPushButton:disabled { background: %3; color: %4; }")
                         .arg(scheme.primary.name(), scheme.onPrimary.name(), t.line.name(), t.muted.name()));
  else
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                    "border-radius: 22px; font-weight: 600; padding: 0 16px; } "
                                    "QPushButton:disabled { color: %3; }")
                         .arg(scheme.primary.name(), t.line.name(), t.muted.name()));
}

namespace {
class CommsBusyRing : public QWidget {
 public:
  CommsBusyRing(QPushButton* button, QColor colour) : QWidget(button), colour_(std::move(colour)) {
    setObjectName(QStringLiteral("commsBusyRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setColour(const QColor& c) { colour_ = c; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintTurningArc(p, this, QRectF(2, 2, width() - 4, height() - 4), 2, colour_);
  }

 private:
  QColor colour_;
};
}  // namespace

void commsButtonBusy(QPushButton* b, bool busy, const QColor& colour) {
  auto* ring = b->findChild<CommsBusyRing*>(QStringLiteral("commsBusyRing"), Qt::FindDirectChildrenOnly);
  if (!busy) {
    if (ring) ring->hide();
    return;
  }
  if (!ring) ring = new CommsBusyRing(b, colour);
  ring->setColour(colour);
  constexpr int kSide = 20;
  int x = (b->width() - kSide) / 2;
  if (!b->text().isEmpty()) {
    // Where the icon sits: the icon and the text are centred together.
    const int textWidth = b->fontMetrics().horizontalAdvance(b->text());
    x = (b->width() - (kSide + 6 + textWidth)) / 2;
    QPixmap blank(QSize(kSide, kSide) * b->devicePixelRatioF());
    blank.setDevicePixelRatio(b->devicePixelRatioF());
    blank.fill(Qt::transparent);
    b->setIcon(QIcon(blank));
    b->setIconSize(QSize(kSide, kSide));
  } else {
    b->setIcon(QIcon());
  }
  ring->setGeometry(std::max(0, x), (b->height() - kSide) / 2, kSide, kSide);
  ring->show();
  ring->raise();
}

const Provider<GroupMessageHooks> groupMessageHooksProvider{
    QStringLiteral("groupMessageHooksProvider"), [](Ref&) { return std::make_shared<GroupMessageHooks>(); }};

bool groupMessageAvailable(ProviderContainer* container) {
  return container && bool(container->read(groupMessageHooksProvider).openSheet);
}

void openGroupMessage(QWidget* context, ProviderContainer* container, const QString& businessId, const QString& tagId) {
  if (!groupMessageAvailable(container)) return;
  spawn(container->read(groupMessageHooksProvider).openSheet(context, businessId, {tagId}), context,
        QStringLiteral("group message"));
}

}  // namespace qirvane
