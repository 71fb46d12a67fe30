#pragma once
// The product form: a new product, a copy of one, or an edit, in the sections of the
// user's own layout. Every save writes in one action; a failed save writes nothing.
#include <QHash>
#include <QPointer>

#include <optional>

#include "core/nav/screen.h"
#include "db/tables/product_folders.h"
#include "db/tables/products.h"
#include "features/products/product_form_logic.h"
#include "features/common/stock/product_form_settings.h"
#include "features/common/kit/product_page_aids.h"

#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class AppDb;
class AutoText;
class ProductNoteBox;
class ProviderContainer;
class TurningRing;

struct ProductFormArgs {
  std::optional<QString> id;  // an edit
  std::optional<QString> folderId;
  std::optional<QString> copyOf;
  std::optional<QString> barcode;
};

class ProductFormScreen : public Screen {
  Q_OBJECT
 public:
  ProductFormScreen(ProviderContainer& container, ProductFormArgs args, QWidget* parent = nullptr);

  bool isEdit() const { return args_.id.has_value(); }
  bool loaded() const { return loaded_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* saleRateField() const { return saleRate_; }
  QLineEdit* buyRateField() const { return buyRate_; }
  QLineEdit* unitField() const { return unit_; }
  QLineEdit* alertField() const { return alert_; }
  QLineEdit* barcodeField() const { return barcode_; }
  ProductNoteBox* descriptionField() const { return description_; }
  QLineEdit* productNoField() const { return productNo_; }
  const QList<ProdExtra>& extras() const { return extras_; }
  // The more-info field's one-line value box at this position (a number field's); none
  // for a text field, whose box is a note box of lines.
  QLineEdit* extraField(int i) const;
  ProductNoteBox* extraNote(int i) const;
  QString nameError() const { return nameError_; }
  const ProductFormLayout& layout() const { return layout_; }
  // The id the last successful save wrote.
  const std::optional<QString>& savedId() const { return savedId_; }
  // Runs the save; false when refused or failed (the reason is shown). A barcode that
  // another product or a variant holds is first put to the user, whose "Save" runs the
  // save again with the code kept.
  bool save(bool barcodeKept = false);
  // A new product's typing that leaving would lose: a name, a rate, a barcode other
  // than the one it came with, photos, staged variations, a more-info value, or a
  // number other than the suggested one. Never once saved, never on an edit.
  bool hasUnsavedInput() const;
  // "Make a number": the next free number in the series of the newest numbered product.
  void makeProductNo();
  // "Make a barcode" and "Scan barcode": through the scanning area's calls.
  void makeBarcode();
  QCoro::Task<> scanBarcode();
  // "Barcode": whether to keep a code the named holder already has.
  QCoro::Task<> confirmBarcode(QString holder);
  // The add-field dialog, then addExtraField with what it was given.
  QCoro::Task<> promptAddField();
  // A new more-info field; saved for all products (a field definition) when asked and
  // a business is active. False when the name is blank or the definition failed.
  bool addExtraField(const QString& label, const QString& type, bool saveForAll);
  QCoro::Task<> removeExtra(int index);
  // A photo field: an empty one picks its photo; a filled one opens the preview, whose
  // change picks another and whose delete leaves the field without a value.
  QCoro::Task<> openExtraPhoto(int index);
  QCoro::Task<> pickExtraPhoto(int index);
  // "Keep in folder": the folder picker over the business's folders; a choice sets the
  // folder (none for no folder, which also drops a category left from before).
  QCoro::Task<> pickFolder();
  // The unit sheet over the unit box; a pick sets the unit, dismissing keeps it.
  QCoro::Task<> pickUnit();
  const std::optional<QString>& folderId() const { return folderId_; }
  QString folderBoxText() const;
  // Photos, the first the main one: each new one staged for upload at once (its key
  // kept), saved with the product.
  const QStringList& photoKeys() const { return photoKeys_; }
  // From the camera or the gallery (several at once); a single one goes through the
  // editor first, and its cancel adds nothing.
  QCoro::Task<> pickPhotos();
  // Dropped or pasted images, in order; a single one goes through the editor first.
  // Bytes that are no picture are skipped.
  QCoro::Task<> addImageBytes(QList<QByteArray> images);
  // Edits the photo at the index and puts the edited one where that photo is by then;
  // the edited bytes, none when nothing changed.
  QCoro::Task<std::optional<QByteArray>> replacePhoto(int index);
  void removePhoto(int index);
  // Moves the photo to the front; the others keep their order.
  void makeMainPhoto(int index);
  // The gallery over the photos at the index: delete, make main, add more, replace.
  QCoro::Task<> openPhotoGallery(int index);

 protected:
  void render() override;

 private:
  void buildUi();
  void load(const QString& id, bool copy);
  bool sectionOn(const QString& id) const;
  QList<db::ProductFolder> formFolders() const;
  void loadAutoFields();
  // Fills the edit afresh from the row as it stands (after a save refused because a
  // field was changed here and elsewhere meanwhile).
  void reloadEdit();
  void renderExtras();
  QWidget* photoExtraRow(int index);
  void renderPhotos();
  QCoro::Task<> stagePhotos(QList<QByteArray> images);
  void syncExtraValues();
  bool perm(const QString& key) const;
  AppDb* db() const;

  QPointer<ProviderContainer> container_;
  ProductFormArgs args_;
  std::optional<QString> biz_;
  std::optional<db::Product> product_;
  std::optional<QString> folderId_;
  bool categoryCleared_ = false;
  bool loaded_ = false;
  bool saving_ = false;
  bool showcase_ = false;
  QString nameError_;
  std::optional<QString> savedId_;
  ProductFormLayout layout_;
  QList<ProdExtra> extras_;
  QStringList photoKeys_;
  QString photosSig_;
  QList<QWidget*> extraEdits_;  // a line edit or a note box per field, none for a photo
  QHash<QString, QByteArray> extraPhotoBytes_;  // photos picked in this form, by key
  QString extrasSig_;
  std::optional<QString> suggestedNo_;
  ProductNoOriginal origNo_;
  // What the edit's more-info fields and alert box held once filled from the row: left
  // so, the save names the row's own values, not their form's spelling of them.
  QString loadedExtras_;
  QString loadedAlert_;

  AutoText* title_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QWidget* photosBox_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* nameErrorLabel_ = nullptr;
  QLineEdit* saleRate_ = nullptr;
  QLineEdit* buyRate_ = nullptr;
  QLineEdit* unit_ = nullptr;
  QLineEdit* alert_ = nullptr;
  QLineEdit* barcode_ = nullptr;
  ProductNoteBox* description_ = nullptr;
  QLineEdit* productNo_ = nullptr;
  QPushButton* folderBtn_ = nullptr;
  QPushButton* makeNoBtn_ = nullptr;
  QPushButton* scanBtn_ = nullptr;
  QPushButton* makeBarcodeBtn_ = nullptr;
  QWidget* extrasBox_ = nullptr;
  QWidget* photoRow_ = nullptr;
  QPushButton* addPhotoBtn_ = nullptr;
  QLabel* addPhotoBadge_ = nullptr;
  QWidget* photosDrop_ = nullptr;
  QPushButton* addFieldBtn_ = nullptr;
  QWidget* variations_ = nullptr;
  QCheckBox* showcaseBox_ = nullptr;
  QPushButton* customizeBtn_ = nullptr;
  QWidget* buyBox_ = nullptr;  // the buying rate's box in the basics' rates row
  QLabel* showcaseMark_ = nullptr;
  QLabel* photosHint_ = nullptr;
  QString currency_ = QStringLiteral("PKR");
  QLabel* showcaseTitle_ = nullptr;
  QLabel* showcaseSub_ = nullptr;
  QPushButton* saveBtn_ = nullptr;
  QWidget* saveBar_ = nullptr;  // the bar under the scrolled form that holds Save
  ProductLockView lock_;
  TurningRing* wait_ = nullptr;  // an edit whose product is not read (yet)
  QWidget* form_ = nullptr;
  QHash<QString, QWidget*> sections_;
};

// The form in the guard that asks "Discard?" before a new product's typing is lost.
QWidget* guardedProductForm(ProductFormScreen* form, QWidget* parent = nullptr);

// The form for a new product as a panel over `context`; answers the id it saved, none
// when it closed without a save.
QCoro::Task<std::optional<QString>> openNewProductForm(QWidget* context, ProviderContainer& container, ProductFormArgs args);

// Registers the form's routes and binds the products' door for other areas (core/hooks/product_form_seam.h).
void registerProductFormScreens(ProviderContainer& container);

}  // namespace qirvane
