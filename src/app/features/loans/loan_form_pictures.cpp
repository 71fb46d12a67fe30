/*
 * Holds the picture side of the loan form: picking, previewing, clearing, drawing and resolving
 * pictures for the three fixed slots and for the extra photo fields. A tap on an empty tile starts
 * a pick, and a tap on a filled one opens a preview whose change and remove actions lead back to
 * the same pick and clear methods. Those methods alter the slot, raise pictureTurn_ and schedule a
 * render, and that counter is what makes the form lay its tiles out again. On saving,
 * loanResolvePicture() decides which key each slot stores.
 */
#include "features/loans/loan_form_screen.h"
// The loan form's pictures: the person's photo and CNIC sides, the photo rows of its
// extra fields, what each stores on saving, and their tiles, picking and preview.

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/investor_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/people/any_person_picker.h"
#include "features/common/account/control_seams.h"
#include "features/common/money/dialog_run.h"
#include "features/common/money/extra_field_dialog.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/common/people/party_form_settings.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// Changes a copy of the widget's own palette, so its other colours stay as they were.
void loanPictureInk(QWidget* w, const QColor& c, qreal px, int weight = 500) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
  w->setFont(walletFont(px, weight));
}
}  // namespace

std::optional<QString> loanResolvePicture(const LoanPictureSlot& slot, const LoanUploadNow& uploadNow) {
  if (!slot.current) return std::nullopt;
  // A staged key is final: the media queue finishes its upload after the save.
  if (!slot.current->startsWith(QLatin1String("local://"))) return slot.current;
  // A placeholder of an older row: no pending upload answers to it here, so bytes
  // picked in this form are sent now; otherwise the person keeps what they had.
  if (!slot.bytes.isEmpty() && uploadNow) {
    const QString key = uploadNow(slot.bytes);
    if (!key.isEmpty()) return key;
  }
  return slot.loaded;
}

// An empty function means that nothing can be uploaded now, for want of a container, a business or
// a stage function. loanResolvePicture() tests for that before it calls.
LoanUploadNow LoanFormScreen::uploadNow() const {
  if (!container_) return {};
  const auto biz = loanBusinessId(*container_);
  const MediaStageSeam media = container_->read(mediaStageSeamProvider);
  if (!biz || !media.stage) return {};
  // The stage function and business id are copied in, so the returned function does not reach back
  // into the form.
  return [stage = media.stage, biz = *biz](const QByteArray& bytes) { return stage(biz, bytes, QStringLiteral("party_photo")); };
}

// Serves both a first pick and a change. A cancelled pick, or one with an empty key, leaves the
// row's picture as it was.
QCoro::Task<> LoanFormScreen::pickRowImage(int index) {
  QPointer<LoanFormScreen> self(this);
  if (!container_ || index < 0 || index >= rows_.size()) co_return;
  const auto biz = loanBusinessId(*container_);
  if (!biz) co_return;
  const PartyImageSeam seam = container_->read(partyImageSeamProvider);
  if (!seam.pick) co_return;
  // The serial is remembered instead of the index, because rows can be added or removed while the
  // picker is open and the index could then point at another field.
  const int serial = rows_[index].serial;
  auto picking = seam.pick(this, *biz, QStringLiteral("party_photo"));
  const std::optional<PartyImagePick> got = co_await picking;
  if (!self || !got || got->key.isEmpty()) co_return;
  const int at = self->rowIndex(serial);
  if (at < 0) co_return;
  // Key and bytes are set together: the bytes draw the tile at once and the key is what gets
  // saved. The loaded value is left alone, as it is the fallback on saving.
  self->rows_[at].picture.current = got->key;
  self->rows_[at].picture.bytes = got->bytes;
  // Tiles are made only when the sections are rebuilt, and render() rebuilds when its key changes.
  // Without this step the old picture would stay on show.
  ++self->pictureTurn_;
  self->scheduleRender();
}

// Empties the picture but keeps the row. An index of -1, which rowIndex() gives for a row that has
// gone, is ignored.
void LoanFormScreen::clearRowPicture(int index) {
  if (index < 0 || index >= rows_.size()) return;
  rows_[index].picture.current.reset();
  // The bytes must go too, since the tile prefers them to the key and would go on showing the
  // removed picture.
  rows_[index].picture.bytes.clear();
  ++pictureTurn_;
  scheduleRender();
}

void LoanFormScreen::tapRowPicture(int index) {
  if (index < 0 || index >= rows_.size()) return;
  // A copy, so the preview's inputs do not depend on the row staying in the list.
  const LoanPictureSlot slot = rows_[index].picture;
  if (!slot.has()) {
    spawn(pickRowImage(index), this, QStringLiteral("loan field picture"));
    return;
  }
  QPointer<LoanFormScreen> self(this);
  const int serial = rows_[index].serial;
  // The row is looked up afresh when the action is chosen, as the list may have changed while the
  // preview was open.
  std::function<void()> change = [self, serial] {
    if (self && self->rowIndex(serial) >= 0)
      spawn(self->pickRowImage(self->rowIndex(serial)), self, QStringLiteral("loan field picture"));
  };
  std::function<void()> remove = [self, serial] {
    if (self) self->clearRowPicture(self->rowIndex(serial));
  };
  std::optional<QByteArray> bytes;
  if (!slot.bytes.isEmpty()) bytes = slot.bytes;
  std::optional<QString> key;
  if (slot.current && !slot.current->startsWith(QLatin1String("local://"))) key = slot.current;
  spawn(showImagePreview(this, bytes, key, change, remove), this, QStringLiteral("loan field preview"));
}

