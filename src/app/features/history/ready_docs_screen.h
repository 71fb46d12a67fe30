#pragma once
// "/ready-documents": the signed-in staff member's approved document requests not yet
// used, each with a Download that makes the document at once, and the requests still
// waiting for the owner.
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "core/hooks/ready_doc_makers.h"
#include "core/providers/provider_container.h"
#include "db/tables/action_approvals.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QListView;

namespace qirvane {

class WalletAppBar;

struct ReadyDocItem {
  enum class Type { header, ready, waiting };
  Type type = Type::header;
  QString key;
  QString header;
  std::optional<db::ActionApproval> request;
};

class ReadyDocDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ReadyDocDelegate(const WatchedListModel<ReadyDocItem>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static QRect downloadRect(const QRect& rect);

 private:
  const WatchedListModel<ReadyDocItem>* model_;
};

class ReadyDocumentsScreen : public Screen {
  Q_OBJECT
 public:
  explicit ReadyDocumentsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ReadyDocumentsScreen() override;

  bool loaded() const { return readyLoaded_ && waitingLoaded_; }
  QList<ReadyDocItem> items() const { return model_->rows(); }
  QString emptyText() const;
  // A tap on a ready card: the download for a kind made here, else the hint.
  void open(const QString& requestId);
  // Runs the download of a ready request; the request is marked used only when a
  // document was made.
  void download(const QString& requestId);
  // The number of downloads under way (tests wait for them).
  int running() const { return running_; }
  QListView* list() const { return list_; }

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  friend QCoro::Task<> readyDocDownloadTask(QPointer<ReadyDocumentsScreen> self, db::ActionApproval request);
  void rebuild();
  std::optional<db::ActionApproval> readyOf(const QString& id) const;

  QPointer<ProviderContainer> container_;
  QString businessId_;
  QString userId_;
  QList<db::ActionApproval> ready_;
  QList<db::ActionApproval> waiting_;
  bool readyLoaded_ = false;
  bool waitingLoaded_ = false;
  int running_ = 0;
  std::shared_ptr<void> readyWatch_;
  std::shared_ptr<void> waitingWatch_;

  WalletAppBar* bar_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* emptyTitle_;
  QLabel* emptyHint_;
  QListView* list_;
  WatchedListModel<ReadyDocItem>* model_;
};

void registerReadyDocumentsScreen(ProviderContainer& container);

}  // namespace qirvane
