/*
 * Shows the complaints of the active business as painted cards that can be searched and filtered.
 * Two background watches feed the screen, one for the complaints and one for their customers.
 * Whatever they deliver is kept in rows_ and parties_, narrowed by filter_ in rebuildList and
 * handed to the model that the delegate paints from. The search field, the status chips and the
 * filter sheet all change the filter through setFilter, so they stay in step. A change of
 * permission or business goes through rebuildWatches, which empties the old data before it starts
 * new watches, while render only brings the widgets in line with the state.
 */
#include "features/comms/complaint_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/providers/clock_step.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "db/tables/parties.h"
#include "db/tables/party_phones.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/stored_image.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::Complaint;

// A missing WhatsApp number still takes its place as an empty part, so "Ali" with the phone 0300
// gives "ali  0300" with two spaces.
QString complaintHaystack(const QString& name, const std::optional<QString>& whatsapp, const QStringList& phones) {
  QStringList parts{name, whatsapp.value_or(QString())};
  parts += phones;
  return parts.join(QLatin1Char(' ')).toLower();
}

// Runs two queries on the background connection and merges them into one hash by party id. The
// lambda holds its own copy of the business id, since it runs after this call has returned.
std::shared_ptr<BackgroundWatch<ComplaintParties>> watchComplaintParties(ProviderContainer& container,
                                                                         const QString& businessId) {
  // Only the customers who have complaints, and only what a row and the search use.
  return container.read(dbProvider).watchInBackground<ComplaintParties>([businessId](sqlite::Connection& c) {
    // The numbered ?2 lets the same text end both queries, whose own part already uses ?1. That is
    // why each query gets the business id twice.
    const QString withComplaints =
        QStringLiteral(" IN (SELECT party_id FROM complaints WHERE business_id = ?2 AND deleted_at IS NULL)");
    using Pair = std::pair<QString, QString>;
    // Phones are grouped by party first, because the haystack of a party is built in one go while
    // its row is read below.
    QHash<QString, QStringList> phones;
    for (const Pair& ph : query::queryMapped<Pair>(
             c, QStringLiteral("SELECT party_id, phone FROM party_phones WHERE business_id = ?1 AND deleted_at IS NULL AND party_id") +
                    withComplaints,
             [](const sqlite::Statement& s) { return Pair{s.text(0), s.text(1)}; }, businessId, businessId))
      phones[ph.first].append(ph.second);
    ComplaintParties out;
    const auto rows = query::queryMapped<std::pair<QString, ComplaintParty>>(
        c, QStringLiteral("SELECT id, name, photo_url, linked_user_id, whatsapp FROM parties WHERE business_id = ?1 AND "
                          "deleted_at IS NULL AND id") + withComplaints,
        [&phones](const sqlite::Statement& s) {
          const QString id = s.text(0), name = s.text(1);
          return std::pair{id, ComplaintParty{name, s.optText(2), s.optText(3), complaintHaystack(name, s.optText(4), phones.value(id))}};
        },
        businessId, businessId);
    out.reserve(rows.size());
    for (const auto& r : rows) out.insert(r.first, r.second);
    // Phones of a party missing from the table still find its complaints.
    for (auto it = phones.cbegin(); it != phones.cend(); ++it)
      if (!out.contains(it.key()))
        out.insert(it.key(), ComplaintParty{QString(), std::nullopt, std::nullopt,
                                            complaintHaystack(QString(), std::nullopt, it.value())});
    return out;
  });
}

// ---- Painted rows ------------------------------------------------------------------

ComplaintRowDelegate::ComplaintRowDelegate(ProviderContainer* container, const ComplaintParties* parties,
                                           const WatchedListModel<Complaint>* model, QObject* parent)
    : QStyledItemDelegate(parent), container_(container), parties_(parties), model_(model) {}

// The last row is 132 + 88 = 220 high. The extra stays blank under the card, because paint takes
// the card's height from kRowHeight and not from the row's rectangle.
QSize ComplaintRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int extra = index.row() == model_->rowCount() - 1 ? 88 : 0;
  return {option.rect.width(), kRowHeight + extra};
}

