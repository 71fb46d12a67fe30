/*
 * Shows the signed-in user's own reminders as a painted, filterable list. The rows come from a
 * background query: reminderListAnswerOn reads, filters, groups and counts in one go, and
 * watchList hands its ReminderListAnswer to takeAnswer, which fills ctx_ and the model before
 * asking for a render. The delegate holds pointers to that same ctx_ and model, so measuring and
 * painting see the time and parties the rows were worked out with. Search, list chips, clear
 * button and filter sheet go through setFilter, which starts a new watch. filter_ is what the user
 * has chosen, while shownFilter_ is what the rows on show answer.
 */
#include "features/reminders/reminders_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/providers/clock_step.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "db/tables/parties.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/stored_image.h"
#include "features/reminders/reminder_actions.h"
#include "features/reminders/reminder_filter_sheet.h"
#include "features/reminders/reminder_ticks.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/user_prefs.h"
#include "core/prefs/account_notifiers.h"

namespace qirvane {

using db::Reminder;

// Deleted parties are left out, so a reminder that points at one finds no entry in the map. An
// empty photo address becomes nullopt, which leaves callers one form of "no photo" to test for.
std::shared_ptr<BackgroundWatch<ReminderParties>> watchReminderParties(ProviderContainer& container,
                                                                       const QString& businessId) {
  // The id is captured by value because the query runs later, in the background, when the caller's
  // string may be gone.
  return container.read(dbProvider).watchInBackground<ReminderParties>([businessId](sqlite::Connection& c) {
    ReminderParties out;
    for (const db::Party& p : query::queryList<db::PartiesTable>(
             c, QStringLiteral("SELECT * FROM parties WHERE business_id = ? AND deleted_at IS NULL"), businessId))
      out.insert(p.id(), ReminderParty{p.name(), p.kind(), p.photoUrl() && !p.photoUrl()->isEmpty() ? p.photoUrl() : std::nullopt});
    return out;
  });
}

// Reads the same rows in the same order as reminderListAnswerOn, without filter or sections. Keep
// the two queries alike. The id in the ORDER BY settles reminders due at the same moment, so their
// order doesn't change from one read to the next.
std::shared_ptr<BackgroundWatch<QList<Reminder>>> watchMyRemindersInBackground(ProviderContainer& container,
                                                                              const QString& businessId,
                                                                              const QString& userId) {
  return container.read(dbProvider).watchInBackground<QList<Reminder>>([businessId, userId](sqlite::Connection& c) {
    return query::queryList<db::RemindersTable>(
        c,
        QStringLiteral("SELECT * FROM reminders WHERE business_id = ? AND created_by = ? AND kind = 'self' AND tag "
                       "IS NULL AND deleted_at IS NULL ORDER BY due_at ASC, id ASC"),
        businessId, userId);
  });
}

// Works out everything the screen needs from one connection and one `now`, so counts, sections and
// rows agree with each other. It touches no widget and may run off the interface thread. On a
// failed read it returns normally with `error` set, no items and a pending count of 0.
ReminderListAnswer reminderListAnswerOn(sqlite::Connection& c, const QString& businessId, const QString& userId,
                                        const ReminderFilter& filter, const QDateTime& now) {
  ReminderListAnswer out;
  out.now = now;
  QList<Reminder> rows;
  try {
    rows = query::queryList<db::RemindersTable>(
        c,
        QStringLiteral("SELECT * FROM reminders WHERE business_id = ? AND created_by = ? AND kind = 'self' AND tag "
                       "IS NULL AND deleted_at IS NULL ORDER BY due_at ASC, id ASC"),
        businessId, userId);
    // The photo is not read here and is stored as nullopt: a row paints the reminder's own
    // pictures and needs just the party's name.
    auto s = c.prepare(QStringLiteral("SELECT id, name, kind FROM parties WHERE business_id = ? AND deleted_at IS NULL"));
    s->bindAll(businessId);
    while (s->step()) out.parties.insert(s->text(0), ReminderParty{s->text(1), s->text(2), std::nullopt});
  } catch (const std::exception& e) {
    // The page shows its failed state; the database's words go to the log.
    out.error = QString::fromUtf8(e.what());
    logLine("[reminders] ", QStringLiteral("list read failed: ") + out.error);
    // Parties may have been partly read when the error came, so they are dropped rather than
    // handed on half filled.
    out.parties.clear();
    return out;
  }
  // Counted over the unfiltered rows: the number on the To do chip stays the same while a search
  // narrows the list.
  for (const Reminder& r : rows) out.pending += reminderIsPending(r) ? 1 : 0;
  const ReminderParties& parties = out.parties;
  const PartyNameOf names = [&parties](const QString& id) { return parties.value(id).name; };
  QList<Reminder> shown = applyReminderFilter(rows, filter, names, now);
  // The same filter is run again with `done` flipped. With a search for "rice" that shows 4 open
  // reminders while 2 finished ones match too, otherCount is 2. Without an active filter this
  // second pass is skipped.
  if (filter.activeCount() > 0)
    out.otherCount = int(applyReminderFilter(rows, filter.copyWith({.done = !filter.done}), names, now).size());
  out.items.reserve(shown.size() + 6);
  if (filter.done) {
    // Most recently changed first, no sections.
    std::stable_sort(shown.begin(), shown.end(), [](const Reminder& a, const Reminder& b) { return a.updatedAt() > b.updatedAt(); });
    for (const Reminder& r : shown) out.items.append({std::nullopt, 0, r});
    out.shown = shown;
    return out;
  }
  // `shown` is filled group by group, in the order of the items, and holds no headings. Two groups
  // of 2 and 1 reminders give 5 items but 3 entries in `shown`, which is why the screen counts
  // from `shown`.
  out.shown.reserve(shown.size());
  for (const ReminderGroup& g : groupReminders(shown, now)) {
    out.items.append({g.first, int(g.second.size()), std::nullopt});
    for (const Reminder& r : g.second) {
      out.items.append({std::nullopt, 0, r});
      out.shown.append(r);
    }
  }
  return out;
}

// The filter is copied into the query, so a watch answers one filter for its whole life and
// another filter needs another watch.
std::shared_ptr<BackgroundWatch<ReminderListAnswer>> watchReminderListInBackground(ProviderContainer& container,
                                                                                 const QString& businessId,
                                                                                 const QString& userId,
                                                                                 const ReminderFilter& filter) {
  return container.read(dbProvider).watchInBackground<ReminderListAnswer>([businessId, userId, filter](sqlite::Connection& c) {
    // The clock is read inside the query, not when the watch is made, so each run sorts reminders
    // into sections by the time it runs at.
    return reminderListAnswerOn(c, businessId, userId, filter, now().toLocalTime());
  });
}

// A mode that is not known yet does not block. Only a known mode other than kShopkeeper does, so
// the no-access message doesn't flash up while the mode is still loading.
bool reminderScreensBlocked(ProviderContainer& container) {
  const std::optional<QString> mode = container.read(appModeProvider).value();
  return mode && *mode != appmode::kShopkeeper;
}

// The model tells rows apart by this key. A heading is "#" and its bucket's number, such as "#2"
// for the bucket with value 2, which keeps it apart from reminder ids that don't start with "#".
// An item with neither part gives "#-1".
QString ReminderListItem::key() const {
  if (reminder) return reminder->id();
  return QStringLiteral("#") + QString::number(heading ? int(*heading) : -1);
}

// ---- Painted rows ------------------------------------------------------------------

namespace {
// Used for both measuring and painting. A different size or weight in one of them would wrap the
// headline differently from the height set aside for it.
QFont reminderHeadlineFont(bool done) {
  QFont f;
  f.setPixelSize(15);
  f.setWeight(QFont::ExtraBold);
  f.setStrikeOut(done);
  return f;
}

// The headline in at most two lines of `width`; the second ends with an ellipsis when
// the text goes on.
QStringList reminderHeadlineLines(const QString& text, const QFont& font, qreal width) {
  // The result has one or two entries, never none, so callers can take "more than one" to mean a
  // second line. If "Call the shop about rice" breaks after "shop ", cut is 14: the first entry is
  // "Call the shop" and the second "about rice", elided if it is still too wide.
  const QFontMetricsF fm(font);
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (!first.isValid()) {
    layout.endLayout();
    return {QString()};
  }
  first.setLineWidth(width);
  const int cut = first.textStart() + first.textLength();
  layout.endLayout();
  if (cut >= text.size()) return {text};
  const QString rest = text.mid(cut).trimmed();
  // Only spaces were left after the break, so there is no second line to draw or to make room for.
  if (rest.isEmpty()) return {text.left(cut).trimmed()};
  return {text.left(cut).trimmed(), fm.elidedText(rest, Qt::ElideRight, width)};
}

// Where a row's text runs: between the tick and the card's end (or the photo).
qreal reminderTextWidth(qreal rowWidth, bool hasPhoto) {
  // These are the insets paint() uses for textStart and textEnd, so change both together. A
  // 360-wide row leaves 345 less the tick width, or 289 less the tick width with a photo (46 for
  // it and 10 for the gap). The floor of 40 keeps very narrow rows from getting a zero or negative
  // width.
  const qreal width = rowWidth - 1.0 - ReminderRowDelegate::kTickWidth - 2 - 12 - (hasPhoto ? 46 + 10 : 0);
  return std::max<qreal>(40, width);
}

// A row's chips: when (in the row's colour), then repeat, person and photo count.
struct RowChip {
  QString label, icon;
  bool emphasis;
  bool when;
};
// Both the height and the painting start from this list, so what adds a chip here also makes room
// for it. The first chip is there for every reminder; the others depend on the data.
QList<RowChip> reminderRowChips(const Strings& s, const Reminder& rem, const ReminderRowContext& ctx) {
  const bool late = !reminderIsDone(rem) && reminderBucket(rem, ctx.now) == ReminderBucket::late;
  QList<RowChip> chips;
  chips.append({reminderWhenLabel(s, rem, ctx.now, ctx.twentyFourHour),
                reminderHasNoDate(rem) ? QStringLiteral("outlined/push_pin") : QStringLiteral("outlined/schedule"), late, true});
  if (const auto rep = reminderRepeatLabel(s, rem.repeatRule())) chips.append({*rep, QStringLiteral("outlined/event_repeat"), false, false});
  // A party that is not in the map, such as a deleted one, gets no chip rather than an empty one.
  if (rem.partyId() && ctx.parties.contains(*rem.partyId()))
    chips.append({ctx.parties.value(*rem.partyId()).name, QStringLiteral("outlined/person_outline"), false, false});
  const int photos = int(decodeReminderImages(rem.imagesJson()).size());
  // A single photo is already on the row as its thumbnail, so the count starts at 2.
  if (photos >= 2) chips.append({QString::number(photos), QStringLiteral("outlined/photo_library"), false, false});
  return chips;
}

// The chips wrapped into `width`, 6 apart both ways: each one's start from the line's
// start, its line and its width (a chip wider than a line is cut to it).
constexpr int kChipGap = 6;
struct ChipPlace {
  qreal x;
  int line;
  qreal width;
};
QList<ChipPlace> reminderChipPlaces(const QList<RowChip>& chips, qreal width) {
  QList<ChipPlace> places;
  qreal x = 0;
  int line = 0;
  for (const RowChip& c : chips) {
    const qreal w = std::min<qreal>(ReminderChip::widthFor(c.label, c.icon, c.emphasis), width);
    // A chip at the start of a line never wraps, so one as wide as the line doesn't leave an empty
    // line above it.
    if (x > 0 && x + w > width) {
      ++line;
      x = 0;
    }
    places.append({x, line, w});
    x += w + kChipGap;
  }
  return places;
}
// Lines count from 0, so the last place's line plus one is the total. No chips still count as one
// line, which keeps cardHeight from taking away a line's height.
int reminderChipLines(const QList<ChipPlace>& places) { return places.isEmpty() ? 1 : places.last().line + 1; }
}  // namespace

// `ctx` and `model` are kept as plain pointers and read at each measure and paint, so both must
// outlive the delegate. `container` may be null, in which case photos show their placeholder.
ReminderRowDelegate::ReminderRowDelegate(ProviderContainer* container, const ReminderRowContext* ctx,
                                         const WatchedListModel<ReminderListItem>* model, QObject* parent)
    : QStyledItemDelegate(parent), container_(container), ctx_(ctx), model_(model) {}

// The height includes the gaps around the card, which paint() takes off again. A second headline
// line adds one font height and each chip line after the first adds a chip and a gap, so three
// chip lines add two of them. It must wrap text and chips by the same helpers as paint(), or they
// would overrun the card.
int ReminderRowDelegate::cardHeight(const ReminderListItem& item, int rowWidth) const {
  if (!item.reminder) return kRowHeight;
  const Reminder& rem = *item.reminder;
  const QFont hf = reminderHeadlineFont(reminderIsDone(rem));
  const qreal width = reminderTextWidth(rowWidth, !decodeReminderImages(rem.imagesJson()).isEmpty());
  const bool twoLines = reminderHeadlineLines(reminderHeadline(currentStrings(), rem), hf, width).size() > 1;
  const int chipLines = reminderChipLines(reminderChipPlaces(reminderRowChips(currentStrings(), rem, *ctx_), width));
  return kRowHeight + (twoLines ? QFontMetrics(hf).height() : 0) + (chipLines - 1) * (ReminderChip::kHeight + kChipGap);
}

QSize ReminderRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ReminderListItem& item = model_->rowAt(index.row());
  // The last row gets 96 more beneath it. paint() takes the card's height from cardHeight() and
  // not from the option's rectangle, so the card doesn't stretch into that space.
  const int extra = index.row() == model_->rowCount() - 1 ? 96 : 0;
  int width = option.rect.width();
  // The option may come without a width, and wrapping needs one. The viewport's width stands in,
  // which works because the list view is the delegate's parent.
  if (const auto* view = qobject_cast<const QAbstractItemView*>(parent()); view && width <= 0) width = view->viewport()->width();
  return {width, (item.heading ? kHeadingHeight : cardHeight(item, width)) + extra};
}

void ReminderRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ReminderListItem& item = model_->rowAt(index.row());
  const QirvaneTheme& theme = ThemeController::instance().theme();
  const Strings& s = currentStrings();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect r = option.rect;
  const bool rtl = option.direction == Qt::RightToLeft;
  if (item.heading) {
    const QRect line(r.left() + 4, r.top() + 10, r.width() - 8, kHeadingHeight - 14);
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::ExtraBold);
    p->setFont(f);
    p->setPen(reminderBucketColor(theme, *item.heading));
    const QString label = reminderBucketLabel(s, *item.heading).toUpper();
    // Measured while the font is still the extra bold one the label is drawn in. The lighter
    // weight set next would give another width and misplace the count, which starts 8 past the
    // label.
    const int w = QFontMetrics(f).horizontalAdvance(label);
    p->drawText(line, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), label);
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(theme.sky.muted);
    const QRect count = rtl ? line.adjusted(0, 0, -(w + 8), 0) : line.adjusted(w + 8, 0, 0, 0);
    p->drawText(count, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), QString::number(item.count));
    // This early return needs its own restore to match the save at the top.
    p->restore();
    return;
  }
  // Not a heading, so the item must hold a reminder; it is read here without a check. Lists built
  // by reminderListAnswerOn keep to that rule.
  const Reminder& rem = *item.reminder;
  const bool done = reminderIsDone(rem);
  const ReminderBucket bucket = reminderBucket(rem, ctx_->now);
  // A done reminder is muted whatever its bucket, so an old finished one isn't painted as late.
  const QColor colour = done ? theme.sky.muted : reminderBucketColor(theme, bucket);
  // The half-pixel inset lets the one-pixel border fall on whole pixels. Taking 4.5 off above and
  // below leaves 9 between cards: a height of 100 gives a card of 91.
  const QRectF card = QRectF(r.left() + 0.5, r.top() + 4.5, r.width() - 1.0, cardHeight(item, r.width()) - 9.0);
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  p->setPen(QPen(theme.sky.line, 1));
  p->setBrush(option.state & QStyle::State_MouseOver ? theme.sky.fill : theme.sky.card);
  p->drawPath(path);
  p->save();
  // The coloured strip is a plain rectangle, clipped to the card so that it follows the rounded
  // corners. The restore lifts the clip again before the tick and text are drawn.
  p->setClipPath(path);
  p->fillRect(QRectF(rtl ? card.right() - 4 : card.left(), card.top(), 4, card.height()), colour);
  p->restore();

  // The tick.
  const QRectF tick(rtl ? card.right() - kTickWidth : card.left() + 4, card.top() + (card.height() - 48) / 2, kTickWidth - 4, 48);
  const QString tickIcon = done ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked");
  const QPixmap tp = IconRegistry::pixmap(tickIcon, 26, done ? theme.sky.primary : theme.sky.muted, p->device()->devicePixelRatioF());
  p->drawPixmap(QPointF(tick.center().x() - 13, tick.center().y() - 13), tp);

  // The photo.
  const QStringList photos = decodeReminderImages(rem.imagesJson());
  qreal textEnd = card.right() - 12;
  qreal textStart = card.left() + kTickWidth + 2;
  if (rtl) std::swap(textStart, textEnd), textStart = card.left() + 12, textEnd = card.right() - kTickWidth - 2;
  if (!photos.isEmpty()) {
    const QRectF thumb(rtl ? card.left() + 12 : card.right() - 12 - 46, card.top() + (card.height() - 46) / 2, 46, 46);
    QPainterPath tpPath;
    tpPath.addRoundedRect(thumb, 10, 10);
    p->save();
    p->setClipPath(tpPath);
    std::optional<QByteArray> bytes;
    if (container_) {
      const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
      // Painting only takes bytes that can be had at once. No seam, no bytes or bytes that don't
      // decode all end in a null image, and so in the placeholder.
      if (seam.peekImage) bytes = seam.peekImage(photos.first(), true);
    }
    const QImage img = bytes ? QImage::fromData(*bytes) : QImage();
    if (!img.isNull()) paintImageBytes(p, thumb, img, ImageFit::cover);
    else paintImagePlaceholder(p, thumb);
    p->restore();
    // The photo sits at the trailing end, which is where the text starts from in right-to-left and
    // where it stops in left-to-right.
    if (rtl) textStart = thumb.right() + 10;
    else textEnd = thumb.left() - 10;
  }
  const qreal textWidth = std::max<qreal>(40, textEnd - textStart);

  // Headline, the note and the chips.
  const QString headline = reminderHeadline(s, rem);
  const QFont hf = reminderHeadlineFont(done);
  p->setFont(hf);
  p->setPen(done ? theme.sky.muted : theme.sky.ink);
  const QFontMetrics hm(hf);
  const QString note = rem.note().value_or(QString()).trimmed();
  // A note that is also the headline isn't written twice.
  const bool showNote = !note.isEmpty() && note != headline;
  qreal y = card.top() + 10;
  const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
  for (const QString& line : reminderHeadlineLines(headline, hf, textWidth)) {
    p->drawText(QRectF(textStart, y, textWidth, hm.height()), side | Qt::AlignVCenter, line);
    y += hm.height();
  }
  y += 2;
  if (showNote) {
    QFont nf;
    nf.setPixelSize(12);
    p->setFont(nf);
    p->setPen(theme.sky.muted);
    const QFontMetrics nm(nf);
    // Only the note's first line is drawn: "Milk\nBread" shows "Milk".
    p->drawText(QRectF(textStart, y, textWidth, nm.height()), side | Qt::AlignVCenter,
                nm.elidedText(note.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, int(textWidth)));
    y += nm.height() + 2;
  }
  const QList<RowChip> chips = reminderRowChips(s, rem, *ctx_);
  const QList<ChipPlace> places = reminderChipPlaces(chips, textWidth);
  const int lines = reminderChipLines(places);
  // The chips sit at the card's bottom, 10 from its edge, so rows with and without a note line up.
  // With two chip lines the first starts one chip and one gap higher. If the text reaches further
  // down, the chips start 4 below it instead.
  y = std::max(y + 4, card.bottom() - 10 - ReminderChip::kHeight - (lines - 1) * (ReminderChip::kHeight + kChipGap));
  for (qsizetype i = 0; i < chips.size(); ++i) {
    const RowChip& c = chips[i];
    const ChipPlace& at = places[i];
    // Mirrors the place for right-to-left: with the text ending at 300, a chip at 96 that is 80
    // wide is painted from 124.
    const qreal x = rtl ? textEnd - at.x - at.width : textStart + at.x;
    ReminderChip::paint(p, QPointF(x, y + at.line * (ReminderChip::kHeight + kChipGap)), c.label, c.icon,
                        c.when ? colour : theme.sky.muted, c.emphasis, at.width);
  }
  p->restore();
}

