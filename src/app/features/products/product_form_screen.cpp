// The product form: opening and loading a product, saving it, the item code, barcode and
// more-info fields, the folder and unit pickers, the unsaved-input guard and registration;
// its building, photos and rendering live in product_form_layout.cpp, _photos.cpp and
// _render.cpp.
#include "features/products/product_form_screen.h"

#include "features/products/product_form_parts.h"
#include "features/common/money/dialog_run.h"
#include "features/common/stock/product_board_logic.h"
#include "core/media/upload_service.h"
#include "core/nav/page_in_focus.h"

#include <cmath>

#include <QAction>

#include "features/products/unit_sheet.h"
#include "features/products/product_note_box.h"
#include "features/common/kit/product_page_aids.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/sync/request_sync.h"
#include "core/hooks/product_form_seam.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "features/products/product_folder_form_screen.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/product_save.h"
#include "core/repos/party_repo.h"
#include "core/repos/variant_repo.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/form_aids.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/product_detail_logic.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/image_picking.h"
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <qcoro/qcorosignal.h>
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/party_support.h"


namespace qirvane {

using namespace controls;

// Starts from a default layout, builds the widgets, then subscribes and fills. buildUi() has to
// come first, because load(), the prefilled barcode and the suggested number all write into its
// boxes. Without a database perm() answers no, so only the locked page is drawn.
ProductFormScreen::ProductFormScreen(ProviderContainer& container, ProductFormArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("ProductFormScreen"));
  layout_ = isEdit() ? defaultProductFormLayout() : defaultProductFormCreateLayout();
  buildUi();
  if (!db()) {
    scheduleRender();
    return;
  }
  biz_ = container.read(activeBusinessIdProvider).value();
  // An empty id is treated as no business at all, so the rest of the form mostly needs to test
  // only whether biz_ is set.
  if (biz_ && biz_->isEmpty()) biz_.reset();
  if (biz_) {
    const ProductFormLayoutKey key{*biz_};
    const auto& provider = isEdit() ? productFormLayoutProvider(key) : productFormCreateLayoutProvider(key);
    container.listen(provider, this, [this](AsyncCell<ProductFormLayout>& cell) {
      // While the stored layout is still loading or could not be read, the layout in use stays:
      // first the default, later the last one that arrived.
      if (cell.value().hasValue()) layout_ = cell.value().value();
      scheduleRender();
    }, true);
    // Kept live so the folder box names its folder and the picker has the list.
    container.listen(productFoldersProvider(*biz_), this, [this](AsyncCell<QList<db::ProductFolder>>&) { scheduleRender(); }, true);
    // Nothing is redrawn for a new count. Listening keeps the counts at hand for pickFolder(),
    // which reads them without waiting and takes an empty table if there are none.
    container.listen(productFolderCountsProvider(*biz_), this, [](AsyncCell<QHash<QString, qint64>>&) {}, true);
  }
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Rights are watched: the lock, the buying rate box and the variations follow a right
  // given or taken while the form is open; what was typed stays.
  for (const char* key : {"add_product", "edit_product", "view_buy_rate"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { scheduleRender(); });
  // The rates are in the business's currency, "PKR" when it has none.
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& cell) {
    // Until the list of businesses has a value, the currency already held stays in the rate boxes.
    if (!cell.value().hasValue()) return;
    currency_ = businessCurrencyIn(cell.value().value(), biz_);
    scheduleRender();
  }, true);
  // An edit becomes loaded_ inside load(), and only if its product is found. A new form has
  // nothing it must wait for and is marked loaded at the end of its branch.
  if (isEdit()) {
    reloadEdit();
  } else {
    folderId_ = args_.folderId;
    if (args_.barcode && !args_.barcode->trimmed().isEmpty()) barcode_->setText(args_.barcode->trimmed());
    // The saved fields go in before the copy, so that mergeCopiedFields() meets them and works on
    // one list. The folder from the arguments is set earlier for a similar reason: a copy replaces
    // it with the folder of its source.
    loadAutoFields();
    if (args_.copyOf) load(*args_.copyOf, true);
    // The next number of the newest numbered product's series, unless one was typed.
    if (biz_ && productNo_->text().trimmed().isEmpty()) {
      try {
        Phase5Queries q(*db());
        const ProductNoParts parts = q.lastProductNoParts(*biz_);
        // Remembered apart from the box so that hasUnsavedInput() can tell an untouched suggestion
        // from a number the user wrote. If the lookup throws, the box stays empty and the form
        // still opens.
        suggestedNo_ = khataNoLabel(parts.prefix, q.nextProductNo(*biz_, parts.prefix, parts.suffix), parts.suffix);
        productNo_->setText(*suggestedNo_);
      } catch (const std::exception& e) {
        logLine("[products] ", QStringLiteral("no number suggested: %1").arg(QString::fromUtf8(e.what())));
      }
    }
    loaded_ = true;
  }
  focusWhenPageIn(name_);
  scheduleRender();
}

