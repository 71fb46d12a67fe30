/*
 * Builds the customer's home tab and the More tab, both from provider values and database watches.
 * A change in either ends in scheduleRender(), and render() then reads the current values afresh.
 * On the home tab followParty() keeps the watches tied to the current party, and render() replaces
 * the body only when its key differs from lastBody_; code that changes what the body shows
 * therefore clears lastBody_ first. The More tab has no such key and rebuilds its rows on each
 * render. Work that outlasts a call, such as sharing or a dialog, holds the screen through a
 * QPointer and tests it again afterwards.
 */
#include "features/portal/customer_home_screen.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/db/queries/social_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/account/mode_switch.h"
#include "features/common/account/sign_out.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/people/party_balance_card.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/home/notification_bell.h"
#include "core/pdf/pdf_present.h"
#include "features/portal/customer_docs.h"
#include "features/portal/customer_gates.h"
#include "features/portal/customer_kit.h"
#include "features/portal/customer_mode.h"
#include "features/portal/customer_view_logic.h"
#include "features/portal/guarantees_screens.h"
#include "features/common/kit/shine_sweep.h"
#include "features/common/account/access_gate.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// Gives null both when the container is gone and when reading the provider throws, so a screen can
// still be built without a database; callers test for null before they start a watch.
AppDb* homeDb(ProviderContainer* c) {
  if (!c) return nullptr;
  try {
    return &c->read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

// Reads the latest value of a stream, or nullopt while it has none. Where T is itself an optional
// the result is nested, so callers flatten it with value_or(std::nullopt); after that "not loaded
// yet" and "loaded, but none" look the same.
template <typename T>
std::optional<T> homeCellValue(ProviderContainer& c, const StreamProvider<T>& p) {
  const auto& v = c.read(p).value();
  if (!v.hasValue()) return std::nullopt;
  return v.value();
}

// A framed card that runs one function on a left click. An empty function is allowed and leaves
// the card without an action.
class HomeTapCard : public QFrame {
 public:
  HomeTapCard(std::function<void()> tap, QWidget* parent) : QFrame(parent), tap_(std::move(tap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && tap_) tap_();
  }

 private:
  std::function<void()> tap_;
};

QFrame* homeTapCard(QWidget* parent, const QString& name, std::function<void()> tap) {
  auto* card = new HomeTapCard(std::move(tap), parent);
  card->setObjectName(name);
  // The rule is bound to the object name because QLabel is a QFrame too: a plain QFrame rule would
  // draw the border and background around each label inside the card. The name must therefore work
  // as a style sheet id.
  card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                          .arg(name, sky().card.name(), sky().line.name()));
  return card;
}

}  // namespace

// ---- Invitation card --------------------------------------------------------------

ShopInviteCard::ShopInviteCard(QString icon, QString title, QString subtitle, std::function<void()> tap, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), subtitle_(std::move(subtitle)), tap_(std::move(tap)) {
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(99);  // the card, and room below it for its soft shadow
  shine_ = new ShineSweep(this, 16);
}

void ShopInviteCard::mouseReleaseEvent(QMouseEvent* e) {
  // The release counts only while the pointer is still over the card, so pressing and then
  // dragging off cancels the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tap_) tap_();
}

// Paints from back to front: shadow, gradient, light band, icon tile, arrow, texts. The order
// matters, since each step covers the ones before it.
void ShopInviteCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  // The painted card is smaller than the widget, mostly at the bottom, where the shadow needs
  // room. At the minimum height of 99 the box is 99 - 1 - 14 = 84 high.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -14);
  QPainterPath path;
  path.addRoundedRect(box, 16, 16);
  // A soft shadow of the accent: 28 %, 6 px below, blurred 16.
  controls::paintShadow(&p, box, 16, controls::withAlpha(t.brand, 0.28), QPointF(0, 6), 16);
  QLinearGradient g(box.topLeft(), box.bottomRight());
  g.setColorAt(0, t.brand);
  g.setColorAt(1, t.brandDeep);
  p.fillPath(path, g);
  // The light passes over the background, beneath the texts and icons.
  shine_->paintBand(&p, box);
  const QRectF tile(box.left() + 14, box.center().y() - 22, 44, 44);
  QPainterPath tp;
  tp.addRoundedRect(tile, 13, 13);
  p.fillPath(tp, QColor(255, 255, 255, 51));
  // The pixmap is made for the screen's pixel ratio and drawn into a 23 px logical square, which
  // keeps it sharp on dense screens. The empty source rectangle means the whole pixmap.
  p.drawPixmap(QRectF(tile.center().x() - 11.5, tile.center().y() - 11.5, 23, 23),
               IconRegistry::pixmap(icon_, 23, Qt::white, devicePixelRatioF()), QRectF());
  const QRectF arrow(box.right() - 12 - 30, box.center().y() - 15, 30, 30);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 51));
  p.drawEllipse(arrow);
  // Only the chevron moves with the nudge; its circle stays where it is.
  p.drawPixmap(QRectF(arrow.center().x() - 8.5 + shine_->nudge(), arrow.center().y() - 8.5, 17, 17),
               IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 17, Qt::white, devicePixelRatioF()), QRectF());
  // The texts get what the tile and the arrow leave. In a widget 360 wide the box runs from 1 to
  // 359, the tile ends at 59 and the arrow starts at 317, so the text starts at 72 and is 317 - 8
  // - 59 - 13 = 237 wide.
  const QRectF text(tile.right() + 13, box.top() + 12, arrow.left() - 8 - tile.right() - 13, box.height() - 24);
  p.setPen(Qt::white);
  p.setFont(walletFont(14.5, 800));
  const QFontMetrics tm(p.font());
  const QString title = tm.elidedText(title_, Qt::ElideRight, int(text.width()));
  p.drawText(QRectF(text.left(), text.top(), text.width(), tm.height() + 2), Qt::AlignLeft | Qt::AlignVCenter, title);
  // The subtitle wraps onto at most two lines; a longer one ends in an ellipsis inside the card.
  AutoTextItem sub(controls::labelContent(subtitle_, walletFont(12.5), QColor(255, 255, 255, 230), 2));
  sub.setSurrounding(walletFont(12.5), layoutDirection());
  sub.layout(text.width());
  sub.draw(&p, QPointF(text.left(), text.top() + tm.height() + 3), QColor(255, 255, 255, 230));
}

