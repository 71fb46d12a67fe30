/*
 * Builds the password sign-in page and keeps it in step with one small state record. Button
 * presses, the outbox count, the Apple switch and the waiting steps change state_ and then call
 * scheduleRender(); render() copies state_ and the texts of the current language into the widgets.
 * Work that waits for the database, the network or a browser runs in the coroutines of LoginSteps,
 * started through spawn() and holding the screen by QPointer where they touch it. The busy flags
 * are set before such work starts and cleared when it ends, so one sign-in runs at a time. The
 * classes at the top are drawn by hand and hold only the texts they are given.
 */
#include "features/signin/login_screen.h"

#include <QFrame>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/account/account_startup.h"
#include "core/auth/account_switcher.h"
#include "core/auth/auth_service.h"
#include "core/db/app_db.h"
#include "core/db/watch.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/page_in_focus.h"
#include "core/platform/facades.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/home/referral_promo.h"
#include "features/common/account/access_gate.h"
#include "features/common/kit/logo_tile.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

const QColor kBrand(0x03, 0x69, 0xA1);

// The decorative left half of very wide windows: the brand gradient, the headline,
// three feature lines and a drawn dashboard preview. It holds no data.
class BrandPanel : public QWidget {
 public:
  explicit BrandPanel(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("loginBrandPanel")); }
  // Stores the texts and repaints. render() calls this on each pass, so a language change reaches
  // the panel without a signal of its own.
  void setTexts(QString headline, QStringList features) {
    headline_ = std::move(headline);
    features_ = std::move(features);
    update();
  }

 protected:
  // Lays everything out by hand from a running y, so each block must add its own height before the
  // next is drawn. The block is at most 440 px wide with 32 px left on either side, and it starts
  // at least 40 px from the top: a height of 800 gives y = 140, a height of 500 would give -10 and
  // is held at 40.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, kBrand);
    g.setColorAt(1, lerpColor(kBrand, Qt::black, 0.38));
    p.fillRect(rect(), g);
    const int w = qMin(440, width() - 64);
    int x = (width() - w) / 2, y = qMax(40, height() / 2 - 260);
    QFont f = font();
    // Logo and name.
    p.drawPixmap(QRect(x, y, 42, 42), logoTile(42, devicePixelRatioF()));
    f.setPixelSize(22);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(x + 54, y, w - 54, 42), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Qirvane"));
    y += 70;
    f.setPixelSize(30);
    p.setFont(f);
    // The wrapped headline is measured first, because its number of lines depends on the language
    // and the width; the features below start after its real height.
    const QRect head = p.boundingRect(QRect(x, y, w, 200), Qt::TextWordWrap, headline_);
    p.drawText(QRect(x, y, w, head.height()), Qt::TextWordWrap, headline_);
    y += head.height() + 24;
    f.setPixelSize(15);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    // Each feature line behind its icon: the book, the sync arrows, the table.
    static const char* const icons[] = {"outlined/menu_book", "round/sync", "outlined/table_chart"};
    for (int i = 0; i < features_.size(); ++i) {
      p.setBrush(QColor(255, 255, 255, 46));
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRect(x, y - 2, 28, 28), 8, 8);
      // The icon array has three entries, so the index is checked here; a fourth feature line
      // would get its tile and text but no icon.
      if (i < 3) IconRegistry::paint(&p, QRectF(x, y - 2, 28, 28), QString::fromLatin1(icons[i]), 18, Qt::white);
      p.setPen(Qt::white);
      p.drawText(QRect(x + 40, y, w - 40, 24), Qt::AlignVCenter | Qt::AlignLeft, features_[i]);
      y += 38;
    }
    y += 20;
    // Dashboard preview: three stat cards over a ten-bar chart.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 36));
    p.drawRoundedRect(QRect(x, y, w, 190), 16, 16);
    // The width left after 16 px padding on both sides and two gaps is shared by three cards: with
    // w = 440 that is (440 - 32 - 20) / 3 = 129 px each, rounded down.
    const int gap = 10, cw = (w - 32 - 2 * gap) / 3;
    p.setBrush(QColor(255, 255, 255, 50));
    for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRect(x + 16 + i * (cw + gap), y + 16, cw, 54), 10, 10);
    static const double bars[] = {0.35, 0.6, 0.42, 0.8, 0.55, 0.9, 0.68, 0.75, 0.5, 0.85};
    // Ten bars with nine gaps of 8 px: w = 440 gives (440 - 32 - 72) / 10 = 33 px a bar. The bars
    // grow upwards from base; the tallest, 0.9, is 57 px and ends at y + 113, clear of the cards,
    // which end at y + 70.
    const int base = y + 170, bw = (w - 32 - 9 * 8) / 10;
    p.setBrush(QColor(255, 255, 255, 170));
    for (int i = 0; i < 10; ++i) {
      const int h = int(bars[i] * 64);
      p.drawRoundedRect(QRect(x + 16 + i * (bw + 8), base - h, bw, h), 4, 4);
    }
  }

 private:
  QString headline_;
  QStringList features_;
};

