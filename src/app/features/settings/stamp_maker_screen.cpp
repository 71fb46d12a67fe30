/*
 * Lets the user design a business stamp, see it drawn, store it in the active business's settings
 * JSON, or export it as a PNG. Text edits wait out a debounce, shape and ink clicks go straight
 * through, and both end in refreshPreview(), which draws on a worker thread and accepts only the
 * latest result. The form widgets with design_ and colour_ are the single source that spec() reads
 * for preview, save and download alike. Saving and removing re-read the business row inside a
 * transaction, then request a sync and close the page. Captions, checked states and button states
 * are set in render(), so state changes schedule one.
 */
#include "features/settings/stamp_maker_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <stdexcept>

#include "core/repos/repo_base.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/settings/doc_settings_widgets.h"
#include "features/common/money/money_screen_kit.h"
#include <QScrollArea>
#include "core/nav/app_router.h"
#include "features/common/people/party_support.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
// Pixel sizes of the page. The inset counts on both sides of the preview, so a stamp gets 250 - 2
// * 18 = 214 pixels of height.
struct StampMakerStyle {
  int maxWidth = 720;
  int previewH = 250;
  int previewInset = 18;
  int swatch = 40;
};
const StampMakerStyle kStamp;

// Each key serves as the stored colour, the suffix of the swatch's object name and the value
// compared with colour_ in render(). A colour outside this list would leave no swatch checked.
const QStringList kInkKeys{QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("black"), QStringLiteral("green")};

QLabel* stampMakerHeading(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFont(fontPx(13, 700));
  l->setContentsMargins(2, 14, 0, 6);
  return l;
}

// Red is the fallback as well as a real answer, so a key added to kInkKeys needs its own branch
// here or its swatch is captioned red.
Txt stampInkCaption(const QString& key) {
  if (key == u"blue") return Txt::blue;
  if (key == u"black") return Txt::black;
  if (key == u"green") return Txt::green;
  return Txt::red;
}
}  // namespace

const StampMakerTiming& StampMakerScreen::timing() {
  static const StampMakerTiming t;
  return t;
}

// Each run of characters other than ASCII letters and digits becomes one hyphen: "Noor & Sons"
// gives "stamp-Noor-Sons.png". A name written wholly in another script collapses to a single
// hyphen, giving "stamp--.png".
QString stampFileName(const QString& businessName) {
  static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
  QString name = businessName.trimmed();
  name.replace(others, QStringLiteral("-"));
  return QStringLiteral("stamp-") + name + QStringLiteral(".png");
}

// A name that is blank after trimming is the one case without a design; the proprietor and phone
// may be empty. Preview, save, download and the enabled state of the buttons all rest on this
// test.
std::optional<pdf::StampDesign> stampFromForm(const QString& design, const QString& colour, const QString& name,
                                              const QString& proprietor, const QString& phone) {
  if (name.trimmed().isEmpty()) return std::nullopt;
  pdf::StampDesign s;
  s.design = design;
  s.color = colour;
  s.businessName = name.trimmed();
  s.proprietor = proprietor.trimmed();
  s.phone = phone.trimmed();
  return s;
}

