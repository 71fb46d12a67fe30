#pragma once
// Small pictures of a home layout: the grey stand-in of one non-group block and the
// whole layout drawn as a phone screen (the cards of the "Home style" sheet).
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "features/common/home/home_layout.h"

namespace qirvane {

class ProviderContainer;

// The stand-in of a money, calling, learn or live-card block; a group draws nothing.
class HomeBlockGhost : public QWidget {
  Q_OBJECT
 public:
  HomeBlockGhost(HomeBlockKind kind, QStringList cards, QWidget* parent = nullptr);
  // The money cards drawn large ("sales", "cashinhand", ...) and those paired in one row.
  static QStringList largeCards(const QStringList& cards);
  static QStringList pairedCards(const QStringList& cards);
  // The height the stand-in takes.
  static int ghostHeight(HomeBlockKind kind, const QStringList& cards);
  QSize sizeHint() const override { return QSize(328, ghostHeight(kind_, cards_)); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  HomeBlockKind kind_;
  QStringList cards_;
};

// A whole layout as a phone screen of 360 points, scaled to the picture's width and
// cut at its height; the bottom menu strip is laid over the bottom edge when the
// layout has one. It takes no input.
class HomeLayoutThumb : public QWidget {
  Q_OBJECT
 public:
  HomeLayoutThumb(ProviderContainer& container, HomeLayout layout, int width, int height, QWidget* parent = nullptr);
  static constexpr int kPhoneWidth = 360;
  qreal scale() const { return qreal(width()) / kPhoneWidth; }
  // The phone page (built once, never shown on its own).
  QWidget* page();
  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  QPointer<ProviderContainer> container_;
  HomeLayout layout_;
  QWidget* page_ = nullptr;
  QPixmap picture_;
};

}  // namespace qirvane
