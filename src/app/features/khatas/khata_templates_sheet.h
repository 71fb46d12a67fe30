#pragma once
// "Templates": the user's saved export setups, one card each, to apply with a tap or to
// update with the current setup, rename or delete.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace qirvane {

class KhatasScreen;
class ListSheetKeys;

class KhataTemplatesSheet : public QWidget {
  Q_OBJECT
 public:
  // `answer` receives the format of the template the user applies.
  KhataTemplatesSheet(KhatasScreen* board, std::shared_ptr<std::optional<QString>> answer, QWidget* parent = nullptr);

  // The current card the keys move; Enter applies it, Tab reaches the cards' buttons.
  ListSheetKeys* keys() const { return keys_; }

 private:
  void rebuild();
  QList<QWidget*> cards() const;
  ListSheetKeys* keys_ = nullptr;
  QPointer<KhatasScreen> board_;
  QVBoxLayout* col_ = nullptr;
  std::shared_ptr<std::optional<QString>> applied_;
};

// The format of the template the user applied, or none.
QCoro::Task<std::optional<QString>> showKhataTemplatesSheet(KhatasScreen* board);

}  // namespace qirvane
