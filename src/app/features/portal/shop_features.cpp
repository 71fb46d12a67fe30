/*
 * Shows the sales page for a shop account and starts the sign-up from its button. The screen
 * builds its widgets once without words; render() then fills in texts, colours and icons, and runs
 * again when the language provider reports a change. The feature list paints its rows itself,
 * measuring them with the same fonts and widths it draws with, and one animation value drives the
 * entrance of all rows. The button launches a coroutine that pushes waiting changes, remembers the
 * current account and then opens the sign-up route, checking after the waits that the page still
 * exists.
 */
#include "features/portal/shop_features.h"
#include "core/nav/nav_stack.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorosignal.h>

#include "core/auth/account_switcher.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {
// Measuring and painting both use these sizes, in pixels. Tile, side padding and gap add up to 14
// + 34 + 14 = 62, the distance at which the text and the divider lines begin; the dividers have
// that 62 written out, so a change here must be carried over there.
constexpr int kFeatureTile = 34;
constexpr int kFeaturePadH = 14;
constexpr int kFeaturePadV = 13;
constexpr int kFeatureGap = 14;

// True when the platform (or a test) asks for animations to end at once.
bool shopLessMotion() { return AnimationSpeed::instant() || !QApplication::isEffectEnabled(Qt::UI_General); }

// The colour is written with its alpha, so a partly transparent white keeps its transparency in
// the style sheet.
QString sfCss(qreal px, int weight, const QColor& c) {
  return (controls::cssFontSize(px) + QStringLiteral(" font-weight: %1; color: %2; background: transparent; border: none;"))
      .arg(weight)
      .arg(c.name(QColor::HexArgb));
}
}  // namespace

// The words are looked up at the time of the call, so a list made earlier keeps its old language.
// The screen calls this again on each render and compares titles to notice a change.
QList<ShopFeature> shopFeatureList() {
  const Strings& s = currentStrings();
  return {
      {QStringLiteral("outlined/menu_book"), s[Txt::featUdhaar], s[Txt::featUdhaarSub]},
      {QStringLiteral("outlined/event_repeat"), s[Txt::featQist], s[Txt::featQistSub]},
      {QStringLiteral("outlined/campaign"), s[Txt::featReminders], s[Txt::featRemindersSub]},
      {QStringLiteral("outlined/receipt_long"), s[Txt::featInvoices], s[Txt::featInvoicesSub]},
      {QStringLiteral("outlined/inventory_2"), s[Txt::featProducts], s[Txt::featProductsSub]},
      {QStringLiteral("outlined/phone_android"), s[Txt::featCustomerApp], s[Txt::featCustomerAppSub]},
      {QStringLiteral("outlined/groups"), s[Txt::featStaff], s[Txt::featStaffSub]},
      {QStringLiteral("outlined/bar_chart"), s[Txt::featReports], s[Txt::featReportsSub]},
      {QStringLiteral("outlined/cloud_off"), s[Txt::featOffline], s[Txt::featOfflineSub]},
      {QStringLiteral("outlined/devices"), s[Txt::featBackup], s[Txt::featBackupSub]},
  };
}

// Maps the list's progress t to one row's own progress. Row 3 runs from 0.165 to 0.615: at t =
// 0.39 it is halfway in time, and the cubic curve gives 0.875. From row 10 on the start is capped
// at 0.55 and the end at 1, so further rows would move together instead of finishing after the
// animation.
double shopFeatureStep(int row, double t) {
  const double b = std::min(0.055 * row, 0.55);
  const double e = std::clamp(0.055 * row + 0.45, 0.05, 1.0);
  if (t <= b) return 0;
  if (t >= e) return 1;
  return QEasingCurve(QEasingCurve::OutCubic).valueForProgress((t - b) / (e - b));
}

// ---- Feature list ------------------------------------------------------------------