// Needs no clearing of builtKey_, as cnicShown_ is itself part of the key. Hiding the tiles does
// not drop the pictures: save() reads both sides whether they are shown or not.
void LoanFormScreen::toggleCnicPictures() {
  cnicShown_ = !cnicShown_;
  scheduleRender();
}

void LoanFormScreen::clearPicture(LoanPicture which) {
  // The enum's value is the index here, while load() and save() use 0, 1 and 2 for the photo, the
  // CNIC front and the back. The enum's order has to agree with those numbers.
  LoanPictureSlot& slot = pictures_[size_t(which)];
  slot.current.reset();
  slot.bytes.clear();
  ++pictureTurn_;
  scheduleRender();
}

// A fixed slot cannot move, so unlike a row's picture it needs no serial across the wait; only the
// form itself has to be checked.
QCoro::Task<> LoanFormScreen::pickPicture(LoanPicture which) {
  QPointer<LoanFormScreen> self(this);
  if (!container_) co_return;
  const auto biz = loanBusinessId(*container_);
  if (!biz) co_return;
  const PartyImageSeam seam = container_->read(partyImageSeamProvider);
  if (!seam.pick) co_return;
  auto picking = seam.pick(this, *biz, QStringLiteral("party_photo"));
  const std::optional<PartyImagePick> got = co_await picking;
  if (!self || !got || got->key.isEmpty()) co_return;
  LoanPictureSlot& slot = self->pictures_[size_t(which)];
  slot.current = got->key;
  slot.bytes = got->bytes;
  ++self->pictureTurn_;
  self->scheduleRender();
}

// The slot is copied for the preview, and both actions hold a guarded pointer, so they do nothing
// once the form has been destroyed.
void LoanFormScreen::tapPicture(LoanPicture which) {
  const LoanPictureSlot slot = pictures_[size_t(which)];
  if (!slot.has()) {
    spawn(pickPicture(which), this, QStringLiteral("loan picture"));
    return;
  }
  QPointer<LoanFormScreen> self(this);
  std::function<void()> change = [self, which] {
    if (self) spawn(self->pickPicture(which), self, QStringLiteral("loan picture"));
  };
  std::function<void()> remove = [self, which] {
    if (self) self->clearPicture(which);
  };
  std::optional<QByteArray> bytes;
  if (!slot.bytes.isEmpty()) bytes = slot.bytes;
  std::optional<QString> key;
  if (slot.current && !slot.current->startsWith(QLatin1String("local://"))) key = slot.current;
  spawn(showImagePreview(this, bytes, key, change, remove), this, QStringLiteral("loan picture preview"));
}