AppDb* ProductFormScreen::db() const { return productPageDb(container_); }

// Without a container or database the answer is no, which locks the form in render() and stops
// save().
bool ProductFormScreen::perm(const QString& key) const {
  if (!container_ || !db()) return false;
  return container_->read(hasPermProvider(key));
}

// The first entry with this id decides, and an id missing from the layout counts as off. save()
// uses this to leave hidden sections out of what it writes.
bool ProductFormScreen::sectionOn(const QString& id) const {
  for (const LayoutEntry& e : layout_)
    if (e.id == id) return e.on;
  return false;
}

// Fills the form from a stored product. A copy takes name, rates, unit, description, folder, alert
// and more-info fields, but not photos, item code, barcode, showcase state or product_, since it
// becomes a product of its own. An edit takes everything and keeps the product for comparison in
// save().
void ProductFormScreen::load(const QString& id, bool copy) {
  AppDb* d = db();
  if (!d) return;
  const auto p = Phase5Queries(*d).getProduct(id);
  if (!p) return;  // an edit of a missing product stays on its empty page
  name_->setText(copy ? p->name().trimmed() + QLatin1Char(' ') + pfText("copySuffix", "(copy)") : p->name());
  saleRate_->setText(rupeesFromPaisa(p->pricePaisa()));
  // No rate and a rate of zero are different: the first leaves the box empty, and save() reads an
  // empty box as no rate instead of as zero.
  buyRate_->setText(p->buyRatePaisa() ? rupeesFromPaisa(*p->buyRatePaisa()) : QString());
  unit_->setText(p->unit());
  description_->setText(p->description().value_or(QString()));
  folderId_ = p->folderId();
  alert_->setText(p->lowStockThreshold() ? formatQty(*p->lowStockThreshold()) : QString());
  if (copy) {
    // Merged, not assigned: extras_ already holds the saved fields put there by loadAutoFields(),
    // and an assignment would drop them.
    mergeCopiedFields(extras_, decodeProductExtras(p->extraJson()));
  } else {
    extras_ = decodeProductExtras(p->extraJson());
    photoKeys_ = productPhotoList(*p);
    // The three parts as filed. save() compares against them to see whether the item code was
    // changed at all.
    origNo_ = {p->productNo(), p->productNoPrefix(), p->productNoSuffix()};
    productNo_->setText(p->productNo() ? khataNoLabel(p->productNoPrefix(), *p->productNo(), p->productNoSuffix()) : QString());
  }
  if (!copy) {
    // The product as it was read is the baseline for the whole edit: save() writes untouched texts
    // back from it and passes it on as asLoaded.
    product_ = p;
    barcode_->setText(p->barcode().value_or(QString()));
    showcase_ = p->isVisibleInShowcase();
    showcaseBox_->setChecked(showcase_);
    loaded_ = true;
  }
}

// Reads the product afresh and sets the baselines an edit is measured against. It serves the
// opening of an edit and also a refused save, where the form must show the product as it now
// stands.
void ProductFormScreen::reloadEdit() {
  if (!args_.id) return;
  categoryCleared_ = false;
  load(*args_.id, false);
  if (!loaded_) return;
  // load() replaces extras_, so the saved fields are merged after it. The baseline is taken after
  // both; taken earlier, a merged field could make an untouched form look edited.
  loadAutoFields();
  loadedExtras_ = encodeProductExtras(extras_);
  // The alert's text is kept as the box shows it, so that save() can tell an untouched box by
  // comparing text with text.
  loadedAlert_ = alert_->text();
}

