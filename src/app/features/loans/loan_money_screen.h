#pragma once
// "/loan/:id/money": a line in which money really moves between the shop and a loan
// person (gave or received), new or edited, with the accounts it went through, the
// day it is to come back by, photos of the paper and a note.
#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <optional>

#include "core/nav/screen.h"
#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class LoanPersonCard;
class MoneyDirectionSwitch;
class MoneyFormBase;
class ProviderContainer;
class ReplyBox;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;

struct LoanMoneyArgs {
  QString personId;
  QString kind = QStringLiteral("given");  // "given" or "taken"
  std::optional<QString> txnId;
};

class LoanMoneyScreen : public Screen {
  Q_OBJECT
 public:
  LoanMoneyScreen(ProviderContainer& container, LoanMoneyArgs args, QWidget* parent = nullptr);
  ~LoanMoneyScreen() override;

  const QString& kind() const { return kind_; }
  bool loading() const { return loading_; }
  bool saving() const { return saving_; }
  bool editing() const { return editing_.has_value(); }
  MoneyFormBase& form() const { return *form_; }
  const std::optional<QDateTime>& dueDate() const { return due_; }
  void setDueDate(std::optional<QDateTime> due);
  void setDate(const QDateTime& date);
  const QStringList& photos() const { return photos_; }
  void removePhoto(int index);
  // "Gave" (false) or "Received" (true).
  void setReceived(bool in);
  bool isIn() const;
  // The amount or the note holds text (a new line only).
  bool dirty() const;
  void save();

 protected:
  void render() override;

 private:
  bool allowed() const;
  void load();
  void addPhoto();
  void renderPhotos();

  QPointer<ProviderContainer> container_;
  LoanMoneyArgs args_;
  QString kind_;
  QDateTime date_;
  std::optional<QDateTime> due_;
  QStringList photos_;
  std::optional<db::LoanTxn> editing_;
  std::optional<db::LoanPerson> person_;
  bool personKnown_ = false;
  QList<db::LoanTxn> lines_;
  bool loading_ = true;
  bool saving_ = false;
  QString photosShown_;

  WalletAppBar* bar_;
  QLabel* lock_;
  QScrollArea* scroll_;
  QWidget* body_;
  LoanPersonCard* card_;
  MoneyDirectionSwitch* switch_;
  WalletDateTile* dateTile_;
  QWidget* dueRow_;
  WalletDateTile* dueTile_;
  QPushButton* dueClear_;
  MoneyFormBase* form_;
  QWidget* photoRows_;
  QVBoxLayout* photoLayout_;
  ReplyBox* note_;
  WalletSaveButton* save_;
};

void registerLoanMoneyScreen(ProviderContainer& container);

}  // namespace qirvane
