/*
 * Supplies the building blocks of the More tab: tappable tiles, the cards that hold them, captions
 * and badges, the feature search and the sync rows. The search ranks again on each keystroke and
 * whenever a right, mode or switch it depends on changes, showing its hits as tiles. The sync rows
 * store what the database, upload service and sync engine report and redraw all four rows from
 * that stored state. Both work without a database, then showing only what needs none.
 */
#include "features/more/more_widgets.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcorotask.h>

#include "core/l10n/count_text.h"
#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/media/upload_service.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/home/home_catalog.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/kit/turning_spinner.h"
#include "features/home/outbox_warning_banner.h"
#include "features/more/feature_search.h"
#include "features/more/more_entries.h"
#include "features/more/more_hooks.h"

namespace qirvane {

using controls::fontPx;

namespace {

// Keeps a label on one line, cut with an ellipsis to the width it is given.
class OneLineElider : public QObject {
 public:
  // Keeps the full text aside, because the label's own text is overwritten with the cut version.
  // Being a child of the label, it goes when the label goes. A text set on the label later is lost
  // at the next resize, so this suits labels whose text is final.
  explicit OneLineElider(QLabel* label) : QObject(label), label_(label), full_(label->text()) {
    label->setWordWrap(false);
    label->setMinimumWidth(0);
    // With the Ignored policy the layout gives the label whatever width is left instead of asking
    // the text. A long title then cannot widen the row, and a shortened one does not shrink it.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    label->setToolTip(full_);
    label->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize)
      label_->setText(label_->fontMetrics().elidedText(full_, Qt::ElideRight, label_->width()));
    // The event is never consumed, so the label still handles its own resize.
    return false;
  }

 private:
  QLabel* label_;
  QString full_;
};

// Draws for the pixel ratio of the given widget so icons stay sharp on dense screens; without a
// widget the ratio is 1.
QPixmap moreIcon(const QString& name, int size, const QColor& color, const QWidget* w) {
  return IconRegistry::pixmap(name, size, color, w ? w->devicePixelRatioF() : 1.0);
}

QLabel* moreIconSquare(const QString& icon, const QColor& tint, QWidget* parent) {
  auto* square = new QLabel(parent);
  square->setObjectName(QStringLiteral("moreTileIcon"));
  square->setFixedSize(36, 36);
  square->setAlignment(Qt::AlignCenter);
  QColor fill = tint;
  fill.setAlphaF(0.14);
  // HexArgb keeps the alpha set above; the default colour name leaves it out and would give a
  // solid square.
  square->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(fill.name(QColor::HexArgb)));
  square->setPixmap(moreIcon(icon, 20, tint, parent));
  return square;
}

QLabel* moreChevronLabel(QWidget* parent) {
  auto* c = new QLabel(parent);
  c->setObjectName(QStringLiteral("moreChevron"));
  c->setPixmap(moreIcon(QStringLiteral("round/chevron_right"), 20, sky().muted, parent));
  return c;
}

void moreColour(QLabel* label, const QColor& c) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, c);
  label->setPalette(p);
}

// Puts stuck outbox changes up for another try, then starts a sync. Without an engine the first
// step still happens.
QCoro::Task<> retryStuckThenSync(QPointer<ProviderContainer> container) {
  AppDb* db = moreDbOf(container);
  // A null container also gives a null database, so past this check the container can be read.
  if (!db) co_return;
  db->retryStuckOutbox();
  SyncEngine* engine = container->read(syncEngineProvider).engine.get();
  if (!engine) co_return;
  try {
    co_await engine->syncNow();
  } catch (...) {
    // the sync reports its own outcome; the rows follow the outbox
  }
}

}  // namespace