ShopInviteCard* newOpenYourShopCard(QWidget* parent) {
  const Strings& s = currentStrings();
  auto* card = new ShopInviteCard(QStringLiteral("outlined/storefront"), s[Txt::getFreeAppForShop], s[Txt::giveUdhaarTrack],
                                  [] { AppRouter::instance().pushLocation(QStringLiteral("/shop-features")); }, parent);
  card->setObjectName(QStringLiteral("openYourShopCard"));
  return card;
}

// Finds one font size at which each label fits its half of the row. A row of 358 gives (358 - 12)
// / 2 - 50 = 123 px for a label; if the widest needs 164 px at size 15, the ratio is 0.75 and the
// result 11.25. The ratio starts at 1, so the size never grows beyond 15.
qreal customerTwinSize(int rowWidth, const QStringList& labels) {
  const qreal w = (rowWidth - 12) / 2.0 - 50;
  // A row of 112 px or less leaves no room to measure against; the full size is returned instead
  // of a zero or negative one.
  if (w <= 0) return 15;
  const QFontMetricsF fm(walletFont(15, 600));
  qreal ratio = 1;
  for (const QString& label : labels) {
    const qreal lw = fm.horizontalAdvance(label);
    if (lw > w) ratio = qMin(ratio, w / lw);
  }
  return 15 * ratio;
}

// The set holds the keys of what the shop hides. Settings that are not known yet count as hiding,
// so settled khatas don't appear for a moment and then vanish; a known set without the key shows
// them.
bool customerHidesSettled(const std::optional<QSet<QString>>& hiddenKeys) {
  return !hiddenKeys || hiddenKeys->contains(QStringLiteral("show_settled_khatas"));
}

// ---- Home ---------------------------------------------------------------------------

CustomerHomeScreen::CustomerHomeScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("customerHomeScreen"));
  paintCanvas(this);
  // Has no parent yet; it gets one when the gate's result goes into the screen's layout at the end
  // of the layout work below.
  content_ = new QWidget;
  bar_ = new WalletAppBar(content_);
  bar_->setObjectName(QStringLiteral("custHomeBar"));
  // A tab of the shell: nothing to go back to.
  if (auto* back = bar_->findChild<QWidget*>(QStringLiteral("walletBack"))) back->hide();
  // The shop's logo, 28 px with 6 px corners, stands before its name.
  logo_ = new R2Image(container, QString(), ImageFit::cover, true, bar_);
  logo_->setObjectName(QStringLiteral("custHomeLogo"));
  logo_->setFixedSize(28, 28);
  {
    // The mask cuts the corners off whatever image the widget shows, so it needs setting only
    // once, for the fixed 28 px size.
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, 28, 28), 6, 6);
    logo_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
  }
  logo_->hide();
  if (auto* row = qobject_cast<QHBoxLayout*>(bar_->layout())) {
    // Inserting at the title's own index moves the title one place on, which puts the logo
    // directly before it.
    const int at = row->indexOf(bar_->findChild<QLabel*>(QStringLiteral("walletTitle")));
    if (at >= 0) row->insertWidget(at, logo_);
  }
  switcher_ = bar_->addAction(QStringLiteral("custShopSwitcher"), QStringLiteral("outlined/storefront"), QString());
  connect(switcher_, &QToolButton::clicked, this, [this] {
    if (!container_) return;
    // The list is read at each click, so the menu shows the shops as they are now and not as they
    // were when the bar was built.
    const QList<db::Business> list = homeCellValue(*container_, customerBusinessesProvider).value_or(QList<db::Business>{});
    QMenu menu(this);
    for (const db::Business& b : list) {
      QAction* a = menu.addAction(b.name());
      const QString id = b.id();
      connect(a, &QAction::triggered, this, [this, id] {
        // The container is tested again here because the menu runs its own event loop while it is
        // open. Setting the id is enough: the listener on that provider asks for the render.
        if (container_) container_->read(activeCustomerBusinessIdProvider).set(id);
      });
    }
    menu.exec(switcher_->mapToGlobal(QPoint(0, switcher_->height())));
  });
  // The alerts bell stands before the shop switcher, the statement's two buttons before it.
  bar_->actions()->insertWidget(0, new NotificationBell(container, bar_));
  // Read once and kept, so that the PNG button's visibility in render() rests on one answer for
  // the life of the screen.
  pngAtBuild_ = pdf::docPngSupported();
  statementPdf_ = bar_->addAction(QStringLiteral("custHomeStatementPdf"), QStringLiteral("outlined/picture_as_pdf"), QString());
  statementPng_ = bar_->addAction(QStringLiteral("custHomeStatementPng"), QStringLiteral("outlined/image"), QString());
  // Each button goes to position 0, so the last one handled ends up first: PNG, then PDF, gives
  // PDF, PNG, bell, switcher. Reversing the list would swap the two statement buttons.
  for (QToolButton* b : {statementPng_, statementPdf_}) {
    bar_->actions()->removeWidget(b);
    bar_->actions()->insertWidget(0, b);
  }
  connect(statementPdf_, &QToolButton::clicked, this, [this] {
    spawn(shareStatement(this, false), this, QStringLiteral("customer statement"));
  });
  connect(statementPng_, &QToolButton::clicked, this, [this] {
    spawn(shareStatement(this, true), this, QStringLiteral("customer statement"));
  });
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(0);
  contentLayout_->addWidget(bar_);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // The gate may return content_ itself or a widget around it. Later code changes only content_
  // and its layout, which works in either case.
  l->addWidget(wrapInRateAskGate(content_, container, this));

  // Takes its argument as auto because the providers it serves deliver different types; the value
  // is ignored, as render() reads what it needs itself.
  auto again = [this](auto&) { scheduleRender(); };
  container.listen(stringsProvider, this, [this](AppStrings&) {
    // The body's key holds no language, so without this the old body would stay up with its texts
    // in the former language.
    lastBody_.clear();
    scheduleRender();
  });
  // The shop is chosen from here and from the list's listener below, because either the missing id
  // or the list of shops may be the last to arrive.
  container.listen(activeCustomerBusinessIdProvider, this, [this](auto&) {
    chooseShopIfNone();
    scheduleRender();
  });
  container.listen(customerBusinessesProvider, this, [this](auto&) {
    chooseShopIfNone();
    scheduleRender();
  });
  container.listen(activeCustomerBusinessProvider, this, again);
  container.listen(myPartyProvider, this, [this](auto&) {
    followParty();
    scheduleRender();
  });
  container.listen(customerGuaranteesPresentProvider, this, again);
  container.listen(customerHasOwnKhatasProvider, this, again);
  container.listen(customerDisplayNameProvider, this, again);
  // The first pass is made by hand, so the party's watches are set up before the first render is
  // asked for; buildHome() hands the summary watch on to the balance card.
  followParty();
  chooseShopIfNone();
  scheduleRender();
}