ShopFeatureList::ShopFeatureList(QList<ShopFeature> features, QWidget* parent)
    : QWidget(parent), features_(std::move(features)) {
  setObjectName(QStringLiteral("shopFeatureList"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(1000);
  // The animation only stores its value and asks for a repaint; paintEvent works out each row's
  // opacity and offset from t_.
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toDouble();
    update();
  });
}

// A row is as high as the larger of its tile and its wrapped title plus body with 2 px between
// them, plus 13 px above and below, so at least 60 px. At a width of 480 the text gets 480 - 28 -
// 34 - 14 = 404 px, and never less than 60. The height of 10000 just leaves room for wrapping.
// Fonts and text width are repeated in paintEvent and must stay the same there, or the text no
// longer fits its row.
QList<int> ShopFeatureList::rowHeights(int w) const {
  QFont tf = walletFont(14.5, 700);
  QFont bf = walletFont(13);
  const QFontMetrics tm(tf), bm(bf);
  const int textW = std::max(60, w - 2 * kFeaturePadH - kFeatureTile - kFeatureGap);
  QList<int> out;
  for (const ShopFeature& f : features_) {
    const int th = tm.boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, f.title).height();
    const int bh = bm.boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, f.body).height();
    out << std::max(kFeatureTile, th + 2 + bh) + 2 * kFeaturePadV;
  }
  return out;
}

int ShopFeatureList::heightForWidth(int w) const {
  int h = 0;
  for (int r : rowHeights(w)) h += r;
  // The extra 2 px are the outline's, one above and one below; paintEvent therefore starts its
  // first row at y = 1.
  return h + 2;
}

void ShopFeatureList::showEvent(QShowEvent*) {
  // Less motion: every row at once. Otherwise the entrance runs the first time only.
  if (shopLessMotion()) {
    // Stopping first keeps an entrance that is still running from overwriting t_ with a smaller
    // value.
    anim_->stop();
    t_ = 1;
    started_ = true;
    update();
    return;
  }
  if (started_) return;
  started_ = true;
  anim_->start();
}

void ShopFeatureList::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel of inset puts the 1 px outline on whole pixels instead of spreading it over two.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath card;
  card.addRoundedRect(box, 18, 18);
  p.fillPath(card, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(card);
  // Rows start below their final place, so without this clip the last one could draw past the
  // card's rounded bottom while sliding in.
  p.setClipPath(card);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QList<int> heights = rowHeights(width());
  const QFont tf = walletFont(14.5, 700);
  const QFont bf = walletFont(13);
  const QFontMetrics tm(tf);
  int y = 1;
  for (int i = 0; i < features_.size(); ++i) {
    const int h = heights[i];
    const double step = shopFeatureStep(i, t_);
    p.save();
    p.setOpacity(step);
    // A row starts 22 % of its height too low: 13.2 px for a row of 60, and 1.65 px once its step
    // is 0.875. The y used for layout is not touched, so the rows below keep their places.
    p.translate(0, (1 - step) * 0.22 * h);
    // The divider belongs to the row under it and fades in with that row; the first row has none.
    // It spans from the start of the text to the far edge, mirrored for right-to-left.
    if (i > 0) {
      QColor line = t.line;
      line.setAlphaF(0.6);
      p.setPen(QPen(line, 1));
      const qreal x0 = rtl ? 0 : 62, x1 = rtl ? width() - 62 : width();
      p.drawLine(QPointF(x0, y + 0.5), QPointF(x1, y + 0.5));
    }
    // Painter coordinates are not mirrored by the layout direction, so tile and text positions are
    // worked out separately for right-to-left.
    const QRectF tile(rtl ? width() - kFeaturePadH - kFeatureTile : kFeaturePadH, y + kFeaturePadV, kFeatureTile, kFeatureTile);
    QPainterPath tp;
    tp.addRoundedRect(tile, 11, 11);
    QColor tint = t.primary;
    tint.setAlphaF(t.brightness == Brightness::dark ? 0.22 : 0.12);
    p.fillPath(tp, tint);
    p.drawPixmap(QRectF(tile.center() - QPointF(10, 10), QSizeF(20, 20)).toRect(),
                 IconRegistry::pixmap(features_[i].icon, 20, t.primary, devicePixelRatioF()));
    const int textW = std::max(60, width() - 2 * kFeaturePadH - kFeatureTile - kFeatureGap);
    const qreal x = rtl ? kFeaturePadH : tile.right() + kFeatureGap;
    const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const int th = tm.boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, features_[i].title).height();
    p.setFont(tf);
    p.setPen(t.ink);
    p.drawText(QRectF(x, y + kFeaturePadV, textW, th), side | Qt::AlignTop | Qt::TextWordWrap, features_[i].title);
    p.setFont(bf);
    p.setPen(t.muted);
    p.drawText(QRectF(x, y + kFeaturePadV + th + 2, textW, h - th - 2 - 2 * kFeaturePadV),
               side | Qt::AlignTop | Qt::TextWordWrap, features_[i].body);
    // Drops this row's opacity and shift; otherwise they would add up from row to row.
    p.restore();
    y += h;
  }
}

