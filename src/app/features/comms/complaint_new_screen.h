#pragma once
// "/complaint-new": the shop records a complaint on a customer's behalf: the customer,
// an optional short title, the description, up to six photos and the starting status.
// Saving opens the new complaint in place of the form.
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "db/tables/parties.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class ChipFlow;

class ComplaintNewScreen : public Screen {
  Q_OBJECT
 public:
  explicit ComplaintNewScreen(ProviderContainer& container, QWidget* parent = nullptr);
  static constexpr int kMaxPhotos = 6;

  bool allowed() const;
  void setCustomer(const db::Party& party);
  std::optional<db::Party> customer() const { return customer_; }
  void chooseStatus(const QString& status);
  QString status() const { return status_; }
  void addStagedPhoto(const QString& key);
  void removePhoto(const QString& key);
  const QStringList& photos() const { return photos_; }
  bool saving() const { return saving_; }
  // Answers the new complaint's id, or none when nothing was written.
  std::optional<QString> save();
  QString messageText() const;

  QLineEdit* titleField() const { return title_; }
  QTextEdit* bodyField() const { return body_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* customerTile() const { return customerTile_; }
  QWidget* addPhotoTile() const { return addPhoto_; }

 protected:
  void render() override;

 private:
  void rebuildPhotos();
  static QCoro::Task<> pickCustomer(QPointer<ComplaintNewScreen> self);
  static QCoro::Task<> addPhotoTask(QPointer<ComplaintNewScreen> self);

  QPointer<ProviderContainer> container_;
  std::optional<db::Party> customer_;
  QString status_ = QStringLiteral("pending");
  QStringList photos_;
  bool saving_ = false;

  WalletAppBar* bar_;
  QLabel* message_;
  QWidget* form_;
  QWidget* scroll_;
  QPushButton* customerTile_;
  QLabel* titleLabel_;
  QLineEdit* title_;
  QLabel* bodyLabel_;
  QTextEdit* body_;
  QWidget* photosHost_;
  QVBoxLayout* photosLayout_;
  QWidget* addPhoto_ = nullptr;
  QLabel* statusLabel_;
  ChipFlow* statusChips_;
  QPushButton* save_;
};

void registerComplaintNewScreen(ProviderContainer& container);

}  // namespace qirvane