// Static, with a guarded pointer in place of this, because the screen can be destroyed while the
// document is being made and the coroutine would then resume on a dead object.
QCoro::Task<> CustomerHomeScreen::shareStatement(QPointer<CustomerHomeScreen> self, bool asPng) {
  if (!self || !self->container_) co_return;
  const std::optional<db::Party> party = homeCellValue(*self->container_, myPartyProvider).value_or(std::nullopt);
  if (!party) co_return;
  const Strings& s = currentStrings();
  auto sharing = shareCustomerPartyStatement(QPointer<QWidget>(self.data()), self->container_, *party,
                                             customerCurrency(*self->container_), asPng,
                                             asPng ? s[Txt::statement] : s[Txt::statementPdf]);
  const bool made = co_await sharing;
  // The screen is tested again after the wait, and the strings are fetched anew since the language
  // may have changed meanwhile. A false result leads to the no-entries message.
  if (!made && self) showSnack(self, currentStrings()[Txt::noEntriesTapButton]);
}

// Picks the first shop of the list when none is active. An id already set is left alone, and an
// unknown or empty list does nothing; the list's listener calls this again when shops arrive.
void CustomerHomeScreen::chooseShopIfNone() {
  if (!container_ || container_->read(activeCustomerBusinessIdProvider).value()) return;
  const QList<db::Business> list = homeCellValue(*container_, customerBusinessesProvider).value_or(QList<db::Business>{});
  if (list.isEmpty()) return;
  const QString first = list.first().id();
  QPointer<ProviderContainer> c = container_;
  // The write waits for the next turn of the event loop, after the listener that called this has
  // returned. The id is tested again then: the customer may have picked a shop meanwhile, or two
  // calls may have queued two timers, of which the second must do nothing. With this as context,
  // the timer dies with the screen.
  QTimer::singleShot(0, this, [c, first] {
    if (c && !c->read(activeCustomerBusinessIdProvider).value()) c->read(activeCustomerBusinessIdProvider).set(first);
  });
}

// Nullopt means "not known": no container, no business or no value yet. An empty set means that
// the shop hides nothing. Callers decide for themselves what an unknown setting does.
std::optional<QSet<QString>> CustomerHomeScreen::hiddenOf(const QString& businessId) const {
  if (!container_ || businessId.isEmpty()) return std::nullopt;
  const auto& v = container_->read(hiddenVisibilityKeysProvider(businessId)).value();
  if (v.hasValue()) return v.value();
  return std::nullopt;
}

