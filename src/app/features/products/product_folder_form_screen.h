#pragma once
// "/products/folders/new" (optionally "?parent=<id>") and "/products/folders/<id>/edit":
// a folder's name, icon and colour with a live preview. A save closes the page with
// the folder's id. The form never moves a folder.
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/product_folders.h"
#include "features/common/money/look_form_kit.h"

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

class ProductFolderFormScreen : public LookFormScreen {
  Q_OBJECT
 public:
  ProductFolderFormScreen(ProviderContainer& container, std::optional<QString> id, std::optional<QString> parentId,
                          QWidget* parent = nullptr);

  QString insideLine() const;
  void save() override;

 protected:
  void render() override;

 private:
  bool allowed() const;
  const db::ProductFolder* find(const std::optional<QString>& id) const;
  QColor accent() const;
  static QCoro::Task<> moreIcons(QPointer<ProductFolderFormScreen> self);

  std::optional<QString> parentId_;
  QString biz_;
  bool loaded_ = false;
  QList<db::ProductFolder> folders_;

  QToolButton* more_ = nullptr;
};

void registerProductFolderScreens(ProviderContainer& container);

}  // namespace qirvane