namespace {
// The filled circle is drawn first and serves as the ground for the initial, or for a photo with
// clear parts. The save and restore pair keeps the clip, font and pen from leaking into the rest
// of the row.
void paintAvatar(QPainter* p, const QRectF& box, const QString& name, const QImage& photo) {
  const QirvaneTheme& t = ThemeController::instance().theme();
  QPainterPath circle;
  circle.addEllipse(box);
  p->save();
  p->setPen(Qt::NoPen);
  p->setBrush(t.sky.selected);
  p->drawPath(circle);
  if (!photo.isNull()) {
    p->setClipPath(circle);
    paintImageBytes(p, box, photo, ImageFit::cover);
  } else {
    // The letter grows with the circle: a box 40 high gives 16.8, rounded to 17 pixels.
    QFont f;
    f.setPixelSize(qRound(box.height() * 0.42));
    f.setWeight(QFont::Bold);
    p->setFont(f);
    p->setPen(t.sky.primary);
    p->drawText(box, Qt::AlignCenter, avatarInitial(name));
  }
  p->restore();
}

// Called while painting, so it takes only what peekImage can hand over directly. No container, no
// key, an empty key, no peek function or no bytes all give nullopt. Bytes that can't be decoded
// give a null image instead, so callers must check for both.
std::optional<QImage> peekPhoto(ProviderContainer* container, const std::optional<QString>& key) {
  if (!container || !key || key->isEmpty()) return std::nullopt;
  const ImageSourceSeam& seam = container->read(imageSourceSeamProvider);
  if (!seam.peekImage) return std::nullopt;
  const std::optional<QByteArray> bytes = seam.peekImage(*key, true);
  if (!bytes) return std::nullopt;
  return QImage::fromData(*bytes);
}
}  // namespace