// Brings the watches in line with the current party and the shop's setting for settled khatas. It
// can be called at any time, since it returns early when neither has changed.
void CustomerHomeScreen::followParty() {
  if (!container_) return;
  const std::optional<db::Party> party = homeCellValue(*container_, myPartyProvider).value_or(std::nullopt);
  const QString id = party ? party->id() : QString();
  const bool hides = customerHidesSettled(party ? hiddenOf(party->businessId()) : std::nullopt);
  // This must run before partyId_ is overwritten below, as the comparison is what limits it to a
  // change of party. The setting may arrive after the party, hence the call back into
  // followParty().
  if (party && id != partyId_) container_->listen(hiddenVisibilityKeysProvider(party->businessId()), this, [this](auto&) {
    followParty();
    scheduleRender();
  });
  // Returning here keeps the running watches and the present body; otherwise each party update
  // would restart the queries and rebuild the page.
  if (id == partyId_ && hides == hideSettledWatched_) return;
  // Taken before partyId_ is overwritten; afterwards the two ids would be equal.
  const bool newParty = id != partyId_;
  partyId_ = id;
  hideSettledWatched_ = hides;
  AppDb* db = homeDb(container_);
  if (id.isEmpty() || !db) {
    cardsWatch_.reset();
    summaryWatch_.reset();
    complaintsWatch_.reset();
    cards_.clear();
    // Back to "no answer yet", so a later party doesn't get the no-khatas text before its own
    // cards have been read.
    cardsAnswered_ = false;
    lastBody_.clear();
    return;
  }
  // The summary query takes the settled setting, so it is started again when either the party or
  // that setting changes. The balance card holds the watch it was built with, so the key is
  // cleared to have a new card built on the new watch.
  summaryWatch_ = CustomerHomeQueries(*db).watchCustomerHomeSummary(id, true, hides);
  lastBody_.clear();
  // The two watches below depend on the party alone. A change of the settled setting leaves them
  // running, because buildHome() filters the cards itself.
  if (!newParty) return;
  cardsAnswered_ = false;
  cardsWatch_ = CustomerHomeQueries(*db).watchCustomerKhataCards(id);
  cardsWatch_->listen(this, [this](const QList<CustomerKhataCard>& cards) {
    // Tells an empty answer from no answer; buildHome() shows its no-khatas text only for the
    // former.
    cardsAnswered_ = true;
    cards_ = cards;
    lastBody_.clear();
    scheduleRender();
  });
  complaintsWatch_ = Phase2Queries(*db).watchComplaintsOfParty(id);
  complaintsWatch_->listen(this, [this](const QList<db::Complaint>& rows) {
    // Solved complaints are kept here as well; buildHome() leaves them out when it counts.
    complaints_ = rows;
    lastBody_.clear();
    scheduleRender();
  });
}

// Guarantees come first: a customer who has some but no khatas of their own sees them even if a
// party is known. With both, the choice falls through to the party. Values not loaded yet count as
// false, so the early answer is usually "noParty" and changes as the streams deliver.
QString CustomerHomeScreen::bodyKind() const {
  if (!container_) return QStringLiteral("noParty");
  const bool present = homeCellValue(*container_, customerGuaranteesPresentProvider).value_or(false);
  const bool own = homeCellValue(*container_, customerHasOwnKhatasProvider).value_or(false);
  if (present && !own) return QStringLiteral("guarantees");
  const std::optional<db::Party> party = homeCellValue(*container_, myPartyProvider).value_or(std::nullopt);
  return party ? QStringLiteral("home") : QStringLiteral("noParty");
}

// Falls back to a fixed name until the active shop is known. The result is also part of the body's
// key, so a renamed shop rebuilds the body.
QString CustomerHomeScreen::titleText() const {
  if (!container_) return QStringLiteral("Qirvane");
  const auto biz = homeCellValue(*container_, activeCustomerBusinessProvider).value_or(std::nullopt);
  return biz ? biz->name() : QStringLiteral("Qirvane");
}

void CustomerHomeScreen::changeEvent(QEvent* e) {
  // Colours and texts are fixed into the widgets when the body is built, so a change of palette or
  // language needs a new body. The key is cleared before the base class sees the event, ahead of a
  // render that may follow from it.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::LanguageChange) lastBody_.clear();
  Screen::changeEvent(e);
}

void CustomerHomeScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // Asked for on each resize, but cheap: the key in render() changes only when the width crosses a
  // 40 px step.
  scheduleRender();
}

// The bar is brought up to date on each call. The body is replaced only when its key has changed.
void CustomerHomeScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  paintCanvas(this);
  bar_->retheme();
  setOneLineBarTitle(bar_, titleText());
  {
    const auto biz = homeCellValue(*container_, activeCustomerBusinessProvider).value_or(std::nullopt);
    const QString logo = biz ? biz->logoUrl().value_or(QString()).trimmed() : QString();
    // A missing or blank logo leaves the old reference in place and only hides the widget.
    if (!logo.isEmpty()) logo_->setRef(logo);
    logo_->setVisible(!logo.isEmpty());
  }
  const QList<db::Business> list = homeCellValue(*container_, customerBusinessesProvider).value_or(QList<db::Business>{});
  // With fewer than two shops there is nothing to switch between.
  switcher_->setVisible(list.size() >= 2);
  switcher_->setToolTip(s[Txt::switchShop]);
  // shareStatement() does nothing without a party, so its buttons are shown only when there is
  // one.
  const bool partyKnown = homeCellValue(*container_, myPartyProvider).value_or(std::nullopt).has_value();
  statementPdf_->setVisible(partyKnown);
  statementPdf_->setToolTip(s[Txt::statementPdf]);
  statementPng_->setVisible(partyKnown && pngAtBuild_);
  statementPng_->setToolTip(s[Txt::statement] + QStringLiteral(" · PNG"));
  const QString kind = bodyKind();
  // The width goes in as 40 px steps: 360 to 399 all give 9, so small resizes keep the body and
  // its scroll position. From 800 up the step stays at 20, as the column is no wider than 760
  // anyway. The width matters because buildHome() sizes the two button labels by it.
  const QString key = kind + partyId_ + titleText() + QString::number(qMin(width(), 800) / 40);
  // The key can't see cards, complaints or language. Whatever else the body comes to show must
  // either join the key or clear lastBody_ when it changes.
  if (key == lastBody_ && body_) return;
  lastBody_ = key;
  if (body_) {
    contentLayout_->removeWidget(body_);
    body_->hide();
    // Deletion is deferred because a render may have been set off from inside the old body. Hiding
    // it first keeps it from showing beside the new one until it is gone.
    body_->deleteLater();
    body_ = nullptr;
  }
  if (kind == u"guarantees") {
    const QString name = homeCellValue(*container_, customerDisplayNameProvider).value_or(std::nullopt).value_or(QString());
    body_ = new GuaranteesList(*container_, name, content_);
  } else if (kind == u"noParty") {
    auto* none = new QLabel(s[Txt::noEntriesTapButton], content_);
    none->setObjectName(QStringLiteral("custHomeNoParty"));
    none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    none->setContentsMargins(16, 120, 16, 0);
    none->setWordWrap(true);
    customerMuted(none, 14);
    body_ = none;
  } else {
    // Sets body_ itself, like the branches above.
    buildHome(customerCurrency(*container_));
  }
  contentLayout_->addWidget(body_, 1);
}