// A picture's tile: the picked bytes, else the stored picture, else an add-photo icon
// over the label; a small pencil (or plus) badge in its lower corner.
QWidget* LoanFormScreen::pictureTile(LoanPicture which, const QString& key, const QString& label, QSize size, bool round) {
  const SkyTokens& t = sky();
  const LoanPictureSlot& slot = pictures_[size_t(which)];
  auto* b = new QPushButton(body_);
  b->setObjectName(key);
  b->setCursor(Qt::PointingHandCursor);
  b->setToolTip(label);
  // A width of 0 stands for "as wide as the layout allows", and only the height is then fixed. The
  // two CNIC tiles use this to share one line.
  if (size.width() > 0) b->setFixedSize(size);
  else b->setFixedHeight(size.height());
  // Half the height makes a circle of a square tile: 84 by 84 gets a radius of 42.
  const int radius = round ? size.height() / 2 : 12;
  b->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: %3px; background: %4; color: %5; }")
                       .arg(key, t.line.name())
                       .arg(radius)
                       .arg(t.card.name(), t.muted.name()));
  auto* stack = new QGridLayout(b);
  stack->setContentsMargins(2, 2, 2, 2);
  QPixmap picked;
  // Bytes that cannot be decoded leave the pixmap null, and the tile falls through to the stored
  // picture or the add icon.
  if (!slot.bytes.isEmpty()) picked.loadFromData(slot.bytes);
  if (!picked.isNull()) {
    auto* img = new QLabel(b);
    img->setAlignment(Qt::AlignCenter);
    // Takes off the 2-pixel margins on both sides, so 84 by 84 leaves 80 by 80. A stretching tile
    // has no width to go by yet and uses a box 200 wide, which for a height of 90 is 200 by 86.
    const QSize box = size.width() > 0 ? size - QSize(4, 4) : QSize(200, size.height() - 4);
    img->setPixmap(picked.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The picture covers the button, so it has to let the mouse through or the button would get no
    // click. The same goes for the other children of the tile.
    img->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(img, 0, 0);
  } else if (slot.current && !slot.current->startsWith(QLatin1String("local://")) && container_) {
    auto* img = new R2Image(*container_, *slot.current, ImageFit::cover, true, b);
    img->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(img, 0, 0);
  } else if (round) {
    b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), 22, t.primary)));
    b->setIconSize(QSize(22, 22));
  } else {
    // The add-photo icon stands over the slot's label.
    auto* empty = new QWidget(b);
    empty->setObjectName(key + QStringLiteral("Empty"));
    empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* el = new QVBoxLayout(empty);
    el->setContentsMargins(4, 4, 4, 4);
    el->setSpacing(4);
    el->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setObjectName(key + QStringLiteral("Icon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), 22, t.primary, b->devicePixelRatioF()));
    el->addWidget(icon);
    auto* text = new QLabel(label, empty);
    text->setObjectName(key + QStringLiteral("Label"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(walletFont(12.5, 600));
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, t.muted);
    text->setPalette(tp);
    el->addWidget(text);
    el->addStretch(1);
    stack->addWidget(empty, 0, 0);
  }
  auto* badge = new QLabel(b);
  badge->setObjectName(key + QStringLiteral("Badge"));
  badge->setFixedSize(22, 22);
  badge->setAlignment(Qt::AlignCenter);
  badge->setPixmap(IconRegistry::pixmap(slot.has() ? QStringLiteral("round/edit") : QStringLiteral("round/add"), 14, Qt::white));
  badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(t.primary.name()));
  badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Shares the grid cell with the picture. It was created after it, so it is drawn on top.
  stack->addWidget(badge, 0, 0, Qt::AlignRight | Qt::AlignBottom);
  connect(b, &QPushButton::clicked, this, [this, which] { tapPicture(which); });
  return b;
}

// A "photo" field: its 40-point thumbnail (or an add-photo icon), the label and, while
// empty, "Add photo"; the minus at the end removes the row.
QWidget* LoanFormScreen::rowPhotoTile(int index) {
  const SkyTokens& t = sky();
  const Strings& s = *container_->read(stringsProvider);
  const FieldRow& r = rows_[index];
  // Numbered by position for this build only. The tile's actions go by the row's serial, which
  // stays the same when other rows are removed.
  const QString key = QStringLiteral("loanFieldPhoto%1").arg(index);
  auto* b = new QPushButton(body_);
  b->setObjectName(key);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(56);
  b->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 12px; background: %3; }")
                       .arg(key, t.line.name(), t.card.name()));
  auto* h = new QHBoxLayout(b);
  h->setContentsMargins(8, 8, 6, 8);
  h->setSpacing(12);
  QPixmap picked;
  if (!r.picture.bytes.isEmpty()) picked.loadFromData(r.picture.bytes);
  QWidget* thumb = nullptr;
  if (!picked.isNull()) {
    auto* img = new QLabel(b);
    // Scaled to cover the square, then cut to its upper-left 40 by 40. A picture of 800 by 600
    // becomes about 53 by 40 and loses the strip on the right.
    img->setPixmap(picked.scaled(QSize(40, 40), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 40, 40));
    thumb = img;
  } else if (r.picture.current && !r.picture.current->startsWith(QLatin1String("local://"))) {
    thumb = new R2Image(*container_, *r.picture.current, ImageFit::cover, true, b);
  } else {
    auto* icon = new QLabel(b);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), 20, t.primary));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(t.selected.name()));
    thumb = icon;
  }
  thumb->setFixedSize(40, 40);
  thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(thumb);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* label = new QLabel(r.label, b);
  loanPictureInk(label, t.muted, 12, 600);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(label);
  if (!r.picture.has()) {
    auto* add = new QLabel(s[Txt::addPhoto], b);
    add->setObjectName(QStringLiteral("loanFieldPhotoAdd"));
    loanPictureInk(add, t.ink, 14, 700);
    add->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(add);
  }
  h->addLayout(texts, 1);
  const int serial = r.serial;
  QPointer<LoanFormScreen> self(this);
  // This button lets no clicks through to the tile, so pressing it does not open the picture as
  // well.
  QWidget* remove = calcIconBtn(QStringLiteral("round/remove_circle_outline"), [self, serial] {
    if (self && self->rowIndex(serial) >= 0) spawn(self->removeRow(self->rowIndex(serial)), self, QStringLiteral("loan field remove"));
  }, b);
  remove->setObjectName(QStringLiteral("loanFieldRemove%1").arg(index));
  h->addWidget(remove);
  // If the row has gone, rowIndex() gives -1 and tapRowPicture() returns at once.
  connect(b, &QPushButton::clicked, this, [this, serial] { tapRowPicture(rowIndex(serial)); });
  return b;
}

}  // namespace qirvane