// Lays the card out by hand from top to bottom: avatar, name with status chip, up to two lines of
// text, then photo and day. For right-to-left the same measures are taken from the opposite edge.
void ComplaintRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Complaint& c = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const Strings& s = currentStrings();
  const bool rtl = option.direction == Qt::RightToLeft;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The card ends 122 points below the top of the row, which leaves a gap of 10 before the next
  // one.
  const QRectF card(option.rect.left() + 0.5, option.rect.top() + 0.5, option.rect.width() - 1.0, kRowHeight - 10.5);
  p->setPen(QPen(t.sky.line, 1));
  p->setBrush(option.state & QStyle::State_MouseOver ? t.sky.fill : t.sky.card);
  p->drawRoundedRect(card, 12, 12);

  const auto party = parties_->constFind(c.partyId());
  // Entries kept only for their phones have an empty name. They count as unknown here, just like a
  // party that isn't in the hash, and show "—" with a "?" avatar.
  const bool known = party != parties_->cend() && !party->name.isEmpty();
  const QString name = known ? party->name : QString();
  const QRectF avatar(rtl ? card.right() - 52 : card.left() + 12, card.top() + 12, 40, 40);
  paintAvatar(p, avatar, known ? name : QStringLiteral("?"),
              peekPhoto(container_, known ? party->photoUrl : std::nullopt).value_or(QImage()));

  // The text column runs from 12 points beside the avatar to 12 points before the far edge of the
  // card.
  const qreal left = rtl ? card.left() + 12 : avatar.right() + 12;
  const qreal right = rtl ? avatar.left() - 12 : card.right() - 12;
  const qreal width = right - left;
  const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
  // Name and status.
  const QSize chip = ComplaintStatusChip::sizeFor(c.status());
  QFont nf;
  nf.setPixelSize(15);
  nf.setWeight(QFont::Bold);
  p->setFont(nf);
  p->setPen(t.sky.ink);
  const QFontMetrics nm(nf);
  // The chip and a gap of 8 are set aside before the name is shortened: with a width of 300 and a
  // chip of 70 the name gets 222. The floor of 20 keeps the room positive on very narrow rows.
  const qreal nameRoom = std::max<qreal>(20, width - chip.width() - 8);
  const QString shownName = nm.elidedText(known ? name : QStringLiteral("—"), Qt::ElideRight, int(nameRoom));
  const qreal nameW = nm.horizontalAdvance(shownName);
  const qreal top = card.top() + 12;
  p->drawText(QRectF(left, top, width, chip.height()), side | Qt::AlignVCenter, shownName);
  // The chip follows the measured width of the shortened name, so it sits right beside a short
  // name and not at the edge of the card.
  ComplaintStatusChip::paint(p, QPointF(rtl ? right - nameW - 8 - chip.width() : left + nameW + 8, top), c.status());

  // The text, at most two lines.
  const QString title = c.title().value_or(QString());
  const QString text = title.isEmpty() ? c.body() : title + QStringLiteral(" — ") + c.body();
  QFont bf;
  bf.setPixelSize(13);
  p->setFont(bf);
  p->setPen(t.sky.ink);
  const QFontMetrics bm(bf);
  const int lineH = qRound(bm.height() * 1.3);
  // Line breaks become spaces, so that only the width decides where a line ends and no part spills
  // out of its one-line rectangle.
  QString rest = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
  qreal y = top + chip.height() + 4;
  // Text that fits is drawn in the first pass and empties rest, which ends the loop. Otherwise the
  // first pass takes what fits and the second draws the remainder, cut with an ellipsis if it is
  // still too long.
  for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
    QString part = rest;
    if (line == 0 && bm.horizontalAdvance(rest) > width) {
      // Shortens the line one character at a time until it fits, but never below one, so the text
      // always moves on.
      int cut = int(rest.size());
      while (cut > 1 && bm.horizontalAdvance(rest.left(cut)) > width) --cut;
      // Goes back to the last space only if that keeps more than half of the line. With a cut at
      // 40, a space at 25 moves the break there, while a space at 12 is ignored and the word is
      // split at 40. No space gives -1, which is ignored too.
      const int space = int(rest.left(cut).lastIndexOf(QLatin1Char(' ')));
      if (space > cut / 2) cut = space;
      part = rest.left(cut);
      rest = rest.mid(cut).trimmed();
    } else {
      part = bm.elidedText(rest, Qt::ElideRight, int(width));
      rest.clear();
    }
    p->drawText(QRectF(left, y, width, lineH), side | Qt::AlignVCenter, part);
    y += lineH;
    if (line == 0 && part == text) break;
  }

  // First photo and the day.
  const QStringList photos = decodeImageKeys(c.imagesJson());
  // Room for two lines is counted even when the text needs one, so photo and day sit at the same
  // height on cards with equal chips.
  const qreal footY = top + chip.height() + 4 + 2 * lineH + 6;
  qreal x = left;
  if (!photos.isEmpty()) {
    const QRectF thumb(rtl ? right - 34 : left, footY, 34, 34);
    QPainterPath clip;
    clip.addRoundedRect(thumb, 8, 8);
    // The rounded clip is for the photo alone and must be gone before the day is drawn.
    p->save();
    p->setClipPath(clip);
    const std::optional<QImage> img = peekPhoto(container_, photos.first());
    // A photo that can't be had right now and one that can't be decoded both fall back to the
    // placeholder.
    if (img && !img->isNull()) paintImageBytes(p, thumb, *img, ImageFit::cover);
    else paintImagePlaceholder(p, thumb);
    p->restore();
    x = rtl ? left : thumb.right() + 8;
  }
  p->setFont(walletFont(11.5));
  p->setPen(t.sky.muted);
  // In right-to-left the photo stands at the right edge, so the day ends 34 + 8 = 42 points before
  // it. In left-to-right x has already been moved past the photo.
  const qreal dayRight = rtl && !photos.isEmpty() ? right - 42 : right;
  p->drawText(QRectF(x, footY, dayRight - x, 34), side | Qt::AlignVCenter, complaintDayLabel(s, c.createdAt()));
  p->restore();
}

// ---- Filter sheet ------------------------------------------------------------------

