/*
 * Lays out the export page and runs at most one CSV export at a time for it. A tap on a tile goes
 * through choose(), which starts the exportFile() coroutine; that has the service make the text
 * and then shares it under a dated name. The two sides meet in state_: the coroutine raises busy
 * and asks for a render, and render() turns it into disabled tiles and a visible ring. render()
 * also writes the date that fileNameFor() reads, so a render has to come before the first export.
 */
#include "features/pdf/export_screen.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/pdf/party_csv_export.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

namespace {
const QColor kExportAccentBlue(0x03, 0x69, 0xA1);
constexpr int kExportBodyMaxWidth = 720;
}  // namespace

// ---- Tile ------------------------------------------------------------------------------

ExportTile::ExportTile(QString icon, QWidget* parent) : QAbstractButton(parent), icon_(std::move(icon)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Goes with heightForWidth() below: the tile's height is worked out from the width it is given,
  // not fixed.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(16, 12, 16, 12);
  h->setSpacing(16);
  iconLabel_ = new QLabel(this);
  iconLabel_->setFixedSize(24, 24);
  h->addWidget(iconLabel_, 0, Qt::AlignVCenter);
  auto* v = new QVBoxLayout;
  v->setSpacing(2);
  title_ = new AutoText(this);
  subtitle_ = new AutoText(this);
  v->addWidget(title_);
  v->addWidget(subtitle_);
  h->addLayout(v, 1);
  // Presses on the icon or the texts fall through to the button, so the whole row reacts as one
  // target.
  for (QWidget* w : {static_cast<QWidget*>(iconLabel_), static_cast<QWidget*>(title_), static_cast<QWidget*>(subtitle_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Builds the pixmap, fonts and colours again on each call, so calling it from render() is enough
// to pick up a new theme, language or pixel ratio.
void ExportTile::setTexts(const QString& title, const QString& subtitle) {
  const SkyTokens& t = sky();
  iconLabel_->setPixmap(IconRegistry::pixmap(icon_, 24, kExportAccentBlue, devicePixelRatioF()));
  AutoTextContent tc;
  tc.text = title;
  QFont tf = font();
  tf.setPixelSize(16);
  tc.style.font = tf;
  tc.style.color = t.ink;
  title_->setContent(tc);
  AutoTextContent sc;
  sc.text = subtitle;
  QFont sf = font();
  sf.setPixelSize(12);
  sc.style.font = sf;
  sc.style.color = t.muted;
  subtitle_->setContent(sc);
  // The button's own text stays empty because the labels show it, so a screen reader needs the
  // name and description set here.
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  updateGeometry();
}

QSize ExportTile::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(320, 64); }

int ExportTile::heightForWidth(int width) const { return layout() ? layout()->totalHeightForWidth(width) : 64; }

// Draws only the wash behind the child labels. Pressed wins over hover (10% against 5% of the ink
// colour), keyboard focus counts as hover, and a disabled tile gets none.
void ExportTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!isEnabled()) return;
  const bool hover = underMouse() || hasFocus();
  if (!hover && !isDown()) return;
  QColor wash = sky().ink;
  wash.setAlphaF(isDown() ? 0.10 : 0.05);
  p.fillRect(rect(), wash);
}

// ---- Screen ----------------------------------------------------------------------------

ExportScreen::ExportScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ExportScreen"));
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 8);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("exportBack"));
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new AutoText(this);
  title_->setObjectName(QStringLiteral("exportTitle"));
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  outer->addLayout(bar);

  // The body: no wider than 720 on wide windows, centred.
  auto* centre = new QHBoxLayout;
  centre->setContentsMargins(0, 0, 0, 0);
  list_ = new QWidget(this);
  list_->setObjectName(QStringLiteral("exportList"));
  list_->setMaximumWidth(kExportBodyMaxWidth);
  // The list alone has a stretch factor, so it grows first; the side spacers share what is left
  // past its maximum. In a 1000 wide window the list takes 720 and each side gets 140.
  centre->addStretch(0);
  centre->addWidget(list_, 1);
  centre->addStretch(0);
  outer->addLayout(centre);
  outer->addStretch(1);

  auto* v = new QVBoxLayout(list_);
  v->setContentsMargins(0, 8, 0, 8);
  v->setSpacing(0);
  section_ = new QLabel(list_);
  section_->setObjectName(QStringLiteral("exportSection"));
  section_->setContentsMargins(16, 8, 16, 6);
  v->addWidget(section_);
  customers_ = new ExportTile(QStringLiteral("outlined/groups"), list_);
  customers_->setObjectName(QStringLiteral("exportCustomers"));
  guarantors_ = new ExportTile(QStringLiteral("outlined/handshake"), list_);
  guarantors_->setObjectName(QStringLiteral("exportGuarantors"));
  v->addWidget(customers_);
  v->addWidget(guarantors_);
  progress_ = new TurningRing(list_, 32);
  progress_->setObjectName(QStringLiteral("exportProgress"));
  v->addSpacing(24);
  v->addWidget(progress_, 0, Qt::AlignHCenter);
  // A right taken away while the screen is open leaves only the access message.
  accessOff_ = new QLabel(list_);
  accessOff_->setObjectName(QStringLiteral("exportAccessOff"));
  accessOff_->setAlignment(Qt::AlignCenter);
  accessOff_->setWordWrap(true);
  accessOff_->setContentsMargins(24, 48, 24, 24);
  v->addWidget(accessOff_);
  connect(customers_, &QAbstractButton::clicked, this, [this] { choose(Kind::customers); });
  connect(guarantors_, &QAbstractButton::clicked, this, [this] { choose(Kind::guarantors); });
  // A change of language or of the export right only asks for a render; render() reads both again
  // itself.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(hasPermProvider(QStringLiteral("export_data")), this, [this](bool&) { scheduleRender(); });
  // Stays last in the constructor, since render() uses the widgets created above.
  scheduleRender();
  renderNow();
}

