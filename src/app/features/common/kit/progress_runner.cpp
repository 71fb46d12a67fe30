#include "features/common/kit/progress_runner.h"

#include <QCloseEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {

constexpr int kTickMs = 90;
constexpr int kHoldMs = 420;
constexpr int kPillFadeMs = 250;
constexpr int kPillFrameMs = 30;
constexpr qreal kBackdropBlur = 14;
const QColor kAccent(0xFF0369A1);

QColor successGreen() { return sky().brightness == Brightness::dark ? QColor(0xFF3BD89C) : QColor(0xFF15803D); }

// Runs the task and hands its end to the dialog, or, when the dialog has gone
// meanwhile, straight to the waiting caller.
QCoro::Task<> runTask(std::function<QCoro::Task<>()> task, QPointer<LoginProgressDialog> dialog,
                      std::function<void(std::exception_ptr)> orphanEnd) {
  std::exception_ptr error;
  try {
    auto running = task();
    co_await running;
  } catch (...) {
    error = std::current_exception();
  }
  if (dialog) dialog->finish(error);
  else orphanEnd(error);
}

void drawSpinner(QPainter& p, QPointF centre, qreal size, qreal stroke, qint64 ms, const QColor& color) {
  const QRectF r(centre.x() - size / 2 + stroke / 2, centre.y() - size / 2 + stroke / 2, size - stroke, size - stroke);
  p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const int start = int(-(ms % 1000) * 360 / 1000) * 16;
  p.drawArc(r, start, 270 * 16);
}

void drawCheckCircle(QPainter& p, QRectF r, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(r);
  QPainterPath tick;
  tick.moveTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.52);
  tick.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.68);
  tick.lineTo(r.left() + r.width() * 0.74, r.top() + r.height() * 0.36);
  p.setPen(QPen(Qt::white, std::max<qreal>(1.6, r.width() / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

// The picture blurred by `radius` in both directions; the margin around what is kept
// feeds the blur, so the kept edges do not fade to nothing.
QImage blurredBackdrop(const QImage& source, const QRect& keep, qreal radius) {
  if (source.isNull() || keep.isEmpty()) return {};
  QGraphicsScene scene;
  auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(source));
  auto* blur = new QGraphicsBlurEffect;
  blur->setBlurRadius(2 * radius);
  blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
  item->setGraphicsEffect(blur);
  scene.addItem(item);
  QImage out(keep.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  scene.render(&p, QRectF(0, 0, keep.width(), keep.height()), QRectF(keep));
  p.end();
  return out;
}

}  // namespace

QStringList defaultProgressSteps() {
  return {QStringLiteral("Preparing"), QStringLiteral("Working on it"), QStringLiteral("Almost ready")};
}

LoginProgressDialog::LoginProgressDialog(QWidget* parent, QString title, QStringList steps, bool holdOnFinish,
                                         std::function<QCoro::Task<>()> task,
                                         std::function<void(std::exception_ptr)> onEnd)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      title_(std::move(title)),
      steps_(std::move(steps)),
      hold_(holdOnFinish),
      task_(std::move(task)),
      onEnd_(std::move(onEnd)) {
  setObjectName(QStringLiteral("progressDialog"));
  setModal(true);
  setAttribute(Qt::WA_TranslucentBackground);
  clock_.start();
  // The caller's title and steps came read in the language of the moment; they follow a
  // change while the dialog stands. The fixed steps stay as they are in every language.
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) {
    title_ = inNew(title_);
    if (steps_ != defaultProgressSteps())
      for (QString& step : steps_) step = inNew(step);
  });
}

LoginProgressDialog::~LoginProgressDialog() {
  TimerSource::current().cancel(pillFrame_);
  TimerSource::current().cancel(tickTimer_);
  TimerSource::current().cancel(holdTimer_);
  // Removed while "Done" was held (its window closing): the task's end is handed over
  // still, or the caller would wait for it for good. A task still running hands its end
  // over itself once it ends.
  if (done_ && !ended_) {
    ended_ = true;
    if (onEnd_) onEnd_(error_);
  }
}