// ---- The screen -------------------------------------------------------------------

RemindersScreen::RemindersScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("RemindersScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  filterBtn_ = bar_->addAction(QStringLiteral("remindersFilterBtn"), QStringLiteral("round/tune"), QString());
  connect(filterBtn_, &QToolButton::clicked, this, &RemindersScreen::openFilters);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("remindersMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  body_ = new QWidget(this);
  body_->setMaximumWidth(720);
  // Follows the script typed: Urdu turns it right-aligned.
  search_ = new AutoField(body_);
  search_->setObjectName(QStringLiteral("remindersSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, ThemeController::instance().theme().sky.muted)),
                     QLineEdit::LeadingPosition);
  // Each change of the text starts a new query through setFilter. The rows on show stay until its
  // answer comes.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setFilter(filter_.copyWith({.query = text})); });

  chips_ = new QWidget(body_);
  chips_->setObjectName(QStringLiteral("remindersChips"));
  chipsLayout_ = new QHBoxLayout(chips_);
  chipsLayout_->setContentsMargins(0, 2, 0, 2);
  chipsLayout_->setSpacing(8);

  summary_ = new QWidget(body_);
  auto* sl = new QHBoxLayout(summary_);
  sl->setContentsMargins(4, 0, 0, 0);
  auto* tune = new QLabel(summary_);
  tune->setPixmap(IconRegistry::pixmap(QStringLiteral("round/tune"), 18, ThemeController::instance().theme().sky.primary));
  summaryText_ = new AutoText(summary_);
  summaryText_->setObjectName(QStringLiteral("remindersSummary"));
  clear_ = new QPushButton(summary_);
  clear_->setObjectName(QStringLiteral("remindersClear"));
  clear_->setFlat(true);
  clear_->setCursor(Qt::PointingHandCursor);
  connect(clear_, &QPushButton::clicked, this, [this] { setFilter(filter_.cleared()); });
  sl->addWidget(tune);
  sl->addWidget(summaryText_, 1, Qt::AlignVCenter);
  sl->addWidget(clear_);

  list_ = newPaintedList(body_, false, true);
  list_->setObjectName(QStringLiteral("remindersList"));
  // Before the list has a model, so the first question assistive technology asks of it
  // already meets its rows' ticks.
  auto* ticks = new ReminderTicks(list_);
  // The same width decides a tap in the row click handler below, so pressing by assistive
  // technology and by touch cover the same area.
  ticks->tickWidth = ReminderRowDelegate::kTickWidth;
  // model_ is read when this is called, not now; it is created just below, before the list is
  // given it. Headings and rows out of range answer nullopt, which marks them as having no tick.
  ticks->rowAt = [this](int row) -> std::optional<ReminderTicks::Row> {
    if (row < 0 || row >= model_->rowCount()) return std::nullopt;
    const ReminderListItem& item = model_->rowAt(row);
    if (!item.reminder) return std::nullopt;
    return ReminderTicks::Row{item.reminder->id(), reminderHeadline(currentStrings(), *item.reminder),
                              reminderIsDone(*item.reminder)};
  };
  ticks->onTick = [this](const QString& id) { tick(id); };
  // The data function returns nothing because the delegate takes whole items by row rather than
  // asking the model for roles.
  model_ = new WatchedListModel<ReminderListItem>(
      nullptr, [](const ReminderListItem& i) { return i.key(); }, [](const ReminderListItem&, int) { return QVariant(); },
      this);
  list_->setModel(model_);
  // The list must be the parent: sizeHint looks there for the view when it has no width to go by.
  list_->setItemDelegate(new ReminderRowDelegate(&container, &ctx_, model_, list_));
  // A narrower list can wrap a headline onto its second line: rows are measured again.
  list_->setResizeMode(QListView::Adjust);
  onRowClick(list_, this, [this](const QModelIndex& i, QPoint at) {
    const ReminderListItem& item = model_->rowAt(i.row());
    if (!item.reminder) return;
    const QRect rect = list_->visualRect(i);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The touch area is measured from the row's leading edge over its full height, so it is larger
    // than the icon. Anywhere else on a reminder opens it.
    const bool onTick = rtl ? at.x() > rect.right() - ReminderRowDelegate::kTickWidth
                            : at.x() < rect.left() + ReminderRowDelegate::kTickWidth;
    if (onTick) tick(item.reminder->id());
    else AppRouter::instance().pushLocation(QStringLiteral("/reminder/") + item.reminder->id());
  });

  empty_ = new QWidget(body_);
  empty_->setObjectName(QStringLiteral("remindersEmpty"));
  auto* el = new QVBoxLayout(empty_);
  // One part of the free space goes above and two below, which sets the block higher than the
  // middle.
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyTitle_ = new QLabel(empty_);
  emptyTitle_->setObjectName(QStringLiteral("remindersEmptyTitle"));
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptyTitle_->setWordWrap(true);
  emptySub_ = new QLabel(empty_);
  emptySub_->setAlignment(Qt::AlignCenter);
  emptySub_->setWordWrap(true);
  el->addWidget(emptyIcon_);
  el->addWidget(emptyTitle_);
  el->addWidget(emptySub_);
  el->addStretch(2);

  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("remindersNew"));
  add_->setMinimumHeight(48);
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/reminder/new")); });

  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 4, 16, 0);
  bl->setSpacing(8);
  bl->addWidget(search_);
  bl->addWidget(chips_);
  bl->addWidget(summary_);
  // The list and the empty state share this place, both stretching. render() shows at most one of
  // them, and neither before the first answer.
  bl->addWidget(list_, 1);
  bl->addWidget(empty_, 1);
  auto* addRow = new QHBoxLayout;
  addRow->setContentsMargins(16, 8, 16, 16);
  addRow->addStretch(1);
  addRow->addWidget(add_);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(message_, 1);
  // render() hides the body through its parent, the centring wrapper. Were body_ added here
  // directly, its parent would be the screen, and hiding that would take the no-access message
  // with it.
  l->addWidget(centredBody(this, body_), 1);
  l->addLayout(addRow);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](auto&) {
    rebuildWatches();
    scheduleRender();
  });
  container.listen(activeBusinessIdProvider, this, [this](auto&) {
    rebuildWatches();
    scheduleRender();
  });
  // The sections hang on the time: a reminder whose time has passed turns late, and at
  // a new day tomorrow's become today's, while the list stays open.
  onClockStep(container, this, [this](const ClockStep&) {
    // A new watch reads the clock afresh, and that is what moves reminders between sections.
    // Without a running watch there is nothing to work out again.
    if (listWatch_) watchList();
  });
  rebuildWatches();
  scheduleRender();
}