// Returns the database the container provides, or null when there is no container or reading it
// throws. The rest of this area uses null to recognise a frame without an account. The pointer is
// borrowed and must not be deleted.
AppDb* moreDbOf(ProviderContainer* container) {
  if (!container) return nullptr;
  try {
    return &container->read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

// ---- tile and card ----

MoreTile::MoreTile(const QString& icon, const QColor& tint, const QString& title, const QString& caption,
                   std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 10, 10);
  row->setSpacing(12);
  // The icon must stay the first item of the row: MoreScreen::render swaps item 0 for the
  // profile's avatar.
  row->addWidget(moreIconSquare(icon, tint, this), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(title, this);
  // MoreScreen and the feature search find the title label by this name, so a change here must be
  // made there too.
  title_->setObjectName(QStringLiteral("moreTileTitle"));
  title_->setFont(fontPx(15, 600));
  title_->setWordWrap(true);
  moreColour(title_, sky().ink);
  caption_ = new QLabel(caption, this);
  caption_->setObjectName(QStringLiteral("moreTileCaption"));
  caption_->setFont(fontPx(12.5));
  caption_->setWordWrap(true);
  caption_->setVisible(!caption.isEmpty());
  moreColour(caption_, sky().muted);
  texts->addWidget(title_);
  texts->addWidget(caption_);
  row->addLayout(texts, 1);
  trailing_ = moreChevronLabel(this);
  row->addWidget(trailing_, 0, Qt::AlignVCenter);
}

QString MoreTile::title() const { return title_->text(); }
// isVisibleTo gives the right answer even while the tile itself is not on screen, where isVisible
// would be false.
QString MoreTile::caption() const { return caption_->isVisibleTo(this) ? caption_->text() : QString(); }
void MoreTile::setTitleColor(const QColor& color) { moreColour(title_, color); }

// Replaces the widget at the right end, at first the chevron, and takes ownership of the new one.
// Null leaves the present one in place, so callers can pass on "nothing special" without a test.
void MoreTile::setTrailing(QWidget* trailing) {
  if (!trailing) return;
  trailing->setParent(this);
  // The layout item handed back belongs to the caller; the old widget is deleted separately, once
  // the event loop runs.
  delete layout()->replaceWidget(trailing_, trailing);
  trailing_->deleteLater();
  trailing_ = trailing;
}

void MoreTile::tap() {
  if (onTap_) onTap_();
}

void MoreTile::mouseReleaseEvent(QMouseEvent* e) {
  // The tap counts on release and only inside the tile, so sliding off before letting go cancels
  // it.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void MoreTile::keyPressEvent(QKeyEvent* e) {
  // Return, Enter and Space act as a tap for keyboard users. Other keys go to the base class so
  // that parents can still handle them.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) tap();
  else QFrame::keyPressEvent(e);
}

void MoreTile::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}
void MoreTile::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void MoreTile::paintEvent(QPaintEvent*) {
  // Keyboard focus gets the same highlight as hover, which shows where Return would act. Children
  // paint after their parent, so the fill lies behind icon and texts.
  if (!hover_ && !hasFocus()) return;
  QPainter p(this);
  p.fillRect(rect(), sky().selected);
}

MoreCard::MoreCard(QWidget* parent) : QFrame(parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 4, 0, 4);
  column_->setSpacing(0);
}

// Appends a row and takes it over as a child. A divider goes in before each row except the first,
// so three rows make five items in the column.
void MoreCard::add(QWidget* row, bool divider) {
  if (divider && column_->count() > 0) {
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    // The line starts where a tile's text starts: 14 of left margin, 36 of icon square and 12 of
    // spacing make 62.
    line->setStyleSheet(QStringLiteral("background:%1;margin-left:62px;").arg(sky().line.name()));
    column_->addWidget(line);
  }
  row->setParent(this);
  column_->addWidget(row);
}

void MoreCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Moved in by half a pixel, so the one-pixel outline lies fully inside the widget and on whole
  // pixels instead of being blurred or cut at the edge. Colours are read at each paint and so
  // follow the theme.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.fillPath(path, sky().card);
  p.setPen(QPen(sky().line, 1));
  p.drawPath(path);
}

QLabel* moreSectionCaption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("moreSection"));
  QFont f = fontPx(11.5, 700);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  l->setFont(f);
  l->setContentsMargins(6, 18, 6, 6);
  moreColour(l, sky().muted);
  return l;
}

