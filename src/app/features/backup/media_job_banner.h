#pragma once
// The state of the running or finished backup job, one tinted row above the content
// of the backup screen and of both home shells; it takes no space without a job.
#include <QPointer>
#include <QWidget>

#include "core/backup/media_job.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace qirvane {

class AutoText;
class ProviderContainer;

// The texts and colour of the banner for a state.
struct MediaJobBannerView {
  QString title;
  QString subtitle;  // empty: no second line
  enum class Tone { danger, primary, success } tone = Tone::success;
  enum class Lead { progress, error, pause, ready, done } lead = Lead::done;
  bool indeterminate = false;
  bool stop = false, retry = false, save = false, close = false;
};
MediaJobBannerView mediaJobBannerView(const backup::MediaJobState& s);

class MediaJobBanner : public QWidget {
  Q_OBJECT
 public:
  explicit MediaJobBanner(ProviderContainer& container, QWidget* parent = nullptr);
  // For a controller of its own (tests).
  explicit MediaJobBanner(backup::MediaJobController* controller, QWidget* parent = nullptr);
  const MediaJobBannerView& view() const { return view_; }
  void refresh();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void build();
  QPointer<backup::MediaJobController> controller_;
  MediaJobBannerView view_;
  QLabel* lead_ = nullptr;
  QWidget* spinner_ = nullptr;  // the job's ring: its share done, or turning while unknown
  AutoText* title_ = nullptr;     // one line, cut with an ellipsis
  AutoText* subtitle_ = nullptr;  // at most two lines
  QPushButton* stop_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* save_ = nullptr;
  QToolButton* close_ = nullptr;
};

}  // namespace qirvane
