#pragma once
// The home screen's learn block: one call to action a day in a fixed order per user,
// then, once every one is done, a video published within the last 30 hours. The
// user's place is the per-user preference "learn_cta_state"; what was shown, tapped
// and closed is reported without waiting.
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/repos/learn_cta.h"
#include "features/common/home/learn_controls.h"

namespace qirvane {

class ProviderContainer;

class LearnCtaCard : public QWidget {
  Q_OBJECT
 public:
  // fallback: shown when there is neither a call to action nor a new video; none
  // takes no space then.
  LearnCtaCard(ProviderContainer& container, QWidget* fallback = nullptr, QWidget* parent = nullptr);

  const std::optional<LearnCta>& cta() const { return cta_; }
  const std::optional<LearnVideo>& newVideo() const { return newVideo_; }
  const LearnCtaState& state() const { return state_; }
  // Decides what to show today; a call while one runs returns at once.
  QCoro::Task<> resolve();
  void tapCta();
  void dismissCta();
  void tapNewVideo();
  void dismissNewVideo();
  // The preview of the layout editor ignores every tap.
  void setPreview(bool preview) { preview_ = preview; }
  QSize sizeHint() const override;
  // The call to action's picture, or the new video's thumbnail, is drawn: it has come.
  bool pictureShown() const { return !picture_.image().isNull(); }
  // The new video's title as drawn: at most two lines.
  QStringList newVideoTitleLines() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void persist(LearnCtaState next);
  void relook();
  QRect closeRect() const;
  int newVideoHeight() const;
  QPointer<ProviderContainer> container_;
  QPointer<QWidget> fallback_;
  std::optional<LearnCta> cta_;
  std::optional<LearnVideo> newVideo_;
  LearnCtaState state_;
  bool busy_ = false;
  bool preview_ = false;
  LearnPictureSlot picture_;
};

// The card as the home layout editor previews it: taps ignored, and a fixed banner
// in its place when the real card has nothing to show.
LearnCtaCard* newHomeLearnPreview(ProviderContainer& container, QWidget* parent);

}  // namespace qirvane