// Checks the input, builds one request and hands it over as a single action. It answers true only
// when the product was written and the page popped. False can also mean that the barcode question
// has just been opened; confirmBarcode() then calls again with barcodeKept set, and all checks
// except the barcode one run anew.
bool ProductFormScreen::save(bool barcodeKept) {
  AppDb* d = db();
  // saving_ also turns away a second press while the barcode question is open.
  if (!d || !biz_ || saving_ || !container_) return false;
  if (!perm(isEdit() ? QStringLiteral("edit_product") : QStringLiteral("add_product"))) return false;
  const QString actor = currentUserId().value_or(QStringLiteral("offline"));
  const QString name = name_->text().trimmed();
  // The name is trimmed before the test, so a name of three spaces is refused like an empty one.
  // This return comes before saving_ is set and has nothing to undo.
  if (name.isEmpty()) {
    nameError_ = pfText("formNameRequired", "Please write the product name");
    scheduleRender();
    return false;
  }
  nameError_.clear();
  // From here on each return has to clear the flag, or the Save button stays off. The barcode
  // question is the one exception: it leaves the flag set, and confirmBarcode() clears it.
  saving_ = true;
  const qint64 price = paisaFromText(saleRate_->text());
  const QString unit = productFormUnit(unit_->text(), !isEdit(), sectionOn(QStringLiteral("unit")));
  // A hidden description section gives no text at all, whatever its box holds.
  const std::optional<QString> description = sectionOn(QStringLiteral("description")) ? pfTrimmed(description_->text()) : std::nullopt;
  const std::optional<double> threshold = productFormAlert(alert_->text());
  const std::optional<qint64> buyRate = pfTrimmed(buyRate_->text()) ? std::optional<qint64>(paisaFromText(buyRate_->text().trimmed()))
                                                              : std::nullopt;
  const bool mayViewBuy = perm(QStringLiteral("view_buy_rate"));

  // The item code: written only while its section shows, and never a number taken.
  Phase5Queries q(*d);
  const QString business = *biz_;
  ProductNoWrite no;
  try {
    // Given as a function, so the database is asked for the next number only if decideProductNo()
    // needs one.
    const auto nextFor = [&q, business](const std::optional<QString>& prefix) { return q.nextProductNo(business, prefix, std::nullopt); };
    no = decideProductNo(productNo_->text(), sectionOn(QStringLiteral("itemCode")), !isEdit(), origNo_, nextFor);
    // The code left as it loaded (the form shows it as filed) is not the user's change: a
    // prefix filed with spaces at its edges is kept as it stands.
    if (isEdit() && origNo_.number && no.write && productNo_->text() == khataNoLabel(origNo_.prefix, *origNo_.number, origNo_.suffix)) no = {};
    const bool changed = !isEdit() || no.number != origNo_.number || no.prefix != origNo_.prefix || no.suffix != origNo_.suffix;
    // An edit that keeps its code skips the lookup, so a product can always be saved under the
    // code it already has. For a changed code the product's own id is passed along; for a new
    // product that id is empty.
    if (no.write && no.number && changed && q.productNoExists(business, *no.number, args_.id, no.prefix, no.suffix)) {
      saving_ = false;
      showSnack(this, pfText("pnoTaken", "This number is already used"), SnackOptions{std::nullopt, true, {}});
      scheduleRender();
      return false;
    }
  } catch (const std::exception& e) {
    saving_ = false;
    logLine("[products] ", QStringLiteral("item code not read: %1").arg(QString::fromUtf8(e.what())));
    showSnack(this, pfText("formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}});
    scheduleRender();
    return false;
  }
  // The barcode: a code held by a live variant (its own product's included) or another
  // live product is kept only when the user says so.
  if (const std::optional<QString> code = pfTrimmed(barcode_->text()); code && !barcodeKept) {
    // The product's own id goes along, so that an edit which leaves its barcode alone is not
    // stopped by its own record.
    const std::optional<BarcodeConflict> holder = VariantRepo(*d).barcodeConflict(business, *code, args_.id);
    if (holder) {
      spawn(confirmBarcode(holder->name), this, QStringLiteral("form barcode"));
      return false;
    }
  }
  // Typed values reach extras_ here, ahead of the photo references and the encoding below. Encoded
  // earlier, the JSON would miss whatever was typed since the last sync.
  syncExtraValues();
  // Photo references go through the upload service: a key answers itself, a dead
  // placeholder of an earlier version is dropped instead of being stored again.
  const UploadService& uploads = container_->read(uploadServiceProvider);
  QStringList images;
  for (const QString& k : photoKeys_)
    if (const auto key = uploads.resolve(k)) images << *key;
  photoKeys_ = images;
  for (ProdExtra& x : extras_)
    if (x.isPhoto() && !x.value.isEmpty()) x.value = uploads.resolve(x.value).value_or(QString());
  const QString extraJson = encodeProductExtras(extras_);

  ProductSaveRequest r;
  for (int i = 0; i < extras_.size(); ++i)
    if (extras_[i].autoAdd && !extras_[i].defId) r.newFieldDefs << ProductFieldDefDraft{extras_[i].label, extras_[i].type, i};
  r.isNew = !isEdit();
  r.businessId = *biz_;
  if (r.isNew) {
    NewProduct& c = r.create;
    c.actorUserId = actor;
    c.businessId = *biz_;
    c.name = name;
    c.pricePaisa = price;
    c.unit = unit;
    c.folderId = folderId_;
    c.barcode = pfTrimmed(barcode_->text());
    c.isVisibleInShowcase = showcase_;
    c.lowStockThreshold = threshold;
    // The one typed buying rate serves twice, as the cost of the opening stock and as the
    // product's own rate.
    c.openingUnitCostPaisa = buyRate;
    c.buyRatePaisa = buyRate;
    c.description = description;
    c.extraJson = extraJson;
    c.images = photoKeys_;
    // With the item code section left out of the write, the three parts stay unset. A prefix or
    // suffix is sent only together with a number, never alone.
    if (no.write) {
      c.productNo = no.number;
      c.productNoPrefix = no.number ? no.prefix : std::nullopt;
      c.productNoSuffix = no.number ? no.suffix : std::nullopt;
    }
    c.gateApproval = true;
  } else {
    ProductUpdate& u = r.update;
    // A text left as it loaded (the form shows it as filed) is not the user's change: what
    // was filed with spaces at its edges (an import, another device) is written back as it
    // stands instead of counting as edited here; a text the user edited is saved as the
    // form reads it (trimmed), so a field can still be cleaned.
    const auto asLoadedIfLeft = [](const QString& shown, const auto& loaded, const auto& typed) {
      return shown == loaded.value_or(QString()) ? loaded : typed;
    };
    const auto opt = [](const QString& t) { return std::optional<QString>(t); };
    u.actorUserId = actor;
    u.productId = *args_.id;
    // A product filed as " Rice" and left alone is sent as " Rice" again, not as "Rice". Edited to
    // " Rice 5kg ", it is sent as "Rice 5kg".
    u.name = product_ ? *asLoadedIfLeft(name_->text(), opt(product_->name()), opt(name)) : name;
    u.pricePaisa = price;
    u.unit = product_ ? *asLoadedIfLeft(unit_->text(), opt(product_->unit()), opt(unit)) : unit;
    u.barcode = pfTrimmed(barcode_->text());
    if (product_) u.barcode = asLoadedIfLeft(barcode_->text(), product_->barcode(), u.barcode);
    // The old category text is carried along until the user takes the product out of its folder,
    // which sets categoryCleared_.
    u.category = product_ && !categoryCleared_ ? product_->category() : std::nullopt;
    u.folderId = folderId_;
    u.clearFolder = !folderId_;
    // An untouched box sends the filed number itself instead of one read back from its displayed
    // text, so formatting can't alter it.
    u.lowStockThreshold = product_ && alert_->text() == loadedAlert_ ? product_->lowStockThreshold() : threshold;
    // Without the right to see the rate, neither a value nor the clear flag is sent, although the
    // hidden box was filled by load(). With the right, an emptied box sends no value and sets the
    // flag, which tells a removed rate from one that was not offered.
    u.buyRatePaisa = mayViewBuy ? buyRate : std::nullopt;
    u.clearBuyRate = mayViewBuy && !buyRate;
    u.description = product_ && sectionOn(QStringLiteral("description")) ? asLoadedIfLeft(description_->text(), product_->description(), description)
                                                                           : description;
    // Set only when the section is on and its box ends up without a text. With the section off
    // there is neither a text nor a flag, so a hidden description isn't taken for a deleted one.
    u.clearDescription = sectionOn(QStringLiteral("description")) && !u.description;
    // Equal encodings mean no field was touched, and the stored JSON goes back exactly as filed,
    // even where encoding it again would write it differently.
    u.extraJson = product_ && extraJson == loadedExtras_ ? product_->extraJson() : extraJson;
    u.images = photoKeys_;
    if (no.write) {
      u.productNo = no.number;
      u.productNoPrefix = no.number ? no.prefix : std::nullopt;
      u.productNoSuffix = no.number ? no.suffix : std::nullopt;
      // An emptied item code has no number, hence no prefix or suffix either, and all three flags
      // are set together. A number without a prefix clears only the parts it lacks.
      u.clearProductNo = !u.productNo;
      u.clearProductNoPrefix = !u.productNoPrefix;
      u.clearProductNoSuffix = !u.productNoSuffix;
    }
    u.gateApproval = true;
    // Only what was changed here is written onto the product as it stands.
    u.asLoaded = product_;
    r.showcase = showcase_;
  }
  if (r.isNew && variations_) {
    // The staged variations go in with the product, in the same action.
    const auto commitVariations = container_->read(productHooksProvider).commitVariations;
    if (commitVariations) {
      // The callback holds a guarded pointer and checks it before use, so a section that has been
      // destroyed by then is skipped.
      QPointer<QWidget> section(variations_);
      // The variations need the id of the product they belong to, and that is known only after the
      // product is written, so it arrives as the argument.
      r.afterWrite = [section, commitVariations, actor](const QString& id) {
        if (section) commitVariations(section, actor, id);
      };
    }
  }
  const ProductSaveResult result = saveProductAsOneAction(*d, container_->read(productRepoProvider), r);
  saving_ = false;
  if (!result.ok) {
    // A field changed here and elsewhere meanwhile: nothing was written, and the form
    // shows the product as it now stands for the change to be made again.
    if (result.changed) reloadEdit();
    // The order decides the message when several flags are set: a deleted product is reported
    // before a changed one, and a changed one before a missing right.
    showSnack(this, result.gone       ? currentStrings()[Txt::deletedFindInTrash]
                    : result.changed  ? keyedText(currentStrings(), "changedMeanwhileNotSaved",
                                                  "Not saved — this was changed elsewhere meanwhile. It now shows as it stands; make your change again.")
                    : result.noAccess ? currentStrings()[Txt::noAccessToThis]
                                      : pfText("formSaveFailed", "Could not save. Please try again."),
              SnackOptions{std::nullopt, true, {}});
    scheduleRender();
    return false;
  }
  // Has to be set before pop(). hasUnsavedInput() answers no once it is there, so leaving after a
  // save raises no discard question, and openNewProductForm() reads the id from it.
  savedId_ = result.productId;
  requestSync(*container_, container_);
  AppRouter::instance().pop();
  return true;
}

// Adds the fields saved for all products to extras_. A failed read is only logged: the form works
// with the fields it already has.
void ProductFormScreen::loadAutoFields() {
  AppDb* d = db();
  if (!d || !biz_) return;
  try {
    mergeAutoFields(extras_, Phase1Queries(*d).autoAddFieldDefs(*biz_, QStringLiteral("product")));
  } catch (const std::exception& e) {
    logLine("[products] ", QStringLiteral("saved fields not read: %1").arg(QString::fromUtf8(e.what())));
  }
  scheduleRender();
}

// Copies the boxes into their fields by position. Photos have a null box and are passed over, and
// the double bound covers a field that was added but not yet given its box. Call it before reading
// typed values from extras_ or changing the list.
void ProductFormScreen::syncExtraValues() {
  for (int i = 0; i < extras_.size() && i < extraEdits_.size(); ++i)
    if (extraEdits_[i] && !extras_[i].isPhoto()) extras_[i].value = pfBoxText(extraEdits_[i]);
}

// A position out of range, a photo and a box of the other kind all give null, here and in
// extraNote().
QLineEdit* ProductFormScreen::extraField(int i) const { return qobject_cast<QLineEdit*>(extraEdits_.value(i)); }
ProductNoteBox* ProductFormScreen::extraNote(int i) const { return qobject_cast<ProductNoteBox*>(extraEdits_.value(i)); }

// Replaces whatever stands in the box with the next number of the latest series. Dropping
// suggestedNo_ changes how the number is judged: the same text that was ignored as a suggestion
// now counts as unsaved input.
void ProductFormScreen::makeProductNo() {
  AppDb* d = db();
  if (!d || !biz_) return;
  try {
    Phase5Queries q(*d);
    const ProductNoParts parts = q.lastProductNoParts(*biz_);
    productNo_->setText(khataNoLabel(parts.prefix, q.nextProductNo(*biz_, parts.prefix, parts.suffix), parts.suffix));
    suggestedNo_.reset();  // now the user's own
  } catch (const std::exception& e) {
    logLine("[products] ", QStringLiteral("no number made: %1").arg(QString::fromUtf8(e.what())));
  }
}

void ProductFormScreen::makeBarcode() {
  AppDb* d = db();
  if (!d || !biz_ || !container_) return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.generateUniqueEan13) return;
  VariantRepo variants(*d);
  const QString business = *biz_;
  const std::optional<QString> except = args_.id;
  const std::optional<QString> code =
      hooks.generateUniqueEan13([&variants, business, except](const QString& c) { return !variants.barcodeConflict(business, c, except); });
  if (code) barcode_->setText(*code);
}

// Takes the holder's name by value, because the coroutine goes on after save() has returned and
// its locals are gone.
QCoro::Task<> ProductFormScreen::confirmBarcode(QString holder) {
  QPointer<ProductFormScreen> self(this);
  const QString message = pfText("formBarcodeDupe", "{x} already has this barcode. You can still keep it.").replace(QStringLiteral("{x}"), holder);
  const bool keep = co_await confirmDialog(this, message, QStringLiteral("Barcode"), currentStrings()[Txt::save]);
  if (!self) co_return;
  // Must come before save(true), which would otherwise turn back at its own saving_ check. After a
  // refusal the render switches the Save button on again, with the typed barcode still in place.
  saving_ = false;
  if (keep) save(true);
  else scheduleRender();
}

QCoro::Task<> ProductFormScreen::scanBarcode() {
  QPointer<ProductFormScreen> self(this);
  if (!container_) co_return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.scanBarcode) co_return;
  auto scanning = hooks.scanBarcode(this);
  const std::optional<QString> code = co_await scanning;
  // The form may have been closed while the scanner was open, and a scan may end without a code.
  // Either way nothing is written.
  if (self && code) self->barcode_->setText(*code);
}

