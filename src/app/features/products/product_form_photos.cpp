// The product form's photos: picking, staging, replacing, ordering and opening them,
// and the photo fields among the more-info fields.
#include "features/products/product_form_screen.h"

#include "features/products/product_form_parts.h"
#include "features/common/stock/product_board_logic.h"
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
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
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

// Asks for a source, then for the pictures, and hands their bytes to stagePhotos. The form can be
// closed while a dialog is open, so the guarded pointer is checked after the awaits before any
// member is used again.
QCoro::Task<> ProductFormScreen::pickPhotos() {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || !db() || !biz_) co_return;
  auto asking = chooseImageSource(this);
  const std::optional<ImageSource> source = co_await asking;
  if (!self || !source) co_return;
  QList<PickedImage> picked;
  if (*source == ImageSource::camera) {
    auto taking = pickOneImage(ImageSource::camera, this);
    if (const std::optional<PickedImage> one = co_await taking) picked << *one;
  } else {
    // Several at once, without a limit.
    auto choosing = pickManyImages(0, this);
    picked = co_await choosing;
  }
  if (!self || picked.isEmpty()) co_return;
  QList<QByteArray> images;
  for (const PickedImage& p : picked) images << p.bytes;
  auto adding = stagePhotos(images);
  co_await adding;
}

// The list comes by value so that the coroutine's own frame holds it while it is suspended; a
// reference could outlive the caller's list.
QCoro::Task<> ProductFormScreen::addImageBytes(QList<QByteArray> images) {
  if (images.isEmpty() || !biz_ || !container_) co_return;
  // A dropped file the image reader cannot read is no photo.
  QList<QByteArray> readable;
  // An unreadable file is left out by itself: of three dropped files with one unreadable, the
  // other two go on.
  for (const QByteArray& raw : images)
    if (const std::optional<QByteArray> bytes = pickedImageBytes(raw)) readable << *bytes;
  if (readable.isEmpty()) co_return;
  auto adding = stagePhotos(readable);
  co_await adding;
}

// The common path for picked and dropped photos: each image is staged under a key, and that key
// joins photoKeys_, which renderPhotos draws from.
QCoro::Task<> ProductFormScreen::stagePhotos(QList<QByteArray> images) {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || !biz_ || images.isEmpty()) co_return;
  const MediaStageSeam media = container_->read(mediaStageSeamProvider);
  if (!media.stage) co_return;
  // Only a single image goes through the editor; two or more are staged as they are, so adding a
  // batch does not open an editor for each.
  if (images.size() == 1 && media.editImage) {
    // One photo: crop and turn it first; a cancel adds nothing.
    auto editing = media.editImage(this, images.first());
    const std::optional<QByteArray> edited = co_await editing;
    if (!self || !edited || edited->isEmpty()) co_return;
    images.first() = *edited;
  }
  for (const QByteArray& bytes : images) {
    if (!self || !self->biz_) co_return;
    // New keys go to the end of the list, so an existing main photo stays first; on an empty list
    // the first one staged becomes the main photo.
    const QString key = media.stage(*self->biz_, bytes, QStringLiteral("product_photo"));
    // A photo that gets no key is skipped and the rest still go on.
    if (key.isEmpty()) continue;
    // One by one: each photo shows as it is staged.
    self->photoKeys_ << key;
    self->scheduleRender();
  }
}

// Fetches the photo's bytes, lets the user edit them, stages the result and swaps its key in.
// Returns the edited bytes only when the swap took place; a cancel, a failed fetch or a photo
// removed meanwhile returns none and leaves the list unchanged.
QCoro::Task<std::optional<QByteArray>> ProductFormScreen::replacePhoto(int index) {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || index < 0 || index >= photoKeys_.size()) co_return std::nullopt;
  // A copy, because the index may point at another photo after the awaits below; from here the key
  // identifies the photo.
  const QString key = photoKeys_[index];
  std::optional<QByteArray> bytes;
  const UploadTracker& tracker = container_->read(uploadTrackerProvider);
  if (key.startsWith(QStringLiteral("local://"))) {
    // An older upload's placeholder: the bytes its upload still holds.
    if (tracker.bytesFor) bytes = tracker.bytesFor(key);
  } else {
    const ImageSourceSeam images = container_->read(imageSourceSeamProvider);
    if (images.imageBytes) {
      auto fetching = images.imageBytes(key);
      bytes = co_await fetching;
    }
  }
  if (!self || !bytes || bytes->isEmpty()) co_return std::nullopt;
  const MediaStageSeam media = self->container_->read(mediaStageSeamProvider);
  // Without an editor the fetched bytes themselves are staged again under a new key.
  std::optional<QByteArray> edited = bytes;
  if (media.editImage) {
    auto editing = media.editImage(self, *bytes);
    edited = co_await editing;
  }
  if (!self || !edited || edited->isEmpty() || !self->biz_ || !media.stage) co_return std::nullopt;
  // The list may have changed meanwhile: the photo goes where it is now.
  const int at = self->photoKeys_.indexOf(key);
  // Looked up before staging, so a photo that was removed during the edit does not get a new
  // upload staged for it.
  if (at < 0) co_return std::nullopt;
  const QString staged = media.stage(*self->biz_, *edited, QStringLiteral("product_photo"));
  if (staged.isEmpty()) co_return std::nullopt;
  // Swapped in place, so the order and the main photo's position hold: replacing b with d in a, b,
  // c gives a, d, c.
  self->photoKeys_[at] = staged;
  self->scheduleRender();
  co_return edited;
}

