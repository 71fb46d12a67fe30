#pragma once
// "/products/folders/icons?icon=<key>&color=<hex>": every icon a folder can take, in
// groups, searchable by name and by English and Roman Urdu words. A tap on an icon
// closes the page with its key; the page writes nothing.
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/nav/screen.h"
#include "features/common/stock/product_folder_icons.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class FolderIconGrid;

class ProductFolderIconPickerScreen : public Screen {
  Q_OBJECT
 public:
  ProductFolderIconPickerScreen(ProviderContainer& container, std::optional<QString> icon,
                                std::optional<QString> color, QWidget* parent = nullptr);

  bool allowed() const;
  QString title() const;
  QLineEdit* search() const { return search_; }
  QString query() const { return query_; }
  const QList<FolderIconPickGroup>& groups() const { return groups_; }
  // Where the icon's cell sits in the screen's coordinates, when it is listed.
  std::optional<QPointF> cellCentre(const QString& key) const;
  QLabel* noMatch() const { return noMatch_; }
  QToolButton* clearButton() const { return clear_; }

  void choose(const QString& key);

 protected:
  void render() override;

 private:
  QColor accent() const;

  QPointer<ProviderContainer> container_;
  std::optional<QString> icon_;
  std::optional<QString> color_;
  QString query_;
  QList<FolderIconPickGroup> groups_;

  WalletAppBar* bar_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* badge_ = nullptr;
  QWidget* searchBox_ = nullptr;
  QLineEdit* search_ = nullptr;
  QToolButton* clear_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  FolderIconGrid* grid_ = nullptr;
  QLabel* noMatch_ = nullptr;
};

void registerProductFolderIconPickerScreen(ProviderContainer& container);

}  // namespace qirvane