double LoginProgressDialog::nextProgress(double p) { return p < 0.92 ? p + (0.92 - p) * 0.045 + 0.003 : p; }

int LoginProgressDialog::currentStep() const {
  const int n = int(steps_.size());
  if (n == 0) return 0;
  return std::clamp(int(progress_ * n), 0, n - 1);
}

QString LoginProgressDialog::percentText() const {
  if (done_ && !isError_) return QStringLiteral("Done");
  return QString::number(int(std::lround(progress_ * 100))) + u'%';
}

bool LoginProgressDialog::showsWideCard() const { return parentWidget() && isWide(parentWidget()); }

std::optional<QString> LoginProgressDialog::fadingPillText() const {
  if (pillFadeStartMs_ < 0 || fadingPill_.isEmpty() || nowMs() - pillFadeStartMs_ >= kPillFadeMs) return std::nullopt;
  return fadingPill_;
}

void LoginProgressDialog::notePill() {
  // Keyed by the percentage in fives ("Done" its own key): a new key fades in, the
  // text within a key changes silently.
  const bool success = done_ && !isError_;
  const int key = success ? 1000 : int(std::lround(progress_ * 100)) / 5;
  const QString text = percentText();
  if (pillKey_ >= 0 && key != pillKey_) {
    fadingPill_ = pillText_;
    pillFadeStartMs_ = nowMs();
    // A few frames while it fades (the ticks stop once done).
    if (!pillFrame_) pillFrame_ = TimerSource::current().start(kPillFrameMs, this, [this] { nextPillFrame(); });
  }
  pillKey_ = key;
  pillText_ = text;
}

void LoginProgressDialog::nextPillFrame() {
  pillFrame_ = 0;
  update();
  if (fadingPillText()) pillFrame_ = TimerSource::current().start(kPillFrameMs, this, [this] { nextPillFrame(); });
}

void LoginProgressDialog::takeBackdrop() {
  QWidget* owner = parentWidget();
  if (!owner || !showsWideCard()) return;
  const QRect under(owner->mapFromGlobal(pos()), size());
  const int margin = int(2 * kBackdropBlur);
  const QRect around = under.adjusted(-margin, -margin, margin, margin).intersected(owner->rect());
  if (around.isEmpty()) return;
  QImage shot = owner->grab(around).toImage();
  shot.setDevicePixelRatio(1);
  const qreal dpr = owner->devicePixelRatioF();
  const QRect keep(QPoint(int((under.x() - around.x()) * dpr), int((under.y() - around.y()) * dpr)), under.size() * dpr);
  backdrop_ = blurredBackdrop(shot, keep, kBackdropBlur * dpr);
}

void LoginProgressDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  place();
  takeBackdrop();
  if (pillKey_ < 0) notePill();
  if (started_) return;
  started_ = true;
  tickTimer_ = TimerSource::current().start(kTickMs, this, [this] { tick(); });
  QPointer<LoginProgressDialog> self(this);
  auto onEnd = onEnd_;
  spawn(runTask(task_, self, [onEnd](std::exception_ptr err) { onEnd(err); }), this, QStringLiteral("progress task"));
}

void LoginProgressDialog::tick() {
  if (done_) return;
  progress_ = nextProgress(progress_);
  notePill();
  update();
  tickTimer_ = TimerSource::current().start(kTickMs, this, [this] { tick(); });
}

void LoginProgressDialog::finish(std::exception_ptr error) {
  done_ = true;
  isError_ = error != nullptr;
  error_ = error;
  TimerSource::current().cancel(tickTimer_);
  tickTimer_ = 0;
  if (!isError_) progress_ = 1;
  notePill();
  update();
  if (!isError_ && hold_) {
    holdTimer_ = TimerSource::current().start(kHoldMs, this, [this] { end(); });
    return;
  }
  end();
}