bool ExportScreen::allowed() const {
  // Answers no once the container is gone, which also keeps choose() from starting anything.
  return container_ && container_->read(hasPermProvider(QStringLiteral("export_data")));
}

QString ExportScreen::fileNameFor(Kind kind) const {
  // The brackets around the choice matter: without them the date and the ending would join only
  // the guarantors name. Any kind other than customers takes the guarantors branch, here and in
  // exportFile(), so a new Kind needs its own case in both.
  return (kind == Kind::customers ? QStringLiteral("qirvane-customers-") : QStringLiteral("qirvane-guarantors-")) + state_.date +
         QStringLiteral(".csv");
}

void ExportScreen::choose(Kind kind) {
  // The right is checked again because a tap can arrive before the render that hides the tiles.
  // The coroutine runs at once up to its first wait, so busy is already set when a second tap gets
  // here.
  if (state_.busy || !allowed()) return;
  spawn(exportFile(kind), this, QStringLiteral("export"));
}

QCoro::Task<> ExportScreen::exportFile(Kind kind) {
  // The screen can be destroyed during either wait. The guard lives in the coroutine's frame, and
  // members may be touched after a wait only once it has been checked.
  QPointer<ExportScreen> self(this);
  if (!container_) co_return;
  state_.busy = true;
  scheduleRender();
  // Fixed before the first wait, so a render that moves the date on during the export does not
  // rename this file.
  const QString fileName = fileNameFor(kind);
  ProviderContainer& c = *container_;
  const std::optional<QString> businessId = c.read(activeBusinessIdProvider).value();
  ExportService& service = c.read(exportServiceProvider);
  bool failed = false;
  try {
    QString text;
    if (businessId) {
      auto making = kind == Kind::customers ? service.customersCsv(*businessId) : service.guarantorsCsv(*businessId);
      text = co_await making;
    }
    // If the screen was closed while the text was being made, nothing is shared.
    if (self) {
      auto sharing = ExportService::shareOne(fileName, text);
      co_await sharing;
    }
  } catch (const std::exception& e) {
    // Touches no member, as the screen may be gone when the exception arrives; the flag carries
    // the failure past the check below.
    logLine("[export] ", QString::fromUtf8(e.what()));
    failed = true;
  }
  if (!self) co_return;
  if (failed) showSnack(self, currentStrings()[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
  // Reached after success and failure alike, so the tiles come back for another try.
  self->state_.busy = false;
  self->scheduleRender();
}

void ExportScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const bool dark = ThemeController::instance().theme().brightness == Brightness::dark;
  // The day is the local one: at UTC+5, 20:30 UTC is already 01:30 of the next day, and the file
  // name carries that next day.
  state_.date = Clock::current().now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
  QPalette p = palette();
  // Shows because the constructor turned on autoFillBackground, which paints the Window colour.
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, t.ink, devicePixelRatioF())));
  AutoTextContent title;
  title.text = s[Txt::exportData];
  QFont f = font();
  f.setPixelSize(20);
  f.setWeight(QFont::Bold);
  title.style.font = f;
  title.style.color = t.ink;
  title_->setContent(title);
  QFont sf = font();
  sf.setPixelSize(12);
  sf.setWeight(QFont::ExtraBold);
  sf.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  section_->setFont(sf);
  QPalette sp = section_->palette();
  // A factor of 130 makes the muted colour 30% brighter, for the dark theme only.
  sp.setColor(QPalette::WindowText, dark ? t.muted.lighter(130) : t.muted);
  section_->setPalette(sp);
  section_->setText(s[Txt::exportSectionLabel]);
  customers_->setTexts(s[Txt::customers], s[Txt::exportCustomersSub]);
  guarantors_->setTexts(s[Txt::guarantors], s[Txt::exportGuarantorsSub]);
  // Read once for all four widgets, so either the section with its tiles shows or the access
  // message, never both.
  const bool open = allowed();
  section_->setVisible(open);
  customers_->setVisible(open);
  guarantors_->setVisible(open);
  accessOff_->setVisible(!open);
  QFont of = font();
  of.setPixelSize(15);
  of.setWeight(QFont::Medium);
  accessOff_->setFont(of);
  QPalette op = accessOff_->palette();
  op.setColor(QPalette::WindowText, t.muted);
  accessOff_->setPalette(op);
  accessOff_->setText(s[Txt::accessTurnedOff]);
  // Disabling stops the keyboard as well as the mouse, and paintEvent() then draws no wash.
  customers_->setEnabled(!state_.busy);
  guarantors_->setEnabled(!state_.busy);
  list_->setAttribute(Qt::WA_TransparentForMouseEvents, state_.busy);
  progress_->setColor(t.primary);
  // Depends on busy alone: an export already running keeps its ring even if the right is withdrawn
  // meanwhile.
  progress_->setVisible(state_.busy);
}

}  // namespace qirvane
