#include "features/signin/signin_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/theme_tokens.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

void RepeatTimer::start(qint64 intervalMs, QObject* context, std::function<void()> fn) {
  stop();
  interval_ = intervalMs;
  context_ = context;
  fn_ = std::move(fn);
  arm();
}

void RepeatTimer::arm() {
  if (!context_) return;
  id_ = TimerSource::current().start(interval_, context_, [this] {
    id_ = 0;
    arm();  // re-armed first, so fn may stop it
    if (fn_) {
      auto fn = fn_;
      fn();
    }
  });
}

void RepeatTimer::stop() {
  if (id_) TimerSource::current().cancel(id_);
  id_ = 0;
}

SigninPage::SigninPage(ProviderContainer& container, int maxWidth, bool appBar, QWidget* parent)
    : Screen(parent), container_(&container) {
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  if (appBar) {
    bar_ = new QWidget(this);
    auto* bl = new QHBoxLayout(bar_);
    bl->setContentsMargins(8, 8, 16, 8);
    back_ = new QToolButton(bar_);
    back_->setObjectName(QStringLiteral("signinBack"));
    back_->setText(QStringLiteral("\u2190"));
    back_->setAutoRaise(true);
    connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
    title_ = new AutoText(bar_);
    title_->setObjectName(QStringLiteral("signinTitle"));
    bl->addWidget(back_);
    bl->addWidget(title_, 1);
    outer->addWidget(bar_);
  }
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the column follows the width
  auto* holder = new QWidget(scroll_);
  auto* hl = new QHBoxLayout(holder);
  hl->setContentsMargins(20, 16, 20, 24);
  body_ = new QWidget(holder);
  body_->setMaximumWidth(maxWidth);
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  hl->addStretch(1);
  hl->addWidget(body_, 100);
  hl->addStretch(1);
  scroll_->setWidget(holder);
  row_ = new QHBoxLayout;
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  row_->addWidget(scroll_, 1);
  outer->addLayout(row_, 1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
}

void SigninPage::setSidePanel(QWidget* panel) {
  panel->setParent(this);
  row_->insertWidget(0, panel, 1);
}

const Strings& SigninPage::s() const {
  if (container_) return *container_->read(stringsProvider);
  return currentStrings();
}

AutoText* SigninPage::addText(const QString& objectName, QWidget* parent) {
  auto* t = new AutoText(parent ? parent : body_);
  t->setObjectName(objectName);
  return t;
}

LabeledField SigninPage::addField(const QString& objectName, bool hidden, QWidget* parent) {
  QWidget* p = parent ? parent : body_;
  LabeledField f;
  f.label = new AutoText(p);
  f.edit = new QLineEdit(p);
  f.edit->setObjectName(objectName);
  f.edit->setMinimumHeight(40);
  if (hidden) f.edit->setEchoMode(QLineEdit::Password);
  f.error = new AutoText(p);
  f.error->setObjectName(objectName + QStringLiteral("Error"));
  f.error->hide();
  return f;
}

QPushButton* SigninPage::addButton(const QString& objectName, const QString& look, QWidget* parent) {
  auto* b = new QPushButton(parent ? parent : body_);
  b->setObjectName(objectName);
  b->setProperty("qirvaneButton", look);
  b->setMinimumHeight(look == QLatin1String("text") ? 32 : 44);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QWidget* SigninPage::addLoadingRing(const QString& objectName, int above, int below) {
  auto* holder = new QWidget(body_);
  holder->setObjectName(objectName);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, above, 0, below);
  // Painted in the current theme's primary colour at every frame.
  class PrimaryRing : public TurningRing {
   public:
    using TurningRing::TurningRing;

   protected:
    void paintEvent(QPaintEvent* e) override {
      if (color() != sky().primary) setColor(sky().primary);
      TurningRing::paintEvent(e);
    }
  };
  auto* ring = new PrimaryRing(holder, 36);
  ring->setObjectName(QStringLiteral("loadingRing"));
  row->addWidget(ring, 0, Qt::AlignCenter);
  return holder;
}

void SigninPage::setText(AutoText* t, const QString& text, int px, bool bold, bool muted, Qt::Alignment align) {
  AutoTextContent c;
  c.text = text;
  QFont f = font();
  f.setPixelSize(px);
  f.setWeight(bold ? QFont::Bold : QFont::Normal);
  c.style.font = f;
  c.style.color = muted ? sky().muted : sky().ink;
  c.align = align;
  t->setContent(c);
}

void SigninPage::setFieldError(LabeledField& f, const QString& error) {
  if (error.isEmpty()) {
    f.error->hide();
    return;
  }
  AutoTextContent c;
  c.text = error;
  QFont ft = font();
  ft.setPixelSize(12);
  c.style.font = ft;
  c.style.color = sky().bad;
  f.error->setContent(c);
  f.error->show();
}

void SigninPage::setTitle(const QString& title) {
  if (!title_) return;
  setText(title_, title, 20, true);
}

void SigninPage::setBusyButton(QPushButton* b, const QString& text, bool busy, bool enabled) {
  QString shown = text;
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a literal ampersand, not a mnemonic
  b->setText(busy ? QString() : shown);
  b->setEnabled(!busy && enabled);
  const bool filled = b->property("qirvaneButton").toString() == QLatin1String("filled");
  showButtonRing(b, busy, filled ? sky().onBrand : sky().primary);
}

void SigninPage::snack(const QString& text, bool error) {
  SnackOptions o;
  o.error = error;
  showSnack(this, text, o);
}

void SigninPage::go(const QString& location) { AppRouter::instance().go(location); }

void SigninPage::backToSignIn() {
  AppRouter& router = AppRouter::instance();
  const QStringList below = router.locations();
  if (below.size() >= 2 && below[below.size() - 2].section(QLatin1Char('?'), 0, 0) == QLatin1String("/login") && router.pop()) return;
  router.go(QStringLiteral("/login"));
}

bool SigninPage::event(QEvent* e) {
  // A page is polished just before it is first laid out and shown. Rendering then puts
  // the texts in before that first layout; otherwise the buttons and headings would be
  // sized for empty texts and show cut until a later layout pass.
  if (e->type() == QEvent::Polish) renderNow();
  return Screen::event(e);
}

void SigninPage::renderPage() {
  QPalette p = palette();
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
}

void makeCodeField(QLineEdit* edit, bool large) {
  edit->setMaxLength(6);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit));
  edit->setPlaceholderText(QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022"));
  if (large) {
    QFont f = edit->font();
    f.setPixelSize(24);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    edit->setFont(f);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMinimumHeight(52);
  }
}

}  // namespace qirvane