void LoginProgressDialog::stepAside() {
  if (ended_) return;
  hold_ = false;
  TimerSource::current().cancel(tickTimer_);
  tickTimer_ = 0;
  TimerSource::current().cancel(holdTimer_);
  holdTimer_ = 0;
  hide();
  if (done_) end();  // its hold was already running
}

void stepAsideRunningProgress(QWidget* window) {
  if (!window) return;
  for (auto* d : window->findChildren<LoginProgressDialog*>(Qt::FindDirectChildrenOnly))
    if (d->isVisible()) d->stepAside();
}

void LoginProgressDialog::end() {
  if (ended_) return;
  ended_ = true;
  // The caller's result is ready before the dialog goes.
  if (onEnd_) onEnd_(error_);
  // The close waits for the next turn of the event loop: a task that ends inside the
  // dialog's own show() (nothing to wait for, or a failure before its first wait)
  // would otherwise hide it before it is registered as modal, and its deletion would
  // then leave the window under it blocked for good.
  QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

void LoginProgressDialog::closeEvent(QCloseEvent* e) {
  if (!ended_) e->ignore();
  else QDialog::closeEvent(e);
}

void LoginProgressDialog::place() {
  QWidget* owner = parentWidget();
  if (!owner) return;
  const QSize s = showsWideCard() ? QSize(420, 64) : QSize(340, 250 + int(steps_.size()) * 32);
  resize(s);
  const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  move(area.center() - QPoint(s.width() / 2, s.height() / 2));
}

void LoginProgressDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const qint64 ms = clock_.elapsed();
  const bool success = done_ && !isError_;
  if (showsWideCard()) {
    // A compact card: spinner or green check, then the title.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!backdrop_.isNull()) {
      // The window beneath, blurred, shows through the card.
      QPainterPath round;
      round.addRoundedRect(card, 16, 16);
      p.save();
      p.setClipPath(round);
      p.drawImage(QRectF(rect()), backdrop_);
      p.restore();
    }
    p.setPen(QPen(t.line, 1));
    p.setBrush(withAlpha(t.card, 0.88));
    p.drawRoundedRect(card, 16, 16);
    const QPointF c(22 + 11, card.center().y());
    if (success) drawCheckCircle(p, QRectF(c.x() - 11, c.y() - 11, 22, 22), successGreen());
    else drawSpinner(p, c, 22, 2.4, ms, kAccent);
    controls::drawText(&p, QRectF(22 + 22 + 14, 0, std::min<qreal>(340, width() - 80), height()), title_,
                       fontPx(14.5, 700), t.ink);
    return;
  }
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(t.line, 1));
  p.setBrush(t.card);
  p.drawRoundedRect(box, 20, 20);
  // The ring.
  const qreal cx = width() / 2.0;
  const QRectF ring(cx - 52 + 2.75, 26 + 2.75, 104 - 5.5, 104 - 5.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(withAlpha(t.line, 0.5), 5.5));
  p.drawEllipse(ring);
  const double shown = success ? 1.0 : progress_;
  p.setPen(QPen(success ? successGreen() : kAccent, 5.5, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(ring, 90 * 16, -int(shown * 360 * 16));
  // The breathing circle inside: 0.97 to 1.05 and back, 2 s each way, eased.
  const double phase = double(ms % 4000) / 2000.0;
  const double x = phase <= 1 ? phase : 2 - phase;
  const double eased = x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2;
  const double scale = 0.97 + (1.05 - 0.97) * eased;
  const QPointF centre(cx, 26 + 52);
  const qreal r = 42 * scale;
  controls::paintShadow(&p, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), r, withAlpha(kAccent, 0.18),
                        QPointF(0, 0), 22, 1);
  p.setPen(Qt::NoPen);
  p.setBrush(t.fill);
  p.drawEllipse(centre, r, r);
  if (success) {
    drawCheckCircle(p, QRectF(centre.x() - 20, centre.y() - 20, 40, 40), successGreen());
  } else {
    static const QPixmap logo(QStringLiteral(":/assets/icon/logo.png"));
    if (!logo.isNull()) {
      QPainterPath clip;
      clip.addEllipse(centre, r, r);
      p.save();
      p.setClipPath(clip);
      p.drawPixmap(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), logo, logo.rect());
      p.restore();
    } else {
      QFont f = fontPx(34, 800);
      p.setFont(f);
      p.setPen(kAccent);
      p.drawText(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QStringLiteral("Q"));
    }
  }
  qreal y = 26 + 104 + 16;
  controls::drawText(&p, QRectF(24, y, width() - 48, 24), title_, fontPx(17, 800), t.ink, 1, Qt::AlignHCenter);
  y += 24 + 6;
  // The percentage pill, cross-fading from the one before while it changes.
  const QFont pf = fontPx(12.5, 800);
  const auto drawPill = [&](const QString& text, qreal opacity) {
    const qreal pw = controls::textWidth(text, pf) + 20;
    const QRectF pill(cx - pw / 2, y, pw, 22);
    p.save();
    p.setOpacity(opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
    p.drawRoundedRect(pill, 11, 11);
    controls::drawText(&p, pill, text, pf, t.primary, 1, Qt::AlignHCenter);
    p.restore();
  };
  if (const std::optional<QString> before = fadingPillText()) {
    const qreal k = std::clamp(double(nowMs() - pillFadeStartMs_) / kPillFadeMs, 0.0, 1.0);
    drawPill(*before, 1 - k);
    drawPill(percentText(), k);
  } else {
    drawPill(percentText(), 1);
  }
  y += 22 + 12;
  // One row per step.
  const int current = currentStep();
  for (int i = 0; i < steps_.size(); ++i) {
    const bool completed = success || i < current;
    const bool running = !done_ && i == current;
    const QRectF icon(24, y + 5, 22, 22);
    if (completed) {
      drawCheckCircle(p, icon.adjusted(1, 1, -1, -1), successGreen());
    } else if (running) {
      drawSpinner(p, icon.center(), 18, 2.4, ms, kAccent);
    } else {
      p.setPen(QPen(t.line, 1.6));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(icon.center(), 9, 9);
    }
    controls::drawText(&p, QRectF(24 + 22 + 12, y + 5, width() - 24 - 22 - 12 - 24, 22), steps_[i],
                       fontPx(14, running ? 700 : 500), completed || running ? t.ink : t.muted);
    y += 32;
  }
}

