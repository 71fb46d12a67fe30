/*
 * Shows the waiting and refused changes as a painted list. follow() starts a background watch,
 * each snapshot is flattened by pendingItems into typed rows for the model, and PendingRowDelegate
 * measures and paints them without child widgets. Buttons are therefore only rectangles: tapAt
 * recomputes the same rectangles that paint used to tell what was hit. Snapshots carry text
 * already in one language and currency, so a change of either needs a new watch, while other
 * redraws go through render().
 */
#include "features/more/pending_uploads_screen.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/prefs/user_prefs.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/layout_aids.h"
#include "features/home/outbox_warning_banner.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

constexpr int kPuMaxWidth = 1100;
constexpr int kPuSide = 16;

// Looks the text up at each call, so measuring and painting follow the current language.
QString puKeyed(const char* key) { return textOr(currentStrings().extraTexts(), QString::fromLatin1(key), QString()); }

QFont puFont(int px, int weight = 400) { return walletFont(px, weight); }

// The column the rows are drawn in: at most kPuMaxWidth, centred, with side margins.
QRect puColumn(const QRect& row) {
  // A row 1400 wide gives a column of 1100 starting 150 in; a row 500 wide gives 468 starting 16
  // in. Below 32 the sum turns negative, and the max on the next line stops it at zero.
  const int w = std::min(kPuMaxWidth, row.width() - 2 * kPuSide);
  return QRect(row.left() + (row.width() - w) / 2, row.top(), std::max(0, w), row.height());
}

int puWrappedHeight(const QString& text, const QFont& f, int width) {
  // The height of 10000 only gives the wrapped text room to grow; the result is the height it
  // really takes.
  return QFontMetrics(f).boundingRect(QRect(0, 0, std::max(1, width), 10000), Qt::TextWordWrap, text).height();
}

QColor puDanger() { return sky().brightness == Brightness::dark ? QColor(0xFF, 0x83, 0x8B) : QColor(0xDC, 0x26, 0x26); }

// The extra lines of an action card, after its title and second line.
QStringList puActionExtras(const PendingCard& c) {
  // sizeHint reserves 18 pixels for each line returned here and paint draws them all, so both must
  // use this list. The stuck notice has to come first, because paint colours index 0 as the
  // warning.
  QStringList out;
  if (c.action.stuck) out << puKeyed("poStuckRow");
  if (const auto why = syncWhyText(c.action.lastError, currentStrings())) out << *why;
  return out;
}

}  // namespace

// Gives the model a stable identity for each row across snapshots. The fixed names work because
// pendingItems emits each of those kinds at most once, and the prefixes keep refusal numbers apart
// from action keys.
QString PendingItem::key() const {
  switch (kind) {
    case Kind::refusedHeader: return QStringLiteral("refusedHeader");
    case Kind::refusedWhy: return QStringLiteral("refusedWhy");
    case Kind::refusal: return QStringLiteral("refusal:") + QString::number(refusal->seq());
    case Kind::gap: return QStringLiteral("gap");
    case Kind::header: return QStringLiteral("header");
    case Kind::action: return QStringLiteral("action:") + card->action.key;
  }
  return {};
}

// Only refusal rows carry a refusal and only action rows carry a card; key(), paint and tapAt read
// them by kind without testing. An empty section leaves out its headings as well. Two refusals and
// three cards make nine rows: two headings, two refusals, a gap, a header and three actions.
QList<PendingItem> pendingItems(const PendingSnapshot& snap) {
  QList<PendingItem> out;
  using K = PendingItem::Kind;
  if (!snap.refusals.isEmpty()) {
    out << PendingItem{K::refusedHeader, std::nullopt, std::nullopt} << PendingItem{K::refusedWhy, std::nullopt, std::nullopt};
    for (const db::SyncRefusal& r : snap.refusals) out << PendingItem{K::refusal, r, std::nullopt};
    out << PendingItem{K::gap, std::nullopt, std::nullopt};
  }
  if (!snap.cards.isEmpty()) {
    out << PendingItem{K::header, std::nullopt, std::nullopt};
    for (const PendingCard& c : snap.cards) out << PendingItem{K::action, std::nullopt, c};
  }
  return out;
}

