#pragma once
#include <QStringList>

#include "core/nav/screen.h"

class QListWidget;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

// Picks and orders the sidebar items of one business. "Done" pops the page with
// the chosen list and "more" last; back returns nothing.
class SidebarEditorScreen : public Screen {
  Q_OBJECT
 public:
  SidebarEditorScreen(QString businessId, const QStringList& ids, QWidget* parent = nullptr);
  // The chosen ids without "more".
  const QStringList& selection() const { return sel_; }
  void remove(const QString& key);
  void add(const QString& key);
  void move(int from, int to);
  void finish();

 protected:
  void render() override;

 private:
  QString businessId_;
  QStringList sel_;
  QLabel* title_;
  QPushButton* done_;
  QLabel* onHeading_;
  QLabel* offHeading_;
  QListWidget* chosen_;
  QWidget* moreCard_;
  QLabel* moreIcon_;
  QLabel* moreLock_;
  QWidget* others_;
  QVBoxLayout* othersLayout_;
};

}  // namespace qirvane