namespace progress_detail {

QCoro::Task<TaskEnd> runDialog(QWidget* context, QString title, QStringList steps, bool holdOnFinish,
                                          std::function<QCoro::Task<>()> task) {
  auto ended = std::make_shared<NavResultSlot>();
  auto closed = std::make_shared<NavResultSlot>();
  auto error = std::make_shared<std::exception_ptr>();
  auto onEnd = [ended, error](std::exception_ptr e) {
    if (ended->isDone()) return;
    *error = e;
    ended->complete(NavResult{false, std::nullopt});
  };
  QWidget* owner = context ? context->window() : nullptr;
  auto* dialog = new LoginProgressDialog(owner, std::move(title), std::move(steps), holdOnFinish, std::move(task), onEnd);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, closed.get(), [closed] { closed->complete(NavResult{false, std::nullopt}); });
  QObject::connect(dialog, &QObject::destroyed, closed.get(), [closed] { closed->complete(NavResult{true, std::nullopt}); });
  dialog->show();
  // The dialog's end first, then the task's outcome (already there unless the
  // dialog was removed by other means while the task ran).
  auto waitClosed = awaitNavResult(closed);
  co_await waitClosed;
  auto waitEnded = awaitNavResult(ended);
  co_await waitEnded;
  co_return TaskEnd{*error};
}

}  // namespace progress_detail

}  // namespace qirvane