// Builds the widgets without captions, since render() sets them and runs again when the language
// changes. The stored stamp is loaded after the fields exist and before the first preview, so that
// preview already shows it.
StampMakerScreen::StampMakerScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("StampMakerScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  remove_ = bar_->addAction(QStringLiteral("stampRemove"), QStringLiteral("round/delete"), QString());
  connect(remove_, &QToolButton::clicked, this, [this] { spawn(remove(this), this, QStringLiteral("stamp remove")); });

  auto* body = new QWidget;
  body->setMaximumWidth(kStamp.maxWidth);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 12, 16, 24);
  col->setSpacing(6);
  picture_ = new QLabel(body);
  picture_->setObjectName(QStringLiteral("stampPreview"));
  picture_->setFixedHeight(kStamp.previewH);
  picture_->setAlignment(Qt::AlignCenter);
  col->addWidget(picture_);

  designHeading_ = stampMakerHeading(body);
  col->addWidget(designHeading_);
  auto* shapes = new QHBoxLayout;
  shapes->setSpacing(10);
  for (const QString& key : {QStringLiteral("circle"), QStringLiteral("rect")}) {
    auto* chip = new DocChip(QString(), key == u"circle" ? QStringLiteral("round/radio_button_unchecked") : QStringLiteral("outlined/crop_16_9"), body);
    chip->setObjectName(QStringLiteral("stampShape_") + key);
    chip->setMinimumHeight(44);
    connect(chip, &QAbstractButton::clicked, this, [this, key] { setDesign(key); });
    shapes->addWidget(chip, 1);
    shapes_.append({key, chip});
  }
  col->addLayout(shapes);

  inkHeading_ = stampMakerHeading(body);
  col->addWidget(inkHeading_);
  auto* inks = new QHBoxLayout;
  inks->setSpacing(14);
  for (const QString& key : kInkKeys) {
    // A throwaway design carrying just the colour key, so the swatch shows the same ink that the
    // design reports for that key.
    pdf::StampDesign probe;
    probe.color = key;
    auto* s = new DocSwatch(probe.ink(), QString(), kStamp.swatch, body);
    s->setObjectName(QStringLiteral("stampInk_") + key);
    connect(s, &QAbstractButton::clicked, this, [this, key] { setColour(key); });
    inks->addWidget(s);
    inks_.append({key, s});
  }
  inks->addStretch(1);
  col->addLayout(inks);
  col->addSpacing(10);

  // The length limit also applies to text set by code, so a longer stored value is cut when
  // loadStored() puts it in the field.
  const auto field = [body, col](const char* name, int max) {
    auto* f = new QLineEdit(body);
    f->setObjectName(QString::fromLatin1(name));
    f->setMaxLength(max);
    f->setMinimumHeight(40);
    col->addWidget(f);
    return f;
  };
  name_ = field("stampName", 28);
  proprietor_ = field("stampProprietor", 24);
  capitaliseWords(name_);
  capitaliseWords(proprietor_);
  phone_ = field("stampPhone", 16);
  // A hint for on-screen keyboards, not a validator: letters typed on a hardware keyboard are
  // still accepted.
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  connect(name_, &QLineEdit::textChanged, this, [this] {
    schedulePreview();
    scheduleRender();  // the buttons follow the name at once
  });
  // No immediate render here: the buttons depend on the name alone, and the picture's own render
  // follows when the preview is done.
  connect(proprietor_, &QLineEdit::textChanged, this, [this] { schedulePreview(); });
  connect(phone_, &QLineEdit::textChanged, this, [this] { schedulePreview(); });

  col->addSpacing(10);
  save_ = new QPushButton(body);
  save_->setObjectName(QStringLiteral("stampSave"));
  save_->setProperty("qirvaneButton", QStringLiteral("filled"));
  save_->setMinimumHeight(44);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(this), this, QStringLiteral("stamp save")); });
  download_ = new QPushButton(body);
  download_->setObjectName(QStringLiteral("stampDownload"));
  download_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  download_->setMinimumHeight(44);
  connect(download_, &QPushButton::clicked, this, [this] { spawn(download(this), this, QStringLiteral("stamp download")); });
  col->addWidget(save_);
  col->addWidget(download_);
  col->addStretch(1);

  auto* scroll = centredScroll(this, body, QStringLiteral("stampScroll"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll, 1);

  loadStored();
  container.listen(stringsProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(activeBusinessIdProvider, this, [this](auto&) { scheduleRender(); });
  // A stamp made or removed on another device shows or hides the bin while the page is open.
  container.listen(businessesProvider, this, [this](auto&) { showRemove(); });
  refreshPreview();
  scheduleRender();
}

// The stored stamp, or the business's name on the defaults.
void StampMakerScreen::loadStored() {
  QString businessId;
  const std::optional<QString> settings = settingsOfActive(&businessId);
  const auto stored = settings ? pdf::StampDesign::of(*settings) : std::nullopt;
  // Filling the fields must not look like typing, which would start the debounce timer and a
  // render. Callers therefore call refreshPreview() and scheduleRender() themselves afterwards.
  const QSignalBlocker b1(name_), b2(proprietor_), b3(phone_);
  if (stored) {
    // Anything but "rect" becomes "circle", so one of the two shape chips is always checked.
    design_ = stored->design == u"rect" ? QStringLiteral("rect") : QStringLiteral("circle");
    colour_ = stored->color;
    name_->setText(stored->businessName);
    proprietor_->setText(stored->proprietor);
    phone_->setText(stored->phone);
  } else if (!businessId.isEmpty() && container_) {
    // Reached when the business has no stamp; shape and ink keep the values they had.
    if (const auto row = Phase1Queries(container_->read(dbProvider)).getBusiness(businessId)) name_->setText(row->name());
  }
}

// Only the timer needs cancelling. A drawing still running on the worker finds its guarded pointer
// null and drops its result.
StampMakerScreen::~StampMakerScreen() {
  if (timer_) TimerSource::current().cancel(timer_);
}

std::optional<pdf::StampDesign> StampMakerScreen::spec() const {
  return stampFromForm(design_, colour_, name_->text(), proprietor_->text(), phone_->text());
}

// A click skips the debounce. The render scheduled here moves the check mark at once, while the
// picture follows when the worker is done.
void StampMakerScreen::setDesign(const QString& design) {
  design_ = design;
  refreshPreview();
  scheduleRender();
}

void StampMakerScreen::setColour(const QString& colour) {
  colour_ = colour;
  refreshPreview();
  scheduleRender();
}

// Restarts the wait on every keystroke, so five letters typed faster than debounceMs cost one
// drawing, not five.
void StampMakerScreen::schedulePreview() {
  TimerSource& timers = TimerSource::current();
  if (timer_) timers.cancel(timer_);
  timer_ = timers.start(timing().debounceMs, this, [this] {
    // Zero means no timer is pending; it is cleared first so refreshPreview() doesn't cancel a
    // timer that has already fired.
    timer_ = 0;
    refreshPreview();
  });
}

// Drops any pending debounce, as this drawing already takes in the latest text.
void StampMakerScreen::refreshPreview() {
  if (timer_) {
    TimerSource::current().cancel(timer_);
    timer_ = 0;
  }
  // Counted up even when the name is blank, so a drawing still under way can't bring a picture
  // back after the name was cleared. If request 4 finishes once request 5 has begun, 4 != 5 and
  // its picture is dropped.
  const int generation = ++generation_;
  const auto s = spec();
  if (!s) {
    preview_.clear();
    previewImage_ = QImage();
    scheduleRender();
    return;
  }
  // Drawn and encoded on a worker thread (the kit keeps recent pictures by shape and
  // scale); the picture of a newer request made meanwhile wins.
  spawn(
      [](QPointer<StampMakerScreen> self, pdf::StampDesign look, double scale, int generation) -> QCoro::Task<> {
        // The worker gets its own copies and touches no widget. The coroutine takes its inputs as
        // parameters because those live in its frame, whereas captures would die with the
        // temporary lambda.
        QFuture<pdf::RenderedStamp> work = QtConcurrent::run([look, scale] { return pdf::renderStampPng(look, scale); });
        const pdf::RenderedStamp r = co_await work;
        // The page may have gone during the wait, so self is tested before its generation is read.
        // An empty result leaves the previous picture standing.
        if (!self || generation != self->generation_ || r.png.isEmpty()) co_return;
        self->preview_ = r.png;
        self->previewImage_ = r.image;
        self->scheduleRender();
      }(this, *s, timing().previewScale, generation),
      this, QStringLiteral("stamp preview"));
}

// Answers nothing when the container is gone, no business is active or its row isn't found.
// businessId is filled before the row is looked up, and may be null when the caller doesn't need
// it.
std::optional<QString> StampMakerScreen::settingsOfActive(QString* businessId) const {
  if (!container_) return std::nullopt;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return std::nullopt;
  if (businessId) *businessId = *biz;
  const auto row = Phase1Queries(container_->read(dbProvider)).getBusiness(*biz);
  if (!row) return std::nullopt;
  return row->settingsJson();
}

void StampMakerScreen::close() { closeWalletPage(this); }

// Every result besides Written and NoPermission gets the "deleted" message. That includes Missing,
// the value save() and remove() start from and keep when the row isn't found.
bool StampMakerScreen::writtenOrSaid(BusinessRepo::ProfileWrite result) {
  if (result == BusinessRepo::ProfileWrite::Written) return true;
  // Nothing was written: the stamp stays as made, and the reason is said.
  const AppStrings& s = container_->read(stringsProvider);
  SnackOptions o;
  o.error = true;
  showSnack(this, result == BusinessRepo::ProfileWrite::NoPermission ? s[Txt::noAccessToThis] : s[Txt::deletedFindInTrash], o);
  return false;
}

// Ends silently when the name is blank or no business is active. The sync is requested only after
// a confirmed write, and closing comes last because the steps before it still use the page.
QCoro::Task<> StampMakerScreen::save(QPointer<StampMakerScreen> self) {
  if (!self || !self->container_) co_return;
  const auto s = self->spec();
  if (!s) co_return;
  const auto biz = self->container_->read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  AppDb& db = self->container_->read(dbProvider);
  auto result = BusinessRepo::ProfileWrite::Missing;
  // A refused write shows the error snack; the screen stays open with the stamp as made.
  const bool ran = runUserWrite(self, [&] {
    // Read, merge and write in one transaction, so a document setting saved meanwhile stays.
    db.transaction([&] {
      const auto row = Phase1Queries(db).getBusiness(*biz);
      if (!row) return;
      result = BusinessRepo(db).setBusinessSettingsAs(currentActorId(), *biz, Payload(pdf::stampSettingsMerged(row->settingsJson(), *s)));
    });
  }, QStringLiteral("saving the stamp"));
  if (!ran) co_return;
  if (!self->writtenOrSaid(result)) co_return;
  requestSync(*self->container_, self);
  showSnack(self, self->container_->read(stringsProvider)[Txt::done]);
  self->close();
}

// Asks first, then decides again from a fresh read, since the settings may change while the dialog
// is open. Without a stamp to clear, it closes the page without asking.
QCoro::Task<> StampMakerScreen::remove(QPointer<StampMakerScreen> self) {
  if (!self || !self->container_) co_return;
  QString biz;
  const auto settings = self->settingsOfActive(&biz);
  if (!settings) co_return;
  if (!pdf::stampSettingsCleared(*settings)) {
    self->close();
    co_return;
  }
  // The stamp the question is about: one another device redesigned while it stood is not
  // removed unseen.
  const auto asked = pdf::StampDesign::of(*settings);
  const AppStrings& s = self->container_->read(stringsProvider);
  auto asking = confirmDialog(self, s[Txt::businessStamp], s[Txt::remove], s[Txt::remove], s[Txt::cancel]);
  const bool yes = co_await asking;
  // The page or the container may have been destroyed while the dialog was open.
  if (!yes || !self || !self->container_) co_return;
  AppDb& db = self->container_->read(dbProvider);
  auto result = BusinessRepo::ProfileWrite::Missing;
  bool nothingLeft = false;
  bool changed = false;
  const bool ran = runUserWrite(self, [&] {
    db.transaction([&] {
      const auto row = Phase1Queries(db).getBusiness(biz);
      if (!row) return;
      const auto next = pdf::stampSettingsCleared(row->settingsJson());
      // Tells "no stamp any more" apart from "no row", which returns earlier and leaves result at
      // Missing.
      nothingLeft = !next;
      if (!next) return;
      const auto stored = pdf::StampDesign::of(row->settingsJson());
      // Compared by cache key, so changes to other settings of the business don't count as a
      // changed stamp.
      changed = stored && asked && stored->cacheKey() != asked->cacheKey();
      // Throwing leaves before the write. The flag, held outside the lambda, lets the code below
      // tell this refusal from any other failed write.
      if (changed) throw ChangedMeanwhile(QStringLiteral("businesses"), biz);
      result = BusinessRepo(db).setBusinessSettingsAs(currentActorId(), biz, Payload(*next));
    });
  }, QStringLiteral("removing the stamp"));
  if (!ran) {
    // Refused as changed: the page shows the stamp as it now stands.
    if (changed && self) {
      self->loadStored();
      self->refreshPreview();
      self->scheduleRender();
    }
    co_return;
  }
  // Must come before writtenOrSaid(): result is still Missing here, and the user would be told the
  // business was deleted.
  if (nothingLeft) {
    // Removed meanwhile by another write: nothing left to remove.
    self->close();
    co_return;
  }
  if (!self->writtenOrSaid(result)) co_return;
  requestSync(*self->container_, self);
  showSnack(self, self->container_->read(stringsProvider)[Txt::done]);
  self->close();
}

// The picture is drawn before the file dialog opens, so an empty result opens none. It is held in
// the coroutine's frame, so edits made during the dialog don't reach the file.
QCoro::Task<> StampMakerScreen::download(QPointer<StampMakerScreen> self) {
  if (!self) co_return;
  const auto s = self->spec();
  if (!s) co_return;
  const pdf::RenderedStamp r = pdf::renderStampPng(*s, timing().downloadScale);
  if (r.png.isEmpty()) co_return;
  auto choosing = FileSelector().saveLocation(self->container_ ? self->container_->read(stringsProvider)[Txt::downloadImage] : QString(), stampFileName(s->businessName),
                                              {QStringLiteral("PNG image (*.png)")});
  const QString path = co_await choosing;
  // An empty path means the dialog was dismissed.
  if (path.isEmpty()) co_return;
  if (!self) co_return;
  const bool written = runUserWrite(self, [&] {
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(r.png) != r.png.size() || !f.commit())
      throw std::runtime_error(("stamp image not written: " + f.errorString()).toStdString());
  }, QStringLiteral("downloading the stamp"));
  if (!written) co_return;
  if (self->container_) showSnack(self, self->container_->read(stringsProvider)[Txt::done]);
}

