#pragma once
// "New product — quick add": a short sheet that makes a product from a few values the
// caller already knows (a sold line's item, goods moving to another business) and hands
// the new product back.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/nav/nav_stack.h"
#include "core/repos/product_save.h"
#include "db/tables/product_folders.h"
#include "db/tables/products.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qirvane {

class AppDb;
class ProviderContainer;

struct RapidAddArgs {
  QString businessId;
  QString name;
  qint64 pricePaisa = 0;
  std::optional<QString> barcode;
  std::optional<qint64> kharidPaisa;
  std::optional<double> qty;
};

// The opening quantity a quantity text gives: a text that is not a number counts as 0.
double rapidAddQuantity(const QString& text);

// A back request (Escape, a click beside the sheet) with values changed from those it
// opened with asks the discard question first.
class RapidAddSheet : public QWidget, public PopGuard {
  Q_OBJECT
 public:
  RapidAddSheet(ProviderContainer& container, RapidAddArgs args, QWidget* parent = nullptr);
  ~RapidAddSheet() override;

  QLineEdit* nameField() const { return name_; }
  QLineEdit* rateField() const { return rate_; }
  QLineEdit* qtyField() const { return qty_; }
  QLineEdit* kharidField() const { return kharid_; }
  const std::optional<QString>& folderId() const { return folderId_; }
  void setFolderId(std::optional<QString> id);
  bool nameNeeded() const { return nameNeeded_; }
  bool saving() const { return saving_; }
  QString folderText() const;
  QString barcodeLine() const;
  // The product written and read back, once a save has worked.
  const std::optional<db::Product>& result() const { return result_; }

  // "Save & next": writes, reads back and closes with the row; a failure keeps
  // everything as typed and shows "Could not save. Please try again.".
  void save();
  QCoro::Task<> pickFolder();
  bool canPop() override;
  bool holdsUnsavedInput() override;

 signals:
  void saved();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();
  bool mayViewCost() const;

  QPointer<ProviderContainer> container_;
  RapidAddArgs args_;
  std::optional<QString> folderId_;
  bool saving_ = false;
  bool nameNeeded_ = false;
  bool focused_ = false;
  bool asking_ = false;
  QStringList openedWith_;  // the fields' texts as the sheet opened
  std::optional<db::Product> result_;
  ProductRepo* repo_ = nullptr;  // the boot's, with its approval queue
  std::unique_ptr<RapidAddSaver> saver_;
  QList<db::ProductFolder> folders_;

  QLabel* barcode_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* nameError_ = nullptr;
  QLineEdit* rate_ = nullptr;
  QLineEdit* qty_ = nullptr;
  QWidget* kharidBox_ = nullptr;
  QLineEdit* kharid_ = nullptr;
  QPushButton* folderBtn_ = nullptr;
  QPushButton* saveBtn_ = nullptr;
};

// Opens the sheet for the business; the created product, or none when dismissed.
QCoro::Task<std::optional<db::Product>> showRapidAddSheet(QWidget* context, ProviderContainer& container, RapidAddArgs args);

}  // namespace qirvane
