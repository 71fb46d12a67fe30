/*
 * Reads customer, guarantor or product rows from a chosen file or a paste field, previews them and
 * runs the import. CSV text always passes through the paste field, where previewPaste parses it on
 * a worker thread; a workbook is parsed by readRowsOffThread and skips the field. Both routes meet
 * in applyRows, which fills parse_, and a successful runImport trades parse_ for result_. Handlers
 * change the fields and schedule a render, and render rebuilds the column from those fields around
 * the long-lived paste panel and foot. The coroutines hold a QPointer to the screen and test it
 * before using the screen again after a wait.
 */
#include "features/backup/import_screen.h"
#include "core/util/animation_speed.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/import/customer_import.h"
#include "core/import/import_reading.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

using controls::fontPx;
using controls::withAlpha;

// Full length, in milliseconds, of both the chevron's turn and the paste panel's fade, so the two
// end together.
constexpr int kTurnMs = 180;

// The format is fixed to plain text because some labels show row errors; with Qt's automatic
// detection, text that looks like markup would be rendered instead of shown.
QLabel* importLabel(const QString& text, qreal px, int weight, const QColor& color, QWidget* parent, const QString& name = {}) {
  auto* l = new QLabel(text, parent);
  if (!name.isEmpty()) l->setObjectName(name);
  l->setFont(fontPx(px, weight));
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  return l;
}

// The parent must not be null: its pixel ratio decides how sharp the pixmap is drawn.
QLabel* importIcon(const QString& icon, int px, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(IconRegistry::pixmap(icon, px, color, parent->devicePixelRatioF()));
  l->setFixedSize(px + 2, px + 2);
  return l;
}

// A rounded card on the card colour holding one layout.
class ImportCard : public QWidget {
 public:
  // Without a tint the card uses the theme's line and card colours; a valid tint colours the
  // border at 35% and the fill at 10%.
  explicit ImportCard(QWidget* parent, const QColor& tint = {}) : QWidget(parent), tint_(tint) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tint_.isValid() ? withAlpha(tint_, 0.35) : sky().line, 1));
    p.setBrush(tint_.isValid() ? withAlpha(tint_, 0.10) : sky().card);
    // The half pixel inset centres the 1 px pen on whole pixels, so the border stays crisp and is
    // not cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }

 private:
  QColor tint_;
};

// The column name in a small monospace pill.
QLabel* columnChip(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("importColumnChip"));
  QFont f(QStringLiteral("monospace"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(12);
  l->setFont(f);
  l->setTextFormat(Qt::PlainText);
  // The background is written as #AARRGGBB because the default colour name leaves the alpha out,
  // which would make the 12% tint solid.
  l->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:6px;padding:3px 8px;}")
                       .arg(withAlpha(sky().primary, 0.12).name(QColor::HexArgb), sky().ink.name()));
  return l;
}