// The way back to the signed-in account: a gradient card with a 40 px circle holding the
// label's first letter (or a person icon without a label), the caption and the label on
// one line each, and a chevron.
class BackCard : public QPushButton {
 public:
  explicit BackCard(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("loginBackCard"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(64);
    setFlat(true);
  }
  void setTexts(QString caption, QString label) {
    caption_ = std::move(caption);
    label_ = std::move(label);
    // The card paints its texts itself and never sets a button text, so a screen reader gets
    // caption and label from here.
    setAccessibleName(label_.isEmpty() ? caption_ : caption_ + QStringLiteral(", ") + label_);
    update();
  }
  // What the circle shows: the first letter, or empty for the person icon.
  QString initial() const { return label_.trimmed().left(1).toUpper(); }

 protected:
  // Replaces the button's own drawing entirely, so hover and both text lines are handled here.
  // There is no separate look for pressed or focused.
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& k = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline inside the widget and on whole pixels; without
    // it the edges would be cut off or blurred.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, lerpColor(k.card, k.primary, underMouse() ? 0.16 : 0.10));
    g.setColorAt(1, lerpColor(k.card, k.primary, underMouse() ? 0.28 : 0.22));
    p.setPen(QPen(lerpColor(k.line, k.primary, 0.35), 1));
    p.setBrush(g);
    p.drawRoundedRect(box, 14, 14);
    const QRect circle(14, (height() - 40) / 2, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(k.primary);
    p.drawEllipse(circle);
    const QString letter = initial();
    QFont f = font();
    if (letter.isEmpty()) {
      // The 40 px circle less 8 px on each side leaves 24 px, the size the icon is asked for, so
      // it is not scaled.
      p.drawPixmap(circle.adjusted(8, 8, -8, -8), IconRegistry::pixmap(QStringLiteral("outlined/person_outline"), 24, k.onBrand, devicePixelRatioF()));
    } else {
      f.setPixelSize(18);
      f.setWeight(QFont::Bold);
      p.setFont(f);
      p.setPen(k.onBrand);
      p.drawText(circle, Qt::AlignCenter, letter);
    }
    // QRect::right() is the last pixel inside, here 14 + 40 - 1 = 53, so the text starts at 67. A
    // card 440 px wide leaves 440 - 67 - 28 - 10 = 335 px for it; a very narrow card is held at 0
    // rather than going negative.
    const int textX = circle.right() + 14, chevronW = 28;
    const int textW = std::max(0, width() - textX - chevronW - 10);
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(k.ink);
    const int lineH = QFontMetrics(f).height();
    // A lone caption is centred. With a label the caption ends at the middle of the card and the
    // label starts 1 px below it.
    const int top = label_.isEmpty() ? (height() - lineH) / 2 : height() / 2 - lineH;
    p.drawText(QRect(textX, top, textW, lineH), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(caption_, Qt::ElideRight, textW));
    if (!label_.isEmpty()) {
      QFont small = font();
      small.setPixelSize(13);
      p.setFont(small);
      p.setPen(k.muted);
      p.drawText(QRect(textX, height() / 2 + 1, textW, QFontMetrics(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
                 QFontMetrics(small).elidedText(label_, Qt::ElideRight, textW));
    }
    p.drawPixmap(QRect(width() - chevronW - 6, (height() - 24) / 2, 24, 24),
                 IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 24, k.muted, devicePixelRatioF()));
  }
  // The gradient depends on underMouse(), so entering and leaving both ask for a repaint.
  void enterEvent(QEnterEvent* e) override {
    QPushButton::enterEvent(e);
    update();
  }
  void leaveEvent(QEvent* e) override {
    QPushButton::leaveEvent(e);
    update();
  }

 private:
  QString caption_, label_;
};

// A thin rule in the theme's line colour, the two arms of the "or continue with" row.
class DividerArm : public QWidget {
 public:
  explicit DividerArm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginOrArm"));
    setMinimumWidth(24);
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // With the fixed height of 12 the rule sits at 5.5, halfway down, level with the text between
    // the two arms.
    p.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), sky().line);
  }
};

