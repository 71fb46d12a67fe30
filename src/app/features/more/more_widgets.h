#pragma once
// The pieces of the More hub: a tile, a card of tiles, the feature search card and
// the sync rows.
#include <QFrame>
#include <QSet>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/common/home/home_catalog.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QProgressBar;
class QPushButton;

namespace qirvane {

class AppDb;
class ProviderContainer;
class Strings;

// The boot's database, or none (a frame built without an account).
AppDb* moreDbOf(ProviderContainer* container);

// One entry: a tinted icon square, the title, an optional caption and something at
// the end (a chevron when nothing is given). The whole tile is one button.
class MoreTile : public QFrame {
  Q_OBJECT
 public:
  MoreTile(const QString& icon, const QColor& tint, const QString& title, const QString& caption,
           std::function<void()> onTap, QWidget* parent = nullptr);
  QString title() const;
  QString caption() const;
  void setTitleColor(const QColor& color);
  void setTrailing(QWidget* trailing);  // replaces the chevron
  void tap();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* title_;
  QLabel* caption_;
  QWidget* trailing_;
  std::function<void()> onTap_;
  bool hover_ = false;
};

// A rounded card holding widgets one under the other with thin lines between them.
class MoreCard : public QFrame {
  Q_OBJECT
 public:
  explicit MoreCard(QWidget* parent = nullptr);
  void add(QWidget* row, bool divider = true);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVBoxLayout* column_;
};

// A small caption over a group of tiles.
QLabel* moreSectionCaption(const QString& text, QWidget* parent);
// The count badge that stands for the chevron.
QWidget* moreCountBadge(qint64 count, QWidget* parent);

// The feature search box and its results (at most 8), opening a hit as its home door.
class FeatureSearchCard : public QFrame {
  Q_OBJECT
 public:
  FeatureSearchCard(ProviderContainer& container, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  // The door ids shown, best first.
  QStringList hitIds() const { return hitIds_; }
  bool resultsShown() const;
  QString emptyText() const;
  void choose(const QString& doorId);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void rerank();
  // One rerank after the present notification round.
  void rerankSoon();
  // Reranks whenever the right `key` changes (listened to once).
  void followPerm(const QString& key);
  QPointer<ProviderContainer> container_;
  QSet<QString> watchedPerms_;
  bool rerankQueued_ = false;
  QLineEdit* field_;
  QToolButton* clear_;
  QFrame* box_;
  QVBoxLayout* rows_;
  QLabel* empty_;
  QList<HomeDoor> hits_;
  QStringList hitIds_;
};

// The sync rows at the top of the hub: first download, or the waiting, stuck and photo rows.
class MoreSyncRows : public QFrame {
  Q_OBJECT
 public:
  MoreSyncRows(ProviderContainer& container, QWidget* parent = nullptr);
  ~MoreSyncRows() override;
  bool firstDownload() const { return firstDownload_; }
  QString statusTitle() const;
  QString statusCaption() const;
  bool stuckShown() const;
  QString photoTitle() const;
  // Puts stuck changes back in line, then runs a sync when there is an engine.
  void retry();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void render();
  struct Impl;
  std::unique_ptr<Impl> d_;
  bool firstDownload_ = false;
};

}  // namespace qirvane