// A count in a red pill, written out in full however large. The minimum width of 24 keeps one
// digit from looking cramped, longer numbers widen it, and a radius of 11 is half the height of
// 22, which rounds the ends completely.
QWidget* moreCountBadge(qint64 count, QWidget* parent) {
  auto* b = new QLabel(QString::number(count), parent);
  b->setObjectName(QStringLiteral("moreCountBadge"));
  b->setAlignment(Qt::AlignCenter);
  b->setFont(fontPx(12, 700));
  b->setMinimumWidth(24);
  b->setFixedHeight(22);
  b->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:11px;padding:0 7px;").arg(sky().bad.name()));
  return b;
}

// ---- feature search ----

FeatureSearchCard::FeatureSearchCard(ProviderContainer& container, QWidget* parent)
    : QFrame(parent), container_(&container) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 4);
  column->setSpacing(6);
  auto* fieldRow = new QHBoxLayout;
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("moreFeatureSearch"));
  field_->addAction(QIcon(moreIcon(QStringLiteral("round/search"), 20, sky().muted, this)), QLineEdit::LeadingPosition);
  clear_ = new QToolButton(field_);
  clear_->setObjectName(QStringLiteral("moreFeatureSearchClear"));
  clear_->setAutoRaise(true);
  clear_->setCursor(Qt::ArrowCursor);
  clear_->setIcon(QIcon(moreIcon(QStringLiteral("round/close"), 18, sky().muted, this)));
  clear_->hide();
  fieldRow->addWidget(field_, 1);
  fieldRow->addWidget(clear_);
  column->addLayout(fieldRow);
  box_ = new QFrame(this);
  box_->setObjectName(QStringLiteral("moreFeatureResults"));
  // Limited to this object name so that the border does not spread to the rows inside the box.
  box_->setStyleSheet(QStringLiteral("#moreFeatureResults{background:%1;border:1px solid %2;border-radius:12px;}")
                          .arg(sky().card.name(), sky().line.name()));
  rows_ = new QVBoxLayout(box_);
  rows_->setContentsMargins(0, 4, 0, 4);
  rows_->setSpacing(0);
  empty_ = new QLabel(box_);
  empty_->setObjectName(QStringLiteral("moreFeatureNothing"));
  empty_->setWordWrap(true);
  empty_->setContentsMargins(14, 10, 14, 10);
  moreColour(empty_, sky().muted);
  // The "nothing found" label is the first item of the box and stays there; rerank() clears from
  // index 1 on.
  rows_->addWidget(empty_);
  box_->hide();
  column->addWidget(box_);
  // Every change of the text leads to a new ranking, including the clear button's, which therefore
  // only has to empty the field.
  connect(field_, &QLineEdit::textChanged, this, [this] { rerank(); });
  connect(clear_, &QToolButton::clicked, this, [this] { field_->clear(); });
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    // Return opens the best hit; without hits it does nothing.
    if (!hitIds_.isEmpty()) choose(hitIds_.first());
  });
  container.listen(stringsProvider, this, [this](AppStrings&) { rerank(); });
  // Open hits follow the mode, the feature switches and every right the ranking read:
  // a door whose right was just taken away leaves the list without a keystroke.
  if (moreDbOf(&container)) {
    container.listen(appModeProvider, this, [this](AppModeNotifier&) { rerankSoon(); });
    container.listen(homeFeatureSwitchesProvider, this, [this](HomeFeatureSwitchesNotifier&) { rerankSoon(); });
  }
  // The first run sets the placeholder text and leaves the box closed, as the field is still
  // empty.
  rerank();
}

// Folds a burst of changes into one ranking. The first call queues it and later calls return until
// it has run, so five rights changing together cost one rebuild, made after their notifications
// are done.
void FeatureSearchCard::rerankSoon() {
  if (rerankQueued_) return;
  rerankQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before ranking, so a change that arrives during it can queue the next one.
        rerankQueued_ = false;
        rerank();
      },
      Qt::QueuedConnection);
}