// ---- painting ----------------------------------------------------------------------

PendingRowDelegate::PendingRowDelegate(const WatchedListModel<PendingItem>* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// Four pixels off the top and bottom leave eight between neighbouring cards.
QRect PendingRowDelegate::cardRect(const QRect& row) { return puColumn(row).adjusted(0, 4, 0, -4); }

// Shared by paint and tapAt so that the touch area matches what is drawn. The width comes from the
// text, so both must pass the same words and the font must be the one the label is painted in.
QRect PendingRowDelegate::buttonRect(const QRect& row, const QString& text) {
  const QRect card = cardRect(row);
  const int w = QFontMetrics(puFont(13, 700)).horizontalAdvance(text) + 24;
  return QRect(card.right() - w - 8, card.center().y() - 16, w, 32);
}

// The heights must agree with the offsets used in paint: a change to a font or a position there
// needs the same change here.
QSize PendingRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const PendingItem& item = model_->rowAt(index.row());
  // Text rows wrap at the list's own width (the option's rect is not laid out yet).
  const auto* view = qobject_cast<const QListView*>(parent());
  // Only the width matters here; the height of 10 is a filler. The delegate's parent must be the
  // list for this to work, otherwise the option's own width is used.
  const QRect row = view ? QRect(0, 0, view->viewport()->width(), 10) : option.rect;
  const int width = puColumn(row).width();
  using K = PendingItem::Kind;
  switch (item.kind) {
    case K::refusedHeader: return {option.rect.width(), 44};
    case K::refusedWhy: return {option.rect.width(), puWrappedHeight(puKeyed("poRefusedWhy"), puFont(13), width) + 8};
    // Leaves a card of 62 after its margins, enough for the title from 10 to 32 and the time from
    // 32 to 50.
    case K::refusal: return {option.rect.width(), 70};
    case K::gap: return {option.rect.width(), 14};
    case K::header: return {option.rect.width(), puWrappedHeight(puKeyed("poHeader"), puFont(13), width) + 14};
    case K::action: {
      // Slightly narrower than the width paint uses: for a column of 600 it is 496 against 515.
      // Text measured here never takes fewer lines than when painted, so the row is not too short.
      const int textW = width - 24 - 40 - 12 - 28;
      const QString line = pendingActionLine(currentStrings(), item.card->action, item.card->desc, Clock::current().now());
      const int lineH = std::min(puWrappedHeight(line, puFont(12), textW), 2 * QFontMetrics(puFont(12)).height());
      return {option.rect.width(), 12 + 22 + lineH + 18 * int(puActionExtras(*item.card).size()) + 20};
    }
  }
  return {option.rect.width(), 40};
}

void PendingRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const PendingItem& item = model_->rowAt(index.row());
  const SkyTokens& t = sky();
  // Icons are asked for at the device's pixel ratio so that they stay sharp on scaled displays.
  const qreal dpr = p->device()->devicePixelRatioF();
  const QRect col = puColumn(option.rect);
  // Paired with the restore at the end, so one row's font, pen, brush and hints do not leak into
  // the next. Every case must leave by break, not return.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  using K = PendingItem::Kind;
  switch (item.kind) {
    case K::refusedHeader: {
      p->drawPixmap(QPointF(col.left(), col.center().y() - 11), IconRegistry::pixmap(QStringLiteral("round/block"), 22, puDanger(), dpr));
      p->setFont(puFont(15, 800));
      p->setPen(puDanger());
      const QString clear = puKeyed("poRefusedClear");
      // Worked out before the title is drawn, because the title is cut to end six pixels before
      // the button. The 36 is 30 for the icon and 6 for that gap.
      const QRect button = buttonRect(option.rect, clear);
      p->drawText(QRect(col.left() + 30, col.top(), button.left() - col.left() - 36, col.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(p->font()).elidedText(puKeyed("poRefusedTitle"), Qt::ElideRight, button.left() - col.left() - 36));
      p->setFont(puFont(13, 700));
      p->setPen(t.brand);
      p->drawText(button, Qt::AlignCenter, clear);
      break;
    }
    case K::refusedWhy:
    case K::header: {
      p->setFont(puFont(13));
      p->setPen(t.muted);
      p->drawText(col.adjusted(0, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                  puKeyed(item.kind == K::header ? "poHeader" : "poRefusedWhy"));
      break;
    }
    case K::gap: break;
    case K::refusal: {
      const QRect card = cardRect(option.rect);
      QColor border = puDanger();
      border.setAlphaF(0.45);
      p->setPen(QPen(border, 1));
      p->setBrush(t.card);
      // A pen one pixel wide is centred on its path, so the half-pixel inset puts the border on
      // whole pixels and inside the card.
      p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
      p->drawPixmap(QPointF(card.left() + 14, card.center().y() - 11), IconRegistry::pixmap(QStringLiteral("round/block"), 22, puDanger(), dpr));
      // A refusal already sent again keeps its row, but its button becomes a muted label, and
      // tapAt ignores taps on it.
      const bool sent = item.refusal->retriedAt().has_value();
      const QString action = sent ? puKeyed("poRefusedSent") : puKeyed("poRefusedSend");
      const QRect button = buttonRect(option.rect, action);
      // The text starts after the icon: 14 of margin, 22 of icon and 12 of space. It stops 8
      // before the button, whose width varies with its words.
      const int left = card.left() + 48, w = button.left() - left - 8;
      p->setFont(puFont(14, 700));
      p->setPen(t.ink);
      p->drawText(QRect(left, card.top() + 10, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(p->font()).elidedText(refusedTitle(currentStrings(), *item.refusal), Qt::ElideRight, w));
      p->setFont(puFont(12));
      p->setPen(t.muted);
      p->drawText(QRect(left, card.top() + 32, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                  pendingWhen(item.refusal->refusedAt(), Clock::current().now()));
      p->setFont(puFont(13, 700));
      p->setPen(sent ? t.muted : t.brand);
      p->drawText(button, Qt::AlignCenter, action);
      break;
    }
    case K::action: {
      const PendingCard& c = *item.card;
      const QRect card = cardRect(option.rect);
      p->setPen(QPen(t.line, 1));
      p->setBrush(t.card);
      p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
      // A stuck action gives up its table's icon for the warning; the title still says what it is
      // about.
      const QString icon = c.action.stuck ? QStringLiteral("round/warning_amber") : c.desc.icon;
      p->drawPixmap(QPointF(card.left() + 12, card.top() + 12),
                    IconRegistry::pixmap(icon, 24, c.action.stuck ? puDanger() : t.brand, dpr));
      // The same two fields that open() checks. The chevron therefore appears only on rows that
      // lead somewhere, and the rest show an upload cloud.
      const bool opens = c.desc.purchaseId || c.desc.route;
      p->drawPixmap(QPointF(card.right() - 30, card.center().y() - 10),
                    IconRegistry::pixmap(opens ? QStringLiteral("round/chevron_right") : QStringLiteral("outlined/cloud_upload"), 20,
                                         t.muted, dpr));
      // The right-hand 36 keeps the text clear of the trailing icon, which starts 30 from the
      // card's edge.
      const int left = card.left() + 48, w = card.right() - 36 - left;
      p->setFont(puFont(14, 700));
      p->setPen(t.ink);
      p->drawText(QRect(left, card.top() + 10, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(p->font()).elidedText(c.desc.title, Qt::ElideRight, w));
      const QFont lf = puFont(12);
      p->setFont(lf);
      p->setPen(t.muted);
      const QString line = pendingActionLine(currentStrings(), c.action, c.desc, Clock::current().now());
      // The same two-line limit as in sizeHint; without it here, long details would run over the
      // extra lines and out of the card.
      const int lineH = std::min(puWrappedHeight(line, lf, w), 2 * QFontMetrics(lf).height());
      QString shown = line;
      if (puWrappedHeight(line, lf, w) > lineH) {
        // Two lines at most: cut the text until it fits, with an ellipsis.
        while (shown.size() > 1 && puWrappedHeight(shown + QStringLiteral("…"), lf, w) > lineH) shown.chop(1);
        // The loop measured the text with the ellipsis included, so adding it does not start a
        // third line. It stops at one character, so it ends even in a very narrow column.
        shown += QStringLiteral("…");
      }
      p->drawText(QRect(left, card.top() + 33, w, lineH), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
      int y = card.top() + 33 + lineH + 2;
      const QStringList extras = puActionExtras(c);
      for (int i = 0; i < extras.size(); ++i) {
        // Index 0 is the stuck notice only when the action is stuck; otherwise it may be the
        // error's reason, which stays muted.
        p->setPen(i == 0 && c.action.stuck ? puDanger() : t.muted);
        p->drawText(QRect(left, y, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(lf).elidedText(extras[i], Qt::ElideRight, w));
        y += 18;
      }
      break;
    }
  }
  p->restore();
}

// ---- screen ------------------------------------------------------------------------

PendingUploadsScreen::PendingUploadsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("PendingUploadsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("pendingUploadsList"));
  // Rows differ in height (headers, wrapped refusals), so thousands of waiting actions
  // are laid out in batches over later turns, not all in one.
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(300);
  // Items are told apart by key(). The data function returns nothing because the delegate reads
  // whole items through rowAt instead of roles.
  model_ = new WatchedListModel<PendingItem>(
      nullptr, [](const PendingItem& i) { return i.key(); }, [](const PendingItem&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  // The list is passed as parent for ownership and also because sizeHint casts the parent to find
  // the viewport's width.
  list_->setItemDelegate(new PendingRowDelegate(model_, list_));
  // A resize lays the rows out again, which the wrapped texts need because their heights depend on
  // the width.
  list_->setResizeMode(QListView::Adjust);
  // Mouse events of a scrolling view arrive at its viewport, so a filter on the list itself would
  // not see them.
  list_->viewport()->installEventFilter(this);
  // A click is taken where the pointer let go (a row's buttons); a row opened by the keys
  // opens the action it stands for.
  connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    // Mouse clicks emit this signal too; without the first test a click would open the action here
    // and again through tapAt.
    if (!rowOpenedByKeys() || !index.isValid() || index.row() >= model_->rows().size()) return;
    const PendingItem& item = model_->rowAt(index.row());
    if (item.kind == PendingItem::Kind::action) open(item.card->action.key);
  });
  empty_ = new QWidget(this);
  auto* el = new QVBoxLayout(empty_);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setObjectName(QStringLiteral("pendingUploadsEmpty"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  el->addWidget(emptyIcon_);
  el->addWidget(emptyText_);
  el->addStretch(2);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(list_, 1);
  l->addWidget(empty_, 1);
  // Both stay hidden until the first snapshot, so the empty message does not flash up while the
  // rows are still being read.
  list_->hide();
  empty_->hide();
  container.listen(stringsProvider, this, [this](AppStrings&) { follow(); });
  container.listen(activeBusinessIdProvider, this, [this](auto&) { follow(); });
  follow();
}

// Runs once at construction and again when the language or the active business changes. It can be
// called at any time: with the same key and a live watch it only asks for a redraw.
void PendingUploadsScreen::follow() {
  if (!container_) return;
  const Strings* s = container_->read(stringsProvider).table;
  // With no active business this is an empty text, and the snapshot then falls back to its default
  // currency.
  const QString business = container_->read(activeBusinessIdProvider).value().value_or(QString());
  const QString key = appLanguageName(s->language()) + QLatin1Char('|') + business;
  // The key alone is not enough: if no watch could be started earlier, the next call must try
  // again even though nothing else has changed.
  if (watch_ && key == followed_) {
    scheduleRender();
    return;
  }
  followed_ = key;
  AppDb* db = nullptr;
  // Reading the provider can throw when there is no database to give; the screen then stays as it
  // is.
  try {
    db = &container_->read(dbProvider);
  } catch (...) {
    db = nullptr;
  }
  // The query below captures the strings table by pointer and uses it on the worker connection, so
  // the table has to stay alive as long as the watch. The business id is captured by value.
  if (!db) return;
  // The previous watch's list stays on screen until the new one answers.
  watch_ = db->watchInBackground<PendingSnapshot>(
      [s, business](sqlite::Connection& c) { return readPendingSnapshot(c, *s, business); });
  watch_->listen(this, [this](const PendingSnapshot& snap) {
    // Never reset, so a later change of watch does not bring back the blank loading state.
    loaded_ = true;
    // Stricter than the snapshot's flag of the same name: refusals alone are enough to keep the
    // list on screen.
    outboxEmpty_ = snap.outboxEmpty && snap.refusals.isEmpty();
    model_->setRows(pendingItems(snap));
    // A row can keep its key and still change height, for instance when an action becomes stuck
    // and gains a line, so the sizes are worked out afresh.
    list_->doItemsLayout();
    scheduleRender();
  });
  scheduleRender();
}

// False while the first read is running, so no answer yet is not mistaken for nothing waiting.
bool PendingUploadsScreen::emptyShown() const { return loaded_ && outboxEmpty_; }

// Sets again everything that depends on theme or language. The list's rows need no new data for
// this, since the delegate takes its colours and fixed texts at paint time.
void PendingUploadsScreen::render() {
  if (!container_) return;
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(puKeyed("poTitle"));
  const SkyTokens& t = sky();
  emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/cloud_done"), 72,
                                             t.brightness == Brightness::dark ? QColor(0x3B, 0xD8, 0x9C) : QColor(0x15, 0x80, 0x3D),
                                             devicePixelRatioF()));
  emptyText_->setFont(puFont(15, 600));
  emptyText_->setStyleSheet(QStringLiteral("color: %1;").arg(t.ink.name()));
  emptyText_->setText(puKeyed("poEmpty"));
  empty_->setVisible(emptyShown());
  // Once loaded, exactly one of the list and the empty message is visible; before that, neither
  // is.
  list_->setVisible(loaded_ && !outboxEmpty_);
  list_->viewport()->update();
}

// Changes only the database. The rows on screen are replaced only when the watch delivers a
// snapshot, and the same goes for sendAgain.
void PendingUploadsScreen::clearRefused() {
  if (container_) container_->read(dbProvider).clearRefusals();
}

void PendingUploadsScreen::sendAgain(qint64 seq) {
  if (container_) container_->read(dbProvider).retryRefusal(seq);
}

// Finds the action by key rather than by row number. Returns false when the key is no longer in
// the list or when the action has nothing to open.
bool PendingUploadsScreen::open(const QString& actionKey) {
  for (const PendingItem& i : model_->rows()) {
    if (i.kind != PendingItem::Kind::action || i.card->action.key != actionKey) continue;
    const PendingDesc& d = i.card->desc;
    // Checked first, so a purchase wins over a route if both are set.
    if (d.purchaseId) {
      openPurchaseView(*d.purchaseId);
      return true;
    }
    if (d.route) {
      AppRouter::instance().pushLocation(*d.route);
      return true;
    }
    return false;
  }
  return false;
}

// Takes a point in viewport coordinates, as indexAt and visualRect expect.
void PendingUploadsScreen::tapAt(const QPoint& at) {
  const QModelIndex index = list_->indexAt(at);
  if (!index.isValid()) return;
  const PendingItem& item = model_->rowAt(index.row());
  // This is the rectangle the delegate receives as option.rect, so buttonRect gives the same place
  // here as when painting.
  const QRect row = list_->visualRect(index);
  using K = PendingItem::Kind;
  if (item.kind == K::refusedHeader) {
    if (PendingRowDelegate::buttonRect(row, puKeyed("poRefusedClear")).contains(at)) clearRefused();
  } else if (item.kind == K::refusal) {
    // Only a refusal not yet sent again reacts, so the unsent label is the right text to measure
    // with.
    if (!item.refusal->retriedAt() && PendingRowDelegate::buttonRect(row, puKeyed("poRefusedSend")).contains(at))
      sendAgain(item.refusal->seq());
  } else if (item.kind == K::action) {
    // The whole row counts as the target, not just the card or its chevron.
    open(item.card->action.key);
  }
}

bool PendingUploadsScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == list_->viewport() && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() == Qt::LeftButton) tapAt(me->position().toPoint());
  }
  // The release is passed on, not swallowed, so the list still does its own handling; the clicked
  // signal that follows is ignored unless keys opened the row.
  return Screen::eventFilter(o, e);
}

// Registers a factory under the screen's name. The route match is unused, as the screen takes no
// parameters, and the new screen belongs to the given parent.
void registerPendingUploadsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("PendingUploadsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new PendingUploadsScreen(c, parent); });
}

}  // namespace qirvane
