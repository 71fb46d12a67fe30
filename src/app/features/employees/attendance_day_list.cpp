/*
 * Lays out, paints and caches the attendance cards. Height, painting and hit testing all take
 * their geometry from layCard, so a part is pressed where it is drawn. The delegate's paint
 * normally copies a kept picture of the card, made by pictureOf through paintCard, and drawAhead
 * fills the same store for rows not yet shown. drawAhead needs the surface noted by an earlier
 * paint and does nothing before that. While fadeChip blends a card's chips, that card is painted
 * directly instead.
 */
#include "features/employees/attendance_day_list.h"

#include "features/common/kit/avatar_paint.h"

#include <QAbstractItemView>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/employees/employee_ledger.h"
#include "core/l10n/language_notifier.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/theme_tokens.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/form_aids.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_punches.h"

namespace qirvane {

using db::EmployeeAttendance;

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kTopLine = 40;
constexpr int kSpacing = 8;
constexpr int kChipH = 36;
constexpr int kPunchH = 40;
constexpr int kTimeRowH = 38;
constexpr int kAddTimeH = 28;
constexpr int kMore = 36;

bool isHourly(const AttendanceDayRow& row) { return salaryKindOf(row.employee.salaryKind()) == SalaryKind::hourly; }

QList<PunchSession> sessionsOfRow(const AttendanceDayRow& row) {
  if (!row.mark) return {};
  return parsePunches(row.mark->punches(), row.mark->inAt(), row.mark->outAt());
}

// Ordinary and overtime minutes together; a missing one counts as 0, and so does a day without a
// mark.
qint64 workedOf(const AttendanceDayRow& row) {
  return row.mark ? row.mark->minutes().value_or(0) + row.mark->overtimeMinutes().value_or(0) : 0;
}

// Splits [left, left + width) into parts of the given weights, with gaps[i] between
// part i and the next.
QList<QRect> shares(int left, int top, int width, int height, const QList<int>& weights, const QList<int>& gaps) {
  int sum = 0;
  for (int w : weights) sum += w;
  int spaced = 0;
  for (int g : gaps) spaced += g;
  const int room = std::max(0, width - spaced);
  QList<QRect> out;
  int x = left;
  int used = 0;
  int gapsBefore = 0;
  for (int i = 0; i < weights.size(); ++i) {
    used += weights[i];
    // Each end is taken from the running sum of weights, so rounding never adds up and the last
    // part ends exactly at the right edge. For width 320, four weights of 1 and gaps of 6, room is
    // 302 and the parts are 75, 76, 75 and 76 wide.
    const int end = left + (i + 1 < weights.size() ? room * used / std::max(1, sum) + gapsBefore : width);
    out << QRect(x, top, std::max(0, end - x), height);
    const int gap = i < gaps.size() ? gaps[i] : 0;
    gapsBefore += gap;
    x = end + gap;
  }
  return out;
}

// The card laid from its top-left corner and width; its height follows the parts.
AttRowLayout layCard(const AttendanceDayRow& row, QPoint origin, int width, bool mayMark) {
  AttRowLayout l;
  const int left = origin.x() + kPadX;
  const int right = origin.x() + width - kPadX;  // one past the last pixel
  int y = origin.y() + kPadY;
  // 36 pixels centred in the 40 of the top line.
  l.avatar = QRect(left, y + 2, 36, 36);
  int namesEnd = right;
  if (mayMark) {
    const QRect more(right - kMore, y + 2, kMore, kMore);
    l.hits << AttHit{AttPart::more, {}, -1, more};
    namesEnd = more.left() - 4;
  }
  // QRect::right() is the last pixel inside, so adding 11 leaves a gap of 10.
  const int x = l.avatar.right() + 11;
  const int w = std::max(20, namesEnd - x);
  l.nameLine = QRect(x, y + 1, w, 21);
  l.statusLine = QRect(x, y + 23, w, 16);
  // The name is laid after the menu, since its width depends on it, but goes in front: the order
  // of hits is the order in which AttendanceCardKeys walks the parts.
  l.hits.prepend(AttHit{AttPart::name, {}, -1, QRect(x, y, w, kTopLine)});
  y += kTopLine + kSpacing;
  const int inner = right - left;
  if (!isHourly(row)) {
    const QList<QRect> chips = shares(left, y, inner, kChipH, {1, 1, 1, 1}, {6, 6, 6});
    // chipWeight compares these words with the mark's status to find the chosen chip, so they must
    // stay equal to the stored ones.
    const QString statuses[] = {QStringLiteral("present"), QStringLiteral("half"), QStringLiteral("absent"), QStringLiteral("leave")};
    for (int i = 0; i < 4; ++i) l.hits << AttHit{AttPart::chip, statuses[i], -1, chips[i]};
    y += kChipH;
  } else {
    // The punch button stands a little apart from the rest.
    const QList<QRect> parts = shares(left, y, inner, kPunchH, {3, 3, 2, 2}, {7, 6, 6});
    l.hits << AttHit{AttPart::punch, {}, -1, parts[0]} << AttHit{AttPart::hours, {}, -1, parts[1]}
           << AttHit{AttPart::chip, QStringLiteral("absent"), -1, parts[2]}
           << AttHit{AttPart::chip, QStringLiteral("leave"), -1, parts[3]};
    y += kPunchH;
    const QList<PunchSession> sessions = sessionsOfRow(row);
    // With no sessions and no right to mark there is nothing to show below the buttons, and the
    // card ends there.
    if (!sessions.isEmpty() || mayMark) {
      y += kSpacing;
      if (!sessions.isEmpty()) {
        l.divider = QRect(left, y + 8, inner, 1);
        // 8 above the line, 1 for the line and 8 below it.
        y += 17;
      }
      for (int i = 0; i < sessions.size(); ++i) {
        const QRect line(left, y, inner, kTimeRowH);
        l.timeRows << line;
        // number 18, in, arrow 20, out, length 56, remove 30; 6 apart
        const int cellsW = std::max(40, inner - 18 - 20 - 56 - 30 - 6 * 5);
        const int cellTop = y + (kTimeRowH - 34) / 2;
        int cx = left + 18 + 6;
        // In a card 400 wide, inner is 376 and cellsW is 222, so both cells get 111. When cellsW
        // is odd, the out cell takes the extra pixel.
        const QRect in(cx, cellTop, cellsW / 2, 34);
        cx = in.right() + 1 + 6 + 20 + 6;
        const QRect out(cx, cellTop, cellsW - cellsW / 2, 34);
        const QRect remove(left + inner - 30, y + (kTimeRowH - 30) / 2, 30, 30);
        l.hits << AttHit{AttPart::timeIn, {}, i, in} << AttHit{AttPart::timeOut, {}, i, out}
               << AttHit{AttPart::timeRemove, {}, i, remove};
        y += kTimeRowH + 2;
      }
      if (mayMark) {
        l.hits << AttHit{AttPart::addTime, {}, -1, QRect(left, y, std::min(inner, 180), kAddTimeH)};
        y += kAddTimeH;
      } else if (!sessions.isEmpty()) {
        // Takes back the gap left after the last time row, as no "add time" row follows it.
        y -= 2;
      }
    }
  }
  y += kPadY;
  // A salaried card is 10 + 40 + 8 + 36 + 10 = 104 high. An hourly one with one session is 201
  // high when the user may mark, and 171 when not.
  l.card = QRect(origin.x(), origin.y(), width, y - origin.y());
  return l;
}

void fillRounded(QPainter* p, const QRectF& r, qreal radius, const QColor& fill, const QColor& border, qreal borderW) {
  QPainterPath path;
  // A pen draws half its width to each side of the path, so the path is drawn in by half the
  // border and the stroke stays inside r.
  path.addRoundedRect(r.adjusted(borderW / 2, borderW / 2, -borderW / 2, -borderW / 2), radius, radius);
  p->fillPath(path, fill);
  if (borderW > 0) {
    p->setPen(QPen(border, borderW));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
  }
}

// `chosen`: 1 for the chosen chip, 0 for the others, between while the choice changes.
void paintChip(QPainter* p, const QRect& r, const QString& label, const QString& status, double chosen, bool enabled) {
  const SkyTokens& t = sky();
  const QColor c = attendanceStatusColor(status);
  const bool selected = chosen >= 0.5;
  p->save();
  if (!enabled) p->setOpacity(0.5);
  // The three branches meet at their ends: the blend's border runs from 1 to 1.4 and its tint from
  // 0 to 0.14, so the chip does not jump when a fade starts or finishes.
  if (chosen >= 1) fillRounded(p, r, 10, controls::withAlpha(c, 0.14), c, 1.4);
  else if (chosen <= 0) fillRounded(p, r, 10, t.card, t.line, 1);
  else fillRounded(p, r, 10, lerpColor(t.card, c, 0.14 * chosen), lerpColor(t.line, c, chosen), 1 + 0.4 * chosen);
  // One line, made smaller when the word does not fit.
  qreal px = 12.5;
  while (px > 9.5 && controls::textWidth(label, controls::fontPx(px, 700)) > r.width() - 8) px -= 0.5;
  // At most six steps of half a pixel lead from 12.5 down to 9.5; a word still too wide there is
  // drawn at 9.5.
  controls::drawText(p, QRectF(r).adjusted(4, 0, -4, 0), label, controls::fontPx(px, 700),
                     chosen > 0 && chosen < 1 ? lerpColor(t.muted, c, chosen) : selected ? c : t.muted, 1, Qt::AlignHCenter);
  p->restore();
}

}  // namespace