// Builds the scrolling page for a known party and leaves it in body_. It takes a snapshot: nothing
// here follows later changes of the cards, the complaints or the settings, which reach the page
// through a rebuild.
void CustomerHomeScreen::buildHome(const QString& currency) {
  const Strings& s = currentStrings();
  ProviderContainer& c = *container_;
  // Requires a party, which render() ensures by calling this only when bodyKind() has just found
  // one. Without it the dereference would be undefined behaviour.
  const db::Party party = *homeCellValue(c, myPartyProvider).value_or(std::nullopt);
  const std::optional<QSet<QString>> hidden = hiddenOf(party.businessId());
  auto* column = new QWidget;
  column->setMaximumWidth(760);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(16, 12, 16, 24);
  col->setSpacing(0);
  body_ = centredScroll(content_, column, QStringLiteral("custHomeScroll"));

  auto* hello = new QLabel(s[Txt::welcomeBack], column);
  customerMuted(hello, 13);
  const QString name = party.name().trimmed();
  auto* who = new QLabel(name.isEmpty() ? QStringLiteral("Qirvane") : name + QStringLiteral(" 🤝"), column);
  who->setObjectName(QStringLiteral("custHomeGreeting"));
  customerInk(who, sky().brand, 22, 800);
  new ElideLabelText(who, who->text());
  col->addWidget(hello);
  col->addWidget(who);
  col->addSpacing(14);

  auto* summary = new PartyBalanceCard(c, party.id(), currency, true, summaryWatch_, false, column);
  summary->setObjectName(QStringLiteral("custHomeSummary"));
  // Ignoring the card's own width hint lets it take the width of the column instead of forcing the
  // column wider.
  summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  col->addWidget(summary);
  col->addSpacing(14);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(12);
  auto* pay = new QPushButton(s[Txt::payNow], column);
  pay->setObjectName(QStringLiteral("custHomePay"));
  commsStyleButton(pay, true, QStringLiteral("outlined/payments"));
  connect(pay, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/customer-pay")); });
  auto* chat = new QPushButton(s[Txt::chatWithShop], column);
  chat->setObjectName(QStringLiteral("custHomeChat"));
  commsStyleButton(chat, false, QStringLiteral("outlined/chat_bubble"));
  connect(chat, &QPushButton::clicked, this, [this] {
    // Switches the shell to its messages tab, while the pay button pushes a new page.
    if (container_) container_->read(customerShellIndexProvider).goToMessages();
  });
  // Both labels may be long in a language: one common size that fits the wider label.
  const qreal px = customerTwinSize(qMin(width() > 0 ? width() : 390, 760) - 32, {pay->text(), chat->text()});
  for (QPushButton* b : {pay, chat}) {
    // Appended after the button's own style, so that this size wins over an earlier one. The
    // fraction is dropped, 11.25 becoming 11, and 9 is the floor, at which a very long label may
    // no longer fit.
    b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton { font-size: %1px; padding: 0 8px; }").arg(qMax(9, int(px))));
    // With the width hints ignored, the equal stretch below gives both buttons the same width
    // however long their labels are, which is what customerTwinSize() assumes.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setMinimumWidth(60);
  }
  actions->addWidget(pay, 1);
  actions->addWidget(chat, 1);
  col->addLayout(actions);
  col->addSpacing(14);

  if (!complaintsHidden(hidden)) {
    QList<db::Complaint> open;
    // Any status other than solved counts as open, including one this code doesn't know.
    for (const db::Complaint& x : complaints_)
      if (x.status() != u"solved") open.append(x);
    if (!open.isEmpty()) {
      QFrame* card = homeTapCard(column, QStringLiteral("cust-home-complaints"),
                             [] { AppRouter::instance().pushLocation(QStringLiteral("/customer-complaints")); });
      auto* row = new QHBoxLayout(card);
      row->setContentsMargins(14, 10, 14, 10);
      row->addWidget(customerIcon(card, QStringLiteral("outlined/support_agent"), 20, sky().brand));
      auto* text = new QLabel(s[Txt::yourComplaints] + QStringLiteral(" · ") + QString::number(open.size()), card);
      customerInk(text, sky().ink, 14, 600);
      new ElideLabelText(text, text->text());
      row->addWidget(text, 1);
      // One chip stands for all open complaints and shows the status of the first, in the order
      // the watch delivered them.
      row->addWidget(new ComplaintStatusChip(open.first().status(), 11.5, card));
      row->addWidget(customerIcon(card, QStringLiteral("round/chevron_right"), 18, sky().muted));
      col->addWidget(card);
      col->addSpacing(14);
    }
  }

  auto* heading = new QLabel(s[Txt::yourKhatas], column);
  customerInk(heading, sky().ink, 15, 700);
  col->addWidget(heading);
  col->addSpacing(4);
  // Unknown settings work in opposite ways here: settled khatas are hidden until the settings
  // arrive, while item, description and plan are shown until a known set names them.
  const bool hideSettled = customerHidesSettled(hidden);
  const bool hideItem = hidden && hidden->contains(QStringLiteral("show_item"));
  const bool hideDesc = hidden && hidden->contains(QStringLiteral("show_description"));
  const bool hidePlan = hidden && hidden->contains(QStringLiteral("show_installment_plan"));
  // A balance of exactly zero is what counts as settled; the status is not looked at, so a closed
  // khata with a balance still shows.
  shown_.clear();
  for (const CustomerKhataCard& card : cards_)
    if (!hideSettled || card.khata.balancePaisa() != 0) shown_.append(card);
  // Waits for the first answer, so the text doesn't flash up while the cards are still being read.
  if (cardsAnswered_ && shown_.isEmpty()) {
    auto* none = new QLabel(s[Txt::noEntriesTapButton], column);
    none->setObjectName(QStringLiteral("custHomeNoKhatas"));
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    none->setContentsMargins(0, 24, 0, 24);
    customerMuted(none, 13);
    col->addWidget(none);
  }
  // Read once, so that all chips of one build are worked out against the same moment.
  const QDateTime at = now();
  for (const CustomerKhataCard& card : shown_) {
    const db::Khata& k = card.khata;
    const bool closed = k.status() == u"closed";
    // The tap function keeps its own copy of the id, because shown_ is refilled on the next build
    // and k would then refer to an entry that is gone.
    const QString id = k.id();
    QFrame* box = homeTapCard(column, QStringLiteral("custKhataCard"),
                          [id] { AppRouter::instance().pushLocation(QStringLiteral("/customer/ledger/") + id); });
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Closed outranks instalment: a closed instalment khata shows the lock.
    const QString icon = closed ? QStringLiteral("outlined/lock")
                                : card.isInstallment ? QStringLiteral("outlined/event_repeat") : QStringLiteral("outlined/menu_book");
    {
      // The mark in a 38-pixel tile tinted with its own colour.
      const QColor tone = closed ? sky().muted : sky().brand;
      QColor tint = tone;
      tint.setAlphaF(0.12);
      auto* tile = new QLabel(box);
      tile->setObjectName(QStringLiteral("custKhataCardTile"));
      tile->setFixedSize(38, 38);
      tile->setAlignment(Qt::AlignCenter);
      tile->setPixmap(IconRegistry::pixmap(icon, 22, tone, tile->devicePixelRatioF()));
      // The colour is written with its alpha part. The plain name would drop it, and the tile
      // would be as strong as the mark and swallow it.
      tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 11px; }").arg(tint.name(QColor::HexArgb)));
      row->addWidget(tile);
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // With items hidden, or with the plain name "Khata", the title is the numbered one, so the
    // khata's own name isn't shown when the shop hides items.
    const QString title = (hideItem || k.name() == u"Khata") ? customerKhataNumbered(s, k) : customerKhataLabel(s, k, false);
    auto* t = new QLabel(title, box);
    t->setObjectName(QStringLiteral("custKhataCardTitle"));
    customerInk(t, sky().ink, 14.5, 700);
    new ElideLabelText(t, title);
    text->addWidget(t);
    QStringList parts;
    const QString note = card.itemNote.value_or(QString()).trimmed();
    const QString desc = k.description().value_or(QString()).trimmed();
    // Only one of the two is shown, the item note first. With the note "Fan" and the description
    // "June" the line reads "Fan"; if items are hidden it reads "June", unless descriptions are
    // hidden as well.
    if (!hideItem && !note.isEmpty()) parts << note;
    else if (!hideDesc && !desc.isEmpty()) parts << desc;
    // Added after the note or description, for example "3/12" and the word for paid.
    if (card.isInstallment && !hidePlan)
      parts << QString::number(card.paidInstallmentCount) + u'/' + QString::number(card.installmentCount) + u' ' + s[Txt::paid];
    if (!parts.isEmpty()) {
      auto* sub = new QLabel(parts.join(QStringLiteral("  ·  ")), box);
      sub->setObjectName(QStringLiteral("custKhataCardSub"));
      customerMuted(sub, 12.5);
      new ElideLabelText(sub, sub->text());
      text->addWidget(sub);
    }
    row->addLayout(text, 1);
    // The trailing column is at most 168 wide.
    auto* endBox = new QWidget(box);
    endBox->setObjectName(QStringLiteral("custKhataCardEnd"));
    // Matches the width limit of the chip below, so a long chip can't squeeze the title column any
    // further.
    endBox->setMaximumWidth(168);
    endBox->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* end = new QVBoxLayout(endBox);
    end->setContentsMargins(0, 0, 0, 0);
    end->setSpacing(2);
    const qint64 b = k.balancePaisa();
    // The amount is shown without its sign; the colour, and the word below it, tell which way the
    // balance goes.
    auto* amount = new QLabel(formatPaisa(qAbs(b), currency), box);
    customerInk(amount, customerBalanceColor(b), 17, 800);
    end->addWidget(amount, 0, Qt::AlignRight);
    // A positive balance stands on its own; a zero or negative one gets a word, since the bare
    // figure would not explain itself.
    if (b <= 0) {
      auto* word = new QLabel(customerBalanceWord(s, b), box);
      customerMuted(word, 11);
      end->addWidget(word, 0, Qt::AlignRight);
    }
    if (const auto chip = customerKhataChipLabel(card, closed, currency, s, at)) {
      auto* pill = new QLabel(*chip, box);
      pill->setObjectName(QStringLiteral("custKhataChip"));
      pill->setMaximumWidth(168);
      // Overdue money turns the chip red only while the khata is open; a closed one keeps the
      // muted look whatever its overdue figure.
      const bool red = !closed && card.overduePaisa > 0;
      // One line, the text shrunk until it fits the column.
      qreal size = 11;
      while (size > 7 && QFontMetricsF(walletFont(size, 600)).horizontalAdvance(*chip) > 168 - 16) size -= 0.5;
      // The side padding of 8 px is what the 16 in the fitting loop allows for, so the two must
      // change together. The outer parentheses make arg() work on the whole joined string and not
      // just on its last piece.
      pill->setStyleSheet((QStringLiteral("QLabel { background: %1; color: %2; border-radius: 7px; padding: 2px 8px; ") +
                           controls::cssFontSize(size) + QStringLiteral(" font-weight: 600; }"))
                              .arg((red ? money().negativeSoft : sky().fill).name(), (red ? customerDueColor() : sky().muted).name()));
      end->addWidget(pill, 0, Qt::AlignRight);
    }
    row->addWidget(endBox);
    col->addSpacing(10);
    col->addWidget(box);
  }
  col->addSpacing(20);
  col->addWidget(newOpenYourShopCard(column));
  // Takes up the spare height, so that a short page stays at the top and doesn't spread out.
  col->addStretch(1);
}

// ---- More ---------------------------------------------------------------------------

CustomerMoreScreen::CustomerMoreScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("customerMoreScreen"));
  paintCanvas(this);
  // Gets its text and colour in render(), so that both follow the language and the theme.
  title_ = new QLabel(this);
  title_->setContentsMargins(16, 14, 16, 6);
  auto* column = new QWidget;
  column->setMaximumWidth(760);
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(0, 4, 0, 24);
  column_->setSpacing(0);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(title_);
  l->addWidget(centredScroll(this, column, QStringLiteral("custMoreScroll")), 1);
  auto again = [this](auto&) { scheduleRender(); };
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(customerHasOwnKhatasProvider, this, again);
  container.listen(myPartyProvider, this, [this](auto&) {
    if (!container_) return;
    // The complaints row depends on the settings of the party's shop, so once a party is known its
    // settings are followed too; they may arrive later than the party itself.
    if (const auto party = homeCellValue(*container_, myPartyProvider).value_or(std::nullopt))
      container_->listen(hiddenVisibilityKeysProvider(party->businessId()), this, [this](auto&) { scheduleRender(); });
    scheduleRender();
  }, true);
  // Without a database there is no upload count to follow, and the rest of the screen works as
  // usual.
  if (AppDb* db = homeDb(container_)) {
    outbox_ = db->watchOutboxActionCount();
    outbox_->listen(this, [this](const qint64& n) {
      waiting_ = n;
      scheduleRender();
    });
  }
  scheduleRender();
}

