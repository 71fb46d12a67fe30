/*
 * Shows the state of a backup job as a row with a lead mark, two texts and the buttons that fit
 * the state. mediaJobBannerView() makes all choices from the state alone, and refresh() applies
 * them to widgets that build() creates once. refresh() runs at construction and on every
 * stateChanged signal, and hides the row when there is no controller or no state. The buttons only
 * call the controller and never change the row themselves.
 */
#include "features/backup/media_job_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/media_job_provider.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

// An error or a pause sets the danger tone even while running is true, whereas the lead mark asks
// for running first. The buttons depend on running, paused and readyPath, not on the error.
MediaJobBannerView mediaJobBannerView(const backup::MediaJobState& s) {
  MediaJobBannerView v;
  v.title = s.title;
  // The second percent sign is followed by no digit, so arg() leaves it as text. A fraction of
  // 0.375 rounds to 38%. Without a total there is no share to show.
  if (s.running && s.total > 0) v.title += QStringLiteral(" · %1%").arg(std::lround(s.fraction() * 100));
  if (s.error) {
    v.subtitle = *s.error;
  } else if (s.running || s.paused) {
    QStringList parts;
    if (s.note && !s.note->isEmpty()) parts << *s.note;
    // The count also appears while paused, when the title carries no percentage: 3 done of 8 gives
    // "3/8", after the note if there is one.
    if (s.total >= 1) parts << QStringLiteral("%1/%2").arg(s.done).arg(s.total);
    v.subtitle = parts.join(QStringLiteral(" · "));
  } else {
    // "Done" stands in only for an absent note. A note that is present but empty stays empty, and
    // refresh() then hides the second line.
    v.subtitle = s.note.value_or(QStringLiteral("Done"));
  }
  v.tone = (s.error || s.paused) ? MediaJobBannerView::Tone::danger
           : s.running           ? MediaJobBannerView::Tone::primary
                                 : MediaJobBannerView::Tone::success;
  if (s.running) {
    v.lead = MediaJobBannerView::Lead::progress;
    v.indeterminate = s.total < 1;
    v.stop = true;
  } else {
    // The first match wins: error, pause, ready, done. A failed job that still has a ready file
    // therefore shows the error mark, yet keeps its Save button.
    v.lead = s.error ? MediaJobBannerView::Lead::error
             : s.paused ? MediaJobBannerView::Lead::pause
             : s.readyPath ? MediaJobBannerView::Lead::ready
                           : MediaJobBannerView::Lead::done;
    v.retry = s.paused;
    v.save = s.readyPath.has_value();
    v.close = true;
  }
  return v;
}