// The bin follows the stored settings, not the form: a stamp designed here but not yet saved
// doesn't show it.
void StampMakerScreen::showRemove() {
  const auto settings = settingsOfActive(nullptr);
  remove_->setVisible(settings && pdf::StampDesign::of(*settings).has_value());
}

void StampMakerScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  bar_->setTitle(s[Txt::businessStamp]);
  bar_->retheme();
  remove_->setToolTip(s[Txt::remove]);
  remove_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/delete"), 22, t.ink, devicePixelRatioF())));
  showRemove();
  designHeading_->setText(s[Txt::design]);
  inkHeading_->setText(s[Txt::inkColour]);
  for (const auto& shape : shapes_) {
    shape.second->setText(shape.first == u"rect" ? s[Txt::rectangle] : s[Txt::circle]);
    // Setting the check mark from state must not be announced as a change made by the user.
    const QSignalBlocker block(shape.second);
    shape.second->setChecked(shape.first == design_);
  }
  for (const auto& ink : inks_) {
    ink.second->setText(s[stampInkCaption(ink.first)]);
    const QSignalBlocker block(ink.second);
    ink.second->setChecked(ink.first == colour_);
    // Captions differ in length between languages, so the layout has to ask the swatch for its
    // size again.
    ink.second->updateGeometry();
  }
  name_->setPlaceholderText(s[Txt::businessName]);
  proprietor_->setPlaceholderText(s[Txt::proprietorName]);
  phone_->setPlaceholderText(s[Txt::stampPhoneOptional]);
  save_->setText(s[Txt::save]);
  save_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 18, t.onBrand, devicePixelRatioF())));
  save_->setIconSize(QSize(18, 18));
  download_->setText(s[Txt::downloadImage]);
  download_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/download"), 18, t.brand, devicePixelRatioF())));
  download_->setIconSize(QSize(18, 18));
  // The same test save() and download() make, so an enabled button has a design to work on.
  const bool named = spec().has_value();
  save_->setEnabled(named);
  download_->setEnabled(named);
  picture_->setStyleSheet(QStringLiteral("QLabel#stampPreview { background: white; border: 1px solid %1; border-radius: 16px; color: %2; }")
                              .arg(t.line.name(), QColor(0x9C, 0xA3, 0xAF).name()));
  if (previewImage_.isNull()) {
    picture_->setPixmap(QPixmap());
    picture_->setText(s[Txt::makeYourStamp]);
  } else {
    // A panel 500 wide leaves 464 by 214, and a square picture is then fitted to 214 by 214. The
    // floor of 10 keeps the width positive on a very narrow panel. Scaling starts from the full
    // picture each time, so repeated resizing doesn't blur it.
    const QSize room(std::max(10, picture_->width() - 2 * kStamp.previewInset), kStamp.previewH - 2 * kStamp.previewInset);
    picture_->setPixmap(QPixmap::fromImage(previewImage_).scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
}

void StampMakerScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  scheduleRender();  // the picture is fitted to the panel's width
}

// The route match is unused: the page takes its business from activeBusinessIdProvider, not from
// the route.
void registerStampMakerScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("StampMakerScreen"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new StampMakerScreen(c, parent);
  });
}

}  // namespace qirvane