// Adds a field to this form and, with saveForAll, a definition for later products. It answers
// false for a blank label or when the definition could not be made, and the list is unchanged in
// both cases. The new box appears with the next render.
bool ProductFormScreen::addExtraField(const QString& labelIn, const QString& type, bool saveForAll) {
  const QString label = labelIn.trimmed();
  if (label.isEmpty()) return false;
  // The coming render may rebuild all rows, so values already typed are secured first.
  syncExtraValues();
  ProdExtra f{label, type, std::nullopt, saveForAll, QString()};
  AppDb* d = db();
  if (saveForAll && biz_ && d) {
    try {
      // The current count is the position of the field about to be appended: with two fields
      // present, the third gets 2.
      f.defId = PartyRepo(*d).createFieldDef(currentUserId().value_or(QStringLiteral("offline")), *biz_, label, type, true,
                                             extras_.size(), QStringLiteral("product"));
    } catch (const std::exception& e) {
      // Nothing is added, so the user sees the field did not come and may try again.
      logLine("[products] ", QStringLiteral("saved field not made: %1").arg(QString::fromUtf8(e.what())));
      showSnack(this, pfText("formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}});
      return false;
    }
    if (container_) requestSync(*container_, container_);
  }
  extras_ << f;
  scheduleRender();
  return true;
}

QCoro::Task<> ProductFormScreen::promptAddField() {
  QPointer<ProductFormScreen> self(this);
  const Strings& s = currentStrings();
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("pfAddFieldDialog"));
  dialog->setWindowTitle(s[Txt::addExtraField]);
  auto* col = new QVBoxLayout(dialog);
  auto* title = new QLabel(s[Txt::addExtraField], dialog);
  title->setFont(fontPx(18, 800));
  col->addWidget(title);
  auto* name = new QLineEdit(dialog);
  name->setObjectName(QStringLiteral("pfAddFieldName"));
  name->setPlaceholderText(s[Txt::fieldName]);
  name->setMinimumHeight(44);
  col->addWidget(name);
  // Shared between the picker, which changes it, and this coroutine, which reads it after the
  // dialog and its widgets are gone.
  auto type = std::make_shared<QString>(QStringLiteral("text"));
  col->addWidget(fieldTypePicker(type, s[Txt::text], s[Txt::pType], dialog));
  auto* forAll = new QCheckBox(pfText("saveForFuture", "Save for all products"), dialog);
  forAll->setObjectName(QStringLiteral("pfAddFieldForAll"));
  col->addWidget(forAll);
  auto* buttons = new QDialogButtonBox(dialog);
  auto* cancel = buttons->addButton(s[Txt::cancel], QDialogButtonBox::RejectRole);
  cancel->setProperty("qirvaneButton", QStringLiteral("text"));
  auto* ok = buttons->addButton(s[Txt::save], QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("pfAddFieldSave"));
  ok->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  col->addWidget(buttons);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  name->setFocus();
  // The dialog deletes itself on closing, so its widgets can't be read after the wait. The
  // finished handler copies their state here first. If the dialog vanishes without finishing, yes
  // is still false and no field is added.
  struct Answer {
    bool done = false;
    bool yes = false;
    QString name;
    bool forAll = false;
  };
  auto answer = std::make_shared<Answer>();
  connect(dialog, &QDialog::finished, dialog, [answer, name, forAll](int r) {
    answer->done = true;
    answer->yes = r == QDialog::Accepted;
    answer->name = name->text();
    answer->forAll = forAll->isChecked();
  });
  // Ends when the dialog closes or goes away with the window (never left waiting).
  auto running = runDialog(dialog);
  co_await running;
  if (!self || !answer->yes) co_return;
  // A blank name needs no check here, since addExtraField() turns it away.
  self->addExtraField(answer->name, *type, answer->forAll);
}

// Takes a field off this form. For an empty field that is saved for all products it first asks,
// then also stops it from appearing on new ones. A field that holds a value is only taken off
// here, without a question.
QCoro::Task<> ProductFormScreen::removeExtra(int index) {
  QPointer<ProductFormScreen> self(this);
  // Needed before hasValue() below, or a text typed a moment ago would be missed and the field
  // treated as empty.
  syncExtraValues();
  if (index < 0 || index >= extras_.size()) co_return;
  // A copy, not a reference: extras_ may be changed or reallocated while the question is open, and
  // the uid is needed afterwards.
  const ProdExtra f = extras_[index];
  if (!f.hasValue() && f.autoAdd && f.defId) {
    const Strings& s = currentStrings();
    auto asking = confirmDialog(this,
                                pfText("pfRemoveSavedFieldMsg",
                                       "This field will stop appearing on new products. Products that already filled it keep their value."),
                                pfText("ptyRemoveSavedFieldQ", "Remove saved field?"), s[Txt::remove], s[Txt::cancel]);
    const bool yes = co_await asking;
    // Refusing leaves the field on the form as well as saved for new products.
    if (!yes || !self) co_return;
    AppDb* d = db();
    if (!d) co_return;
    try {
      PartyRepo(*d).stopAutoAddField(*f.defId);
    } catch (const std::exception& e) {
      // The field stays on the form and stays saved for new products.
      logLine("[products] ", QStringLiteral("saved field not stopped: %1").arg(QString::fromUtf8(e.what())));
      showSnack(this, pfText("formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}});
      co_return;
    }
    if (container_) requestSync(*container_, container_);
  }
  // The list may have changed while the question was open: take out that very field,
  // and its box, so that the boxes left still read into their own fields.
  for (int i = 0; i < extras_.size(); ++i)
    if (extras_[i].uid == f.uid) {
      extras_.removeAt(i);
      // The box list can be shorter than the field list when a field was added and not yet
      // rendered, hence the bound.
      if (i < extraEdits_.size()) extraEdits_.removeAt(i);
      break;
    }
  extrasSig_.clear();
  scheduleRender();
}

// Connects the form to the rest of the program in two ways: as a route whose arguments are all
// optional, and through the functions of the form seam. Both lead to a form wrapped by
// guardedProductForm().
void registerProductFormScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductFormScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   ProductFormArgs a;
                   a.id = match.args.optStr(QStringLiteral("id"));
                   a.folderId = match.args.optStr(QStringLiteral("folderId"));
                   a.copyOf = match.args.optStr(QStringLiteral("copyOf"));
                   a.barcode = match.args.optStr(QStringLiteral("barcode"));
                   return guardedProductForm(new ProductFormScreen(c, a), parent);
                 });
  ProductFormSeam& forms = container.read(productFormSeamProvider);
  forms.newProduct = [](QWidget* from, ProviderContainer& c, NewProductArgs a) {
    // Only the folder and the source of a copy are passed on. The id stays empty, so this way
    // always opens a new product, never an edit.
    ProductFormArgs args;
    args.folderId = std::move(a.folderId);
    args.copyOf = std::move(a.copyOf);
    return openNewProductForm(from, c, std::move(args));
  };
  forms.newFolder = [](QWidget* from, ProviderContainer& c, std::optional<QString> parent) {
    openDeskPanel(from, new ProductFolderFormScreen(c, std::nullopt, std::move(parent)), QStringLiteral("ProductFolderFormScreen"));
  };
}

