/*
 * Declares two screens built around one shared decision: customerComplaintBody takes the loading
 * state of the party and of the hidden keys and answers which of four bodies to show. Each screen
 * carries its own set of the matching fields, from party_ to hiddenKeys_, and a body_ of the
 * answer's type. They share no state with each other, so a new input to the decision needs a field
 * in both classes.
 */
#pragma once
// The customer's complaints with the active shop: "/customer-complaints" lists them,
// newest first, with their status; "/customer-complaint-new" opens one (always
// "pending") with an optional title, the description and up to six photos. Both keep
// to the shop's choice of hiding complaints from this customer.
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "db/tables/complaints.h"
#include "db/tables/parties.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
template <typename Row>
class WatchedListModel;

// What the gate and the party leave a customer complaint screen to show.
enum class CustomerComplaintBody { loading, noParty, hidden, content };
// hiddenKeys is optional so that having no set can be told apart from having an empty one. Loading
// and failure come in as flags of their own, not as special contents of the set.
CustomerComplaintBody customerComplaintBody(bool partyLoading, bool hasParty, bool keysLoading, bool keysFailed,
                                            const std::optional<QSet<QString>>& hiddenKeys);

class CustomerComplaintsScreen : public Screen {
  Q_OBJECT
 public:
  explicit CustomerComplaintsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  CustomerComplaintBody body() const { return body_; }
  bool loaded() const { return loaded_; }
  int complaintCount() const;
  QListView* list() const { return list_; }
  QPushButton* fab() const { return fab_; }
  QPushButton* emptyButton() const { return emptyButton_; }
  QString messageText() const;

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void follow();
  QPointer<ProviderContainer> container_;
  std::optional<db::Party> party_;
  // Starts true, like keysLoading_, and body_ starts as loading, so a screen that has received
  // nothing yet does not read as having no party.
  bool partyLoading_ = true;
  QString watchedParty_;
  bool keysLoading_ = true;
  bool keysFailed_ = false;
  std::optional<QSet<QString>> hiddenKeys_;
  bool loaded_ = false;
  CustomerComplaintBody body_ = CustomerComplaintBody::loading;

  // The widget pointers without an initial value must be set by the constructor before render() or
  // resizeEvent() can read them.
  WalletAppBar* bar_;
  QWidget* loading_;
  QLabel* message_;
  QWidget* empty_;
  QLabel* emptyText_;
  QLabel* emptyIcon_;
  QPushButton* emptyButton_;
  QListView* list_;
  QPushButton* fab_;
  WatchedListModel<db::Complaint>* model_ = nullptr;
};

class CustomerComplaintNewScreen : public Screen {
  Q_OBJECT
 public:
  explicit CustomerComplaintNewScreen(ProviderContainer& container, QWidget* parent = nullptr);
  static constexpr int kMaxPhotos = 6;

  CustomerComplaintBody body() const { return body_; }
  void addStagedPhoto(const QString& key);
  void removePhoto(const QString& key);
  const QStringList& photos() const { return photos_; }
  bool busy() const { return busy_; }
  bool bodyError() const { return bodyError_; }
  // Answers the new complaint's id, or none when nothing was written.
  std::optional<QString> submit();
  QString messageText() const;
  QLineEdit* titleField() const { return title_; }
  QTextEdit* bodyField() const { return text_; }
  QPushButton* sendButton() const { return send_; }
  QWidget* addPhotoButton() const { return addPhoto_; }

 protected:
  void render() override;

 private:
  void follow();
  void rebuildPhotos();
  // Static with a guarded pointer because a coroutine can outlive the screen: self must be tested
  // again after each co_await, where a member coroutine would hold a bare this.
  static QCoro::Task<> addPhotoTask(QPointer<CustomerComplaintNewScreen> self);

  QPointer<ProviderContainer> container_;
  std::optional<db::Party> party_;
  bool hasBusiness_ = false;
  bool partyLoading_ = true;
  QString watchedBusiness_;
  bool keysLoading_ = true;
  bool keysFailed_ = false;
  std::optional<QSet<QString>> hiddenKeys_;
  CustomerComplaintBody body_ = CustomerComplaintBody::loading;
  QStringList photos_;
  bool busy_ = false;
  bool bodyError_ = false;

  WalletAppBar* bar_;
  QWidget* loading_;
  QLabel* message_;
  QWidget* scroll_;
  QLabel* heading_;
  QLabel* titleLabel_;
  QLineEdit* title_;
  QLabel* bodyLabel_;
  QTextEdit* text_;
  QLabel* bodyErrorText_;
  QWidget* photosHost_;
  QVBoxLayout* photosLayout_;
  // Starts null, unlike the widget pointers around it, so it can be tested before it has been
  // created.
  QWidget* addPhoto_ = nullptr;
  QWidget* bottom_;
  QPushButton* send_;
};

}  // namespace qirvane
