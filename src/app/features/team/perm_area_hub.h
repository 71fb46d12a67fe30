#pragma once
// The front page of a permission catalogue for one team member: the count over every
// area with "Select all" and "Clear", a search over every permission with ranked
// results, and one card per area (icon, count, progress). A card opens the area's
// page: its groups in a check grid, with the area's own "Select all" and "Clear".
#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

#include "core/auth/permissions.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace qirvane {

class PermCheckGrid;
class PermCheckTile;

struct PermHubInputs {
  QList<PermArea> areas;
  std::function<bool(const QString&)> isOn;
  std::function<void(const QString&, bool)> onToggle;
  std::function<void()> onSelectAll;
  std::function<void()> onClear;
  std::function<void(const PermArea&, bool)> onSetArea;
  QString note;
  QString header;
  std::function<QWidget*(const QString& areaId, QWidget* parent)> areaExtras;
  std::function<QString(const QString& areaId)> areaBadge;
};

// One area's card: its icon tile, title, count, badge line and progress bar.
class PermAreaCard : public QAbstractButton {
  Q_OBJECT
 public:
  PermAreaCard(const PermArea& area, QWidget* parent);
  void set(const QString& title, int on, int total, const QString& badge);
  int onCount() const { return on_; }
  int total() const { return total_; }
  const QString& badge() const { return badge_; }
  QSize sizeHint() const override { return {140, 150}; }
  QSize minimumSizeHint() const override { return {80, 150}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  QString title_;
  QString badge_;
  int on_ = 0;
  int total_ = 0;
};

class PermAreaHub : public QWidget {
  Q_OBJECT
 public:
  PermAreaHub(PermHubInputs inputs, QWidget* parent = nullptr);
  // Brings the counts, cards, results and an open area page in line with the inputs.
  void refresh(AppLanguage language, const Strings& s);
  // The note under the count and the header line, in the current language.
  void setTexts(const QString& note, const QString& header);
  // The tile of a key where one is shown: on the open area's page or among the results.
  PermCheckTile* keyTile(const QString& key) const;
  PermAreaCard* areaCard(const QString& areaId) const { return cards_.value(areaId); }
  // Opens an area's page (as a tap on its card does) and goes back to the cards.
  void openArea(const QString& areaId);
  void closeArea();
  QString openAreaId() const { return openArea_; }
  PermCheckGrid* areaGrid() const { return grid_; }
  QLineEdit* search() const { return search_; }
  int onCount() const;
  int keyCount() const;
  bool areaShown(const QString& areaId) const;
  // Cards to a row at a width: 4 from 520 px, else 3.
  static int cardsPerRow(int width) { return width >= 520 ? 4 : 3; }
  int cardColumns() const { return columns_; }
  // The keys matching the query, best first: labels that start with it, labels that
  // hold it, keys that hold it, then the rest (every term found in the row's texts).
  QStringList results(const QString& query) const;
  QWidget* resultsBox() const { return results_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void filter();
  void showResults();
  void layCards();
  void refreshPage();
  PermHubInputs in_;
  QStackedLayout* stack_;
  QWidget* front_;
  QWidget* parked_;
  QLineEdit* search_;
  QLabel* header_;
  QLabel* count_;
  QLabel* note_;
  QLabel* hint_;
  QWidget* results_;
  QVBoxLayout* resultRows_;
  QWidget* cardBox_;
  QGridLayout* cardGrid_;
  const Strings* strings_ = nullptr;
  QPushButton* all_;
  QPushButton* clear_;
  QHash<QString, PermAreaCard*> cards_;
  QHash<QString, PermCheckTile*> resultTiles_;
  QWidget* clicking_ = nullptr;  // the result tile whose click is running
  // The open area's page.
  QWidget* page_;
  QPushButton* back_;
  QLabel* pageIcon_;
  QLabel* pageTitle_;
  QVBoxLayout* pageBody_;
  PermCheckGrid* grid_ = nullptr;
  QString openArea_;
  int columns_ = 0;
  AppLanguage language_ = AppLanguage::en;
};

}  // namespace qirvane