// Opens a new-product form in a panel and waits until it is closed. The answer is the saved
// product's id, or nothing when the form was left without saving.
QCoro::Task<std::optional<QString>> openNewProductForm(QWidget* context, ProviderContainer& container, ProductFormArgs args) {
  auto* form = new ProductFormScreen(container, std::move(args));
  QPointer<ProductFormScreen> f(form);
  // The form closes itself after a save; its id is read before the page goes away.
  auto saved = std::make_shared<std::optional<QString>>();
  auto slot = openDeskPanel(context, guardedProductForm(form), QStringLiteral("ProductFormScreen"));
  QObject::connect(slot.get(), &NavResultSlot::finished, slot.get(), [f, saved] {
    if (f) *saved = f->savedId();
  });
  // Covers a panel that was already done before the handler was connected, whose signal would have
  // been missed.
  if (slot->isDone() && f) *saved = f->savedId();
  auto waiting = awaitNavResult(slot);
  co_await waiting;
  co_return *saved;
}

// Tells the discard guard whether leaving would lose something. An edit never counts, nor does a
// form that was saved. What the form filled in by itself is compared with its starting value,
// except in a copy, whose name and rates count as input from the start.
bool ProductFormScreen::hasUnsavedInput() const {
  if (isEdit() || savedId_) return false;
  auto typed = [](const QLineEdit* e) { return e && !e->text().trimmed().isEmpty(); };
  if (typed(name_) || typed(saleRate_) || typed(buyRate_)) return true;
  // A form opened with barcode 123 is untouched while the box reads 123. Both a different code and
  // an emptied box count as input.
  const QString prefilled = args_.barcode.value_or(QString()).trimmed();
  if (barcode_ && barcode_->text().trimmed() != prefilled) return true;
  if (!photoKeys_.isEmpty()) return true;
  if (variations_ && container_) {
    const auto staged = container_->read(productHooksProvider).hasStagedVariations;
    if (staged && staged(variations_)) return true;
  }
  for (int i = 0; i < extras_.size(); ++i) {
    if (extras_[i].hasValue()) return true;
    // The method is const and can't sync, so it looks at the box itself, which may be ahead of the
    // value in extras_.
    if (!extras_[i].isPhoto() && !pfBoxText(extraEdits_.value(i)).trimmed().isEmpty()) return true;
  }
  // Erasing the suggested number counts as a change too, because the empty box then differs from
  // the suggestion.
  return productNo_ && productNo_->text().trimmed() != suggestedNo_.value_or(QString()).trimmed();
}

