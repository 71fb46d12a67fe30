#pragma once
// "Choose columns": the columns of the khata-list export by group, with a search, all or
// none at once, and the user's own empty columns to fill in by hand on a printed list.
// Every tap lands in the board's export setup at once.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qirvane {

class KhatasScreen;

class KhataColumnPicker : public QWidget {
  Q_OBJECT
 public:
  explicit KhataColumnPicker(KhatasScreen* board, QWidget* parent = nullptr);

  // An own column headed by the trimmed text, chosen at once; nothing for a blank one.
  void addOwnColumn(const QString& heading);

 private:
  void rebuild();
  QPointer<KhatasScreen> board_;
  QLabel* count_ = nullptr;
  QLineEdit* search_ = nullptr;
  QVBoxLayout* list_ = nullptr;
};

QCoro::Task<> showKhataColumnPicker(KhatasScreen* board);

}  // namespace qirvane