ComplaintFilterSheet::ComplaintFilterSheet(ComplaintListFilter filter,
                                           std::function<void(const ComplaintListFilter&)> onChanged, QWidget* parent)
    : QWidget(parent), filter_(std::move(filter)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("complaintFilterSheet"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

QString ComplaintFilterSheet::dateSummary(const ComplaintListFilter& f) {
  if (!f.from && !f.to) return {};
  // Noon keeps clear of clock changes around midnight, which in some time zones make 00:00 of a
  // day a time that doesn't exist.
  const auto day = [](QDate d) { return formatDate(QDateTime(d, QTime(12, 0), Qt::LocalTime)); };
  if (!f.from) return QStringLiteral("≤ ") + day(*f.to);
  if (!f.to) return QStringLiteral("≥ ") + day(*f.from);
  return day(*f.from) + QStringLiteral(" – ") + day(*f.to);
}

// Every choice in the sheet ends here. The sheet is rebuilt before the new filter is reported, and
// the report goes out even if nothing has changed.
void ComplaintFilterSheet::set(const ComplaintListFilter& f) {
  filter_ = f;
  rebuild();
  if (onChanged_) onChanged_(filter_);
}

// Builds the whole shell anew from filter_, so the chips hold no state of their own that could
// drift from it.
void ComplaintFilterSheet::rebuild() {
  const Strings& s = currentStrings();
  // A rebuild mostly starts from a click on a chip inside this very shell. Deleting it at once
  // would destroy the sender while its handler is still running.
  if (shell_) shell_->deleteLater();
  QPointer<ComplaintFilterSheet> self(this);
  // Only read while the tiles are built. The callbacks go through self->filter_ instead, so they
  // start from the filter as it is at the time of the tap.
  const ComplaintListFilter& f = filter_;
  QList<QWidget*> tiles;

  auto* status = new ChipFlow(nullptr, 7);
  status->add(new FilterChip(s[Txt::pAll], !f.status, [self] {
    // Clearing needs its own flag, because a status left out of the copy means that the old one is
    // kept.
    if (self) self->set(self->filter_.copyWith({.clearStatus = true}));
  }, {}, QStringLiteral("cfStatusAll")));
  for (const QString& st : kComplaintStatuses)
    status->add(new FilterChip(complaintStatusLabel(s, st), f.status == st, [self, st] {
      if (self) self->set(self->filter_.copyWith({.status = st}));
    }, {}, QStringLiteral("cfStatus_") + st));
  auto* statusTile = new FilterTile(QStringLiteral("outlined/flag"), QStringLiteral("Status"), s[Txt::changeStatus],
                                    f.status.has_value(), f.status ? complaintStatusLabel(s, *f.status) : QString(),
                                    false, false, std::nullopt, status);
  statusTile->setObjectName(QStringLiteral("cfTile_status"));
  tiles << statusTile;

  auto* dates = new ChipFlow(nullptr, 7);
  const QString summary = dateSummary(f);
  dates->add(new FilterChip(s[Txt::pAll], !f.from && !f.to, [self] {
    if (self) self->set(self->filter_.copyWith({.clearDates = true}));
  }, {}, QStringLiteral("cfDatesAll")));
  // Once a range is set this chip carries it as its label, and a tap opens the date sheet again
  // with that range filled in.
  dates->add(new FilterChip(summary.isEmpty() ? s[Txt::date] : summary, f.from || f.to, [self] {
    if (self) spawn(chooseDates(self), self, QStringLiteral("complaint dates"));
  }, QStringLiteral("outlined/event"), QStringLiteral("cfDatesPick")));
  auto* dateTile = new FilterTile(QStringLiteral("outlined/event"), s[Txt::date], s[Txt::showComplaintsFromDays],
                                  f.from || f.to, summary, false, false, std::nullopt, dates);
  dateTile->setObjectName(QStringLiteral("cfTile_date"));
  tiles << dateTile;

  // The reset clears status and days but leaves the search text, which belongs to the field on the
  // screen.
  shell_ = new FilterShell(s, tiles, f.activeCount(), f.activeCount() > 0, [self] {
    if (self) self->set(self->filter_.copyWith({.clearStatus = true, .clearDates = true}));
  }, std::nullopt, {}, this);
  layout_->addWidget(shell_);
}

// Static with a guarded pointer, because the filter sheet may be destroyed while the date sheet is
// open. After the wait self must be checked again before it is used.
QCoro::Task<> ComplaintFilterSheet::chooseDates(QPointer<ComplaintFilterSheet> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  FilterDateSheetArgs args;
  args.firstDate = QDate(2015, 1, 1);
  // The last day offered is 1 January five years on: at any time in 2030 that is 1 January 2035.
  args.lastDate = QDate(Clock::current().now().toLocalTime().date().year() + 5, 1, 1);
  args.mode = QStringLiteral("past");
  args.title = s[Txt::date] + QStringLiteral(" — ") + s[Txt::chooseDates];
  args.hint = s[Txt::showComplaintsFromDays];
  args.initialFrom = self->filter_.from;
  args.initialTo = self->filter_.to;
  const std::optional<FilterDateResult> r = co_await showFilterDateSheet(self, args);
  // No result leaves the filter alone. A result with neither day set is a choice as well, and
  // clears the range.
  if (!self || !r) co_return;
  // The old days go first, since a day left out of a copy is kept. With 1 to 10 May set and only
  // "from 5 May" chosen, the 10th would otherwise remain as the end.
  ComplaintListFilter next = self->filter_.copyWith({.clearDates = true});
  if (r->from || r->to) next = next.copyWith({.from = r->from, .to = r->to});
  self->set(next);
}

// ---- The screen --------------------------------------------------------------------

ComplaintsScreen::ComplaintsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ComplaintsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  filterBtn_ = bar_->addAction(QStringLiteral("complaintsFilterBtn"), QStringLiteral("round/tune"), QString());
  connect(filterBtn_, &QToolButton::clicked, this, &ComplaintsScreen::openFilter);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("complaintsMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  body_ = new QWidget(this);
  body_->setMaximumWidth(760);
  search_ = new QLineEdit(body_);
  search_->setObjectName(QStringLiteral("complaintsSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(42);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20,
                                                ThemeController::instance().theme().sky.muted)),
                     QLineEdit::LeadingPosition);
  // Each keystroke filters the list again. setFilter doesn't write the same text back, so this
  // can't loop.
  connect(search_, &QLineEdit::textChanged, this,
          [this](const QString& text) { setFilter(filter_.copyWith({.query = text})); });

  chips_ = new QWidget(body_);
  chipsLayout_ = new QHBoxLayout(chips_);
  chipsLayout_->setContentsMargins(0, 2, 0, 2);
  chipsLayout_->setSpacing(7);
  auto* chipScroll = new QScrollArea(body_);
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setWidget(chips_);
  chipScroll->setFixedHeight(50);
  chipScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));

  list_ = newPaintedList(body_, false, true);
  list_->setObjectName(QStringLiteral("complaintsList"));
  list_->setSpacing(0);
  // Rows are told apart by complaint id. The data callback returns nothing, because the delegate
  // reads the complaint straight from the model.
  model_ = new WatchedListModel<Complaint>(
      nullptr, [](const Complaint& c) { return c.id(); }, [](const Complaint&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  // The delegate keeps the address of parties_, so new customers reach it by assignment to that
  // member and a repaint, with no new delegate.
  list_->setItemDelegate(new ComplaintRowDelegate(&container, &parties_, model_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) openComplaint(model_->rowAt(i.row()).id());
  });

  empty_ = new QWidget(body_);
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(32, 32, 32, 32);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setObjectName(QStringLiteral("complaintsEmpty"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  el->addWidget(emptyIcon_);
  el->addSpacing(12);
  el->addWidget(emptyText_);
  el->addStretch(2);

  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("complaintsNew"));
  add_->setMinimumHeight(48);
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/complaint-new")); });

  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 4, 16, 0);
  bl->setSpacing(6);
  bl->addWidget(search_);
  bl->addWidget(chipScroll);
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
  // centredBody puts body_ inside a parent of its own, and that parent is what render hides when
  // access is missing. Message and body both stretch, as only one of them is visible at a time.
  l->addWidget(centredBody(this, body_), 1);
  l->addLayout(addRow);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Today and Yesterday under the cards are the days that are.
  onNewDay(container, this, [this](const QDate&) { list_->viewport()->update(); });
  // Permission counts like a change of business: losing it drops the watches and the loaded rows,
  // and getting it back starts them again.
  container.listen(hasPermProvider(QStringLiteral("handle_complaints")), this, [this](bool&) {
    rebuildWatches();
    scheduleRender();
  });
  container.listen(activeBusinessIdProvider, this, [this](auto&) {
    rebuildWatches();
    scheduleRender();
  });
  rebuildWatches();
  scheduleRender();
}

