#pragma once
// "/products/folders/new" (optionally "?parent=<id>") and "/products/folders/<id>/edit":
// a folder's name, icon and colour with a live preview. A save closes the page with
// the folder's id. The form never moves a folder.
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "db/tables/product_folders.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class WalletSaveButton;
class WalletTextBox;

// The six icon cells: the quick icons, or the chosen icon before the first five.
QStringList folderIconCells(const QString& icon);
// The icon picker's route for the chosen icon and colour, query values encoded.
QString folderIconPickerRoute(const QString& icon, const std::optional<QString>& color);

class ProductFolderFormScreen : public Screen {
  Q_OBJECT
 public:
  ProductFolderFormScreen(ProviderContainer& container, std::optional<QString> id, std::optional<QString> parentId,
                          QWidget* parent = nullptr);

  bool formShown() const;
  QString title() const;
  QLabel* message() const { return message_; }
  WalletTextBox* nameBox() const { return name_; }
  QString icon() const { return icon_; }
  std::optional<QString> colour() const { return colour_; }
  std::optional<QString> nameError() const { return nameError_; }
  QString insideLine() const;
  bool saving() const { return saving_; }

  void setIcon(const QString& icon);
  void setColour(const std::optional<QString>& colour);
  void save();

 protected:
  void render() override;

 private:
  bool allowed() const;
  const db::ProductFolder* find(const std::optional<QString>& id) const;
  QColor accent() const;
  static QCoro::Task<> moreIcons(QPointer<ProductFolderFormScreen> self);

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  std::optional<QString> parentId_;
  QString biz_;
  QString icon_ = QStringLiteral("folder");
  std::optional<QString> colour_;
  std::optional<QString> nameError_;
  bool saving_ = false;
  bool prefilled_ = false;
  bool loaded_ = false;
  QList<db::ProductFolder> folders_;

  WalletAppBar* bar_ = nullptr;
  QLabel* message_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* preview_ = nullptr;
  WalletTextBox* name_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* iconCaption_ = nullptr;
  QList<QToolButton*> cells_;
  QToolButton* more_ = nullptr;
  QLabel* colourCaption_ = nullptr;
  QWidget* swatches_ = nullptr;
  WalletSaveButton* saveButton_ = nullptr;
};

void registerProductFolderScreens(ProviderContainer& container);

}  // namespace qirvane
