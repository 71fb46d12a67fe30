/*
 * Turns a tap on a reminder into a repo write, then a sync request, then a snack, and draws the
 * chip the reminder screens use. Both actions go through runUserWrite, whose false result ends
 * them before any sync or snack. The chip's measuring, its static painting and its paint event
 * share one font and one set of paddings, so a width asked for beforehand matches what is drawn.
 */
#include "features/reminders/reminder_actions.h"

#include <QLocale>
#include <QPainter>
#include <QPointer>

#include "core/l10n/language_notifier.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/reminder_repo.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// Looks for the am/pm marker in the format string: "h:mm AP" holds an "a" and answers false,
// "HH:mm" has none and answers true.
bool systemUses24HourClock() {
  const QString f = QLocale::system().timeFormat(QLocale::ShortFormat);
  return !f.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

QColor reminderBucketColor(const QirvaneTheme& theme, ReminderBucket bucket) {
  if (bucket == ReminderBucket::late) return theme.sky.bad;
  if (bucket == ReminderBucket::today) return theme.sky.primary;
  return theme.sky.muted;
}

void toggleReminderDone(QWidget* context, ProviderContainer& container, const db::Reminder& reminder) {
  const bool h24 = systemUses24HourClock();
  // A guarded pointer, because the widget may be gone once the write returns; the sync is still
  // requested then and only the snack is dropped.
  QPointer<QWidget> ctx = context;
  ReminderRepo& repo = container.read(reminderRepoProvider);
  const Strings& s = currentStrings();
  if (reminderIsDone(reminder)) {
    if (!runUserWrite(ctx, [&] { repo.setPending(reminder); }, QStringLiteral("reminder tick"))) return;
    requestSync(container);
    if (ctx) showSnack(ctx, keyedText(s, "rmMovedBack", "Back on your list"));
    return;
  }
  // Filled inside the write when ticking leaves a next occurrence; still empty afterwards, it
  // means the reminder is simply done.
  std::optional<QDateTime> next;
  if (!runUserWrite(ctx, [&] { next = repo.tickDone(reminder); }, QStringLiteral("reminder tick"))) return;
  requestSync(container);
  if (!ctx) return;
  if (!next) {
    showSnack(ctx, keyedText(s, "rmMarkDone", "Mark done"));
    return;
  }
  showSnack(ctx, fill(keyedText(s, "rmNextOn", "Next: {date}"),
                      {{QStringLiteral("{date}"), reminderDateLabel(*next, Clock::current().now().toLocalTime(), h24)}}));
}

void deleteReminderWithUndo(QWidget* context, ProviderContainer& container, const db::Reminder& reminder) {
  QPointer<QWidget> ctx = context;
  if (!runUserWrite(ctx, [&] { container.read(reminderRepoProvider).remove(reminder, currentUserId()); },
                    QStringLiteral("reminder delete")))
    return;
  requestSync(container);
  if (!ctx) return;
  const Strings& s = currentStrings();
  // The undo can run long after this call, so the action holds its own copy of the reminder and
  // guarded pointers to the container and window, not the references passed in.
  QPointer<ProviderContainer> c = &container;
  SnackOptions o;
  o.actionLabel = s[Txt::undo];
  o.persistent = true;
  QPointer<QWidget> window = ctx->window();
  o.onAction = [c, reminder, window] {
    if (!c) return;
    if (!runUserWrite(window, [&] { c->read(reminderRepoProvider).restore(reminder); }, QStringLiteral("reminder undo"))) return;
    requestSync(*c);
  };
  // The window's snack bar holds one snack: this one replaces whatever was shown.
  showSnack(ctx->window(), keyedText(s, "rmDeleted", "Reminder deleted"), std::move(o));
}

namespace {
// Used for both measuring and drawing; a size or weight set in only one place would make labels
// elide or leave a gap.
QFont chipFont(bool emphasis) {
  QFont f;
  f.setPixelSize(12);
  f.setWeight(emphasis ? QFont::ExtraBold : QFont::DemiBold);
  return f;
}
constexpr int kIcon = 14;
constexpr int kChipPadH = 8;
constexpr int kGap = 4;
}  // namespace

ReminderChip::ReminderChip(QString label, QString icon, std::optional<QColor> color, bool emphasis, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), icon_(std::move(icon)), color_(std::move(color)), emphasis_(emphasis) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// With an icon and a label 40 px wide: 16 padding + 18 icon and gap + 40 + 1 = 75; without the
// icon, 57. The extra pixel leaves the text box slightly wider than the label's advance.
int ReminderChip::widthFor(const QString& label, const QString& icon, bool emphasis) {
  const QFontMetrics fm(chipFont(emphasis));
  return kChipPadH * 2 + (icon.isEmpty() ? 0 : kIcon + kGap) + fm.horizontalAdvance(label) + 1;
}

QSize ReminderChip::sizeHint() const { return {widthFor(label_, icon_, emphasis_), kHeight}; }

int ReminderChip::paint(QPainter* p, QPointF at, const QString& label, const QString& icon, const QColor& color,
                        bool emphasis, qreal maxWidth) {
  const int w = int(std::min<qreal>(widthFor(label, icon, emphasis), maxWidth));
  // With no room beyond the two side paddings nothing is drawn, and 0 tells the caller that no
  // width was used.
  if (w <= kChipPadH * 2) return 0;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRectF box(at, QSizeF(w, kHeight));
  QColor fillC = color;
  fillC.setAlphaF(emphasis ? 0.13 : 0.0);
  QColor border = color;
  border.setAlphaF(emphasis ? 0.55 : 0.35);
  p->setPen(QPen(border, 1));
  p->setBrush(fillC);
  // The half-pixel inset keeps the 1 px border, which is centred on its path, inside the box.
  p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kHeight / 2.0, kHeight / 2.0);
  qreal x = box.left() + kChipPadH;
  if (!icon.isEmpty()) {
    const QPixmap px = IconRegistry::pixmap(icon, kIcon, color, p->device() ? p->device()->devicePixelRatioF() : 1.0);
    p->drawPixmap(QPointF(x, box.top() + (kHeight - kIcon) / 2.0), px);
    x += kIcon + kGap;
  }
  p->setFont(chipFont(emphasis));
  p->setPen(color);
  const QRectF text(x, box.top(), box.right() - kChipPadH - x, kHeight);
  p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(p->font()).elidedText(label, Qt::ElideRight, int(text.width())));
  p->restore();
  return w;
}

void ReminderChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A chip without its own colour looks up the theme at each paint, so a repaint after a theme
  // change picks up the new muted tone.
  const QColor c = color_.value_or(ThemeController::instance().theme().sky.muted);
  paint(&p, QPointF(0, (height() - kHeight) / 2.0), label_, icon_, c, emphasis_, width());
}

}  // namespace qirvane
