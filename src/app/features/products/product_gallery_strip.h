#pragma once
// The product page's photos: a strip of pages, one photo a page, turned by a sideways
// drag or wheel (or a dot under it); a tap on a photo opens it whole.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "features/common/kit/swipe_turn.h"

class QPushButton;
class QVariantAnimation;

namespace qirvane {

class ProviderContainer;
class R2Image;

class ProductGalleryStrip : public QWidget {
  Q_OBJECT
 public:
  ProductGalleryStrip(ProviderContainer& container, QStringList photos, int index, QWidget* parent = nullptr);

  int index() const { return index_; }
  // Turns to a page, gliding there.
  void turnTo(int index);
  QWidget* view() const { return view_; }
  const QList<QPushButton*>& dots() const { return dots_; }
  // The page shown changed; a tap opened the photo of this page.
  std::function<void(int index)> onIndex;
  std::function<void(int index)> onTap;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void place();
  void paintDots();
  // The page moves by `step`, from wherever the finger left it.
  void settle(int step);
  // Brings the shown photo back to rest over `ms` (at once for 0).
  void glideHome(int ms);

  QStringList photos_;
  int index_ = 0;
  double offset_ = 0;  // how far the strip stands past the page, -1 to 1 pages
  QWidget* view_ = nullptr;
  QList<R2Image*> pages_;
  QList<QPushButton*> dots_;
  SwipeTurn swipe_;
  QVariantAnimation* glide_ = nullptr;
};

}  // namespace qirvane