// The import button: 50 high, full width, a spinner while busy, muted when off.
class ImportButton : public QWidget {
 public:
  ImportButton(std::function<void()> onPress, QWidget* parent) : QWidget(parent), onPress_(std::move(onPress)) {
    setObjectName(QStringLiteral("importRun"));
    setFixedHeight(50);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // Called on every full render, so it has to bear repeats: the timer starts only when none runs
  // and is killed only when one does.
  void setState(const QString& label, bool busy) {
    label_ = label;
    busy_ = busy;
    if (busy_ && !spin_) spin_ = startTimer(60);
    if (!busy_ && spin_) {
      killTimer(spin_);
      spin_ = 0;
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The button is also disabled while busy, because canImport is false then; testing busy_ as
    // well keeps the brand colour behind the spinner.
    p.setBrush(isEnabled() || busy_ ? sky().brand : withAlpha(sky().muted, 0.35));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    const QColor ink = sky().onBrand;
    if (busy_) {
      const QRectF r(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
      p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
      // turns the spinner clockwise. The arc covers 270 degrees, and at 30 degrees per 60 ms tick
      // one turn takes 12 ticks, or 720 ms.
      p.drawArc(r, -angle_ * 16, 270 * 16);
      return;
    }
    const QFont f = fontPx(15, 800);
    // The icon (20), gap (8) and label are centred as one group. In a 400 px button a label box of
    // 100 px gives x = (400 - 128) / 2 = 136, with the text starting at 164. A long label is held
    // to the width less 60.
    const qreal lw = std::min(controls::textWidth(label_, f) + 2, width() - 60.0);
    const qreal x = (width() - (20 + 8 + lw)) / 2;
    IconRegistry::paint(&p, QRectF(x, (height() - 20) / 2.0, 20, 20), QStringLiteral("round/download"), 20, ink);
    controls::drawText(&p, QRectF(x + 28, 0, lw, height()), label_, f, ink);
  }
  void timerEvent(QTimerEvent*) override {
    angle_ = (angle_ + 30) % 360;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The press counts on release inside the button, so dragging off before letting go cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && !busy_ && onPress_) onPress_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Other keys, and these keys while busy, go to the base class, which leaves them for the
    // parent to handle.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && !busy_ && onPress_)
      onPress_();
    else
      QWidget::keyPressEvent(e);
  }

 private:
  std::function<void()> onPress_;
  QString label_;
  bool busy_ = false;
  // Id of the running spinner timer; 0 means none.
  int spin_ = 0;
  int angle_ = 0;
};

// The paste section's header: the title and a chevron that turns half a turn while open.
class PasteHeader : public QWidget {
 public:
  PasteHeader(const QString& title, bool open, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), title_(title), turn_(open ? 1 : 0), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("importPasteHeader"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(44);
  }
  void turnTo(bool open) {
    auto* a = new QVariantAnimation(this);
    a->setStartValue(turn_);
    a->setEndValue(open ? 1.0 : 0.0);
    a->setDuration(kTurnMs);
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      turn_ = v.toReal();
      update();
    });
    AnimationSpeed::start(a, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    IconRegistry::paint(&p, QRectF(4, (height() - 20) / 2.0, 20, 20), QStringLiteral("round/content_paste"), 20, sky().primary);
    controls::drawText(&p, QRectF(34, 0, width() - 70, height()), title_, fontPx(14, 700), sky().ink);
    // The origin moves to the chevron's centre so that it turns about its own middle. This has to
    // follow the title, which would otherwise be moved and turned too.
    p.translate(width() - 18, height() / 2.0);
    p.rotate(180 * turn_);
    IconRegistry::paint(&p, QRectF(-11, -11, 22, 22), QStringLiteral("round/expand_more"), 22, sky().muted);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  QString title_;
  // Share of the half turn, from 0 closed to 1 open; 0.5 draws the chevron at 90 degrees.
  qreal turn_;
  std::function<void()> onTap_;
};

// A background read of rows: the grid, or nothing when the bytes are not readable
// (`tooWide`: a workbook with cells beyond its last column).
struct RowsRead {
  std::optional<importing::RowGrid> rows;
  bool tooWide = false;
};
// Runs on a pool thread and so touches no widget. Parse failures become a result without rows
// instead of an exception for the waiting coroutine, and tooWide is set only when the error
// carries that one code.
RowsRead readRowsOffThread(const QByteArray& bytes, bool workbook) {
  try {
    if (workbook) return {importing::parseXlsxRows(bytes)};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are refused as a whole rather than imported with replacement
    // characters in names.
    if (utf8.hasError()) return {};
    return {importing::parseCsvRows(text)};
  } catch (const AppError& e) {
    return {std::nullopt, e.code() == QLatin1String(importing::kWorkbookTooWide)};
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// The foot is built before the page because buildToolsPage takes it. pickFile and shareFile get
// platform defaults here, and callers may replace them afterwards.
ImportScreen::ImportScreen(ProviderContainer& container, const std::optional<QString>& kind, QWidget* parent)
    : Screen(parent), container_(&container), kind_(importKindFromQuery(kind)) {
  setObjectName(QStringLiteral("ImportScreen"));
  const Strings& s = *container.read(stringsProvider);
  importButton_ = new ImportButton([this] { spawn(runImport(), this, QStringLiteral("import")); }, nullptr);
  foot_ = calcBottomBar({importButton_}, this);
  page_ = buildToolsPage(this, s[Txt::importData], foot_);
  page_.body->setMaximumWidth(720);

  // The panel is made once here, not in render, so the pasted text, the cursor and the undo
  // history survive each rebuild of the column.
  pastePanel_ = new QWidget(page_.body);
  pastePanel_->setObjectName(QStringLiteral("importPastePanel"));
  auto* pl = new QVBoxLayout(pastePanel_);
  pl->setContentsMargins(0, 0, 0, 8);
  paste_ = new QPlainTextEdit(pastePanel_);
  paste_->setObjectName(QStringLiteral("importPaste"));
  paste_->setFrameShape(QFrame::NoFrame);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSizeF(fontPx(12).pointSizeF());
  paste_->setFont(mono);
  const int line = QFontMetrics(mono).lineSpacing();
  // The field grows from five to twelve lines, plus 16 px: with a line spacing of 15 px that is 91
  // to 196 px.
  paste_->setMinimumHeight(line * 5 + 16);
  paste_->setMaximumHeight(line * 12 + 16);
  paste_->setLineWrapMode(QPlainTextEdit::NoWrap);
  pl->addWidget(paste_);
  pastePanel_->hide();
  connect(paste_, &QPlainTextEdit::textChanged, this, [this] { pasteEdited(); });

  pickFile = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
    // Both letter cases are listed because a file dialog may match its patterns case-sensitively.
    auto choosing = FileSelector().openFiles(QStringLiteral("CSV / Excel"),
                                             {QStringLiteral("CSV / Excel (*.csv *.xlsx *.CSV *.XLSX)")});
    const QStringList files = co_await choosing;
    // An empty list means nothing was picked; chooseFile takes the missing path as a quiet end,
    // not as an error.
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
  };
  shareFile = [](QByteArray bytes, QString fileName, QString) -> QCoro::Task<> {
    auto sharing = Share().shareFile(bytes, fileName);
    co_await sharing;
  };

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // A permission changed while the screen is open redraws it. A kind whose permissionKey is not in
  // this list would keep its old button and banner until something else caused a render.
  for (const QString& key : {QStringLiteral("import_data"), QStringLiteral("add_customer"), QStringLiteral("add_product")})
    container.listen(hasPermProvider(key), this, [this](bool&) { scheduleRender(); });
  scheduleRender();
}

ImportScreen::~ImportScreen() = default;

// Answers false once the container is gone, so a late call allows nothing.
bool ImportScreen::allowed(const QString& key) const { return container_ && container_->read(hasPermProvider(key)); }

// Decides both whether the button is enabled and whether runImport goes ahead, so the two can't
// disagree. A parse with errors still passes as long as it holds at least one row.
bool ImportScreen::canImport() const {
  const Strings& s = container_ ? *container_->read(stringsProvider) : currentStrings();
  return !busy_ && allowed(importKindInfo(kind_, s).permissionKey) && parse_ && parse_->count() >= 1;
}

// Rows are parsed for one kind, so a change drops the preview, the result, the file name and the
// text together. Choosing the current kind again keeps them all.
void ImportScreen::setKind(ImportKind kind) {
  if (kind == kind_ || busy_) return;
  kind_ = kind;
  pasteWait_.cancel();
  parse_.reset();
  parsedText_.clear();
  result_.reset();
  fileName_.reset();
  // clear() emits textChanged at once. The flag makes pasteEdited ignore it; otherwise a change
  // made by code would start the preview wait as if the owner had typed.
  settingPaste_ = true;
  paste_->clear();
  settingPaste_ = false;
  scheduleRender();
}

void ImportScreen::setPasteOpen(bool open) {
  if (open == pasteOpen_) return;
  pasteOpen_ = open;
  // Looked up by name because render makes a new header each time; before the first render there
  // is none to turn.
  if (auto* header = findChild<PasteHeader*>(QStringLiteral("importPasteHeader"))) header->turnTo(open);
  // The panel fades in and out over the chevron's time; a tap meanwhile turns the fade
  // around from where it stands.
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(pastePanel_->graphicsEffect());
  // A fade still under way is continued from its present opacity; otherwise opening starts at 0
  // and closing at 1.
  const qreal from = fade ? fade->opacity() : open ? 0.0 : 1.0;
  if (!fade) {
    fade = new QGraphicsOpacityEffect(pastePanel_);
    pastePanel_->setGraphicsEffect(fade);
  }
  fade->setOpacity(from);
  // The earlier fade is stopped first, or two animations would write the same opacity.
  if (pasteFade_) pasteFade_->stop();
  // Opening shows the panel before the fade begins, while closing hides it only when the fade
  // ends; otherwise there would be nothing to see fading.
  if (open) pastePanel_->show();
  auto* a = new QVariantAnimation(this);
  pasteFade_ = a;
  a->setStartValue(from);
  a->setEndValue(open ? 1.0 : 0.0);
  // The time shrinks with the distance left, which keeps the speed even: turned around at opacity
  // 0.5, the fade takes 180 * 0.5 = 90 ms.
  a->setDuration(int(kTurnMs * std::abs((open ? 1.0 : 0.0) - from)));
  // The effect is the context object, so this connection ends when setGraphicsEffect(nullptr)
  // deletes it.
  connect(a, &QVariantAnimation::valueChanged, fade, [fade](const QVariant& v) { fade->setOpacity(v.toReal()); });
  connect(a, &QVariantAnimation::finished, this, [this, open] {
    // An end that no longer matches pasteOpen_ belongs to a fade since turned around, and must not
    // hide the panel or remove the effect in use.
    if (open != pasteOpen_) return;
    if (!open) pastePanel_->hide();
    pastePanel_->setGraphicsEffect(nullptr);  // drawn plainly once still
  });
  AnimationSpeed::start(a, true);
}

// The widgets follow only at the next render, which is why the handlers test busy_ themselves
// instead of relying on a disabled body.
void ImportScreen::setBusy(bool on) {
  busy_ = on;
  scheduleRender();
}

// Handles the owner's edits only. The text no longer matches the named file, so the name goes, and
// restarting the wait puts the preview off until typing pauses. The old preview stays up
// meanwhile; runImport makes up for that through previewIsStale.
void ImportScreen::pasteEdited() {
  if (settingPaste_) return;
  fileName_.reset();
  pasteWait_.restart();
  scheduleRender();
}

void ImportScreen::previewDue() { spawn(previewPaste(false), this, QStringLiteral("paste preview")); }

// True while an edit still waits for its preview or when the text differs from what was last
// parsed. An empty field is not stale by its text, since a workbook's rows sit in parse_ with the
// field empty.
bool ImportScreen::previewIsStale() const {
  if (pasteWait_.pending()) return true;
  const QString text = paste_->toPlainText().trimmed();
  return !text.isEmpty() && text != parsedText_;
}

// The typed preview runs without the busy state so typing can go on; chooseFile and runImport pass
// true, which locks the screen during the read.
QCoro::Task<> ImportScreen::previewPaste(bool withIndicator) {
  const QString text = paste_->toPlainText().trimmed();
  if (text.isEmpty()) {
    // The pasted rows were taken out: nothing is left to import from the field.
    if (!parsedText_.isEmpty()) {
      // Reached only when text had been parsed before. With parsedText_ empty, parse_ may hold a
      // workbook's rows, and those are left alone.
      parse_.reset();
      parsedText_.clear();
      scheduleRender();
    }
    co_return;
  }
  QPointer<ImportScreen> self(this);
  if (withIndicator) setBusy(true);
  // The worker gets its own copy of the text and no pointer to the screen, so closing the screen
  // during the read does no harm.
  QFuture<importing::RowGrid> reading = QtConcurrent::run([text] { return importing::parseCsvRows(text); });
  const importing::RowGrid rows = co_await reading;
  if (!self) co_return;
  if (withIndicator) setBusy(false);
  applyRows(rows);
  // Records the text as it was when the read began. Anything typed while the worker ran therefore
  // differs from it and counts as stale.
  parsedText_ = text;
}

// Interprets the grid for the current kind and replaces an earlier result card with the preview.
// The scroll waits for the next turn of the event loop, so the layout can first count the new card
// in the scroll bar's maximum.
void ImportScreen::applyRows(const importing::RowGrid& rows) {
  parse_ = importParseOf(kind_, rows);
  result_.reset();
  const Strings& s = *container_->read(stringsProvider);
  showSnack(this, importPreviewSnack(*parse_, importKindInfo(kind_, s).label));
  scheduleRender();
  renderNow();
  QPointer<ImportScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->scrollToEnd();
  });
}

void ImportScreen::scrollToEnd() {
  if (!page_.scroll->isVisible()) return;
  QScrollBar* bar = page_.scroll->verticalScrollBar();
  // Stopping the earlier scroll keeps two animations from pulling the bar to different places.
  if (scrollAnim_) scrollAnim_->stop();
  scrollAnim_ = new QVariantAnimation(this);
  scrollAnim_->setStartValue(bar->value());
  scrollAnim_->setEndValue(bar->maximum());
  scrollAnim_->setDuration(300);
  scrollAnim_->setEasingCurve(controls::easeOut());
  connect(scrollAnim_, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
  AnimationSpeed::start(scrollAnim_, true);
}

// A workbook goes to applyRows directly; any other file is decoded, placed in the paste field and
// parsed from there, so the owner can edit it before importing.
QCoro::Task<> ImportScreen::chooseFile() {
  if (busy_) co_return;
  QPointer<ImportScreen> self(this);
  std::optional<QString> path;
  bool pickerFailed = false;
  try {
    auto choosing = pickFile(this);
    path = co_await choosing;
  } catch (...) {
    // Only noted here, because the screen has to be checked before a snack is shown on it.
    pickerFailed = true;
  }
  if (!self) co_return;
  if (pickerFailed) {
    showSnack(this, QStringLiteral("Could not open the file picker."));
    co_return;
  }
  if (!path) co_return;
  // A preview still waiting for typed text would otherwise run later and replace the rows of this
  // file.
  pasteWait_.cancel();
  const QString name = QFileInfo(*path).fileName();
  // The ending alone decides, in any letter case: "Stock.XLSX" is read as a workbook and every
  // other name as UTF-8 text.
  const bool workbook = name.toLower().endsWith(QLatin1String(".xlsx"));
  if (workbook) {
    fileName_ = name;
    // Old text left in the field could count as stale, and runImport would then parse it over the
    // workbook's rows.
    settingPaste_ = true;
    paste_->clear();
    settingPaste_ = false;
  }
  setBusy(true);
  std::optional<importing::RowGrid> rows;
  bool tooWide = false;
  QString text;
  QFile file(*path);
  // The size is checked before anything is read, so a file over the limit is not loaded into
  // memory. It leaves rows empty and ends in the same message as an unreadable file.
  if (file.open(QIODevice::ReadOnly) && file.size() <= importing::kMaxWorkbookPartBytes) {
    const QByteArray bytes = file.readAll();
    if (workbook) {
      QFuture<RowsRead> reading = QtConcurrent::run(readRowsOffThread, bytes, true);
      const RowsRead read = co_await reading;
      if (!self) co_return;
      rows = read.rows;
      tooWide = read.tooWide;
    } else {
      QStringDecoder utf8(QStringDecoder::Utf8);
      // The decoder does its work in this assignment, so hasError means something only after it.
      text = utf8.decode(bytes);
      if (!utf8.hasError()) rows = importing::RowGrid{};  // read; parsed below from the paste text
    }
  }
  setBusy(false);
  if (!rows) {
    showSnack(this, tooWide ? currentStrings()[Txt::importTooWide] : QStringLiteral("Could not read this file."));
    co_return;
  }
  if (workbook) {
    applyRows(*rows);
    co_return;
  }
  settingPaste_ = true;
  paste_->setPlainText(text);
  settingPaste_ = false;
  // Dropped before the render below, which would otherwise show an earlier source's preview beside
  // the new file name.
  parse_.reset();
  result_.reset();
  fileName_ = name;
  scheduleRender();
  renderNow();
  // A file of nothing but white space takes previewPaste's empty branch: no rows are set and the
  // import button stays off.
  auto previewing = previewPaste(true);
  co_await previewing;
}

QCoro::Task<> ImportScreen::shareTemplate() {
  if (busy_ || !container_) co_return;
  const ImportKindInfo info = importKindInfo(kind_, *container_->read(stringsProvider));
  QPointer<ImportScreen> self(this);
  try {
    auto sharing = shareFile(importTemplateText(kind_).toUtf8(), info.templateFile, QStringLiteral("text/csv"));
    co_await sharing;
  } catch (...) {
    // Sharing may fail after the screen has closed, and then there is nowhere to show the message.
    if (self) showSnack(self, currentStrings()[Txt::somethingWentWrong]);
  }
}

QCoro::Task<> ImportScreen::runImport() {
  QPointer<ImportScreen> self(this);
  // Rows edited a moment ago are read again first: the import takes what the field holds.
  if (container_ && !busy_ && previewIsStale()) {
    // The reread below covers the waiting edit, so its own preview is cancelled to avoid parsing
    // the same text twice.
    pasteWait_.cancel();
    auto previewing = previewPaste(true);
    co_await previewing;
    if (!self) co_return;
  }
  // Tested after the reread, which may have left no rows; the permission may also have changed
  // during the wait.
  if (!container_ || !canImport()) co_return;
  ProviderContainer& c = *container_;
  const std::optional<QString> business = c.read(activeBusinessIdProvider).value();
  const std::optional<QString> user = currentUserId();
  if (!parse_ || !business || !user) co_return;
  // The rows, party kind and ids are copied so the job does not depend on the screen, whose parse_
  // may change or vanish while it runs.
  const ImportParse parse = *parse_;
  const QString partyKind = importKindInfo(kind_, *c.read(stringsProvider)).partyKind;
  setBusy(true);
  QPointer<ProviderContainer> boot(&c);
  std::function<QCoro::Task<importing::ImportResult>()> work = [boot, parse, partyKind, business, user]() -> QCoro::Task<importing::ImportResult> {
    // The container may close before the work starts. The exception ends in the catch below and
    // leaves done empty.
    if (!boot) throw std::runtime_error("closed");
    importing::CsvImporter& importer = boot->read(importing::csvImporterProvider);
    // A product parse goes to runProducts; otherwise the customer rows are run, with partyKind
    // telling the importer which party they are.
    if (parse.products) {
      auto running = importer.runProducts(*user, *business, *parse.products);
      co_return co_await running;
    }
    auto running = importer.run(*user, *business, partyKind, parse.customers, true);
    co_return co_await running;
  };
  std::optional<importing::ImportResult> done;
  try {
    auto progress = runWithProgress<importing::ImportResult>(this, std::move(work), c.read(stringsProvider)[Txt::importData],
                                                             true, QStringList{});
    // done is set only if the whole run returns, so an empty done stands for every kind of failure
    // below.
    done = co_await progress;
  } catch (...) {
  }
  // Comes before the screen check on purpose: rows written must be synced even if the owner has
  // left, and that needs only the container.
  if (done && boot) requestSync(*boot);
  if (!self) co_return;
  if (done) {
    result_ = *done;
    // Clearing the rows turns the button off, so a second tap can't import them again. After a
    // failure they stay, ready for another try.
    parse_.reset();
    fileName_.reset();
    settingPaste_ = true;
    paste_->clear();
    settingPaste_ = false;
    showSnack(this, currentStrings()[Txt::imported] + QStringLiteral(": ") + QString::number(done->created));
  } else {
    showSnack(this, currentStrings()[Txt::somethingWentWrong]);
  }
  setBusy(false);
}

// Reads parse_ without a check, so it may be called only while parse_ is set, as render does.
QWidget* ImportScreen::previewCard(const ImportKindInfo& info) {
  auto* card = new ImportCard(page_.body);
  card->setObjectName(QStringLiteral("importPreview"));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(16, 14, 16, 14);
  l->setSpacing(6);
  l->addWidget(importLabel(QString::number(parse_->count()) + QLatin1Char(' ') + info.label, 16, 800, sky().ink, card,
                           QStringLiteral("importPreviewCount")));
  const QStringList lines = importPreviewErrorLines(parse_->errors);
  if (!lines.isEmpty())
    l->addWidget(importLabel(lines.join(QLatin1Char('\n')), 12.5, 400, sky().bad, card, QStringLiteral("importPreviewErrors")));
  return card;
}

namespace {
// Fills both placeholders: with 40 and 100 the fallback "Continued after {done} of {total} rows"
// reads "Continued after 40 of 100 rows".
QString rowsDoneText(const Strings& s, const char* key, const char* fallback, int done, int total) {
  return keyedText(s, key, fallback).replace(QStringLiteral("{done}"), QString::number(done)).replace(QStringLiteral("{total}"), QString::number(total));
}
}  // namespace

// Needs result_ to be set; render checks that first.
QWidget* ImportScreen::resultCard() {
  const Strings& s = *container_->read(stringsProvider);
  auto* card = new ImportCard(page_.body, sky().good);
  card->setObjectName(QStringLiteral("importResult"));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(16, 14, 16, 14);
  l->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(importIcon(QStringLiteral("filled/check_circle"), 20, sky().good, card));
  head->addWidget(importLabel(s[Txt::importResult], 15, 800, sky().ink, card), 1);
  l->addLayout(head);
  QStringList lines{s[Txt::imported] + QStringLiteral(": ") + QString::number(result_->created),
                    s[Txt::skippedAlreadyExist] + QStringLiteral(": ") + QString::number(result_->skipped)};
  // Counts every error, while the list further down stops at 20: with 35 errors the line says 35
  // and 20 are shown.
  if (!result_->errors.isEmpty()) lines << s[Txt::errors] + QStringLiteral(": ") + QString::number(result_->errors.size());
  if (result_->resumedAfter > 0) lines << rowsDoneText(s, "importGoneOnAfter", "Continued after {done} of {total} rows", result_->resumedAfter, result_->total);
  l->addWidget(importLabel(lines.join(QLatin1Char('\n')), 13.5, 500, sky().ink, card, QStringLiteral("importResultLines")));
  if (!result_->errors.isEmpty())
    l->addWidget(importLabel(result_->errors.mid(0, 20).join(QLatin1Char('\n')), 12.5, 400, sky().bad, card,
                             QStringLiteral("importResultErrors")));
  return card;
}

void ImportScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(s[Txt::importData]);
  // The panel is taken out before clearColumn empties the column, since it holds the owner's text
  // and is put back below.
  page_.column->removeWidget(pastePanel_);
  clearColumn(page_.column);
  QWidget* body = page_.body;
  if (!allowed(QStringLiteral("import_data"))) {
    // Without import_data the foot goes too, so no import button is left beside the notice. A
    // later render with access shows both again.
    foot_->hide();
    pastePanel_->hide();
    page_.column->addStretch(1);
    auto* off = importLabel(s[Txt::accessTurnedOff], 15, 500, sky().muted, body, QStringLiteral("importAccessOff"));
    off->setAlignment(Qt::AlignCenter);
    page_.column->addWidget(off);
    page_.column->addStretch(1);
    return;
  }
  foot_->show();
  const ImportKindInfo info = importKindInfo(kind_, s);
  // Lacking only this kind's permission keeps the page usable: the button is off through canImport
  // and a banner at the end explains why.
  const bool kindAllowed = allowed(info.permissionKey);

  auto* intro = importLabel(s[Txt::importIntro], 13, 400, sky().muted, body, QStringLiteral("importIntro"));
  intro->setContentsMargins(4, 0, 4, 6);
  page_.column->addWidget(intro);
  page_.column->addWidget(calcSectionLabel(s[Txt::whatToImport], nullptr, body));
  QList<SegmentOption> options;
  for (ImportKind k : {ImportKind::customers, ImportKind::guarantors, ImportKind::products}) {
    const ImportKindInfo ki = importKindInfo(k, s);
    options << SegmentOption{ki.icon, ki.label, QVariant(int(k))};
  }
  auto* toggle = new CalcSegmented(options, QVariant(int(kind_)),
                                   [this](const QVariant& v) { setKind(ImportKind(v.toInt())); }, body);
  toggle->setObjectName(QStringLiteral("importKind"));
  page_.column->addWidget(toggle);
  page_.column->addSpacing(8);

  page_.column->addWidget(calcSectionLabel(s[Txt::columnsFileNeeds], nullptr, body));
  auto* columns = new ImportCard(body);
  columns->setObjectName(QStringLiteral("importColumns"));
  auto* cl = new QVBoxLayout(columns);
  cl->setContentsMargins(14, 12, 14, 12);
  cl->setSpacing(10);
  auto* chips = new ChipFlow(columns, 6);
  // The hint is one comma-separated string, so "a, b" gives the chips "a" and "b" once the spaces
  // are trimmed.
  for (const QString& col : info.columnsHint.split(QLatin1Char(','))) chips->add(columnChip(col.trimmed(), chips));
  cl->addWidget(chips);
  auto* noteRow = new QHBoxLayout;
  noteRow->setSpacing(8);
  noteRow->addWidget(importIcon(QStringLiteral("outlined/info"), 16, sky().muted, columns), 0, Qt::AlignTop);
  noteRow->addWidget(importLabel(info.note, 12, 400, sky().muted, columns, QStringLiteral("importNote")), 1);
  cl->addLayout(noteRow);
  page_.column->addWidget(columns);
  page_.column->addSpacing(8);

  page_.column->addWidget(calcSectionLabel(s[Txt::addYourFile], nullptr, body));
  auto* fileTile = toolCard(QStringLiteral("outlined/description"), sky().brand, s[Txt::chooseCsvFile],
                            fileName_.value_or(s[Txt::pickCsvXlsx]),
                            [this] {
                              if (!busy_) spawn(chooseFile(), this, QStringLiteral("choose import file"));
                            },
                            false, body);
  fileTile->setObjectName(QStringLiteral("importChooseFile"));
  page_.column->addWidget(fileTile);
  page_.column->addSpacing(8);
  auto* templateTile = toolCard(QStringLiteral("round/download"), sky().primary, s[Txt::downloadSampleTemplate],
                                s[Txt::sampleFileHelp],
                                [this] {
                                  if (!busy_) spawn(shareTemplate(), this, QStringLiteral("share import template"));
                                },
                                false, body);
  templateTile->setObjectName(QStringLiteral("importTemplate"));
  page_.column->addWidget(templateTile);
  page_.column->addSpacing(8);

  // The new header takes the current state, so its chevron starts at the right end without
  // turning.
  page_.column->addWidget(new PasteHeader(s[Txt::orPasteData], pasteOpen_, [this] { setPasteOpen(!pasteOpen_); }, body));
  paste_->setPlaceholderText(info.columnsHint);
  page_.column->addWidget(pastePanel_);
  // Sets the visibility straight from pasteOpen_, which also undoes the hide() of a render without
  // access.
  pastePanel_->setVisible(pasteOpen_);

  if (parse_) {
    page_.column->addSpacing(8);
    page_.column->addWidget(previewCard(info));
  }
  if (result_) {
    page_.column->addSpacing(8);
    page_.column->addWidget(resultCard());
  }
  // A customer import that stopped part way (the program ended) says how far it got.
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  // Looked up only when no result is shown and nothing runs, so an import under way isn't reported
  // as stopped. Kinds without a party kind are left out, as the record covers customer imports.
  const auto stopped = (!result_ && !busy_ && !info.partyKind.isEmpty() && biz)
                           ? importing::unfinishedCustomerImport(container_->read(dbProvider), *biz)
                           : std::nullopt;
  if (stopped) {
    page_.column->addSpacing(8);
    auto* note = new ImportCard(body, sky().warn);
    note->setObjectName(QStringLiteral("importStopped"));
    auto* nl = new QHBoxLayout(note);
    nl->setContentsMargins(14, 12, 14, 12);
    nl->setSpacing(10);
    nl->addWidget(importIcon(QStringLiteral("outlined/info"), 18, sky().warn, note), 0, Qt::AlignTop);
    const QString text = rowsDoneText(s, "importStoppedAfter",
                                      "The last import stopped after {done} of {total} rows. Import the same rows again to add the rest.",
                                      stopped->done, stopped->total);
    nl->addWidget(importLabel(text, 13, 500, sky().ink, note, QStringLiteral("importStoppedText")), 1);
    page_.column->addWidget(note);
  }
  if (!kindAllowed) {
    page_.column->addSpacing(8);
    auto* banner = new ImportCard(body, sky().warn);
    banner->setObjectName(QStringLiteral("importPermissionBanner"));
    auto* bl = new QHBoxLayout(banner);
    bl->setContentsMargins(14, 12, 14, 12);
    bl->setSpacing(10);
    bl->addWidget(importIcon(QStringLiteral("outlined/lock"), 18, sky().warn, banner), 0, Qt::AlignTop);
    bl->addWidget(importLabel(info.permissionHint, 13, 500, sky().ink, banner, QStringLiteral("importPermissionHint")), 1);
    page_.column->addWidget(banner);
  }
  page_.column->addStretch(1);

  // While busy the body takes no taps or keys.
  body->setEnabled(!busy_);
  // The cast holds because the constructor makes importButton_ as an ImportButton and nothing here
  // replaces it. The button sits in the foot, outside the body, so it needs its own enabled state.
  static_cast<ImportButton*>(importButton_)->setState(s[Txt::importData], busy_);
  importButton_->setEnabled(canImport());
}

// The route's "kind" argument is optional; the constructor passes it, present or not, to
// importKindFromQuery, which picks the starting kind.
void registerImportScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ImportScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new ImportScreen(c, m.args.optStr(QStringLiteral("kind")), parent);
  });
}

}  // namespace qirvane