// Wraps the form so that leaving it asks first when there is unsaved input; for an edit the guard
// is created switched off. The check holds a guarded pointer and answers no once the form is gone.
QWidget* guardedProductForm(ProductFormScreen* form, QWidget* parent) {
  const Strings& s = currentStrings();
  QPointer<ProductFormScreen> f(form);
  auto* guard = new DiscardGuard(
      !form->isEdit(), [f] { return f && f->hasUnsavedInput(); }, form, s[Txt::discardQ], s[Txt::loseWhatEntered],
      s[Txt::discard], s[Txt::cancel], parent);
  guard->setObjectName(QStringLiteral("ProductFormGuard"));
  return guard;
}

QList<db::ProductFolder> ProductFormScreen::formFolders() const {
  if (!container_ || !biz_) return {};
  // Empty until the folders have been read. The listener in the constructor asks for a render when
  // they arrive.
  return container_->read(productFoldersProvider(*biz_)).value().valueOr({});
}

// Picks the first that applies: the chosen folder's name, the product's old category text, then
// "No folder". A chosen folder missing from the list falls through to the category.
QString ProductFormScreen::folderBoxText() const {
  for (const auto& f : formFolders())
    if (folderId_ && f.id() == *folderId_) return f.name();
  if (!categoryCleared_ && product_ && product_->category() && !product_->category()->trimmed().isEmpty()) return *product_->category();
  return pfText("folderNone", "No folder");
}