// ---- The page ------------------------------------------------------------------------

namespace {
// The gradient card at the top: a storefront, the headline, the line under it and a pill.
class ShopFeaturesHero : public QWidget {
 public:
  // Only the structure is built here. The labels stay empty until retext() is called, which the
  // screen does on each render.
  explicit ShopFeaturesHero(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shopFeaturesHero"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(18, 22, 18, 20);
    l->setSpacing(0);
    icon_ = new QLabel(this);
    icon_->setFixedSize(52, 52);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2); border-radius: 14px;"));
    head_ = new QLabel(this);
    head_->setWordWrap(true);
    line_ = new QLabel(this);
    line_->setWordWrap(true);
    pill_ = new QLabel(this);
    l->addWidget(icon_);
    l->addSpacing(14);
    l->addWidget(head_);
    l->addSpacing(6);
    l->addWidget(line_);
    l->addSpacing(14);
    l->addWidget(pill_, 0, Qt::AlignLeft);
  }
  // Sets everything that depends on language or screen scale. The final update() repaints the
  // gradient, whose two brand colours are read from the theme at paint time.
  void retext() {
    const Strings& s = currentStrings();
    icon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/storefront"), 28, Qt::white, devicePixelRatioF()));
    head_->setText(s[Txt::runUdhaarLikeShop]);
    head_->setStyleSheet(sfCss(21, 800, Qt::white));
    line_->setText(s[Txt::sameQirvaneShopSide]);
    line_->setStyleSheet(sfCss(14, 400, QColor(255, 255, 255, 235)));
    pill_->setText(s[Txt::freeToStart]);
    pill_->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2); color: white; border-radius: 12px; padding: 5px 12px; ") +
                         controls::cssFontSize(12.5) + QStringLiteral(" font-weight: 700;"));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 20, 20);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, t.brand);
    g.setColorAt(1, t.brandDeep);
    p.fillPath(path, g);
  }

 private:
  QLabel* icon_;
  QLabel* head_;
  QLabel* line_;
  QLabel* pill_;
};
}  // namespace