bool ComplaintsScreen::allowed() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("handle_complaints")));
}

// May be called at any time, as it returns early when nothing relevant has changed.
void ComplaintsScreen::rebuildWatches() {
  if (!container_) return;
  // Without permission the business is treated as none, so no complaints are read or kept for
  // someone who may not see them.
  const std::optional<QString> biz = allowed() ? container_->read(activeBusinessIdProvider).value() : std::nullopt;
  // The same business with a running watch needs nothing, nor does none after none. The same
  // business without a watch goes on, so a start that failed the commsDb check below is tried
  // again on the next call.
  if (biz == watchedBiz_ && (listWatch_ || !biz)) return;
  watchedBiz_ = biz;
  // Old data goes before the new query answers, so one business's complaints never stand under
  // another. With loaded_ false, render also doesn't claim that there are none while the answer is
  // pending.
  listWatch_.reset();
  partiesWatch_.reset();
  rows_.clear();
  parties_.clear();
  loaded_ = false;
  rebuildList();
  if (!biz || !commsDb(*container_)) return;
  // A copy for the query, which runs in the background and must not touch members of the screen.
  const QString b = *biz;
  listWatch_ = container_->read(dbProvider).watchInBackground<QList<Complaint>>([b](sqlite::Connection& c) {
    // The id settles the order of complaints with the same time, so they don't swap places between
    // two reads.
    return query::queryList<db::ComplaintsTable>(
        c, QStringLiteral("SELECT * FROM complaints WHERE business_id = ? AND deleted_at IS NULL "
                          "ORDER BY created_at DESC, id DESC"),
        b);
  });
  listWatch_->listen(this, [this](const QList<Complaint>& rows) {
    rows_ = rows;
    loaded_ = true;
    rebuildList();
    scheduleRender();
  });
  // The two watches answer in either order. Complaints that come first show "—" for the name until
  // the customers arrive, and the filter then runs again because a search may now match a name or
  // phone.
  partiesWatch_ = watchComplaintParties(*container_, b);
  partiesWatch_->listen(this, [this](const ComplaintParties& parties) {
    parties_ = parties;
    rebuildList();
    scheduleRender();
  });
}

