/*
 * Shows a search box over the whole window that finds customers and khatas, and opens the chosen
 * one beside the page it was called from. Typing goes through changed(), run() turns the text into
 * hits_, renderHits() rebuilds the rows from hits_, and markSelected() highlights the row at
 * selected_ and scrolls to it. Arrow keys and Return are caught by an event filter on the field,
 * so the focus stays in the text while the list moves. One process-wide flag, set by the
 * constructor and cleared by the destructor, keeps a second palette from opening.
 */
#include "features/more/palette_overlay.h"

#include "features/common/kit/language_follow.h"

#include <QEvent>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/page_in_focus.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/responsive/master_detail_host.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/more/more_widgets.h"

namespace qirvane {

namespace {

bool& paletteOpenFlag() {
  static bool open = false;
  return open;
}

// The colour goes into the palette's WindowText role, which is also what PaletteLine reads when it
// paints, so plain and eliding labels can be made by the same helper.
template <typename Label = QLabel>
Label* paletteLabel(const QString& text, qreal px, int weight, const QColor& color, QWidget* parent) {
  auto* l = new Label(text, parent);
  l->setFont(controls::fontPx(px, weight));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  return l;
}

// A one-line text cut with an ellipsis at the width it is given.
class PaletteLine : public QLabel {
 public:
  PaletteLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("paletteLine"));
    // A long name must not widen its row: the list has no horizontal scroll bar, so the excess
    // would be cut off without an ellipsis. Ignored lets the layout give the label whatever width
    // is left.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
  }
  // The cut is worked out from the present width on each call, while text() keeps the whole
  // string, so a wider row shows more of it again.
  QString shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, contentsRect().width())); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(contentsRect(), int(Qt::AlignLeft | Qt::AlignVCenter), shownText());
  }
};