// The language choice as one joined control: a rounded outline around the three segments
// with a rule between neighbours; the chosen segment keeps its tinted fill.
class SegmentFrame : public QWidget {
 public:
  explicit SegmentFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginLanguages"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
  }
  // The cast relies on the constructor having installed a QHBoxLayout; paintEvent() relies on the
  // same.
  void add(QPushButton* b) { static_cast<QHBoxLayout*>(layout())->addWidget(b); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    p.setPen(QPen(sky().line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, radius, radius);
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Starts at 1 and looks back one item, so three segments get two rules and a single segment
    // gets none.
    for (int i = 1; i < row->count(); ++i) {
      const QWidget* left = row->itemAt(i - 1)->widget();
      const QWidget* right = row->itemAt(i)->widget();
      if (!left || !right) continue;
      // The middle of the gap between two segments. The 1 is added because QRect::right() is the
      // last pixel inside: a left segment ending at 101 and a right one starting at 103 give
      // 102.5, the centre of the free pixel 102.
      const qreal x = (left->geometry().right() + right->geometry().left() + 1) / 2.0;
      p.drawLine(QPointF(x, box.top() + 8), QPointF(x, box.bottom() - 8));
    }
  }
};

}  // namespace

// The steps that await: each checks the screen after every wait.
struct LoginSteps {
  // Decides whether the card back to the account is offered: there must be a page below this one
  // to return to and a user still signed in. Without either, the state stays as it was and no card
  // appears.
  static QCoro::Task<> firstDependency(QPointer<LoginScreen> screen) {
    if (!screen) co_return;
    NavStack* stack = NavStack::of(screen);
    const bool canPop = stack && stack->count() > 1;
    const auto user = currentUserId();
    if (!canPop || !user) co_return;
    // The card is shown before the saved accounts are read, so a slow or failing database delays
    // only the label, not the way back.
    screen->state_.backCard = true;
    screen->scheduleRender();
    if (!screen->container_) co_return;
    try {
      AccountSwitcher switcher(screen->container_->read(dbProvider), backendClient());
      auto reading = switcher.all();
      const QList<SavedAccount> saved = co_await reading;
      // The QPointer turns null if the screen was destroyed during the wait; state_ must not be
      // touched before this check.
      if (!screen) co_return;
      for (const SavedAccount& a : saved) {
        if (a.userId != *user) continue;
        // An account saved without a label is shown by its e-mail. An account missing from the
        // list leaves the label empty, and the card then draws the person icon.
        screen->state_.backCardLabel = a.label.isEmpty() ? a.email : a.label;
        screen->scheduleRender();
      }
    } catch (const std::exception&) {
      // The card stays without a label.
    }
  }

  // Runs the password sign-in that LoginScreen::signIn() has already checked. Identifier and
  // password are taken by value, since the coroutine outlives the call that started it.
  static QCoro::Task<> signIn(QPointer<LoginScreen> screen, QString identifier, QString password) {
    if (!screen || !screen->container_) co_return;
    AuthService& auth = screen->container_->read(authServiceProvider);
    screen->state_.busy = true;
    screen->scheduleRender();
    // The failure is kept instead of handled in the catch block, so that the screen check and the
    // reset of the busy flag are written once and run for success and failure alike.
    std::exception_ptr failure;
    try {
      auto task = auth.signIn(identifier, password);
      co_await task;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!screen) co_return;
    screen->state_.busy = false;
    screen->scheduleRender();
    if (failure) {
      screen->snack(authErrorText(failure, screen->s()));
      co_return;
    }
    // Reached only after success. The splash route takes over from here; this screen does not
    // choose the next page itself.
    LoginScreen::go(QStringLiteral("/splash"));
  }