RemindersScreen::~RemindersScreen() = default;

// Called at the start and when the mode or the business changes. It returns early when business
// and user are the same and a watch is running, or when one of them is missing and none can run. A
// blocked mode counts as no business, so it also clears the list and ends the watch.
void RemindersScreen::rebuildWatches() {
  if (!container_) return;
  const std::optional<QString> biz = reminderScreensBlocked(*container_)
                                         ? std::nullopt
                                         : container_->read(activeBusinessIdProvider).value();
  const std::optional<QString> user = currentUserId();
  if (biz == watchedBiz_ && user == watchedUser_ && (listWatch_ || !biz || !user)) return;
  watchedBiz_ = biz;
  watchedUser_ = user;
  // Another business or user: nothing of the last one stays shown.
  answered_ = false;
  takeAnswer({});
  watchList();
}

// Replaces the running watch with one for the current filter. Each watch gets its own scope object
// for its listener, and the old scope is given up here along with the old watch.
void RemindersScreen::watchList() {
  listWatch_.reset();
  if (listScope_) listScope_->deleteLater();
  // Numbers the watches: answerGen_ equals watchGen_ once the newest one has answered.
  const int gen = ++watchGen_;
  if (!container_ || !watchedBiz_ || !watchedUser_) return;
  // The rows shown stay until the new filter's answer comes.
  listScope_ = new QObject(this);
  const ReminderFilter filter = filter_;
  listWatch_ = watchReminderListInBackground(*container_, *watchedBiz_, *watchedUser_, filter);
  listWatch_->listen(listScope_, [this, gen, filter](const ReminderListAnswer& answer) {
    answerGen_ = gen;
    // Records the filter this watch was made with, not filter_, which may have moved on. When "mi"
    // is typed on to "milk", the rows for "mi" stay described as such until those for "milk"
    // arrive.
    shownFilter_ = filter;
    answered_ = true;
    takeAnswer(answer);
  });
}

