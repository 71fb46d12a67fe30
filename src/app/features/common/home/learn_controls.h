#pragma once
// What every learn view shares: handing a video or an article to the browser, the
// duration text, the thumbnails (the placeholder, then the picture once it has come over
// the network; the mark when it cannot), the "NEW" badge, the pulsing dot, the category chip, the cards and rows of
// videos and articles, section headers and the follow row.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/repos/learn_repo.h"
#include "core/repos/remote_content.h"

class QLabel;
class QPainter;
class QVariantAnimation;

namespace qirvane {

class RemotePictures;

// A picture a thumbnail draws once it has arrived: its address and where it comes from.
class LearnPictureSlot {
 public:
  // Repaints the owner when the address's fetch ends; a later call replaces the address.
  void follow(QWidget* owner, RemotePictures* source, const QString& url);
  QImage image() const;
  bool failed() const;
  const QString& url() const { return url_; }

 private:
  QPointer<RemotePictures> source_;
  QString url_;
  QMetaObject::Connection watch_;
};

// Draws a picture over the whole box, its middle kept when the shapes differ.
void drawPictureCovering(QPainter& p, const QRectF& box, const QImage& image);

class AutoText;
class ProviderContainer;

// "0:05", "12:05", "1:02:05"; "" for zero or fewer seconds.
QString formatDuration(qint64 seconds);

// Opens the watch page outside the program; a successful hand-over marks the video
// watched, a failed one snacks "No internet — connect to watch the video" on `from`
// (when it is still there).
QCoro::Task<> openLearnVideo(QPointer<QWidget> from, QPointer<ProviderContainer> container, LearnVideo video);
// Opens an article; one more try when the first attempt fails outright.
QCoro::Task<> openArticle(QPointer<QWidget> from, QString url);
// Opens any link; reports nothing.
QCoro::Task<> openExternal(QString url);

// The follow links, in the row's order.
struct LearnFollowLink {
  const char* network;  // "youtube", "facebook", "instagram", "tiktok", "whatsapp"
  const char* url;
};
const QList<LearnFollowLink>& learnFollowLinks();

// A widget the whole of which is one tap target (pointing hand, Enter and Space).
class LearnTapArea : public QWidget {
  Q_OBJECT
 public:
  explicit LearnTapArea(QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::function<void()> onTap_;
};

// A video's picture box at the given aspect (width / height): placeholder, the video
// mark, the watched veil, the play button, the duration label and the "NEW" badge.
class LearnThumb : public QWidget {
  Q_OBJECT
 public:
  LearnThumb(const LearnVideo& video, double aspect, bool watched, bool isNew, QWidget* parent = nullptr);
  bool watched() const { return watched_; }
  bool isNew() const { return new_; }
  QString durationText() const { return formatDuration(durationSeconds_); }
  // The video's picture from the network, drawn over the placeholder once it is here.
  void showPicture(RemotePictures* source, const QString& url) { picture_.follow(this, source, url); }
  bool pictureShown() const { return !picture_.image().isNull(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return int(w / aspect_); }
  QSize sizeHint() const override { return {160, int(160 / aspect_)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double aspect_;
  bool watched_;
  bool new_;
  qint64 durationSeconds_;
  LearnPictureSlot picture_;
};

// An article's picture box (1200:630): placeholder, the preview picture, or a book mark
// when it cannot come.
class BlogArticleThumb : public QWidget {
  Q_OBJECT
 public:
  explicit BlogArticleThumb(int radius, QWidget* parent = nullptr);
  void showPicture(RemotePictures* source, const QString& url) { picture_.follow(this, source, url); }
  bool pictureShown() const { return !picture_.image().isNull(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return w * 630 / 1200; }
  QSize sizeHint() const override { return {240, 126}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int radius_;
  LearnPictureSlot picture_;
};

// A small red dot whose opacity breathes between 55% and 100%.
class LearnPulseDot : public QWidget {
  Q_OBJECT
 public:
  explicit LearnPulseDot(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {12, 12}; }
  QVariantAnimation* animation() const { return anim_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QVariantAnimation* anim_;
};

// A small pill with text: the article's category, or a selectable filter chip.
class LearnChip : public LearnTapArea {
  Q_OBJECT
 public:
  LearnChip(const QString& label, bool selectable, QWidget* parent = nullptr);
  QString label() const { return label_; }
  void setSelected(bool on);
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
  bool selectable_;
  bool selected_ = false;
};

// The flags a card needs from the providers.
struct LearnFlags {
  QSet<QString> watched;
  QSet<QString> fresh;
};

// A 16:9 (or 9:16 for shorts) thumbnail with the title under it; opens the video.
class LearnVideoCard : public LearnTapArea {
  Q_OBJECT
 public:
  LearnVideoCard(const LearnVideo& video, int width, bool isShort, const LearnFlags& flags,
                 QPointer<ProviderContainer> container, QWidget* parent = nullptr);
  const LearnVideo& video() const { return video_; }
  LearnThumb* thumb() const { return thumb_; }

 private:
  LearnVideo video_;
  LearnThumb* thumb_;
};

// One row of a video list: optional number, small thumbnail, title and either
// "Watched" or the duration.
class LearnVideoTile : public LearnTapArea {
  Q_OBJECT
 public:
  LearnVideoTile(const LearnVideo& video, std::optional<int> number, const LearnFlags& flags,
                 QPointer<ProviderContainer> container, QWidget* parent = nullptr);
  const LearnVideo& video() const { return video_; }
  QString numberText() const;
  QString statusText() const;

 private:
  LearnVideo video_;
  QLabel* number_ = nullptr;
  QLabel* status_ = nullptr;
};

// An article as a card (fixed width) or as a list row; both open the article.
class BlogArticleView : public LearnTapArea {
  Q_OBJECT
 public:
  BlogArticleView(const BlogPost& post, bool row, const QString& language, QPointer<ProviderContainer> container,
                  QWidget* parent = nullptr);
  const BlogPost& post() const { return post_; }
  QString titleText() const;
  BlogArticleThumb* thumb() const { return thumb_; }

 private:
  BlogPost post_;
  AutoText* title_;
  BlogArticleThumb* thumb_;
};

// A section's title with an optional text button ("See all", "View more").
QWidget* learnSectionHeader(const QString& title, const QString& actionLabel, std::function<void()> action,
                            QWidget* parent);
// "Follow Qirvane" and the five round buttons.
QWidget* learnFollowRow(const QString& title, QWidget* parent);

// A rounded card of the learn pages: the hero gradient, or the plain card with its line.
class LearnPanel : public QWidget {
 public:
  explicit LearnPanel(QWidget* parent, bool hero = false) : QWidget(parent), hero_(hero) {}

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool hero_;
};

// A word-wrapped label in the wallet font, of the given size, weight and colour.
QLabel* learnTextLabel(const QString& text, QWidget* parent, qreal px, int weight, const QColor& color, bool centred = false);

}  // namespace qirvane