// Searched from the back, so the later part wins where two overlap. In a card 120 wide the name
// keeps its least width of 20 and reaches 6 pixels into the menu button; a tap there opens the
// menu.
std::optional<AttHit> AttRowLayout::at(const QPoint& point) const {
  for (auto it = hits.crbegin(); it != hits.crend(); ++it)
    if (it->rect.contains(point)) return *it;
  return std::nullopt;
}

// All three values must match as layCard set them: chips have index -1, and time cells have an
// empty status and their session's index.
std::optional<AttHit> AttRowLayout::find(AttPart part, const QString& status, int index) const {
  for (const AttHit& h : hits)
    if (h.part == part && h.status == status && h.index == index) return h;
  return std::nullopt;
}

// Every height in layCard is fixed, so the 400 does not affect the result. If a part's height came
// to depend on the width, the real width would have to be passed here.
int attendanceCardHeight(const AttendanceDayRow& row, bool mayMark) { return layCard(row, {0, 0}, 400, mayMark).card.height(); }

AttRowLayout attendanceRowLayout(const AttendanceDayRow& row, const QRect& cell, bool mayMark, bool first, bool) {
  // Only the first row has extra space above its card. The space below a card belongs to the cell
  // but not to the layout, so the last flag is not needed here.
  return layCard(row, QPoint(cell.left() + kAttSide, cell.top() + (first ? kAttTop : 0)),
                 std::max(120, cell.width() - 2 * kAttSide), mayMark);
}