void ComplaintsScreen::setFilter(const ComplaintListFilter& filter) {
  filter_ = filter;
  // Only a filter from elsewhere can differ from the field. Typing arrives with equal text, so the
  // cursor isn't disturbed, and the blocker keeps setText from calling back into this method.
  if (search_->text() != filter_.query) {
    const QSignalBlocker block(search_);
    search_->setText(filter_.query);
  }
  rebuildList();
  scheduleRender();
}

// Starts from the full rows_ each time, so a looser filter brings complaints back without a new
// query. A customer not yet known gives an empty haystack.
void ComplaintsScreen::rebuildList() {
  const ComplaintParties& parties = parties_;
  model_->setRows(applyComplaintFilter(rows_, filter_, [&parties](const QString& id) {
    const auto it = parties.constFind(id);
    return it == parties.cend() ? QString() : it->haystack;
  }));
  // Names and photos can change while the list of complaints stays the same, so the repaint is
  // asked for here and not left to the model.
  list_->viewport()->update();
}

QString ComplaintsScreen::messageText() const {
  // Visibility is asked relative to the screen, so the answer holds even while the screen itself
  // isn't shown. A hidden parent in between still counts as hidden.
  if (message_->isVisibleTo(this)) return message_->text();
  return empty_->isVisibleTo(this) ? emptyText_->text() : QString();
}

QStringList ComplaintsScreen::chipLabels() const {
  QStringList out;
  // Replaced chips remain children until the event loop deletes them. The mark set in render keeps
  // them from being listed twice.
  for (FilterChip* c : chips_->findChildren<FilterChip*>())
    if (!c->property("dying").toBool()) out.append(c->label());
  return out;
}

// A tap on the status already chosen turns it off again, which comes to the same as "All".
void ComplaintsScreen::tapStatusChip(const QString& status) {
  if (status.isEmpty()) setFilter(filter_.copyWith({.clearStatus = true}));
  else if (filter_.status == status) setFilter(filter_.copyWith({.clearStatus = true}));
  else setFilter(filter_.copyWith({.status = status}));
}

void ComplaintsScreen::openComplaint(const QString& id) {
  // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" and adds no level to the
  // route.
  AppRouter::instance().pushLocation(QStringLiteral("/complaint/") + QString::fromUtf8(QUrl::toPercentEncoding(id)));
}

void ComplaintsScreen::openFilter() {
  if (!allowed()) return;
  QPointer<ComplaintsScreen> self = this;
  const ComplaintListFilter start = filter_;
  // The lambda captures nothing and takes its values as parameters, because those are copied into
  // the coroutine. Captures would be gone with the temporary lambda once the coroutine first
  // waits.
  spawn([](QPointer<ComplaintsScreen> self, ComplaintListFilter start) -> QCoro::Task<> {
    SheetBuilder build = [self, start]() -> QWidget* {
      return new ComplaintFilterSheet(start, [self](const ComplaintListFilter& f) {
        // Choices reach the list while the sheet is still open. The sheet may outlive the screen,
        // hence the check.
        if (self) self->setFilter(f);
      });
    };
    SheetOptions options;
    options.intent = SheetIntent::form;
    co_await showAppSheet(self, build, options);
  }(self, start), this, QStringLiteral("complaint filters"));
}

void ComplaintsScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::complaints]);
  bar_->retheme();
  const bool ok = allowed();
  message_->setVisible(!ok);
  // Hides the parent made by centredBody. body_ itself is switched further down, depending on
  // whether there is a business.
  body_->parentWidget()->setVisible(ok);
  filterBtn_->setVisible(ok);
  add_->setVisible(ok);
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
    return;
  }
  const bool biz = watchedBiz_.has_value();
  body_->setVisible(biz);

  // The tune icon with room around it: the filter dot sits on its top-right corner,
  // 2 points outside it.
  const QPixmap tune = IconRegistry::pixmap(QStringLiteral("round/tune"), 24, t.sky.ink);
  const qreal dpr = tune.devicePixelRatio();
  // The pixmap is made in device pixels, 56 by 56 at a ratio of 2, and then marked with the ratio
  // so that the drawing below works in points.
  QPixmap icon(QSize(28, 28) * dpr);
  icon.setDevicePixelRatio(dpr);
  icon.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is turned into an icon.
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(QPointF(2, 2), tune);
    if (filter_.activeCount() > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(t.sky.primary);
      // The tune icon covers 2 to 26 both ways. The dot spans 20 to 28 across and 0 to 8 down, so
      // it passes the corner by 2.
      p.drawEllipse(QRectF(20, 0, 8, 8));
    }
  }
  filterBtn_->setIcon(QIcon(icon));
  filterBtn_->setIconSize(QSize(28, 28));
  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);

  // Status chips with counts over every complaint of the business.
  QHash<QString, int> counts;
  for (const Complaint& c : rows_) counts[c.status()] += 1;
  // The layout gives up each item here, so it must be deleted by hand, and that doesn't delete its
  // widget. The stretch at the end is an item without a widget.
  while (QLayoutItem* it = chipsLayout_->takeAt(0)) {
    if (it->widget()) {
      it->widget()->setProperty("dying", true);
      it->widget()->deleteLater();
    }
    delete it;
  }
  QPointer<ComplaintsScreen> self = this;
  // A status without complaints keeps its chip and shows 0, since value() gives 0 for a missing
  // key.
  for (const QString& st : kComplaintStatuses)
    chipsLayout_->addWidget(filterChip(complaintStatusLabel(s, st) + QStringLiteral(" · ") + QString::number(counts.value(st)),
                                       filter_.status == st, [self, st] {
                                         if (self) self->tapStatusChip(st);
                                       }, {}, QStringLiteral("complaintsChip_") + st));
  chipsLayout_->addWidget(filterChip(s[Txt::pAll], !filter_.status, [self] {
    if (self) self->tapStatusChip(QString());
  }, {}, QStringLiteral("complaintsChipAll")));
  chipsLayout_->addStretch(1);

  // Three cases: nothing loaded yet leaves the blank list, no complaints at all shows icon and
  // text, and 12 complaints with 0 after filtering shows only the "no results" text.
  const bool none = loaded_ && rows_.isEmpty();
  const bool noneShown = loaded_ && !rows_.isEmpty() && model_->rowCount() == 0;
  list_->setVisible(!none && !noneShown);
  empty_->setVisible(none || noneShown);
  emptyIcon_->setVisible(none);
  if (none) {
    emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/support_agent"), 56, t.sky.muted));
    emptyText_->setText(s[Txt::noComplaintsYet]);
    emptyText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 15px;").arg(t.sky.muted.name()));
  } else if (noneShown) {
    emptyText_->setText(s[Txt::noResults]);
    emptyText_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
  }
  add_->setText(s[Txt::newComplaint]);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, t.scheme.onPrimary, devicePixelRatioF())));
  add_->setIconSize(QSize(20, 20));
  add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px; "
                                     "padding: 0 22px; font-weight: 700; font-size: 15px; }")
                          .arg(t.scheme.primary.name(), t.scheme.onPrimary.name()));
  // The cards take their words and colours from the current language and theme, so they need a
  // repaint even when no row has changed.
  list_->viewport()->update();
}

void registerComplaintsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ComplaintsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ComplaintsScreen(c, parent);
                 });
}

}  // namespace qirvane
