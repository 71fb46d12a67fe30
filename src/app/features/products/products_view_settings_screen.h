#pragma once
// "/products/view": how the products board is drawn for this user in the active
// business: grid or list, list size, phone columns, what entries show and what comes
// first, with a live preview on a phone-sized window. Every control writes its
// preference at once; the board beneath follows.
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/stock/product_view_prefs.h"
#include "features/products/product_view_providers.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class AutoText;
class ProviderContainer;

// The preview's view of the preferences, each at its default until stored.
struct ProductsViewLook {
  bool grid = true;
  int columns = 3;
  QString listSize = QStringLiteral("s");
  bool showBuy = true;  // the preference and "view_buy_rate" both hold
  bool showSale = true;
  bool showStock = true;
  bool showWorth = true;
  bool showFolderStock = true;
  bool showFolderCount = true;
  bool showCode = false;
  ProductsBoardOrder order = ProductsBoardOrder::foldersFirst;
  friend bool operator==(const ProductsViewLook&, const ProductsViewLook&) = default;
};

// Four sample entries drawn the way the board draws them under a look.
class ProductsViewPreview : public QWidget {
  Q_OBJECT
 public:
  explicit ProductsViewPreview(QWidget* parent = nullptr);
  void setLook(const ProductsViewLook& look);
  const ProductsViewLook& look() const { return look_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }
  // The samples' rectangles at a width, in drawing order ("Kiryana", "Masala", "Chawal", "Cheeni").
  QList<std::pair<QString, QRect>> placed(int width) const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int place(int width, QPainter* p, QList<std::pair<QString, QRect>>* out) const;
  ProductsViewLook look_;
};

class ProductsViewSettingsScreen : public Screen {
  Q_OBJECT
 public:
  explicit ProductsViewSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  bool hasAccess() const;
  ProductsViewLook look() const;
  // The sections shown, by their title keys, in order.
  QStringList sectionKeys() const { return sections_; }
  // Writes one preference as a control does.
  void write(const QString& key, const QString& text);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void businessChanged(const std::optional<QString>& biz);
  bool perm(const QString& key) const;
  void rebuild();

  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  ProductsViewPrefs prefs_;  // the watched view preferences, at their defaults until they come
  QPointer<QObject> bizScope_;
  QStringList sections_;
  QString sig_;

  AutoText* title_ = nullptr;
  QWidget* scroll_ = nullptr;
  QWidget* page_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QLabel* locked_ = nullptr;
  QLabel* lockIcon_ = nullptr;
  QHash<QString, bool> tileSelected_;  // how each choice tile was last drawn
};

void registerProductsViewSettingsScreen(ProviderContainer& container);

}  // namespace qirvane