QCoro::Task<> ProductFormScreen::pickFolder() {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || !biz_ || biz_->isEmpty()) co_return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.pickFolder) co_return;
  const QList<db::ProductFolder> folders = formFolders();
  const QHash<QString, qint64> counts =
      container_->read(productFolderCountsProvider(*biz_)).value().valueOr({});
  auto picking = hooks.pickFolder(this, folders, counts, folderId_, QString());
  const std::optional<PickedFolder> picked = co_await picking;
  // There are two levels of answer. No result means the picker was closed and nothing changes; a
  // result without an id means the user chose to have no folder.
  if (!self || !picked) co_return;
  // Has to run before folderId_ is overwritten, since it asks whether there was a folder to leave.
  // Without the flag the old category would reappear in the box and be saved again.
  if (!*picked && folderId_) categoryCleared_ = true;
  folderId_ = *picked;
  scheduleRender();
}

QCoro::Task<> ProductFormScreen::pickUnit() {
  QPointer<ProductFormScreen> self(this);
  auto picking = showUnitSheet(this, unit_->text().trimmed(), currentStrings());
  const std::optional<QString> unit = co_await picking;
  if (!self || !unit) co_return;
  unit_->setText(*unit);
  // The rate captions name the unit, so they have to be redrawn after a new choice.
  scheduleRender();
}

}  // namespace qirvane