void RemindersScreen::takeAnswer(const ReminderListAnswer& answer) {
  answer_ = answer;
  // ctx_ is filled before the model gets its rows, since the delegate measures and paints from it.
  // A blank answer has no valid time, so the current one is used.
  ctx_.now = answer.now.isValid() ? answer.now : Clock::current().now().toLocalTime();
  ctx_.twentyFourHour = systemUses24HourClock();
  ctx_.parties = answer.parties;
  model_->setRows(answer.items);
  // The items can be the same while the time or a party's name has changed, so the rows are
  // repainted in any case.
  list_->viewport()->update();
  scheduleRender();
}

// The one place where filter_ changes. An equal filter stops here, which saves a query and a
// render.
void RemindersScreen::setFilter(const ReminderFilter& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  // While the user types, the field already holds the query and is left alone, as setText would
  // move the cursor to the end. When the text does differ, signals are blocked so that it doesn't
  // come back in as typed.
  if (search_->text() != filter_.query) {
    const QSignalBlocker block(search_);
    search_->setText(filter_.query);
  }
  watchList();
  scheduleRender();
}


QStringList RemindersScreen::headings() const {
  QStringList out;
  const Strings& s = currentStrings();
  for (const ReminderListItem& i : model_->rows())
    if (i.heading) out.append(reminderBucketLabel(s, *i.heading));
  return out;
}