// Listens to a right the first time a ranking asks for it. The set prevents a second listener: a
// key read for ten doors, or again on the next keystroke, is followed once. Keys stay followed for
// the life of the card.
void FeatureSearchCard::followPerm(const QString& key) {
  if (!container_ || watchedPerms_.contains(key)) return;
  watchedPerms_.insert(key);
  container_->listen(hasPermProvider(key), this, [this](bool&) { rerankSoon(); });
}

bool FeatureSearchCard::resultsShown() const { return box_->isVisibleTo(this); }
QString FeatureSearchCard::emptyText() const { return empty_->isVisibleTo(box_) ? empty_->text() : QString(); }

void FeatureSearchCard::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) rerank();
  QFrame::changeEvent(e);
}

// Rebuilds the hits for the current text: clears the old rows, closes the box for a blank query,
// and otherwise ranks the doors this user may open and adds a tile for each.
void FeatureSearchCard::rerank() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  field_->setPlaceholderText(s[Txt::searchAnyFeature]);
  const QString query = field_->text();
  // Blanks alone do not count as a query; they keep the box closed and the clear button hidden.
  const bool open = !query.trimmed().isEmpty();
  clear_->setVisible(open);
  while (rows_->count() > 1) {
    QLayoutItem* item = rows_->takeAt(1);
    if (QWidget* w = item->widget()) {
      w->hide();
      // Deletion has to wait. A tapped hit calls choose(), which clears the field and so lands
      // here while that tile's own mouse handler is still running.
      w->deleteLater();
    }
    delete item;
  }
  hits_.clear();
  hitIds_.clear();
  if (!open) {
    box_->hide();
    return;
  }
  const MoreHubHooks& hooks = container_->read(moreHubHooksProvider);
  FeatureSearchReferral referral;
  // An unset hook means the referral door is not offered.
  referral.allowed = hooks.referralAllowed && hooks.referralAllowed(*container_);
  referral.title = hooks.referralTitle;
  HomeAccess access;
  if (moreDbOf(container_)) {
    access = homeAccessOf(*container_);
    // Wraps the permission check so that each right the ranking reads is also followed. The
    // original function is copied into `read` first; calling access.hasPerm from inside the
    // wrapper would call the wrapper again.
    access.hasPerm = [this, read = access.hasPerm](const QString& key) {
      followPerm(key);
      return read(key);
    };
  }
  // At most eight hits are kept, in ranked order.
  hits_ = featureSearchRank(query, featureSearchCandidates(access, referral), s).mid(0, 8);
  for (const HomeDoor& door : hits_) {
    hitIds_ << door.id;
    const QString id = door.id;
    auto* row = new MoreTile(door.icon, sky().brand, door.label ? door.label(s) : door.id,
                             homeDoorSectionTitle(door.section, s), [this, id] { choose(id); }, box_);
    row->setObjectName(QStringLiteral("featureHit_") + door.id);
    // Hits stay one line high, while the tiles of the More list let long titles wrap.
    if (auto* title = row->findChild<QLabel*>(QStringLiteral("moreTileTitle"))) new OneLineElider(title);
    // The current door is already in `hitIds_`, so a size of 1 means the first hit, which gets no
    // divider. Three hits add three tiles and two dividers.
    if (hitIds_.size() > 1) {  // a thin divider between hits
      auto* divider = new QFrame(box_);
      divider->setObjectName(QStringLiteral("featureHitDivider"));
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background:%1;margin-left:14px;").arg(sky().line.name()));
      rows_->addWidget(divider);
    }
    rows_->addWidget(row);
  }
  empty_->setText(s[Txt::nothingFoundTryAnother]);
  empty_->setVisible(hits_.isEmpty());
  box_->show();
}

void FeatureSearchCard::choose(const QString& doorId) {
  if (!container_) return;
  // The door is copied out of `hits_` because clearing the field reranks and empties both lists.
  // `doorId` may itself refer into `hitIds_` when Return was pressed, so it must not be read after
  // the clear.
  std::optional<HomeDoor> door;
  for (const HomeDoor& d : hits_)
    if (d.id == doorId) door = d;
  // An id that is no longer among the hits opens nothing.
  if (!door) return;
  // The box empties before the target opens, so coming back shows an empty field.
  field_->clear();
  field_->clearFocus();
  openFeatureDoor(*door, this, *container_);
}