// Builds the fixed structure: title bar, scrolling column and a bottom bar that stays in view. The
// section label and the note are not kept as members; render() finds them by object name, so the
// names set here must match the ones there.
ShopFeaturesScreen::ShopFeaturesScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ShopFeaturesScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  column_ = new QWidget;
  column_->setMaximumWidth(720);
  auto* l = new QVBoxLayout(column_);
  l->setContentsMargins(16, 10, 16, 24);
  l->setSpacing(0);
  hero_ = new ShopFeaturesHero(column_);
  l->addWidget(hero_);
  l->addSpacing(20);
  auto* label = new QLabel(column_);
  label->setObjectName(QStringLiteral("shopFeaturesLabel"));
  l->addWidget(label);
  l->addSpacing(8);
  list_ = new ShopFeatureList(shopFeatureList(), column_);
  l->addWidget(list_);
  l->addSpacing(14);
  auto* note = new QLabel(column_);
  note->setObjectName(QStringLiteral("shopFeaturesNote"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  l->addWidget(note);
  l->addStretch(1);
  scroll_ = centredScroll(this, column_, QStringLiteral("shopFeaturesScroll"));

  bottom_ = new QWidget(this);
  bottom_->setObjectName(QStringLiteral("shopFeaturesCta"));
  // A plain QWidget paints a style sheet background only with this attribute; without it the bar's
  // colour and top border set in render() would not show.
  bottom_->setAttribute(Qt::WA_StyledBackground);
  auto* bl = new QHBoxLayout(bottom_);
  bl->setContentsMargins(16, 12, 16, 12);
  create_ = new QPushButton(bottom_);
  create_->setObjectName(QStringLiteral("shopFeaturesCreate"));
  create_->setMinimumHeight(54);
  create_->setMaximumWidth(520);
  create_->setCursor(Qt::PointingHandCursor);
  connect(create_, &QPushButton::clicked, this, [this] {
    if (container_) spawn(startShopSignup(this, container_), this, QStringLiteral("shop sign-up"));
  });
  bl->addWidget(create_);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(bar_);
  root->addWidget(scroll_, 1);
  root->addWidget(bottom_);
  // A new language does not touch the widgets directly; it schedules a render, which fetches all
  // texts again.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

void ShopFeaturesScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // The list's height depends on how its text wraps at the new width, so the layout is told to ask
  // for it again.
  list_->updateGeometry();
}

// May run any number of times: it overwrites texts, styles and icons and adds no widgets, except
// that the feature list is swapped when its words have changed.
void ShopFeaturesScreen::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  bar_->setTitle(s[Txt::qirvaneForYourShop]);
  bar_->retheme();
  // The header knows the hero only as a QWidget because its class is local to this source. The
  // cast holds as long as the constructor is the one place that sets hero_.
  static_cast<ShopFeaturesHero*>(hero_)->retext();
  if (auto* label = column_->findChild<QLabel*>(QStringLiteral("shopFeaturesLabel"))) {
    label->setText(s[Txt::whatYouGet]);
    label->setStyleSheet(sfCss(12, 800, t.muted) + QStringLiteral(" letter-spacing: 1.2px;"));
  }
  if (auto* note = column_->findChild<QLabel*>(QStringLiteral("shopFeaturesNote"))) {
    note->setText(s[Txt::customerAccountStays]);
    note->setStyleSheet(sfCss(12.5, 400, t.muted));
  }
  const QList<ShopFeature> features = shopFeatureList();
  // The first title stands for the whole list. Taking first() is fine because shopFeatureList()
  // returns a fixed, non-empty set of rows.
  if (features.first().title != list_->features().first().title) {
    // A new language: the rows take its words, without a second entrance.
    auto* fresh = new ShopFeatureList(features, column_);
    // replaceWidget hands back the old layout item, which the caller has to delete. The old list
    // itself remains a child of the column, so it is hidden at once and deleted when control
    // returns to the event loop.
    delete column_->layout()->replaceWidget(list_, fresh);
    list_->hide();
    list_->deleteLater();
    list_ = fresh;
  }
  // The selector names the bar by its object name, which keeps the background and border from
  // spreading to the button inside it.
  bottom_->setStyleSheet(QStringLiteral("#shopFeaturesCta { background: %1; border-top: 1px solid %2; }")
                             .arg(t.card.name(), t.line.name()));
  create_->setText(s[Txt::createYourShopAccount]);
  const ColorSchemeRoles& scheme = ThemeController::instance().theme().scheme;
  create_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_business"), 22, scheme.onPrimary, devicePixelRatioF())));
  create_->setIconSize(QSize(22, 22));
  create_->setStyleSheet((QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; font-weight: 800; ") +
                          controls::cssFontSize(15.5) + QStringLiteral(" padding: 0 18px; }"))
                             .arg(scheme.primary.name(), scheme.onPrimary.name()));
}