// Takes the key off the form's list only. Removing the first photo makes the next one the main
// photo, as position 0 decides that.
void ProductFormScreen::removePhoto(int index) {
  if (index < 0 || index >= photoKeys_.size()) return;
  photoKeys_.removeAt(index);
  scheduleRender();
}

void ProductFormScreen::makeMainPhoto(int index) {
  // Position 0 is already the main photo, so it is turned away along with indexes out of range.
  if (index <= 0 || index >= photoKeys_.size()) return;
  // The others keep their order: index 2 of a, b, c gives c, a, b.
  photoKeys_.move(index, 0);
  scheduleRender();
}

QCoro::Task<> ProductFormScreen::openPhotoGallery(int index) {
  QPointer<ProductFormScreen> self(this);
  if (index < 0 || index >= photoKeys_.size()) co_return;
  // The gallery keeps its own list in step with these; its positions are ours.
  GalleryCallbacks callbacks;
  // The callbacks hold the guarded pointer instead of this, so one that runs after the form is
  // gone does nothing.
  callbacks.onDelete = [self](int i) {
    if (self) self->removePhoto(i);
  };
  callbacks.onMakeMain = [self](int i) {
    if (self) self->makeMainPhoto(i);
  };
  // A lambda coroutine's captures live in the lambda object, not in the coroutine's frame, so self
  // is read only before the await here and in onReplace.
  callbacks.onAddMore = [self]() -> QCoro::Task<> {
    if (!self) co_return;
    auto picking = self->pickPhotos();
    co_await picking;
  };
  callbacks.onReplace = [self](int i) -> QCoro::Task<std::optional<QByteArray>> {
    if (!self) co_return std::nullopt;
    auto replacing = self->replacePhoto(i);
    co_return co_await replacing;
  };
  auto showing = showImageGallery(this, photoKeys_, index, std::move(callbacks));
  co_await showing;
}

// Rebuilds the thumbnails from photoKeys_, but only when something they depend on has changed, so
// frequent renders do not recreate the image widgets.
void ProductFormScreen::renderPhotos() {
  const bool canPick = container_ && db() && container_->read(mediaStageSeamProvider).bound() && biz_;
  // Two photos a and b that may be added to give "a|b1" plus the accent colour's name. Anything
  // else the row comes to depend on must join this text, or a change in it will not show.
  const QString sig = photoKeys_.join(u'|') + QString::number(canPick) + sky().accent.name();
  if (sig == photosSig_) return;
  photosSig_ = sig;
  for (QWidget* w : photoRow_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != addPhotoBtn_) {
      // deleteLater frees the tile only once control is back in the event loop, so it is hidden
      // now to keep it from showing beside its replacement. The add button is reused and must
      // survive.
      w->hide();
      w->deleteLater();
    }
  QList<QWidget*> items;
  for (int i = 0; i < photoKeys_.size(); ++i) {
    // The captured i is the position at build time. A change in the key list changes the
    // signature, so the next render makes new tiles with new positions; until then the range
    // checks in the called methods catch an index past the end.
    auto* thumb = new PhotoThumb(
        *container_, photoKeys_[i], i == 0, 72,
        [this, i] { spawn(openPhotoGallery(i), this, QStringLiteral("photo gallery")); }, [this, i] { removePhoto(i); }, photoRow_);
    thumb->setObjectName(QStringLiteral("pfPhoto_") + QString::number(i));
    thumb->removeButton()->setObjectName(QStringLiteral("pfPhotoRemove_") + QString::number(i));
    items << thumb;
  }
  // Without photos the add box is the larger one, with its plus badge and its hint.
  const bool empty = photoKeys_.isEmpty();
  // Sized before setItems below, which places the tiles by their current size.
  addPhotoBtn_->setFixedSize(empty ? QSize(96, 96) : QSize(72, 72));
  addPhotoBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), empty ? 30 : 24, sky().accent, devicePixelRatioF())));
  addPhotoBtn_->setIconSize(empty ? QSize(30, 30) : QSize(24, 24));
  addPhotoBadge_->setVisible(empty);
  // 96 is the add box's size without photos, so 96 - 24 - 4 = 68 leaves a 24 px badge 4 px short
  // of the edges. This has to change together with that size.
  addPhotoBadge_->move(96 - 24 - 4, 96 - 24 - 4);
  addPhotoBadge_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/add"), 16, sky().onBrand, devicePixelRatioF()));
  addPhotoBadge_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(sky().accent.name()));
  photosHint_->setVisible(canPick && empty);
  // Without staging no photo can be added: the kept ones still show.
  if (canPick) items << addPhotoBtn_;
  // setItems shows every widget it is given, so the button must be both left out of the items and
  // hidden here when photos cannot be added.
  addPhotoBtn_->setVisible(canPick);
  // The cast is unchecked: photoRow_ has to be created as a PhotoFlow.
  static_cast<PhotoFlow*>(photoRow_)->setItems(items);
  // The tiles may now wrap onto more or fewer rows, so the layout has to ask the drop area for its
  // height again.
  photosDrop_->updateGeometry();
}