// ---- sync rows ----

struct MoreSyncRows::Impl {
  QPointer<ProviderContainer> container;
  // Held here so that the watches last as long as the rows that listen to them.
  std::shared_ptr<Watch<std::optional<QString>>> lastSync;
  std::shared_ptr<Watch<qint64>> pending;
  std::shared_ptr<Watch<qint64>> stuck;
  // Tells "not read yet" from "read, and no sync is recorded"; `lastSyncValue` is empty in both
  // cases.
  bool lastSyncKnown = false;
  std::optional<QString> lastSyncValue;
  qint64 pendingCount = 0;
  qint64 stuckCount = 0;
  int photos = 0;
  // Stays empty without a sync engine, and the download bar then runs without an end.
  std::optional<SyncProgress> progress;

  QFrame* downloadRow = nullptr;
  QLabel* downloadTitle = nullptr;
  QProgressBar* downloadBar = nullptr;
  QFrame* statusRow = nullptr;
  QLabel* statusIcon = nullptr;
  QLabel* statusTitle = nullptr;
  QLabel* statusCaption = nullptr;
  // Null without a database, so it is tested before use.
  SyncWhyLine* statusWhy = nullptr;
  QToolButton* door = nullptr;
  QFrame* stuckRow = nullptr;
  QLabel* stuckTitle = nullptr;
  QLabel* stuckCaption = nullptr;
  QPushButton* retry = nullptr;
  QFrame* photoRow = nullptr;
  QLabel* photoTitle = nullptr;
  QLabel* photoCaption = nullptr;
};

namespace {

// Builds the common frame of a sync row, with icon at the left and texts in the middle, and hands
// the parts back through the pointers. Pass null for `caption` to get a row without one. The
// caller may then add to `texts` or to the right end of `row`.
QFrame* moreSyncRowFrame(QWidget* parent, QLabel** icon, QLabel** title, QLabel** caption, QVBoxLayout** texts,
                     QHBoxLayout** row) {
  auto* f = new QFrame(parent);
  *row = new QHBoxLayout(f);
  (*row)->setContentsMargins(14, 10, 10, 10);
  (*row)->setSpacing(12);
  *icon = new QLabel(f);
  (*icon)->setFixedSize(24, 24);
  (*row)->addWidget(*icon, 0, Qt::AlignTop);
  *texts = new QVBoxLayout;
  (*texts)->setSpacing(2);
  *title = new QLabel(f);
  (*title)->setFont(fontPx(14.5, 600));
  (*title)->setWordWrap(true);
  moreColour(*title, sky().ink);
  (*texts)->addWidget(*title);
  if (caption) {
    *caption = new QLabel(f);
    (*caption)->setFont(fontPx(12.5));
    (*caption)->setWordWrap(true);
    moreColour(*caption, sky().muted);
    (*texts)->addWidget(*caption);
  }
  (*row)->addLayout(*texts, 1);
  return f;
}

}  // namespace

