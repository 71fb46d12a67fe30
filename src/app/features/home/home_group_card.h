#pragma once
// One group block of the home: a titled card of feature doors in one of five looks.
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "core/l10n/strings.h"
#include "features/home/home_catalog.h"
#include "features/home/home_layout.h"

namespace qirvane {

class ProviderContainer;

// The text shown for a stored group title, or none ("@daily" names a built-in heading).
std::optional<QString> homeGroupTitle(const std::optional<QString>& title, const Strings& s);

// Where the cells of a card go for a given inner width.
struct HomeGroupGeometry {
  QList<QRectF> cells;  // one per shown door, in the card's inner coordinates
  qreal cellWidth = 0;  // a
  qreal box = 0;        // icon box (tile), round size (circle), block height (block)
  qreal rowGap = 0;     // space above every row after the first
  qreal height = 0;     // inner height
  int shown = 0;        // doors drawn (the circle look drops some on wide windows)
};
HomeGroupGeometry homeGroupGeometry(HomeTileStyle style, int cols, int count, qreal innerWidth, bool wide);

// The doors of `items` the user may see, with `limit` applied.
QList<HomeDoor> homeShownDoors(const QStringList& items, const HomeAccess& access, std::optional<int> limit);

class HomeGroupCard : public QWidget {
  Q_OBJECT
 public:
  struct Config {
    QStringList items;
    HomeTileStyle style = HomeTileStyle::tile;
    int cols = 4;
    std::optional<QString> title;
    std::optional<int> limit;
    int topPad = 16;
  };
  HomeGroupCard(ProviderContainer& container, Config config, QWidget* parent = nullptr);

  // Optional control over the card's top-right corner (the home's edit pencil).
  void setCorner(QWidget* corner);
  // Reads the access rules and texts again (after a permission or language change).
  void refresh();
  const QList<HomeDoor>& shownDoors() const { return doors_; }
  QString titleText() const { return title_; }
  // The door under a point, or -1.
  int doorAt(const QPoint& pos) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 signals:
  void doorOpened(const QString& id);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  bool wide() const;
  qreal titleHeight() const;
  QRectF cardRect(int w) const;
  HomeGroupGeometry geometry(int w) const;
  void placeCorner();

  QPointer<ProviderContainer> container_;
  Config config_;
  QList<HomeDoor> doors_;
  QString title_;
  QPointer<QWidget> corner_;
};

}  // namespace qirvane