// Builds one row for the photo field at position i. A value of nothing but blanks counts as no
// photo. Both actions carry the position, so the rows must be built again when extras_ changes
// order.
QWidget* ProductFormScreen::photoExtraRow(int i) {
  const ProdExtra& f = extras_[i];
  const QString n = QString::number(i);
  return photoFieldRow(
      container_, extrasBox_, QStringLiteral("pfExtraPhoto_") + n, QStringLiteral("pfExtraPhotoThumb_") + n,
      QStringLiteral("pfExtraRemove_") + n, f.label, f.hasValue() ? f.value : QString(),
      [this, i] { spawn(openExtraPhoto(i), this, QStringLiteral("photo field")); },
      [this, i] { spawn(removeExtra(i), this, QStringLiteral("remove field")); });
}

QCoro::Task<> ProductFormScreen::openExtraPhoto(int index) {
  QPointer<ProductFormScreen> self(this);
  if (index < 0 || index >= extras_.size() || !extras_[index].isPhoto()) co_return;
  // An empty field has nothing to preview, so the tap goes straight to the picker.
  if (!extras_[index].hasValue()) {
    auto picking = pickExtraPhoto(index);
    co_await picking;
    co_return;
  }
  const QString key = extras_[index].value;
  const quint64 uid = extras_[index].uid;
  // The field may have moved or gone while the preview was open: each action finds it
  // again as itself, still holding that photo.
  const auto stillThere = [self, uid, key]() -> int {
    if (!self) return -1;
    // The uid finds the row and the key confirms its photo: a field that moved from position 2 to
    // 0 gives 0, while one that has since taken another photo gives -1 and the action does
    // nothing.
    for (int i = 0; i < self->extras_.size(); ++i)
      if (self->extras_[i].uid == uid) return self->extras_[i].value == key ? i : -1;
    return -1;
  };
  const auto onChange = [self, stillThere] {
    // The position is worked out when the user acts; the index from the opening tap may be out of
    // date by then.
    if (const int at = stillThere(); at >= 0) spawn(self->pickExtraPhoto(at), self, QStringLiteral("photo field change"));
  };
  const auto onDelete = [self, key, stillThere] {
    const int at = stillThere();
    if (at < 0) return;
    // The row itself stays on the form, empty and ready for another photo; encodeProductExtras
    // leaves it out unless it is filled again.
    self->extras_[at].value.clear();
    self->extraPhotoBytes_.remove(key);
    self->scheduleRender();
  };
  // Bytes kept by pickExtraPhoto let a photo picked on this form show without fetching it; other
  // photos go by their object key.
  const std::optional<QByteArray> bytes =
      extraPhotoBytes_.contains(key) ? std::optional<QByteArray>(extraPhotoBytes_.value(key)) : std::nullopt;
  // A placeholder of an older upload is no object key to fetch.
  const std::optional<QString> objectKey = key.startsWith(QStringLiteral("local://")) ? std::nullopt : std::optional<QString>(key);
  auto showing = showImagePreview(this, bytes, objectKey, onChange, onDelete);
  co_await showing;
}

// Serves both an empty field and the preview's change action. The old photo stays until a new key
// has arrived, so a cancelled pick changes nothing.
QCoro::Task<> ProductFormScreen::pickExtraPhoto(int index) {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || !biz_ || biz_->isEmpty()) co_return;
  if (index < 0 || index >= extras_.size() || !extras_[index].isPhoto()) co_return;
  // A copy, not a reference: extras_ may be changed while the picker is open, and the uid is
  // needed afterwards.
  const ProdExtra field = extras_[index];
  const PartyImageSeam& seam = container_->read(partyImageSeamProvider);
  if (!seam.pick) co_return;
  auto picking = seam.pick(this, *biz_, QStringLiteral("product_photo"));
  const std::optional<PartyImagePick> picked = co_await picking;
  if (!self || !picked || picked->key.isEmpty()) co_return;
  // The field found again as itself: others may have come or gone while the picker was open.
  index = -1;
  for (int i = 0; i < self->extras_.size(); ++i)
    if (self->extras_[i].uid == field.uid) index = i;
  if (index < 0) co_return;
  self->extras_[index].value = picked->key;
  // Kept under the new key, where openExtraPhoto looks for them; a pick without bytes still
  // counts, since the key alone is the field's value.
  if (!picked->bytes.isEmpty()) self->extraPhotoBytes_.insert(picked->key, picked->bytes);
  self->scheduleRender();
}

}  // namespace qirvane