AttendanceRowWords attendanceRowWords(const Strings& s, const AttendanceDayRow& row) {
  const QList<PunchSession> sessions = sessionsOfRow(row);
  // Only the last session decides: after 09:00 to 13:00 and an open 14:00, the button says "Out".
  const bool inside = !sessions.isEmpty() && !sessions.last().out;
  const qint64 worked = workedOf(row);
  return {inside ? keyedText(s, "empPunchOut", "Out") : keyedText(s, "empPunchIn", "In"),
          worked < 1 ? keyedText(s, "empHoursWord", "Hours") : employeeHoursWord(s, worked)};
}

AttendanceRowDelegate::AttendanceRowDelegate(const WatchedListModel<AttendanceDayRow>* model,
                                             const AttendanceListState* state, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), state_(state) {}

QSize AttendanceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AttendanceDayRow& row = model_->rowAt(index.row());
  const bool first = index.row() == 0;
  const bool last = index.row() == model_->rowCount() - 1;
  // The cell includes the space around the card. drawAhead adds up the same sum, and the two must
  // stay equal because the cell's size is part of what finds a kept picture.
  return {option.rect.width(), attendanceCardHeight(row, state_->mayMark) + (first ? kAttTop : 0) + (last ? kAttFoot : kAttGap)};
}

void AttendanceRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AttendanceDayRow& row = model_->rowAt(index.row());
  const bool first = index.row() == 0;
  const bool last = index.row() == model_->rowCount() - 1;
  QPaintDevice* device = p->device();
  const int type = device ? device->devType() : 0;
  // Other devices, such as a printer, get the card painted directly, so its text and lines are not
  // turned into a bitmap. The same goes for scaled or rotated painters, where a picture would
  // blur, and for very large cells, whose pictures would take much memory.
  const bool screenLike = type == QInternal::Widget || type == QInternal::Pixmap || type == QInternal::Image;
  const QRect cell = option.rect;
  if (!screenLike || p->transform().type() > QTransform::TxTranslate || cell.isEmpty() || cell.width() > 4096 ||
      cell.height() > 2048) {
    paintCard(p, cell, row, *state_, first, last);
    return;
  }
  // pictureOf reads this, so it must be set before the call below. It also stays for drawAhead,
  // which has no painter of its own to ask.
  surface_ = Surface{device->devicePixelRatioF(), p->renderHints(), p->font(), cell.width()};
  // A card whose chips are blending changes every frame: no picture is kept of it.
  if (fades_.contains(row.employee.id())) {
    paintCard(p, cell, row, *state_, first, last);
    return;
  }
  p->drawPixmap(cell.topLeft(), pictureOf(row, *state_, cell.size(), first, last));
}