// ---- Starting a shop -------------------------------------------------------------------

namespace {
QString shopSavingStep() { return keyedText(currentStrings(), "savingYourChanges", "Saving your changes"); }
}  // namespace

// The guarded pointers are taken by value, so the coroutine owns its copies and sees either object
// turn null while it is suspended. With nothing waiting the account is remembered directly,
// without a dialog; otherwise push and save run as one piece of work behind the progress dialog.
QCoro::Task<> startShopSignup(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  if (!context || !container) co_return;
  const qint64 waiting = container->read(dbProvider).watchOutboxCount()->value();
  if (!context || !container) co_return;
  AccountSwitcher switcher(container->read(dbProvider), backendClient());
  if (waiting <= 0) {
    co_await switcher.rememberCurrent();
  } else {
    // The work captures the sync seam and the switcher by value and does not use the container,
    // which may be gone before the dialog is finished.
    const SyncNowSeam seam = container->read(syncNowSeamProvider);
    std::function<QCoro::Task<>()> work = [seam, switcher]() mutable -> QCoro::Task<> {
      // The run is waited for at most 8 s; it is never cancelled, and a failure only
      // leaves the changes in this account's outbox.
      auto latch = std::make_shared<NavResultSlot>();
      // Released one turn later, whichever comes first: the run's end or the limit.
      auto release = [weak = std::weak_ptr<NavResultSlot>(latch)] {
        // Holding the latch weakly lets a run that ends after the limit call this without harm:
        // once the latch is gone, nothing happens. The latch is also the timer's context object,
        // so a release still queued is dropped with it.
        if (auto l = weak.lock()) QTimer::singleShot(0, l.get(), [l = l.get()] { l->complete(NavResult{}); });
      };
      // This lambda captures nothing and takes what it needs as parameters. Those are copied into
      // the coroutine's own frame, so the run can go on after the surrounding work has returned.
      auto run = [](SyncNowSeam s, std::function<void()> done) -> QCoro::Task<> {
        try {
          // The failure is swallowed here so that done() is reached in both cases; otherwise a
          // failed sync would hold the dialog until the 8 s limit.
          co_await s.runNow();
        } catch (const std::exception&) {
        }
        done();
      };
      // The limit is started before the run. A sync that takes 3 s releases the latch at 3 s; one
      // that takes 12 s is left running while the limit releases the latch at 8 s.
      const TimerId limit = TimerSource::current().start(8000, latch.get(), release);
      // The application is passed as the context rather than the page, since the run may outlast
      // both the page and the dialog.
      spawn(run(seam, release), QCoreApplication::instance(), QStringLiteral("shop sign-up sync"));
      auto released = awaitNavResult(latch);
      co_await released;
      // When the run ended first the limit is still pending, so it is cancelled before the account
      // is saved.
      TimerSource::current().cancel(limit);
      co_await switcher.rememberCurrent();
    };
    const QString title = currentStrings()[Txt::openYourOwnShop];
    const QStringList steps{shopSavingStep()};
    try {
      auto running = runWithProgressVoid(context, work, title, false, steps);
      co_await running;
    } catch (const std::exception&) {
      // Nothing of the above stops the sign-up.
    }
  }
  // The page may have been closed during the waits. The account is then already remembered, but no
  // sign-up opens over whatever the user went on to.
  if (!context) co_return;
  AppRouter::instance().pushLocation(QStringLiteral("/signup"));
}

// Ties the screen's name to a factory, so the screen is built only when a route asks for it, with
// the container and parent it is handed.
void registerShopFeaturesScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ShopFeaturesScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ShopFeaturesScreen(c, parent);
                 });
}

}  // namespace qirvane