// Builds all four rows once and subscribes afterwards; from then on render() only changes texts
// and visibility. Each listener stores its value in `d_` before it renders.
MoreSyncRows::MoreSyncRows(ProviderContainer& container, QWidget* parent) : QFrame(parent), d_(std::make_unique<Impl>()) {
  setObjectName(QStringLiteral("moreSyncRows"));
  d_->container = &container;
  const bool hasDb = moreDbOf(&container) != nullptr;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* card = new MoreCard(this);
  column->addWidget(card);
  QLabel* icon = nullptr;
  QVBoxLayout* texts = nullptr;
  QHBoxLayout* row = nullptr;

  d_->downloadRow = moreSyncRowFrame(card, &icon, &d_->downloadTitle, nullptr, &texts, &row);
  d_->downloadRow->setObjectName(QStringLiteral("moreFirstDownload"));
  icon->setPixmap(moreIcon(QStringLiteral("outlined/cloud_download"), 22, sky().brand, this));
  d_->downloadBar = new QProgressBar(d_->downloadRow);
  d_->downloadBar->setObjectName(QStringLiteral("moreFirstDownloadBar"));
  d_->downloadBar->setFixedHeight(4);
  setFlatBarInk(d_->downloadBar, [] { return sky().primary; });
  texts->addWidget(d_->downloadBar);
  row->addWidget(new SyncRefreshButton(container, d_->downloadRow), 0, Qt::AlignVCenter);
  // The rows are added without dividers because they come and go: a divider is a widget of its own
  // and would stay behind when its row is hidden.
  card->add(d_->downloadRow, false);

  d_->statusRow = moreSyncRowFrame(card, &d_->statusIcon, &d_->statusTitle, &d_->statusCaption, &texts, &row);
  d_->statusRow->setObjectName(QStringLiteral("moreSyncStatus"));
  if (hasDb) {
    d_->statusWhy = new SyncWhyLine(container, false, d_->statusRow);
    texts->addWidget(d_->statusWhy);
  }
  d_->door = new QToolButton(d_->statusRow);
  d_->door->setObjectName(QStringLiteral("pendingUploadsDoor"));
  d_->door->setAutoRaise(true);
  d_->door->setIcon(QIcon(moreIcon(QStringLiteral("outlined/history"), 22, sky().ink, this)));
  connect(d_->door, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/more/pending-uploads")); });
  row->addWidget(d_->door, 0, Qt::AlignVCenter);
  row->addWidget(new SyncRefreshButton(container, d_->statusRow), 0, Qt::AlignVCenter);
  card->add(d_->statusRow, false);

  d_->stuckRow = moreSyncRowFrame(card, &icon, &d_->stuckTitle, &d_->stuckCaption, &texts, &row);
  d_->stuckRow->setObjectName(QStringLiteral("moreSyncStuck"));
  icon->setPixmap(moreIcon(QStringLiteral("round/warning_amber"), 22, sky().bad, this));
  if (hasDb) texts->addWidget(new SyncWhyLine(container, true, d_->stuckRow));
  d_->retry = new QPushButton(d_->stuckRow);
  d_->retry->setObjectName(QStringLiteral("moreSyncRetry"));
  d_->retry->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(d_->retry, &QPushButton::clicked, this, [this] { retry(); });
  row->addWidget(d_->retry, 0, Qt::AlignVCenter);
  card->add(d_->stuckRow, false);

  d_->photoRow = moreSyncRowFrame(card, &icon, &d_->photoTitle, &d_->photoCaption, &texts, &row);
  d_->photoRow->setObjectName(QStringLiteral("moreSyncPhotos"));
  icon->setPixmap(moreIcon(QStringLiteral("outlined/cloud_upload"), 22, sky().muted, this));
  card->add(d_->photoRow, false);

  AppDb* dbp = moreDbOf(&container);
  if (!dbp) {
    // With nothing to listen to, this one render shows the status row with its default figures.
    render();
    return;
  }
  AppDb& db = *dbp;
  d_->lastSync = db.watchSetting(QStringLiteral("last_synced_at"));
  d_->pending = db.watchOutboxActionCount();
  d_->stuck = db.watchStuckOutboxActionCount();
  d_->lastSync->listen(this, [this](const std::optional<QString>& v) {
    d_->lastSyncKnown = true;
    d_->lastSyncValue = v;
    render();
  });
  // The caption's age ("Last sync: 7m") moves on with the clock while the page is open.
  onClockStep(container, this, [this](const ClockStep&) { render(); });
  d_->pending->listen(this, [this](const qint64& n) {
    d_->pendingCount = n;
    render();
  });
  d_->stuck->listen(this, [this](const qint64& n) {
    d_->stuckCount = n;
    render();
  });
  UploadService& uploads = container.read(uploadServiceProvider);
  // Read once here, since the signal below reports only later changes.
  d_->photos = uploads.pendingCount();
  connect(&uploads, &UploadService::changed, this, [this] {
    if (!d_->container) return;
    d_->photos = d_->container->read(uploadServiceProvider).pendingCount();
    render();
  });
  if (SyncEngine* engine = container.read(syncEngineProvider).engine.get()) {
    d_->progress = engine->progress().value();
    SyncProgressNotifier* progress = &engine->progress();
    connect(progress, &NotifierBase::changed, this, [this, progress] {
      d_->progress = progress->value();
      render();
    });
  }
  render();
}

MoreSyncRows::~MoreSyncRows() = default;

// Gives the label's text even while the row is hidden, unlike photoTitle(), which is empty then.
QString MoreSyncRows::statusTitle() const { return d_->statusTitle->text(); }
QString MoreSyncRows::statusCaption() const { return d_->statusCaption->text(); }
bool MoreSyncRows::stuckShown() const { return d_->stuckRow->isVisibleTo(this); }
QString MoreSyncRows::photoTitle() const { return d_->photoRow->isVisibleTo(this) ? d_->photoTitle->text() : QString(); }

void MoreSyncRows::retry() { spawn(retryStuckThenSync(d_->container), this); }

void MoreSyncRows::changeEvent(QEvent* e) {
  // These rows do not listen to the strings provider; a change of language reaches them through
  // this event.
  if (e->type() == QEvent::LanguageChange) render();
  QFrame::changeEvent(e);
}

// Sets every row from the stored state, so it can be called after any change and in any order. It
// does nothing once the container is gone.
void MoreSyncRows::render() {
  if (!d_->container) return;
  const Strings& s = *d_->container->read(stringsProvider);
  // A database that never finished a clean sync shows only the download row.
  firstDownload_ = d_->lastSyncKnown && !d_->lastSyncValue;
  d_->downloadRow->setVisible(firstDownload_);
  d_->statusRow->setVisible(!firstDownload_);
  d_->stuckRow->setVisible(!firstDownload_ && d_->stuckCount > 0);
  d_->photoRow->setVisible(!firstDownload_ && d_->photos > 0);
  d_->downloadTitle->setText(QStringLiteral("Downloading your data…"));
  if (d_->progress && d_->progress->total > 0) {
    // The range is set before the value, because QProgressBar ignores a value outside its range.
    // With 10 of 40 done the bar stands at a quarter.
    d_->downloadBar->setRange(0, d_->progress->total);
    d_->downloadBar->setValue(d_->progress->done);
  } else {
    d_->downloadBar->setRange(0, 0);  // endless
  }
  const QString caption = moreLastSyncLabel(d_->lastSyncValue, s, Clock::current().now());
  const qint64 n = d_->pendingCount;
  // Icon, colour, title and the reason line all turn on the same count. With 3 pending the row
  // shows the upload cloud and a title starting with "3"; with 0 it shows the finished cloud and
  // hides the reason.
  d_->statusIcon->setPixmap(moreIcon(n > 0 ? QStringLiteral("outlined/cloud_upload") : QStringLiteral("outlined/cloud_done"),
                                     22, n > 0 ? sky().muted : sky().good, this));
  d_->statusTitle->setText(n > 0 ? QString::number(n) + QLatin1Char(' ') + s[Txt::waitingToUpload]
                                 : s[Txt::allChangesSavedOnline]);
  d_->statusCaption->setText(caption);
  if (d_->statusWhy) d_->statusWhy->setVisible(n > 0);
  d_->door->setToolTip(keyedText(s, "poTitle", "Waiting to upload"));
  d_->stuckTitle->setText(countText(s, d_->stuckCount, Txt::nChangesCouldNotUploadOne, Txt::nChangesCouldNotUpload));
  d_->stuckCaption->setText(s[Txt::savedSafelyRetry]);
  d_->retry->setText(s[Txt::retry]);
  d_->photoTitle->setText(countText(s, d_->photos, Txt::nPhotosWaitingOne, Txt::nPhotosWaiting));
  d_->photoCaption->setText(s[Txt::cuWaitingToUpload]);
}

}  // namespace qirvane