void AttendanceRowDelegate::fadeChip(const QString& employeeId, const QString& from, const QString& to) {
  if (from == to) return;
  ++fadesStarted_;
  // Put in before the animation runs, so paint already leaves the kept pictures aside at the first
  // frame. A second change of the same card replaces the entry.
  fades_.insert(employeeId, ChipFade{from, to, 0});
  auto* view = qobject_cast<QAbstractItemView*>(parent());
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(kChipFadeMs);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  // The view may be destroyed while the animation still runs, hence the guarded pointer.
  QPointer<QWidget> viewport = view ? view->viewport() : nullptr;
  connect(anim, &QVariantAnimation::valueChanged, this, [this, employeeId, anim, viewport](const QVariant& v) {
    auto it = fades_.find(employeeId);
    // Two blends of one card find the same entry by employee id, so one that has been replaced
    // must not write its progress into the newer one's.
    if (it == fades_.end() || anim->property("gone").toBool()) return;
    it->t = v.toDouble();
    if (viewport) viewport->update();
  });
  connect(anim, &QVariantAnimation::finished, this, [this, employeeId, anim, viewport] {
    // A later change of the same card has its own blend.
    if (anim->property("gone").toBool()) return;
    // Without an entry the card goes back to kept pictures, and the update draws it in its final
    // state.
    fades_.remove(employeeId);
    if (viewport) viewport->update();
  });
  // The card's earlier blend, if any, gives way.
  for (QVariantAnimation* other : findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
    if (other != anim && other->property("employee").toString() == employeeId) {
      // Flagged before stop(), so that any signal the stop gives off is already ignored.
      other->setProperty("gone", true);
      other->stop();
      other->deleteLater();
    }
  anim->setProperty("employee", employeeId);
  AnimationSpeed::start(anim, true);
}

// During a blend `shown` is not looked at. At t = 0.25 from "present" to "absent", "absent" weighs
// 0.25, "present" 0.75 and the other chips 0.
double AttendanceRowDelegate::chipWeight(const QString& employeeId, const QString& chip, const QString& shown) const {
  const auto it = fades_.constFind(employeeId);
  if (it == fades_.cend()) return chip == shown ? 1 : 0;
  return (chip == it->to ? it->t : 0) + (chip == it->from ? 1 - it->t : 0);
}

// Gathers what changes a card's picture besides its row and size: language, theme, pixel ratio,
// antialiasing, rights, place in the list, font and text scale. Anything new that paintCard
// depends on must be added here, or pictures with the old look would still be found. The language
// is told by the address of its strings, and the three flags pack into one number: may mark and
// enabled, but not first, gives 4 + 2 + 0 = 6.
QString AttendanceRowDelegate::lookOf(qreal dpr, bool antialiased, const AttendanceListState& state, bool first,
                                      bool last) const {
  const SkyTokens& t = sky();
  const QFont font = QGuiApplication::font();
  return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
      .arg(quintptr(&currentStrings()))
      .arg(int(t.brightness))
      .arg(t.card.rgba())
      .arg(t.ink.rgba())
      .arg(QString::number(dpr) + (antialiased ? u'a' : u'-'))
      .arg(int(state.mayMark) * 4 + int(state.enabled()) * 2 + int(first))
      .arg(int(last))
      .arg(font.family() + QString::number(font.pointSizeF()))
      .arg(controls::textScale());
}

// surface_ must be set, which both callers see to. The reference points into the store, so it is
// to be used at once, before another call can drop or move the picture.
const QPixmap& AttendanceRowDelegate::pictureOf(const AttendanceDayRow& row, const AttendanceListState& state,
                                                const QSize& size, bool first, bool last) const {
  const Surface& on = *surface_;
  const QString look = lookOf(on.dpr, on.hints.testFlag(QPainter::Antialiasing), state, first, last);
  QList<Drawn>& kept = drawn_[row.employee.id()];
  for (qsizetype i = 0; i < kept.size(); ++i) {
    // The whole row is compared, so a changed mark or name misses the old picture without anyone
    // having to clear it.
    if (kept[i].size != size || kept[i].look != look || kept[i].row != row) continue;
    if (i > 0) kept.move(i, 0);  // the most recently used first
    return kept.front().picture;
  }
  if (drawnCount_ >= 400) {
    // The other employees' lists are emptied but their keys stay: removing entries from the hash
    // could invalidate `kept`, which is still used below.
    for (auto it = drawn_.begin(); it != drawn_.end(); ++it)
      if (it.key() != row.employee.id()) it->clear();
    drawnCount_ = int(kept.size());
  }
  // Rounded up so a fractional ratio cuts nothing off: 101 pixels at 1.25 make 126.25, so 127.
  QPixmap picture(QSize(int(std::ceil(size.width() * on.dpr)), int(std::ceil(size.height() * on.dpr))));
  picture.setDevicePixelRatio(on.dpr);
  // The corners and the space around the card must let the list's background through.
  picture.fill(Qt::transparent);
  QPainter q(&picture);
  // Hints and font come from the real painter, so the picture looks as a direct paint would.
  q.setRenderHints(on.hints);
  q.setFont(on.font);
  paintCard(&q, QRect(QPoint(0, 0), size), row, state, first, last);
  q.end();
  // Used pictures move to the front, so the last one is the one unused for longest.
  if (kept.size() >= kKeptPerEmployee) {
    kept.removeLast();
    --drawnCount_;
  }
  kept.prepend(Drawn{row, look, size, picture});
  ++drawnCount_;
  ++picturesDrawn_;
  return kept.front().picture;
}

bool AttendanceRowDelegate::drawAhead(const QList<AttendanceDayRow>& rows, const AttendanceListState& state, int height,
                                      int budgetMs) {
  // True means there is nothing more to do for now, which includes the time before the first
  // paint, when ratio and width are unknown.
  if (!surface_ || surface_->width <= 0) return true;
  QElapsedTimer spent;
  spent.start();
  int y = 0;
  for (qsizetype i = 0; i < rows.size() && y < height; ++i) {
    const bool first = i == 0;
    const bool last = i == rows.size() - 1;
    const int h = attendanceCardHeight(rows[i], state.mayMark) + (first ? kAttTop : 0) + (last ? kAttFoot : kAttGap);
    y += h;
    // The time is checked before each card, so a single card may run over the budget. After false,
    // a later call with the same rows finds the finished cards in the store and gets further.
    if (spent.elapsed() >= budgetMs) return false;
    (void)pictureOf(rows[i], state, QSize(surface_->width, h), first, last);
  }
  return true;
}

void AttendanceRowDelegate::paintCard(QPainter* p, const QRect& cell, const AttendanceDayRow& row,
                                      const AttendanceListState& state, bool first, bool last) const {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const bool may = state.mayMark;
  const bool enabled = state.enabled();
  // In a kept picture the cell starts at 0,0, on a direct paint at its place in the view; the
  // layout follows either.
  const AttRowLayout l = attendanceRowLayout(row, cell, may, first, last);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  fillRounded(p, l.card, 14, t.card, t.line, 1);

  // Avatar with the initial.
  paintAvatarCircle(p, l.avatar, row.employee.name());
  controls::drawText(p, l.nameLine, row.employee.name(), controls::fontPx(15, 700), t.ink, 1);
  controls::drawText(p, l.statusLine, attendanceStatusLine(s, row.employee, row.mark), controls::fontPx(11.5, 600),
                     row.mark ? attendanceStatusColor(row.mark->status()) : t.muted, 1);

  const QString status = row.mark ? row.mark->status() : QString();
  const QList<PunchSession> sessions = sessionsOfRow(row);
  const AttendanceRowWords words = attendanceRowWords(s, row);
  // Painting goes by the laid parts, so a part that layCard leaves out, such as the menu without
  // the right to mark, is not drawn either.
  for (const AttHit& h : l.hits) {
    switch (h.part) {
      case AttPart::name: break;
      case AttPart::more:
        IconRegistry::paint(p, QRectF(h.rect).adjusted(8, 8, -8, -8), QStringLiteral("round/more_vert"), 20, t.muted);
        break;
      case AttPart::chip:
        paintChip(p, h.rect, attendanceStatusLabel(s, h.status), h.status, chipWeight(row.employee.id(), h.status, status),
                  enabled);
        break;
      case AttPart::punch: {
        const bool inside = !sessions.isEmpty() && !sessions.last().out;
        const QColor fill = enabled ? (inside ? money().negative : money().positive) : t.line;
        const QColor ink = enabled ? QColor(Qt::white) : t.muted;
        fillRounded(p, h.rect, 10, fill, fill, 0);
        const QFont f = controls::fontPx(14, 800);
        const qreal textW = std::min<qreal>(controls::textWidth(words.punch, f), h.rect.width() - 40);
        // Icon, gap and word are centred as one group: a word 30 wide makes 18 + 6 + 30 = 54, so
        // the icon starts 27 left of the middle.
        const QRectF icon(h.rect.center().x() - (textW + 24) / 2, h.rect.center().y() - 9, 18, 18);
        IconRegistry::paint(p, icon, inside ? QStringLiteral("outlined/logout") : QStringLiteral("round/login"), 18, ink);
        controls::drawText(p, QRectF(icon.right() + 6, h.rect.top(), textW + 2, h.rect.height()), words.punch, f, ink, 1);
        break;
      }
      case AttPart::hours: {
        // The same limit of one minute as in attendanceRowWords, so the blue look and the hours
        // text appear together.
        const bool some = workedOf(row) >= 1;
        const QColor blue = correctionInk();
        p->save();
        if (!enabled) p->setOpacity(0.5);
        fillRounded(p, h.rect, 10, t.card, some ? blue : t.line, some ? 1.4 : 1);
        const QFont f = controls::fontPx(13.5, some ? 800 : 700);
        const qreal textW = std::min<qreal>(controls::textWidth(words.hours, f), h.rect.width() - 36);
        const QRectF icon(h.rect.center().x() - (textW + 22) / 2, h.rect.center().y() - 8, 16, 16);
        IconRegistry::paint(p, icon, QStringLiteral("outlined/timer"), 16, some ? blue : t.muted);
        controls::drawText(p, QRectF(icon.right() + 6, h.rect.top(), textW + 2, h.rect.height()), words.hours, f,
                           some ? blue : t.ink, 1);
        p->restore();
        break;
      }
      case AttPart::timeIn:
      case AttPart::timeOut: {
        // The index fits because layCard counted the sessions with the same sessionsOfRow call on
        // the same row.
        const PunchSession& ps = sessions[h.index];
        const bool open = h.part == AttPart::timeOut && !ps.out;
        const QString text = h.part == AttPart::timeIn ? punchHhmm(ps.in)
                             : ps.out                  ? punchHhmm(*ps.out)
                                                       : keyedText(s, "empStillIn", "still inside");
        fillRounded(p, h.rect, 10, t.card, t.line, 1);
        controls::drawText(p, QRectF(h.rect).adjusted(8, 0, -8, 0), text, controls::fontPx(13, 700), open ? t.muted : t.ink, 1,
                           Qt::AlignHCenter);
        break;
      }
      case AttPart::timeRemove:
        IconRegistry::paint(p, QRectF(h.rect).adjusted(7, 7, -7, -7), QStringLiteral("round/close"), 16, t.muted);
        break;
      case AttPart::addTime:
      {
        // A painted plus ahead of the words.
        const QColor ink = enabled ? t.primary : t.muted;
        const QRectF r(h.rect);
        IconRegistry::paint(p, QRectF(r.left(), r.center().y() - 8, 16, 16), QStringLiteral("round/add"), 16, ink);
        controls::drawText(p, r.adjusted(20, 0, 0, 0), keyedText(s, "empAddTime", "Add a time"), controls::fontPx(12.5, 700), ink, 1);
        break;
      }
    }
  }
  if (l.divider) p->fillRect(*l.divider, t.line);
  // The number, arrow and length cannot be pressed, so they have no hits and are placed here from
  // the row and its two time cells.
  for (int i = 0; i < l.timeRows.size() && i < sessions.size(); ++i) {
    const QRect line = l.timeRows[i];
    controls::drawText(p, QRectF(line.left(), line.top(), 18, line.height()), QString::number(i + 1), controls::fontPx(12, 800),
                       t.muted, 1);
    const auto in = l.find(AttPart::timeIn, {}, i);
    const auto out = l.find(AttPart::timeOut, {}, i);
    if (in && out)
      controls::drawText(p, QRectF(in->rect.right() + 1, line.top(), out->rect.left() - in->rect.right() - 1, line.height()),
                         QStringLiteral("\u2192"), controls::fontPx(14, 700), t.muted, 1, Qt::AlignHCenter);
    if (const PunchSession& ps = sessions[i]; ps.out && out) {
      // Whole minutes, rounded down: 09:00:00 to 17:30:59 counts 510. An out time before the in
      // time shows as 0, not as a negative length.
      const QString length = employeeHoursWord(s, qMax<qint64>(0, ps.in.secsTo(*ps.out) / 60));
      // right() + 7 is the 6 pixel gap after the out cell, and 56 the column layCard keeps free
      // before the remove mark.
      controls::drawText(p, QRectF(out->rect.right() + 7, line.top(), 56, line.height()), length, controls::fontPx(12, 700),
                         t.muted, 1, Qt::AlignRight);
    }
  }
  p->restore();
}

}  // namespace qirvane
