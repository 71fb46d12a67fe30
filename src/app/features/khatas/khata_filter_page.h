#pragma once
// The khata filter page: the board's filter edited live, section by section (list
// filters that combine freely, money reports that work alone). A change that turns
// other filters off names them in an undo pill for five seconds.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "features/khatas/khata_filter_vm.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class FilterUndoPill;
class KhatasScreen;

// The label of a filter key in the undo pill.
QString filterKeyLabel(const QString& key);

class KhataFilterPage : public QWidget {
  Q_OBJECT
 public:
  explicit KhataFilterPage(KhatasScreen* board, QWidget* parent = nullptr);
  // One change through the board; names what it turned off and offers the undo.
  void change(const QString& key, const std::function<void(KhataFilterVm&)>& mutation);
  void undo();
  const QStringList& displaced() const { return displaced_; }
  bool undoOffered() const { return snap_.has_value(); }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void rebuild();
  void refreshSummary();

  QPointer<KhatasScreen> board_;
  QScrollArea* area_;
  QWidget* body_;
  QLabel* count_;
  QLabel* owed_;
  QWidget* clear_;
  std::optional<KhataFilterSnap> snap_;
  QStringList displaced_;
  QPointer<FilterUndoPill> pill_;
  quint64 hideTimer_ = 0;
};

QCoro::Task<> showKhataFilterPage(KhatasScreen* board);

}  // namespace qirvane