namespace {
// A circular progress mark: the share done as an arc from the top, clockwise, over a
// faint track; with no share known, the turning arc.
class JobRing : public QWidget {
 public:
  explicit JobRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mediaJobRing"));
    setFixedSize(22, 22);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // No fraction selects the turning arc in paintEvent(); a number selects the track and the share.
  void set(std::optional<qreal> fraction, const QColor& color) {
    fraction_ = fraction;
    color_ = color;
    update();
  }
  std::optional<qreal> fraction() const { return fraction_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 2.5;
    // The pen is centred on the outline, so half of its 2.5 lies outside the box. The inset leaves
    // a 17 by 17 box within the 22 by 22 widget, and neither the stroke nor its round cap is
    // clipped.
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    if (!fraction_) {
      paintTurningArc(p, this, box, stroke, color_);
      return;
    }
    QColor track = color_;
    track.setAlphaF(0.2);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(box);
    p.setPen(QPen(color_, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. 90 *
    // 16 is the top, and a negative span runs clockwise: a fraction of 0.25 gives -1440, a quarter
    // turn. The clamp keeps a fraction outside 0 to 1 from drawing backwards or past a full
    // circle.
    p.drawArc(box, 90 * 16, -int(std::lround(std::clamp(*fraction_, 0.0, 1.0) * 360 * 16)));
  }

 private:
  std::optional<qreal> fraction_;
  QColor color_;
};

QColor toneColor(MediaJobBannerView::Tone t) {
  switch (t) {
    case MediaJobBannerView::Tone::danger: return sky().bad;
    case MediaJobBannerView::Tone::primary: return sky().primary;
    case MediaJobBannerView::Tone::success: return sky().good;
  }
  return sky().good;
}
}  // namespace

namespace {
// The container's controller; none without an account database (signed out).
backup::MediaJobController* bannerControllerOf(ProviderContainer& container) {
  // A failed read becomes a null controller, which the constructor and refresh() accept: nothing
  // is connected and the row stays hidden.
  try {
    return &container.read(mediaJobProvider);
  } catch (const std::exception&) {
    return nullptr;
  }
}
}  // namespace

MediaJobBanner::MediaJobBanner(ProviderContainer& container, QWidget* parent)
    : MediaJobBanner(bannerControllerOf(container), parent) {}

MediaJobBanner::MediaJobBanner(backup::MediaJobController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("MediaJobBanner"));
  // build() has to come before refresh(), which uses the widgets without checking them. The direct
  // refresh() call shows a job that was already there, since the signal reports only later
  // changes.
  build();
  if (controller_) connect(controller_, &backup::MediaJobController::stateChanged, this, &MediaJobBanner::refresh);
  refresh();
}

void MediaJobBanner::build() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 8, 8);
  row->setSpacing(10);
  // The lead icon and the ring have the same fixed size and refresh() shows one of them at a time,
  // so the texts do not shift when the mark changes.
  lead_ = new QLabel(this);
  lead_->setFixedSize(22, 22);
  spinner_ = new JobRing(this);
  row->addWidget(lead_, 0, Qt::AlignVCenter);
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  title_ = new AutoText(this);
  title_->setObjectName(QStringLiteral("mediaJobTitle"));
  subtitle_ = new AutoText(this);
  subtitle_->setObjectName(QStringLiteral("mediaJobSubtitle"));
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  // Each call appends its button to the row, so the order of the calls is the order on screen.
  auto button = [this, row](const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    row->addWidget(b);
    return b;
  };
  stop_ = button(QStringLiteral("mediaJobStop"), QStringLiteral("Stop"));
  retry_ = button(QStringLiteral("mediaJobRetry"), QStringLiteral("Retry"));
  save_ = button(QStringLiteral("mediaJobSave"), QStringLiteral("Save"));
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("mediaJobClose"));
  close_->setAutoRaise(true);
  close_->setToolTip(QStringLiteral("Close"));
  row->addWidget(close_);
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->cancel();
  });
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (!controller_) return;
    QPointer<backup::MediaJobController> c = controller_;
    // The pointer is a parameter rather than a capture: a coroutine copies its parameters into its
    // frame, while captures would end with the temporary lambda. The check inside covers a
    // controller that is gone before the body runs.
    spawn([](QPointer<backup::MediaJobController> c) -> QCoro::Task<> {
      if (c) co_await c->resumeBackup();
    }(c), this, QStringLiteral("backup retry"));
  });
  connect(save_, &QPushButton::clicked, this, [this] {
    if (controller_) spawn(controller_->saveReady(), this, QStringLiteral("backup save"));
  });
  connect(close_, &QToolButton::clicked, this, [this] {
    if (!controller_) return;
    // Closing a row with a ready file discards that file; any other state is only dismissed.
    if (controller_->state() && controller_->state()->readyPath) controller_->discardReady();
    else controller_->dismiss();
  });
}

void MediaJobBanner::refresh() {
  const std::optional<backup::MediaJobState> s = controller_ ? controller_->state() : std::nullopt;
  setVisible(s.has_value());
  // Without a state the row is hidden, and view_ keeps its last values.
  if (!s) return;
  view_ = mediaJobBannerView(*s);
  const QColor c = toneColor(view_.tone);
  QFont tf = font();
  tf.setPixelSize(13);
  tf.setBold(true);
  title_->setContent(controls::labelContent(view_.title, tf, sky().ink, 1));
  QFont sf = font();
  sf.setPixelSize(11);
  subtitle_->setContent(controls::labelContent(view_.subtitle, sf, sky().muted, 2));
  subtitle_->setVisible(!view_.subtitle.isEmpty());
  const bool progress = view_.lead == MediaJobBannerView::Lead::progress;
  spinner_->setVisible(progress);
  lead_->setVisible(!progress);
  if (progress) {
    // The cast holds because build() assigns a JobRing to spinner_ and nothing replaces it.
    static_cast<JobRing*>(spinner_)->set(view_.indeterminate ? std::nullopt : std::optional<qreal>(s->fraction()), c);
  } else {
    const QString icon = view_.lead == MediaJobBannerView::Lead::error   ? QStringLiteral("outlined/error")
                         : view_.lead == MediaJobBannerView::Lead::pause ? QStringLiteral("outlined/pause")
                         : view_.lead == MediaJobBannerView::Lead::ready ? QStringLiteral("outlined/download_done")
                                                                         : QStringLiteral("round/check");
    // The colour is part of the pixmap, so the icon is made again on each refresh to follow the
    // tone and the screen's pixel ratio.
    lead_->setPixmap(IconRegistry::pixmap(icon, 22, c, devicePixelRatioF()));
  }
  close_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted, devicePixelRatioF())));
  stop_->setVisible(view_.stop);
  retry_->setVisible(view_.retry);
  save_->setVisible(view_.save);
  close_->setVisible(view_.close);
  // The buttons speak in the banner's tone.
  for (QPushButton* b : {stop_, retry_, save_})
    if (b->property("qirvaneInk").value<QColor>() != c) {
      // Setting a dynamic property does not repaint the button by itself, hence the update().
      // Comparing first avoids repaints when the tone is unchanged.
      b->setProperty("qirvaneInk", c);
      b->update();
    }
  update();
}

void MediaJobBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor c = toneColor(view_.tone);
  c.setAlphaF(0.08);
  p.fillRect(rect(), c);
}

}  // namespace qirvane
