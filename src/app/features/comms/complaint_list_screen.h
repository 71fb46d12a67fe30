#pragma once
// "/complaints": the complaints of the active business for the staff who handle them.
// A search over the text and the customer's name and phones, status chips with their
// counts, a filter sheet (status, days), the way to one complaint and to a new one.
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/watched_list_model.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class FilterShell;

// What a complaint row and the search know of its customer.
struct ComplaintParty {
  QString name;
  std::optional<QString> photoUrl;
  std::optional<QString> linkedUserId;
  QString haystack;  // name, WhatsApp and phones, lower case
  bool operator==(const ComplaintParty&) const = default;
};
using ComplaintParties = QHash<QString, ComplaintParty>;

// The live customers of a business with their phones, read off the UI thread.
std::shared_ptr<BackgroundWatch<ComplaintParties>> watchComplaintParties(ProviderContainer& container,
                                                                         const QString& businessId);
// Name, WhatsApp and phones, joined by spaces, in lower case.
QString complaintHaystack(const QString& name, const std::optional<QString>& whatsapp, const QStringList& phones);

class ComplaintRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ComplaintRowDelegate(ProviderContainer* container, const ComplaintParties* parties,
                       const WatchedListModel<db::Complaint>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static constexpr int kRowHeight = 132;

 private:
  QPointer<ProviderContainer> container_;
  const ComplaintParties* parties_;
  const WatchedListModel<db::Complaint>* model_;
};

// The filter sheet: status and days; every choice reports the new filter at once.
class ComplaintFilterSheet : public QWidget {
  Q_OBJECT
 public:
  ComplaintFilterSheet(ComplaintListFilter filter, std::function<void(const ComplaintListFilter&)> onChanged,
                       QWidget* parent = nullptr);
  const ComplaintListFilter& filter() const { return filter_; }
  void set(const ComplaintListFilter& filter);
  FilterShell* shell() const { return shell_; }
  // "≤ to", "≥ from", "from – to" or empty.
  static QString dateSummary(const ComplaintListFilter& f);

 private:
  void rebuild();
  static QCoro::Task<> chooseDates(QPointer<ComplaintFilterSheet> self);
  ComplaintListFilter filter_;
  std::function<void(const ComplaintListFilter&)> onChanged_;
  QVBoxLayout* layout_;
  FilterShell* shell_ = nullptr;
};

class ComplaintsScreen : public Screen {
  Q_OBJECT
 public:
  explicit ComplaintsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const ComplaintListFilter& filter() const { return filter_; }
  void setFilter(const ComplaintListFilter& filter);
  QList<db::Complaint> shown() const { return model_->rows(); }
  bool loaded() const { return loaded_; }
  bool allowed() const;
  // The centred text shown instead of the list, empty when the list shows.
  QString messageText() const;
  QStringList chipLabels() const;
  void tapStatusChip(const QString& status);  // none: "All"
  void openFilter();
  void openComplaint(const QString& id);
  bool filterDotShown() const { return filter_.activeCount() > 0; }

  QLineEdit* searchField() const { return search_; }
  QListView* list() const { return list_; }
  QPushButton* newButton() const { return add_; }
  QToolButton* filterButton() const { return filterBtn_; }

 protected:
  void render() override;

 private:
  void rebuildWatches();
  void rebuildList();

  QPointer<ProviderContainer> container_;
  ComplaintListFilter filter_;
  QList<db::Complaint> rows_;
  ComplaintParties parties_;
  bool loaded_ = false;
  std::optional<QString> watchedBiz_;
  std::shared_ptr<BackgroundWatch<QList<db::Complaint>>> listWatch_;
  std::shared_ptr<BackgroundWatch<ComplaintParties>> partiesWatch_;

  WalletAppBar* bar_;
  QToolButton* filterBtn_;
  QWidget* body_;
  QLineEdit* search_;
  QWidget* chips_;
  QHBoxLayout* chipsLayout_;
  QLabel* message_;
  QWidget* empty_;
  QLabel* emptyIcon_;
  QLabel* emptyText_;
  QListView* list_;
  WatchedListModel<db::Complaint>* model_;
  QPushButton* add_;
};

void registerComplaintsScreen(ProviderContainer& container);

}  // namespace qirvane
