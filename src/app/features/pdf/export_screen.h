#pragma once
// The export screen: the active business's customers or guarantors as one CSV file,
// handed to the share sheet.
#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"

class QLabel;
class QToolButton;

namespace qirvane {

class AutoText;
class ProviderContainer;
class TurningRing;

// One choice of the list: icon, title and subtitle; the whole row is the button.
class ExportTile : public QAbstractButton {
  Q_OBJECT
 public:
  ExportTile(QString icon, QWidget* parent);
  void setTexts(const QString& title, const QString& subtitle);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString icon_;
  QLabel* iconLabel_;
  AutoText* title_;
  AutoText* subtitle_;
};

class ExportScreen : public Screen {
  Q_OBJECT
 public:
  enum class Kind { customers, guarantors };
  ExportScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool busy() const { return state_.busy; }
  // The file name of a choice, dated on the day the screen was last built.
  QString fileNameFor(Kind kind) const;
  // Starts an export unless one is running.
  void choose(Kind kind);

 protected:
  void render() override;

 private:
  QCoro::Task<> exportFile(Kind kind);
  // Whether the signed-in member may export ("export_data"), read afresh each time.
  bool allowed() const;

  struct State {
    bool busy = false;
    QString date;  // yyyy-MM-dd, local
  } state_;
  QPointer<ProviderContainer> container_;
  QToolButton* back_;
  AutoText* title_;
  QWidget* list_;
  QLabel* section_;
  ExportTile* customers_;
  ExportTile* guarantors_;
  TurningRing* progress_;
  QLabel* accessOff_;
};

}  // namespace qirvane