// One hit of the list: a press and release inside it opens the hit.
class PaletteHitRow : public QFrame {
 public:
  PaletteHitRow(std::function<void()> onClick, QWidget* parent) : QFrame(parent), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("paletteHit"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Accepting the press keeps it from passing up to the palette, whose own press handler puts the
  // focus back in the field.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    // A release outside the row opens nothing, so a press can be taken back by dragging off it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

// The parent is the host's window, not the host, so the dimming covers the entire window. The host
// is kept apart because activate() opens the detail from it.
CommandPalette::CommandPalette(QWidget* host, ProviderContainer& container)
    : QWidget(host->window()), host_(host), container_(&container) {
  setObjectName(QStringLiteral("commandPalette"));
  setAttribute(Qt::WA_DeleteOnClose);
  paletteOpenFlag() = true;
  panel_ = new QFrame(this);
  panel_->setObjectName(QStringLiteral("commandPalettePanel"));
  panel_->setStyleSheet(QStringLiteral("#commandPalettePanel{background:%1;border-radius:16px;}").arg(sky().card.name()));
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(16, 10, 16, 10);
  auto* icon = new QLabel(panel_);
  icon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/search"), 22, sky().muted, devicePixelRatioF()));
  top->addWidget(icon);
  field_ = new QLineEdit(panel_);
  field_->setObjectName(QStringLiteral("commandPaletteField"));
  field_->setFrame(false);
  field_->setFont(controls::fontPx(16));
  // The filter sees the field's keys before the field does; moving through the hits, opening one
  // and Escape all depend on it.
  field_->installEventFilter(this);
  top->addWidget(field_, 1);
  column->addLayout(top);
  auto* line = new QFrame(panel_);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(sky().line.name()));
  column->addWidget(line);
  empty_ = paletteLabel(QString(), 14, 400, sky().muted, panel_);
  empty_->setObjectName(QStringLiteral("commandPaletteEmpty"));
  empty_->setContentsMargins(20, 20, 20, 14);
  column->addWidget(empty_);
  // The hits scroll inside the panel; the field keeps the keys.
  list_ = new QScrollArea(panel_);
  list_->setObjectName(QStringLiteral("commandPaletteHits"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setWidgetResizable(true);
  // The hits lie on the panel's own card colour, down to its rounded foot.
  list_->setStyleSheet(QStringLiteral("QScrollArea#commandPaletteHits{background:transparent;}"
                                      "QWidget#commandPaletteHitsBody{background:transparent;}"));
  list_->viewport()->setAutoFillBackground(false);
  listBody_ = new QWidget;
  listBody_->setObjectName(QStringLiteral("commandPaletteHitsBody"));
  listBody_->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(listBody_);
  rows_->setContentsMargins(8, 6, 8, 0);
  rows_->setSpacing(2);
  // The closing stretch takes the spare height, so a few rows stay at the top. renderHits() counts
  // on it being the last item of the layout.
  rows_->addStretch(1);
  list_->setWidget(listBody_);
  column->addWidget(list_, 1);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { changed(t); });
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    searchWait_.flush();
    activate();
  });
  // Its hint and rows are written again when the language changes while it is open.
  kit::followLanguage(this, [this] { renderHits(); });
  place();
  // It fades in over 140 ms, easing out; the effect goes once it is whole.
  auto* fade = new QGraphicsOpacityEffect(this);
  fade->setOpacity(0.0);
  setGraphicsEffect(fade);
  auto* fadeIn = new QVariantAnimation(this);
  fadeIn->setDuration(kFadeMs);
  fadeIn->setEasingCurve(controls::easeOut());
  fadeIn->setStartValue(0.0);
  fadeIn->setEndValue(1.0);
  // The effect is the context object of this connection, so the link ends when the effect is
  // deleted and the lambda can't touch a dead pointer.
  connect(fadeIn, &QVariantAnimation::valueChanged, fade, [fade](const QVariant& v) { fade->setOpacity(v.toReal()); });
  // The widget owns its effect, and setting null deletes it; from then on the palette is painted
  // directly.
  connect(fadeIn, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
  // It keeps the keyboard while it is open, over every kind of page: the window's own
  // keys (Escape going back, N, Backspace) leave its field alone, and focus that wanders
  // off comes back to the field.
  setFocusProxy(field_);
  holdKeyboard(this);
  show();
  raise();
  field_->setFocus();
  AnimationSpeed::start(fadeIn, true);
}

CommandPalette::~CommandPalette() { paletteOpenFlag() = false; }

// Returns null when a palette is already open or there is no window to cover, so callers must
// check. The result belongs to the window and deletes itself in close(), so callers must not
// delete it.
CommandPalette* CommandPalette::open(QWidget* from, ProviderContainer& container) {
  if (paletteOpenFlag() || !from || !from->window()) return nullptr;
  return new CommandPalette(from, container);
}

bool CommandPalette::isOpen() { return paletteOpenFlag(); }

// Visibility is asked relative to the panel, so the answer doesn't depend on whether the window
// itself is on screen.
QString CommandPalette::emptyText() const { return empty_->isVisibleTo(panel_) ? empty_->text() : QString(); }

// The rows are redrawn at once from the hits of the last search, which stay listed until run()
// replaces them. The redraw also keeps the message for an empty list in step with the text.
void CommandPalette::changed(const QString& text) {
  // At most one search waits; the newest text wins.
  Q_UNUSED(text);
  searchWait_.restart();
  renderHits();
}

void CommandPalette::runTyped() { run(field_->text()); }

void CommandPalette::run(const QString& text) {
  // This run covers the text, so a search still waiting is dropped and not done a second time.
  searchWait_.cancel();
  const int mine = ++queries_;
  const QString q = text.trimmed();
  AppDb* db = moreDbOf(container_);
  // Having no database is treated like having no active business: both end in the empty list
  // below, as does text made of spaces alone.
  const std::optional<QString> biz = db ? container_->read(activeBusinessIdProvider).value() : std::nullopt;
  if (!biz || q.isEmpty()) {
    hits_.clear();
    selected_ = 0;
    renderHits();
    return;
  }
  const Strings& s = *container_->read(stringsProvider);
  const std::optional<QString> member = container_->read(assignedFilterUserIdProvider);
  HomeListOptions options;
  // The same member goes into both searches, so customers and khatas follow one restriction. A
  // change to one call needs the same change in the other.
  options.assignedToUserId = member;
  Phase1Queries queries(*db);
  QList<PaletteHit> found;
  // Customers come before khatas in the list, so the first row, selected by default, is a customer
  // whenever one matches. A customer with 3 active khatas gets the subtitle "3 " followed by the
  // lower-cased word for khatas.
  for (const PartyListItem& item : queries.homeList(*biz, QStringLiteral("customer"), 8, q, options))
    found << PaletteHit{QStringLiteral("/customer/") + item.party.id(), item.party.name(),
                        QString::number(item.activeKhatas) + QLatin1Char(' ') + s[Txt::khatas].toLower(),
                        QStringLiteral("outlined/person_outline"), item.party.photoUrl(), item.party.name()};
  // A khata hit carries neither photo nor avatar name, which makes renderHits() draw its icon in
  // the round badge.
  for (const auto& [khata, partyName] : queries.paletteKhatas(*biz, q, member))
    found << PaletteHit{QStringLiteral("/ledger/") + khata.id(),
                        QStringLiteral("#") + khataNoLabel(khata.khataNoPrefix(), khata.khataNo(), khata.khataNoSuffix()) +
                            QStringLiteral("  ·  ") + partyName,
                        QStringLiteral("khata"), QStringLiteral("outlined/receipt_long"), std::nullopt, std::nullopt};
  if (mine != queries_) return;  // a newer search started meanwhile
  hits_ = found;
  // The selection returns to the top because the old index would point at an unrelated hit in the
  // new list.
  selected_ = 0;
  renderHits();
}

void CommandPalette::renderHits() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  field_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  // Old rows are taken out and hidden now but deleted later, so a row whose own mouse handler is
  // still running isn't destroyed under it. Hiding keeps it off the screen until then.
  for (QWidget* row : std::as_const(hitRows_)) {
    rows_->removeWidget(row);
    row->hide();
    row->deleteLater();
  }
  hitRows_.clear();
  // The message follows the typed text, not the search: a blank field shows the hint, anything
  // else shows that nothing was found.
  empty_->setText(field_->text().trimmed().isEmpty() ? s[Txt::searchNamePhoneBill] : s[Txt::noResults]);
  empty_->setVisible(hits_.isEmpty());
  list_->setVisible(!hits_.isEmpty());
  for (int i = 0; i < hits_.size(); ++i) {
    const PaletteHit& hit = hits_[i];
    auto* row = new PaletteHitRow(
        [this, i] {
          // The row knows its hit by index alone, so the index is checked against the present list
          // before it is used.
          if (i >= hits_.size()) return;
          selected_ = i;
          markSelected();
          activate();
        },
        listBody_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(10, 6, 10, 6);
    // The person's photo or initial when the hit has one, else its icon in a round badge.
    if (hit.photoUrl || hit.avatarName) {
      auto* avatar = new AvatarCircle(hit.avatarName.value_or(hit.title), 18, hit.photoUrl, row);
      avatar->setObjectName(QStringLiteral("paletteHitAvatar"));
      h->addWidget(avatar);
    } else {
      auto* icon = new QLabel(row);
      icon->setObjectName(QStringLiteral("paletteHitIcon"));
      icon->setFixedSize(36, 36);
      icon->setAlignment(Qt::AlignCenter);
      icon->setPixmap(IconRegistry::pixmap(hit.icon, 20, sky().brand, devicePixelRatioF()));
      icon->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:18px;}").arg(sky().selected.name()));
      h->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = paletteLabel<PaletteLine>(hit.title, 14.5, 700, sky().ink, row);
    title->setObjectName(QStringLiteral("paletteHitTitle"));
    auto* sub = paletteLabel<PaletteLine>(hit.subtitle, 12.5, 400, sky().muted, row);
    sub->setObjectName(QStringLiteral("paletteHitSubtitle"));
    texts->addWidget(title);
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto* enter = paletteLabel(QStringLiteral("↵"), 16, 400, sky().muted, row);
    enter->setObjectName(QStringLiteral("paletteHitEnter"));
    h->addWidget(enter);
    // With no rows the layout holds just the stretch, so count() is 1 and the first row goes in at
    // 0; the next goes in at 1, which keeps the order of hits_.
    rows_->insertWidget(rows_->count() - 1, row);  // before the closing stretch
    hitRows_ << row;
  }
  markSelected();
}

// Restyles the existing rows without rebuilding them, so it is cheap enough for each arrow key.
// With no rows it stops before the scrolling.
void CommandPalette::markSelected() {
  QWidget* current = nullptr;
  for (int i = 0; i < hitRows_.size(); ++i) {
    QWidget* row = hitRows_[i];
    const bool on = i == selected_;
    row->setStyleSheet(on ? QStringLiteral("#paletteHit{background:%1;border-radius:10px;}").arg(sky().selected.name())
                          : QString());
    if (auto* enter = row->findChild<QLabel*>(QStringLiteral("paletteHitEnter"))) enter->setVisible(on);
    if (on) current = row;
  }
  if (!current) return;
  // The rows are laid out now (not on the next pass of the event loop), so the list can
  // bring the selected one into view at once.
  rows_->activate();
  // The body is as tall as its rows need but never shorter than the viewport: rows of 600 in a
  // viewport of 400 give 600, rows of 300 give 400. Without this resize the scroll would work from
  // the old height and could stop short of a new row.
  const int wanted = std::max(list_->viewport()->height(), listBody_->sizeHint().height());
  if (listBody_->height() != wanted) {
    listBody_->resize(list_->viewport()->width(), wanted);
    rows_->activate();
  }
  list_->ensureWidgetVisible(current, 0, 6);
}

void CommandPalette::move(int delta) {
  if (hits_.isEmpty()) return;
  // The selection stops at the ends and doesn't wrap: with 3 hits, Down on index 2 stays at 2 and
  // Up on index 0 stays at 0.
  selected_ = std::clamp(selected_ + delta, 0, int(hits_.size()) - 1);
  markSelected();
}

void CommandPalette::activate() {
  if (hits_.isEmpty()) return;
  // Route and host are copied before close(), which emits closed() to outside listeners. The host
  // pointer is guarded, so if a listener deletes the host, nothing is opened.
  const QString route = hits_[std::clamp(selected_, 0, int(hits_.size()) - 1)].route;
  QPointer<QWidget> host = host_;
  close();
  if (host) openDetail(host, route);
}

// Deletion is deferred because this is reached from a row's click and from the field's event
// filter, which must return first. Until the destructor runs, isOpen() stays true and open()
// returns null.
void CommandPalette::close() {
  hide();
  emit closed();
  deleteLater();
}

// Qt sends a ShortcutOverride before the key press. Accepting it makes the key arrive as an
// ordinary KeyPress, which the second half handles; a plain K isn't handled there and is typed
// into the field.
bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
  // The palette's keys are its own: no shortcut of the page beneath takes them first.
  if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Down:
      case Qt::Key_Up:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_K: event->accept(); return true;
      default: break;
    }
  }
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out because the modifiers are compared for equality below, where
    // an extra flag would make the match fail.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+K again while it is open does nothing.
    if (key->key() == Qt::Key_K && (mods == Qt::ControlModifier || mods == Qt::MetaModifier)) return true;
    // The keys that move through or open the hits act on the text as typed.
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter)
      searchWait_.flush();
    switch (key->key()) {
      case Qt::Key_Down: move(1); return true;
      case Qt::Key_Up: move(-1); return true;
      case Qt::Key_Return:
      // Returning true keeps the key from the field, so its returnPressed signal isn't emitted and
      // the hit isn't opened twice.
      case Qt::Key_Enter: activate(); return true;
      case Qt::Key_Escape: close(); return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CommandPalette::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 89));  // 35 % black
}

void CommandPalette::resizeEvent(QResizeEvent*) { place(); }

// A click on the dimmed background keeps the palette open.
void CommandPalette::mousePressEvent(QMouseEvent*) { field_->setFocus(); }

// Centres the panel across and puts three tenths of the free height above it. In a 1000 by 800
// window it is 560 by 520 at x 220, y 84; in a 400 by 300 window it shrinks to 368 by 268 at x 16,
// y 9.
void CommandPalette::place() {
  if (QWidget* w = parentWidget()) setGeometry(w->rect());
  const int width = std::min(560, this->width() - 32);
  const int height = std::min(520, this->height() - 32);
  const int free = std::max(0, this->height() - height);
  panel_->setGeometry((this->width() - width) / 2, free * 3 / 10, width, height);
}

// Without a database or an active business nothing opens, since run() could only give an empty
// list.
void showCommandPalette(QWidget* from, ProviderContainer& container) {
  AppDb* db = moreDbOf(&container);
  if (!db || !container.read(activeBusinessIdProvider).value()) return;
  CommandPalette::open(from, container);
}

}  // namespace qirvane
