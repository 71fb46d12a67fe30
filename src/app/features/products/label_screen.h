#pragma once
// The price labels page: the products (and variants) to label with a count each, the
// paper, the sticker size, bar lines or QR, which texts to print, a live sticker, a
// button that makes in-store barcodes for rows without one, and the PDF to share or
// print. The choices are kept per business on this device.
#include <QList>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/products/label_screen_logic.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class AutoText;
class WalletAppBar;
class StickerPreview;

struct LabelSheetItem {
  db::Product product;
  int qty = 1;
  std::optional<db::ProductVariant> variant;
};

// "Add a product": the item picker of the stock-in screens, several lines at once with
// quantities. Unset, the button is not shown.
struct LabelPickedLine {
  db::Product product;
  double qty = 0;
  std::optional<db::ProductVariant> variant;
};
struct LabelItemPicker {
  std::function<QCoro::Task<std::optional<QList<LabelPickedLine>>>(QWidget* context, QString businessId)> pick;
};
extern const Provider<LabelItemPicker> labelItemPickerProvider;

class LabelsScreen : public Screen {
  Q_OBJECT
 public:
  LabelsScreen(ProviderContainer& container, QList<LabelSheetItem> items, QWidget* parent = nullptr);

  const QList<LabelRow>& rows() const { return rows_; }
  const LabelSpec& spec() const { return spec_; }
  bool loaded() const { return loaded_; }
  bool busy() const { return busy_; }
  QString countTitle() const;
  StickerPreview* preview() const { return preview_; }

  void choosePaper(const QString& pageKey);
  void chooseSize(const QString& sizeKey);
  void setSymbology(LabelSymbology s);
  void setAllCounts(int n);
  void removeRow(int index);
  void addPicked(const QList<LabelPickedLine>& lines);
  QCoro::Task<> makeCodes();
  // Builds the PDF; print true: the print dialog, else the document presenter.
  QCoro::Task<> go(bool print);

 protected:
  void render() override;

 private:
  void restore();
  void save(const LabelSpec& next);
  void rebuildRows();
  bool allowed() const;
  std::optional<QString> business() const;
  QString shopName() const;
  QString currency() const;
  QCoro::Task<std::optional<QString>> choose(QString title, QList<std::pair<QString, QString>> options, QString current);

  QPointer<ProviderContainer> container_;
  QList<LabelRow> rows_;
  QString rowsCurrency_;  // the currency the rows' prices were written in
  LabelSpec spec_;
  bool busy_ = false;
  bool loaded_ = false;

  WalletAppBar* bar_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* lock_ = nullptr;
  QWidget* scroll_ = nullptr;
  QWidget* actionsBar_ = nullptr;
  StickerPreview* preview_ = nullptr;
  AutoText* presetLabel_ = nullptr;
  QList<QLabel*> headings_;
  QWidget* rowsBox_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QLabel* noItems_ = nullptr;
  QLabel* setAll_ = nullptr;
  QList<QPushButton*> qtyChips_;
  QPushButton* add_ = nullptr;
  QPushButton* paper_ = nullptr;
  QPushButton* size_ = nullptr;
  QPushButton* symBar_ = nullptr;
  QPushButton* symQr_ = nullptr;
  QLabel* printsAs_ = nullptr;
  QLabel* noCodeNote_ = nullptr;
  QPushButton* makeCodes_ = nullptr;
  QLabel* warn_ = nullptr;
  QCheckBox* showShop_ = nullptr;
  QCheckBox* showName_ = nullptr;
  QCheckBox* showRate_ = nullptr;
  QCheckBox* showDigits_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* share_ = nullptr;
  QPushButton* print_ = nullptr;
};

// The sticker as it will print, drawn from the same layout as the PDF.
class StickerPreview : public QWidget {
  Q_OBJECT
 public:
  explicit StickerPreview(QWidget* parent = nullptr);
  void show(std::optional<LabelItem> item, LabelSpec spec, QString shop, QString currency, QString emptyText);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::optional<LabelItem> item_;
  LabelSpec spec_;
  QString shop_;
  QString currency_;
  QString emptyText_;
};

// Pushes the page and completes when it closes.
QCoro::Task<> showLabelSheet(QWidget* context, QList<LabelSheetItem> items);
// One label of each product, no variant.
QCoro::Task<> showLabelSheetForProducts(QWidget* context, QList<db::Product> products);

}  // namespace qirvane