  // The same pattern as signIn() with its own flag. Success only clears the flag and changes no
  // route here; a failure also shows its message.
  static QCoro::Task<> social(QPointer<LoginScreen> screen, bool apple) {
    if (!screen || !screen->container_) co_return;
    AuthService& auth = screen->container_->read(authServiceProvider);
    screen->state_.socialBusy = true;
    screen->scheduleRender();
    std::exception_ptr failure;
    try {
      auto task = apple ? auth.signInWithApple() : auth.signInWithGoogle();
      co_await task;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!screen) co_return;
    screen->state_.socialBusy = false;
    screen->scheduleRender();
    if (failure) screen->snack(authErrorText(failure, screen->s()));
  }

  // Takes no screen and touches no widget, so it needs no check after its waits. A link the
  // platform cannot open is dropped without a message.
  static QCoro::Task<> openLink(QUrl url) {
    UrlLauncher launcher;
    auto can = launcher.canLaunch(url);
    const bool ok = co_await can;
    if (!ok) co_return;
    auto open = launcher.launch(url);
    co_await open;
  }
};

// Creates all widgets once, lays them out, and only then subscribes to the outbox and the Apple
// switch, because both lead to render(), which uses these widgets. Texts are left to render(), so
// the language can change without rebuilding the page.
LoginScreen::LoginScreen(ProviderContainer& container, QWidget* parent) : SigninPage(container, 440, false, parent) {
  setObjectName(QStringLiteral("LoginScreen"));
  brand_ = new BrandPanel;
  setSidePanel(brand_);
  // Hidden until render() has asked showsBrandPanel(), so a narrow window does not start with it.
  brand_->hide();

  banner_ = new QFrame(body());
  banner_->setObjectName(QStringLiteral("loginPendingBanner"));
  banner_->setFrameShape(QFrame::StyledPanel);
  auto* bl = new QHBoxLayout(banner_);
  auto* cloud = new QLabel(banner_);
  cloud->setObjectName(QStringLiteral("loginPendingIcon"));
  cloud->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/cloud_upload"), 22, sky().warn, devicePixelRatioF()));
  bannerText_ = new QLabel(banner_);
  bannerText_->setObjectName(QStringLiteral("loginPendingText"));
  bannerText_->setWordWrap(true);
  bl->addWidget(cloud, 0, Qt::AlignTop);
  bl->addWidget(bannerText_, 1);

  backCard_ = new BackCard(body());
  connect(backCard_, &QPushButton::clicked, this, [] { AppRouter::instance().back(); });

  auto* langRow = new QHBoxLayout;
  langRow->addStretch(1);
  auto* segments = new SegmentFrame(body());
  langRow->addWidget(segments);
  // The order matters: render() ticks the button whose position equals the numeric value of the
  // current language, so this list must follow the order of the AppLanguage values.
  for (AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    auto* b = addButton(QStringLiteral("loginLanguage_") + appLanguageName(lang), QStringLiteral("text"));
    b->setCheckable(true);
    b->setText(appLanguageDisplayName(lang));
    connect(b, &QPushButton::clicked, this, [this, lang] {
      if (container_) runUserWrite(this, [&] { container_->read(languageProvider).setValue(lang); }, QStringLiteral("language"));
      // A checkable button flips itself when clicked, so pressing the language already chosen
      // would untick it. The render sets all ticks again from the provider's value.
      scheduleRender();
    });
    languages_ << b;
    segments->add(b);
  }

  appName_ = addText(QStringLiteral("loginAppName"));
  identifier_ = addField(QStringLiteral("loginIdentifier"));
  identifier_.edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  password_ = addField(QStringLiteral("loginPassword"), true);
  eye_ = new QToolButton(password_.edit);
  eye_->setObjectName(QStringLiteral("loginPasswordEye"));
  eye_->setCursor(Qt::PointingHandCursor);
  eye_->setAutoRaise(true);
  connect(eye_, &QToolButton::clicked, this, [this] {
    state_.passwordHidden = !state_.passwordHidden;
    scheduleRender();
  });
  auto* pwRow = new QHBoxLayout;
  pwRow->addWidget(password_.edit, 1);
  pwRow->addWidget(eye_);
  forgot_ = addButton(QStringLiteral("loginForgot"), QStringLiteral("text"));
  connect(forgot_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/forgot")); });
  signIn_ = addButton(QStringLiteral("loginSignIn"), QStringLiteral("filled"));
  signIn_->setDefault(true);
  connect(signIn_, &QPushButton::clicked, this, &LoginScreen::signIn);
  // Enter in either field takes the same path as the button. The busy check in signIn() makes a
  // repeated Enter harmless.
  connect(identifier_.edit, &QLineEdit::returnPressed, this, &LoginScreen::signIn);
  connect(password_.edit, &QLineEdit::returnPressed, this, &LoginScreen::signIn);
  qr_ = addButton(QStringLiteral("loginQr"), QStringLiteral("outlined"));
  connect(qr_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/qr-login")); });
  orLine_ = addText(QStringLiteral("loginOr"));
  google_ = addButton(QStringLiteral("loginGoogle"), QStringLiteral("outlined"));
  connect(google_, &QPushButton::clicked, this, [this] { social(false); });
  apple_ = addButton(QStringLiteral("loginApple"), QStringLiteral("outlined"));
  connect(apple_, &QPushButton::clicked, this, [this] { social(true); });
  signup_ = addButton(QStringLiteral("loginSignup"), QStringLiteral("text"));
  connect(signup_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/signup")); });
  auto* legalLabel = new QLabel(body());
  // No member points to this label; render() looks it up by this object name, so the two strings
  // must stay the same.
  legalLabel->setObjectName(QStringLiteral("loginLegal"));
  legalLabel->setWordWrap(true);
  legalLabel->setAlignment(Qt::AlignCenter);
  legalLabel->setTextFormat(Qt::RichText);
  // QLabel emits this signal because opening external links by itself is off by default; the links
  // go through the app's launcher instead.
  connect(legalLabel, &QLabel::linkActivated, this, [this](const QString& link) {
    spawn(LoginSteps::openLink(QUrl(link)), this, QStringLiteral("legal link"));
  });
  legal_ = nullptr;

  QVBoxLayout* c = column();
  c->addWidget(banner_);
  c->addWidget(backCard_);
  c->addLayout(langRow);
  c->addSpacing(8);
  c->addWidget(appName_);
  c->addSpacing(8);
  c->addWidget(identifier_.label);
  c->addWidget(identifier_.edit);
  c->addWidget(password_.label);
  c->addLayout(pwRow);
  c->addWidget(forgot_, 0, Qt::AlignRight);
  c->addWidget(signIn_);
  c->addWidget(qr_);
  auto* orRow = new QHBoxLayout;
  orRow->setSpacing(12);
  orRow->addWidget(new DividerArm(body()), 1);
  orRow->addWidget(orLine_, 0);
  orRow->addWidget(new DividerArm(body()), 1);
  c->addLayout(orRow);
  c->addWidget(google_);
  c->addWidget(apple_);
  c->addWidget(signup_, 0, Qt::AlignHCenter);
  // An inviter's code typed before sign-in is kept and bound once the user is in.
  c->addWidget(new InviteCodeEntry(container, InviteCodeEntry::Settings{}, body()));
  c->addWidget(legalLabel);
  c->addStretch(1);

  AppDb& db = container.read(dbProvider);
  // Kept in a member so that the watch lives as long as the screen. Each new count goes into
  // state_.pending, and the banner appears or goes with the next render.
  outbox_ = db.watchOutboxActionCount();
  outbox_->listen(this, [this](const qint64& n) {
    state_.pending = n;
    scheduleRender();
  });
  auto& apple = AppConfigRepo::notifiers().appleWebEnabled;
  // The current value is read once here, as the signal reports only later changes; without this
  // the Apple button would stay hidden until the switch next moved.
  state_.showApple = apple.value();
  connect(&apple, &NotifierBase::changed, this, [this] {
    state_.showApple = AppConfigRepo::notifiers().appleWebEnabled.value();
    scheduleRender();
  });
  scheduleRender();
}

LoginScreen::~LoginScreen() = default;

// Qt sends a show event each time the page becomes visible again; focus and the lookup for the
// back card belong to the first one only. They wait for it because the lookup needs the navigation
// stack this screen sits in.
void LoginScreen::showEvent(QShowEvent* e) {
  SigninPage::showEvent(e);
  if (firstDependencyDone_) return;
  firstDependencyDone_ = true;
  // Typing goes into "Email or phone" once the page is in, without a click or a Tab first.
  focusWhenPageIn(identifier_.edit);
  spawn(LoginSteps::firstDependency(QPointer<LoginScreen>(this)), this, QStringLiteral("login back card"));
}

// The brand panel depends on the window's width, so each resize asks for a render.
void LoginScreen::resizeEvent(QResizeEvent* e) {
  SigninPage::resizeEvent(e);
  scheduleRender();
}

// Both conditions must hold: at 999 px the panel stays hidden even when isWide() is true.
bool LoginScreen::showsBrandPanel() const { return isWide(this) && width() >= 1000; }

// Checks the fields in the order they stand on the page and reports the first empty one. Either
// busy flag stops it, so a password sign-in cannot start during a social one, nor the other way
// round.
void LoginScreen::signIn() {
  if (state_.busy || state_.socialBusy) return;
  const QString id = identifier_.edit->text().trimmed();
  if (id.isEmpty()) {
    snack(s()[Txt::enterEmailOrPhone]);
    return;
  }
  // The password is not trimmed, unlike the identifier, since spaces may belong to it: a single
  // space passes the check below.
  const QString pw = password_.edit->text();
  if (pw.isEmpty()) {
    snack(s()[Txt::enterYourPassword]);
    return;
  }
  state_.busy = true;  // at once, so a second press does nothing
  spawn(LoginSteps::signIn(QPointer<LoginScreen>(this), id, pw), this, QStringLiteral("sign in"));
}

void LoginScreen::social(bool apple) {
  if (state_.busy || state_.socialBusy) return;
  // Set before the coroutine starts; the buttons are disabled only by the next render, and a
  // second click could come in between.
  state_.socialBusy = true;
  spawn(LoginSteps::social(QPointer<LoginScreen>(this), apple), this, QStringLiteral("social sign in"));
}

// Brings all widgets in line with state_, the language and the theme. It changes no state, so it
// can run any number of times, and a new piece of state needs its effect written here to become
// visible.
void LoginScreen::render() {
  renderPage();
  const Strings& t = s();
  const SkyTokens& k = sky();
  brand_->setVisible(showsBrandPanel());
  // brand_ is a plain QWidget pointer because BrandPanel is local to this source file; the
  // constructor put a BrandPanel there, so the cast holds. The three features must keep the order
  // of the panel's icons: book, sync arrows, table.
  static_cast<BrandPanel*>(brand_)->setTexts(t[Txt::shopKhataEveryScreen],
                                             {t[Txt::udhaarInOnePlace], t[Txt::syncsLiveWithPhone], t[Txt::bigScreenTables]});
  // Books moved here from another account or folder: their sign-in did not come along.
  const bool notKept = signInNotKeptHere();
  banner_->setVisible(state_.pending > 0 || notKept);
  // Both reasons can apply at once: with 3 waiting changes and a sign-in not kept, the banner
  // shows two paragraphs parted by a blank line. With neither it is hidden and its old text is
  // left alone.
  if (state_.pending > 0 || notKept) {
    QStringList lines;
    if (notKept) lines << t[Txt::signInNotKeptHere];
    if (state_.pending > 0)
      lines << fill(t[Txt::nSavedWillUploadAfterSignIn], {{QStringLiteral("{n}"), QString::number(state_.pending)}});
    bannerText_->setText(lines.join(QStringLiteral("\n\n")));
    QPalette bp = banner_->palette();
    bp.setColor(QPalette::Window, lerpColor(k.card, k.warn, 0.12));
    banner_->setPalette(bp);
    // The tinted palette colour shows only when the frame fills its own background.
    banner_->setAutoFillBackground(true);
  }
  backCard_->setVisible(state_.backCard);
  if (state_.backCard) {
    static_cast<BackCard*>(backCard_)->setTexts(t[Txt::goBackToMyAccount], state_.backCardLabel.trimmed());
  }
  const AppLanguage current = container_ ? container_->read(languageProvider).value() : AppLanguage::en;
  // Ticks exactly the button at the position of the current language, undoing what a click did to
  // the others.
  for (int i = 0; i < languages_.size(); ++i) languages_[i]->setChecked(int(current) == i);
  AutoTextContent name;
  name.text = QStringLiteral("Qirvane");
  QFont f = font();
  f.setPixelSize(30);
  f.setWeight(QFont::Bold);
  name.style.font = f;
  // The brand blue is too dim on a dark window, so a background lightness below 128 (of 255) gets
  // a lighter shade of it.
  name.style.color = palette().color(QPalette::Window).lightness() < 128 ? kBrand.lighter(170) : kBrand;
  name.align = Qt::AlignHCenter;
  appName_->setContent(name);
  setText(identifier_.label, t[Txt::emailOrPhone], 13, false, true);
  setText(password_.label, t[Txt::password], 13, false, true);
  password_.edit->setEchoMode(state_.passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
  // The open eye while hidden, the crossed-out eye while shown.
  eye_->setIcon(QIcon(IconRegistry::pixmap(state_.passwordHidden ? QStringLiteral("outlined/visibility") : QStringLiteral("outlined/visibility_off"),
                                           20, k.muted, devicePixelRatioF())));
  eye_->setIconSize(QSize(20, 20));
  // An icon made from a pixmap has no name to ask for; the property states which one is showing.
  eye_->setProperty("eyeIcon", state_.passwordHidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
  forgot_->setText(t[Txt::forgotPassword]);
  const bool anyBusy = state_.busy || state_.socialBusy;
  // The sign-in button reflects its own flag as busy, while a running social sign-in is passed
  // separately; the other sign-in buttons are simply disabled by either flag.
  setBusyButton(signIn_, t[Txt::signIn], state_.busy, !state_.socialBusy);
  qr_->setText(t[Txt::signInWithQr]);
  qr_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code"), 20, k.primary, devicePixelRatioF())));
  qr_->setEnabled(!anyBusy);
  setText(orLine_, t[Txt::orContinueWith], 13, false, true, Qt::AlignHCenter);
  google_->setText(t[Txt::continueWithGoogle]);
  google_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/google_mark"), 20, k.primary, devicePixelRatioF())));
  google_->setEnabled(!anyBusy);
  apple_->setVisible(state_.showApple);
  apple_->setText(t[Txt::continueWithApple]);
  apple_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/apple_mark"), 20, k.ink, devicePixelRatioF())));
  apple_->setEnabled(!anyBusy);
  signup_->setText(t[Txt::newHereCreate]);
  if (auto* legal = body()->findChild<QLabel*>(QStringLiteral("loginLegal"))) {
    const QUrl site = productSiteUrl();
    // The leading slash replaces the whole path of the site: a base path of /shop/ gives /terms,
    // not /shop/terms.
    const QString terms = site.resolved(QUrl(QStringLiteral("/terms"))).toString();
    const QString privacy = site.resolved(QUrl(QStringLiteral("/privacy"))).toString();
    const QString link = k.primary.name();
    // All values go into one arg() call, which fills the places in a single pass, so a percent
    // sign with a digit inside a translated text is not replaced again. The label reads HTML, so
    // texts and links are escaped first. %3, the link colour, is used twice.
    legal->setText(QStringLiteral("<span style='color:%1'>%2<a style='color:%3' href='%4'>%5</a>%6<a style='color:%3' href='%7'>%8</a></span>")
                       .arg(k.muted.name(), t[Txt::legalPrefix].toHtmlEscaped(), link, terms.toHtmlEscaped(),
                            t[Txt::legalTerms].toHtmlEscaped(), t[Txt::legalAnd].toHtmlEscaped(), privacy.toHtmlEscaped(),
                            t[Txt::legalPrivacy].toHtmlEscaped()));
  }
}

}  // namespace qirvane