// The texts of the tappable rows in display order, as of the last render. The upload line and the
// invitation are not among them.
QStringList CustomerMoreScreen::rowTitles() const { return titles_; }
QString CustomerMoreScreen::uploadText() const { return uploadText_; }

void CustomerMoreScreen::signOut() {
  QPointer<CustomerMoreScreen> self(this);
  // The guarded pointer is passed as a parameter, not captured. Parameters are copied into the
  // coroutine's frame, while captures live in the lambda object, which is gone by the time the
  // dialog is answered.
  spawn([](QPointer<CustomerMoreScreen> self) -> QCoro::Task<> {
    const Strings& s = currentStrings();
    auto ask = confirmDialog(self, s[Txt::signOutDataSafe], s[Txt::signOut], s[Txt::signOut], s[Txt::cancel]);
    const bool yes = co_await ask;
    // A yes alone isn't enough: while the dialog was open the screen may have been destroyed, lost
    // its container or been hidden, and then nobody is signed out from here.
    if (!yes || !self || !self->container_ || !self->isVisible()) co_return;
    signOutCurrentAccount(self, *self->container_);
  }(self), this, QStringLiteral("sign out"));
}

// Clears the column and builds it again on each call. There is no key to keep up to date, so a new
// row needs only a listener for the value it depends on.
void CustomerMoreScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  paintCanvas(this);
  title_->setText(s[Txt::navMore]);
  customerInk(title_, sky().ink, 20, 800);
  // takeAt() hands over the layout item but not its widget, so the two are disposed of separately.
  // The widget goes later, since the render may stem from one of the rows; the closing stretch is
  // an item without a widget.
  while (column_->count() > 0) {
    QLayoutItem* item = column_->takeAt(0);
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  titles_.clear();
  QWidget* col = column_->parentWidget();
  // A given colour is used for both text and icon. Without one the text takes the ink colour and
  // the icon the muted one. Each row also adds its text to titles_, so the two stay in step.
  auto addRow = [&](const QString& icon, const QString& text, std::function<void()> tap, QColor color = QColor()) {
    const QColor ink = color.isValid() ? color : sky().ink;
    auto* row = new QPushButton(col);
    row->setObjectName(QStringLiteral("custMoreRow"));
    row->setText(text);
    row->setIcon(QIcon(IconRegistry::pixmap(icon, 22, color.isValid() ? color : sky().muted, devicePixelRatioF())));
    row->setIconSize(QSize(22, 22));
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(52);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 18px; border: none; background: transparent; color: %1; font-size: 15px; } "
                                      "QPushButton:hover { background: %2; }")
                           .arg(ink.name(), sky().fill.name()));
    connect(row, &QPushButton::clicked, this, [tap] { tap(); });
    column_->addWidget(row);
    titles_ << text;
  };
  // Returns a function that opens the page when called; nothing is opened while the rows are being
  // built.
  auto push = [](const QString& where) { return [where] { AppRouter::instance().pushLocation(where); }; };
  auto divider = [&] {
    auto* rule = new QFrame(col);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(sky().line.name()));
    column_->addWidget(rule);
  };

  // Upload state and the sync button.
  auto* upload = new QWidget(col);
  upload->setObjectName(QStringLiteral("custMoreUpload"));
  auto* ul = new QHBoxLayout(upload);
  ul->setContentsMargins(18, 8, 12, 8);
  // Zero waiting actions means all is uploaded: the cloud gets its tick and the paid colour. With
  // 3 waiting the line starts with "3".
  const bool waiting = waiting_ > 0;
  ul->addWidget(customerIcon(upload, waiting ? QStringLiteral("outlined/cloud_upload") : QStringLiteral("outlined/cloud_done"), 22,
                             waiting ? sky().muted : customerPaidColor()));
  uploadText_ = waiting ? QString::number(waiting_) + u' ' + s[Txt::waitingToUpload] : s[Txt::allChangesSavedOnline];
  auto* ut = new QLabel(uploadText_, upload);
  customerInk(ut, sky().ink, 14, 500);
  ul->addWidget(ut, 1);
  ul->addWidget(new SyncRefreshButton(*container_, upload));
  column_->addWidget(upload);
  divider();

  // The column has no side margins, so that rows reach both edges and their hover colour fills the
  // width; the card gets its margins from this box.
  auto* inviteBox = new QWidget(col);
  auto* il = new QVBoxLayout(inviteBox);
  il->setContentsMargins(16, 8, 16, 8);
  auto* invite = new ShopInviteCard(QStringLiteral("outlined/auto_awesome"), s[Txt::qirvaneForYourShop], s[Txt::seeEverythingShopkeeperGets],
                                    push(QStringLiteral("/shop-features")), inviteBox);
  invite->setObjectName(QStringLiteral("more-shop-invite"));
  il->addWidget(invite);
  column_->addWidget(inviteBox);

  // Until it is known whether the customer has khatas of their own the row is left out; the
  // provider's listener brings it in.
  if (homeCellValue(*container_, customerHasOwnKhatasProvider).value_or(false))
    addRow(QStringLiteral("outlined/payments"), s[Txt::pay], push(QStringLiteral("/customer-pay")));
  if (const auto party = homeCellValue(*container_, myPartyProvider).value_or(std::nullopt)) {
    const auto& keys = container_->read(hiddenVisibilityKeysProvider(party->businessId())).value();
    // Turns a stream without a value into nullopt, so complaintsHidden() can tell settings that
    // are not loaded from a shop that hides nothing.
    const std::optional<QSet<QString>> hidden = keys.hasValue() ? std::optional<QSet<QString>>(keys.value()) : std::nullopt;
    if (!complaintsHidden(hidden))
      addRow(QStringLiteral("outlined/support_agent"), s[Txt::complaints], push(QStringLiteral("/customer-complaints")));
  }
  addRow(QStringLiteral("outlined/notifications"), QStringLiteral("Alerts"), push(QStringLiteral("/notifications")));
  addRow(QStringLiteral("outlined/edit_notifications"), s[Txt::notificationPreferences], push(QStringLiteral("/notification-prefs")));
  addRow(QStringLiteral("outlined/settings"), QStringLiteral("Settings"), push(QStringLiteral("/settings")));
  // Copied into the two functions below. Their paths start with a slash, so resolving them
  // replaces any path the site address has and keeps its host.
  const QUrl site = productSiteUrl();
  addRow(QStringLiteral("outlined/description"), textOr(s.extraTexts(), QStringLiteral("custTermsOfService"), QStringLiteral("Terms of Service")),
         [site] { QDesktopServices::openUrl(site.resolved(QUrl(QStringLiteral("/terms.html")))); });
  addRow(QStringLiteral("outlined/privacy_tip"), textOr(s.extraTexts(), QStringLiteral("custPrivacyPolicy"), QStringLiteral("Privacy Policy")),
         [site] { QDesktopServices::openUrl(site.resolved(QUrl(QStringLiteral("/privacy.html")))); });
  divider();
  // The two rows below act on the screen itself, so they hold it through a guarded pointer and do
  // nothing once it is gone.
  QPointer<CustomerMoreScreen> self(this);
  addRow(QStringLiteral("outlined/swap_horiz"), s[Txt::switchView], [self] {
    if (self && self->container_) spawn(showModeSwitchSheet(QPointer<QWidget>(self.data()), self->container_), self.data(), QStringLiteral("mode switch"));
  });
  addRow(QStringLiteral("outlined/logout"), s[Txt::signOut], [self] {
    // Only opens the question; signOut() acts after the customer has confirmed.
    if (self) self->signOut();
  }, customerDueColor());
  column_->addStretch(1);
}

}  // namespace qirvane
