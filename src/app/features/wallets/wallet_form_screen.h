#pragma once
// "/wallets/new" (a new account; "?kind=drawer" makes the cash drawer) and
// "/wallet/:id/edit": the account's kind, names, number, IBAN, branch, its own extra
// details and the opening balance with its date. Closes with the account's id.
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "db/tables/wallets.h"
#include "features/common/money/wallet_screen_logic.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class DashedAddButton;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;
class WalletTextBox;

// What the add-field dialog answers.
struct NewFieldChoice {
  QString name;
  QString type;
  bool saveForAll = false;
};

class WalletFormScreen : public Screen {
  Q_OBJECT
 public:
  WalletFormScreen(ProviderContainer& container, std::optional<QString> id, bool drawer, QWidget* parent = nullptr);

  bool dirty() const;
  WalletFormInput input() const;
  void setKind(const QString& kind);
  QString kind() const { return kind_; }
  void setOpeningDate(std::optional<QDateTime> date);
  // Runs the save (Save button).
  void save();
  bool saving() const { return saving_; }
  // Appends an extra detail row; a saved-for-all row first records its field.
  void addField(const NewFieldChoice& choice);
  void removeRow(int index);
  int rowCount() const { return int(rows_.size()); }
  QLineEdit* rowEdit(int index) const;
  WalletTextBox* box(const QString& key) const;
  QLabel* message() const { return message_; }
  bool formShown() const;
  // The id the form closed with (tests without a page stack).
  std::optional<QString> savedId() const { return savedId_; }
  // A photo row: a tap on its thumbnail picks a photo while it has none and opens the
  // preview (replace, delete) once it has one; a tap on its texts only ever picks.
  void tapRowThumb(int index);
  void tapRowTexts(int index);
  QCoro::Task<> pickRowImage(int index);
  void clearRowImage(int index);
  bool rowHasPhoto(int index) const;

 protected:
  void render() override;

 private:
  struct Row {
    WalletFormRow data;  // a photo row's value is its current photo reference
    QWidget* widget = nullptr;
    QLineEdit* edit = nullptr;
    QString loaded;     // the photo reference the account had stored
    QByteArray bytes;   // a photo picked in this form
    int serial = 0;     // finds the row again after a wait
  };
  int rowAt(int serial) const;
  void appendRow(WalletFormRow data);
  QWidget* photoThumb(const Row& r, int index, QWidget* parent);
  QString resolvedPhoto(const Row& r) const;
  bool fixedCash() const;
  bool isDrawer() const;
  void fill(const db::Wallet& w);
  void mergeTemplates();
  void rebuildRows();
  void dropRow(int index);
  void finishSave(const QString& id);
  static QCoro::Task<> saveTask(QPointer<WalletFormScreen> self);
  static QCoro::Task<> pickDateTask(QPointer<WalletFormScreen> self);
  static QCoro::Task<> addFieldTask(QPointer<WalletFormScreen> self);
  static QCoro::Task<> removeRowTask(QPointer<WalletFormScreen> self, int index);

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  bool drawerInput_;
  QString kind_ = QStringLiteral("bank");
  std::optional<QDateTime> openingAsOf_;
  std::optional<db::Wallet> stored_;
  bool loaded_ = false;  // the watched account has answered (edit)
  bool filled_ = false;
  bool merged_ = false;
  bool saving_ = false;
  std::optional<QString> savedId_;
  std::vector<Row> rows_;
  int nextSerial_ = 0;

  WalletAppBar* bar_;
  QLabel* message_;
  QScrollArea* scroll_;
  QLabel* fixedCaption_;
  QWidget* kindRow_;
  QList<QPushButton*> kindPills_;
  QLabel* detailsCaption_;
  QLabel* ownCaption_;
  WalletTextBox* name_;
  WalletTextBox* provider_;
  WalletTextBox* holder_;
  WalletTextBox* accountNo_;
  WalletTextBox* iban_;
  WalletTextBox* branchCode_;
  WalletTextBox* branchName_;
  WalletTextBox* opening_;
  QWidget* branchRow_;
  QVBoxLayout* rowsLayout_;
  DashedAddButton* addField_;
  WalletDateTile* openingDate_;
  WalletSaveButton* saveButton_;
};

// Asks for a new extra detail: its name (40 characters at most), its type and
// whether future accounts get it too. None when cancelled or left empty.
QCoro::Task<std::optional<NewFieldChoice>> askNewWalletField(QWidget* context);

void registerWalletFormScreen(ProviderContainer& container);

}  // namespace qirvane
