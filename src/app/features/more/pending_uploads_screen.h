#pragma once
// "/more/pending-uploads": the changes saved on this device and not yet on the server,
// one card per user action, under the changes the server refused ("Send again", and a
// way to clear that list). Read and described off the UI thread; the shown list stays
// until the next one is ready.
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "features/common/kit/watched_list_model.h"
#include "features/more/pending_uploads_logic.h"

class QLabel;
class QListView;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

struct PendingItem {
  enum class Kind { refusedHeader, refusedWhy, refusal, gap, header, action };
  Kind kind = Kind::action;
  std::optional<db::SyncRefusal> refusal;
  std::optional<PendingCard> card;
  QString key() const;
};
QList<PendingItem> pendingItems(const PendingSnapshot& snap);

class PendingRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  PendingRowDelegate(const WatchedListModel<PendingItem>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The card's area inside a row; the button's area of a refusal or of the header.
  static QRect cardRect(const QRect& row);
  static QRect buttonRect(const QRect& row, const QString& text);

 private:
  const WatchedListModel<PendingItem>* model_;
};

class PendingUploadsScreen : public Screen {
  Q_OBJECT
 public:
  explicit PendingUploadsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool loaded() const { return loaded_; }
  bool emptyShown() const;
  const QList<PendingItem>& items() const { return model_->rows(); }
  QListView* list() const { return list_; }
  // The row actions, as their taps run them.
  void clearRefused();
  void sendAgain(qint64 seq);
  // Opens what the action's card names; false when the card opens nothing.
  bool open(const QString& actionKey);

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void follow();
  void tapAt(const QPoint& at);
  QPointer<ProviderContainer> container_;
  WalletAppBar* bar_;
  QListView* list_;
  WatchedListModel<PendingItem>* model_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* emptyText_;
  std::shared_ptr<BackgroundWatch<PendingSnapshot>> watch_;
  QString followed_;
  bool loaded_ = false;
  bool outboxEmpty_ = true;
};

void registerPendingUploadsScreen(ProviderContainer& container);

}  // namespace qirvane
