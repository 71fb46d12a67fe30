#pragma once
// The page where the owner picks and orders the home shortcuts of one business.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/nav/screen.h"

class QVBoxLayout;

namespace qirvane {

// Moves the id at `from` so that it lands before what stood at `to` (positions
// counted in the list before the move; a move down lowers `to` by one).
QStringList moveShortcut(QStringList ids, int from, int to);

class EditShortcutsPage : public Screen {
  Q_OBJECT
 public:
  EditShortcutsPage(const QString& businessId, const QStringList& ids, int windowWidth, QWidget* parent = nullptr);
  const QStringList& working() const { return working_; }
  int maxCount() const { return max_; }

  void removeAt(int i);
  void add(const QString& id);
  void move(int from, int to);
  // The row at `from` let go at `bodyY` of the list: it moves to where it fell.
  void dropAt(int from, int bodyY);

 signals:
  void done(const QStringList& ids);

 protected:
  void render() override;

 private:
  QString businessId_;
  QStringList working_;
  int max_;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
};

}  // namespace qirvane