// isVisibleTo asks whether the line would show if the screen did, so the answer holds even while
// the screen itself is hidden.
QString RemindersScreen::summaryText() const { return summary_->isVisibleTo(this) ? summaryText_->text() : QString(); }
QString RemindersScreen::emptyText() const { return empty_->isVisibleTo(this) ? emptyTitle_->text() : QString(); }

// With 3 pending it reads "To do  3"; with none, the number is left off.
QString RemindersScreen::toDoChipText() const {
  const Strings& s = currentStrings();
  const int pending = answer_.pending;
  QString text = keyedText(s, "rmToDo", "To do");
  if (pending > 0) text += QStringLiteral("  ") + QString::number(pending);
  return text;
}

// Reached from a tap on the row and from a press by assistive technology. An id that is not among
// the rows shown is ignored, as when the list changed just before the press.
void RemindersScreen::tick(const QString& reminderId) {
  if (!container_ || busy_.contains(reminderId)) return;
  const auto it = std::find_if(answer_.shown.begin(), answer_.shown.end(), [&](const Reminder& r) { return r.id() == reminderId; });
  if (it == answer_.shown.end()) return;
  // A copy, because a new answer may replace answer_ while the change is being made.
  const Reminder r = *it;
  busy_.insert(reminderId);
  // Frees the id on every way out of the function, an exception included. A second press on the
  // same reminder while toggleReminderDone is still running returns at the top.
  struct Release {
    QSet<QString>& set;
    QString id;
    ~Release() { set.remove(id); }
  } release{busy_, reminderId};
  toggleReminderDone(this, *container_, r);
}

void RemindersScreen::openFilters() {
  if (!container_) return;
  // The sheet's callback may come after the screen is gone; the QPointer is null by then and the
  // choice is dropped.
  QPointer<RemindersScreen> self = this;
  showReminderFilterSheet(this, *container_, filter_, ctx_.parties, [self](const ReminderFilter& f) {
    if (self) self->setFilter(f);
  });
}

void RemindersScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& theme = ThemeController::instance().theme();
  bar_->setTitle(keyedText(s, "rmTitle", "My reminders"));
  bar_->retheme();
  const bool blocked = reminderScreensBlocked(*container_);
  message_->setVisible(blocked);
  body_->parentWidget()->setVisible(!blocked);
  filterBtn_->setVisible(!blocked);
  add_->setVisible(!blocked);
  // When blocked, nothing past this point runs, so texts and colours further down are brought up
  // to date by the render after access returns.
  if (blocked) {
    message_->setText(s[Txt::noAccessToThis]);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.sky.muted.name()));
    return;
  }
  // The filter button's dot.
  const bool active = filter_.activeCount() > 0;
  QPixmap icon = IconRegistry::pixmap(QStringLiteral("round/tune"), 24, theme.sky.ink);
  if (active) {
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.sky.primary);
    // Painting on the pixmap is in logical units, so its pixel width is divided by the ratio
    // first: 48 pixels at ratio 2 are 24, and the dot of 8 starts at 16, in the top right corner.
    p.drawEllipse(QRectF(icon.width() / icon.devicePixelRatio() - 8, 0, 8, 8));
  }
  filterBtn_->setIcon(QIcon(icon));
  filterBtn_->setProperty("dot", active);

  search_->setPlaceholderText(keyedText(s, "rmSearchHint", "Search your reminders"));

  // The two list chips, built again with the counts.
  while (QLayoutItem* it = chipsLayout_->takeAt(0)) {
    // takeAt hands over the layout item but not its widget, so both are released here. The chip
    // goes by deleteLater, as its own click may still be in progress.
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  QPointer<RemindersScreen> self = this;
  chipsLayout_->addWidget(filterChip(toDoChipText(), !filter_.done, [self] {
    if (self) self->setFilter(self->filter_.copyWith({.done = false}));
  }, {}, QStringLiteral("remindersToDo")));
  chipsLayout_->addWidget(filterChip(keyedText(s, "rmDoneTab", "Done"), filter_.done, [self] {
    if (self) self->setFilter(self->filter_.copyWith({.done = true}));
  }, {}, QStringLiteral("remindersDone")));
  chipsLayout_->addStretch(1);

  // The summary line and the empty state speak of the rows shown, which answer the
  // filter they were worked out for.
  const ReminderFilter& shownFor = shownFilter_;
  const bool shownActive = shownFor.activeCount() > 0;
  const qsizetype shownCount = answer_.shown.size();
  summary_->setVisible(shownActive);
  if (shownActive) {
    // One open reminder reads "1 reminder". Four of them, with two finished ones that also match,
    // read "4 reminders  ·  2 already done".
    QString text = fill(keyedText(s, shownCount == 1 ? "rmCountOne" : "rmCountMany",
                                  shownCount == 1 ? "{n} reminder" : "{n} reminders"),
                        {{QStringLiteral("{n}"), QString::number(shownCount)}});
    if (answer_.otherCount > 0)
      text += QStringLiteral("  ·  ") +
              fill(shownFor.done ? keyedText(s, "rmCountAlsoToDo", "{n} still to do")
                                : keyedText(s, "rmCountAlsoDone", "{n} already done"),
                   {{QStringLiteral("{n}"), QString::number(answer_.otherCount)}});
    // Bold accent text of at most two lines, the second ending in an ellipsis.
    summaryText_->setContent(controls::labelContent(text, controls::fontPx(13.5, 800), theme.sky.primary, 2));
    clear_->setText(s[Txt::clear]);
  }

  const bool empty = answer_.shown.isEmpty();
  list_->setVisible(!empty);
  empty_->setVisible(empty && answered_);
  if (empty && answered_) {
    QString title, sub;
    QString iconName = QStringLiteral("outlined/notifications_active");
    QColor iconColour = theme.sky.primary;
    // The order matters: a failed read has no rows either, so it is tested first and not passed
    // off as an empty list. Next comes a filter that matched nothing, where a query of spaces
    // alone doesn't count as a search.
    if (!answer_.error.isEmpty()) {
      title = s[Txt::somethingWentWrong];
      iconName = QStringLiteral("outlined/error_outline");
      iconColour = theme.sky.bad;
    } else if (!shownFor.query.trimmed().isEmpty() || shownActive) {
      title = keyedText(s, "rmEmptySearch", "Nothing matches that");
    } else if (shownFor.done) {
      title = keyedText(s, "rmEmptyDone", "Nothing finished yet");
    } else {
      title = keyedText(s, "rmEmpty", "No reminders yet");
      sub = keyedText(s, "rmEmptySub", "Write yourself a reminder and the app will tell you on time.");
    }
    QPixmap circle(96, 96);
    circle.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is handed to the label. The 40-wide
      // icon is centred in the circle of 96, hence 28 on each side.
      QPainter p(&circle);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(theme.sky.selected);
      p.drawEllipse(QRectF(0, 0, 96, 96));
      p.drawPixmap(28, 28, IconRegistry::pixmap(iconName, 40, iconColour));
    }
    emptyIcon_->setPixmap(circle);
    emptyTitle_->setText(title);
    emptyTitle_->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 800;").arg(theme.sky.ink.name()));
    emptySub_->setText(sub);
    emptySub_->setVisible(!sub.isEmpty());
    emptySub_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.sky.muted.name()));
  }
  add_->setText(keyedText(s, "rmNew", "New reminder"));
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, theme.scheme.onPrimary)));
  add_->setIconSize(QSize(20, 20));
  add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px; "
                                     "padding: 0 22px; font-weight: 700; font-size: 15px; }")
                          .arg(theme.scheme.primary.name(), theme.scheme.onPrimary.name()));
  // The rows read theme and language as they are painted, so a change of either reaches them only
  // through a repaint.
  list_->viewport()->update();
}

// Ties the route table's screen name to a builder that makes a new RemindersScreen, under the
// parent given, each time it is called.
void registerRemindersScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("RemindersScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new RemindersScreen(c, parent);
                 });
}

}  // namespace qirvane
