// The "Extra fields" section of the khata form: text, number and photo fields of the
// khata's own, the dialog that adds one, removing one, and taking a photo for a photo
// field (a file, the photo editor, the media queue).
#include <QCheckBox>
#include <QDialog>
#include <QEnterEvent>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/theme/theme_tokens.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/sync/request_sync.h"
#include "features/common/money/dialog_run.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_picking.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/new_khata/nk_input_box.h"
#include "features/common/khata/nk_support.h"
#include "features/common/khata/nk_texts.h"

namespace qirvane {

using namespace khata;

namespace {

// Keeps the khata's own fields in extras_ and draws one row or photo tile for each, all made
// afresh by rebuildExtras whenever the list or a photo changes. Handlers and coroutines carry a
// field's uid, never its index or address, and look it up again with extraByUid, because the list
// can change while a dialog, picker or editor is open. Typed text goes straight into the list
// without a rebuild. A photo from the picker or from a drop ends in stageFieldPhoto, which needs a
// business and the media queue. Coroutines hold the screen in a QPointer and check it after a wait
// before touching it.
constexpr int kxThumb = 40;

// The button under the fields: a plus, "Add field" and, smaller, the three kinds, inside
// a dashed rounded outline in the border colour.
class KhataAddFieldButton : public QPushButton {
 public:
  explicit KhataAddFieldButton(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
  }
  void setTexts(const QString& title, const QString& kinds) {
    title_ = title;
    kinds_ = kinds;
    setAccessibleName(title);
    update();
  }
  QSize sizeHint() const override { return {240, 56}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The inset is half the 1.5 pen width, so the stroke falls wholly inside the widget and is not
    // cut at its edges.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    // A dash 5 long every 9 along the outline (the pattern counts in pen widths).
    QPen pen(t.line, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({5.0 / 1.5, 4.0 / 1.5});
    p.setPen(pen);
    // The tint depends on underMouse() at paint time, which is why entering and leaving each have
    // to ask for a repaint.
    p.setBrush(underMouse() ? withAlphaOf(t.accent, 0.06) : QColor(Qt::transparent));
    p.drawPath(outline);
    const QFont big = controls::fontPx(14, 700);
    const QFont small = controls::fontPx(11);
    const QString title = QStringLiteral("+  ") + title_;
    // Both lines share one box as wide as the longer text plus 4, held to 12 free on each side. In
    // a button 240 wide, texts of 100 and 150 give a box of 154 starting at 43, and no box gets
    // wider than 216.
    const qreal w = std::min<qreal>(std::max(controls::textWidth(title, big), controls::textWidth(kinds_, small)) + 4,
                                    width() - 24);
    const qreal x = (width() - w) / 2;
    // The two lines are placed from the middle: at a height of 56 the title takes 9 to 29 and the
    // kinds 30 to 46.
    controls::drawText(&p, QRectF(x, height() / 2.0 - 19, w, 20), title, big, t.accent, 1, Qt::AlignHCenter);
    controls::drawText(&p, QRectF(x, height() / 2.0 + 2, w, 16), kinds_, small, t.muted, 1, Qt::AlignHCenter);
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  static QColor withAlphaOf(QColor c, qreal a) {
    c.setAlphaF(a);
    return c;
  }
  QString title_, kinds_;
};

// A square picture of the bytes with rounded corners, cropped to fill.
QPixmap kxRoundedThumb(const QByteArray& bytes, int size, qreal dpr) {
  QImage image;
  image.loadFromData(bytes);
  // The pixmap is made in device pixels, then told its ratio so that painting is in logical units:
  // size 40 at a ratio of 2 is 80 by 80 pixels, still painted as 40 by 40.
  QPixmap out(QSize(size, size) * dpr);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  if (image.isNull()) return out;
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, size, size), 8, 8);
  p.setClipPath(clip);
  // Expanding makes the shorter side fit and lets the longer one overflow; the source rectangle
  // then takes the middle. At size 40 and ratio 2, a 400 by 200 photo scales to 160 by 80, and the
  // part from x 40 to 120 is drawn.
  const QImage scaled = image.scaled(QSize(size, size) * dpr, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QRect src((scaled.width() - size * dpr) / 2, (scaled.height() - size * dpr) / 2, size * dpr, size * dpr);
  p.drawImage(QRectF(0, 0, size, size), scaled, src);
  return out;
}

// A type that is neither number nor photo gets the text mark, matching extraRow, which gives such
// a field a text input.
QString kxIconFor(const QString& type) {
  if (type == kFieldNumber) return QStringLiteral("round/tag");
  if (type == kFieldPhoto) return QStringLiteral("round/photo_camera");
  return QStringLiteral("round/text_fields");
}

}  // namespace

// The pointer leads into extras_ and holds only until the list is next changed, so it must not be
// kept across a wait. Null means the field was removed meanwhile, which callers treat as nothing
// to do.
NewKhataScreen::ExtraField* NewKhataScreen::extraByUid(int uid) {
  for (auto& x : extras_)
    if (x.uid == uid) return &x;
  return nullptr;
}

// Uids go on counting instead of starting again, so a callback left over from an earlier list
// finds no field rather than a wrong one. The photo bytes start empty; such a photo is shown from
// its key.
void NewKhataScreen::setExtras(const QList<KhataExtra>& extras) {
  extras_.clear();
  for (const auto& e : extras) extras_ << ExtraField{nextExtraUid_++, e, {}};
  rebuildExtras();
}

// A name that is blank after trimming adds nothing, so the dialog needs no check of its own.
void NewKhataScreen::appendExtra(const QString& label, const QString& type, bool saveForAll) {
  const QString name = label.trimmed();
  if (name.isEmpty() || !container_) return;
  KhataExtra x;
  x.label = name;
  x.type = type;
  x.autoAdd = saveForAll;
  if (saveForAll) {
    const auto business = businessId();
    if (!business) return;  // a field for all khatas belongs to a business
    // The definition is written at once, not when the khata is saved, so it stands even if this
    // khata is given up. Its id ties the field to the definition and lets removeExtra stop it
    // later.
    x.defId = container_->read(partyRepoProvider)
                  .createFieldDef(currentActorId(), *business, name, type, true, 0, kKhataFieldScope);
    requestSync(*container_, container_);
  }
  extras_ << ExtraField{nextExtraUid_++, x, {}};
  rebuildExtras();
}

// No rebuild here: it would replace the very input the user is typing in and lose the cursor.
void NewKhataScreen::setExtraText(int uid, const QString& text) {
  if (ExtraField* x = extraByUid(uid)) x->data.text = text;
}

void NewKhataScreen::clearExtraPhoto(int uid) {
  ExtraField* x = extraByUid(uid);
  if (!x) return;
  // Key and bytes go together, because the tile shows the bytes first and falls back to the key;
  // either one left behind would still bring up a picture.
  x->data.photoKey.reset();
  x->photoBytes.clear();
  rebuildExtras();
}

QCoro::Task<> NewKhataScreen::addExtraField() {
  QPointer<NewKhataScreen> self(this);
  const Strings& s = currentStrings();
  auto* dlg = new QDialog(this);
  dlg->setObjectName(QStringLiteral("khAddFieldDialog"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(s[Txt::addExtraField]);
  dlg->setMinimumWidth(340);
  auto* l = new QVBoxLayout(dlg);
  auto* title = new QLabel(s[Txt::addExtraField], dlg);
  title->setFont(controls::fontPx(17, 700));
  l->addWidget(title);
  auto* name = new AutoFormField(dlg);
  name->setObjectName(QStringLiteral("khFieldName"));
  name->setPlaceholderText(s[Txt::fieldName]);
  name->setMinimumHeight(40);
  l->addWidget(name);
  // The chosen type is shared with the picker row and outlives the dialog, so it can still be read
  // after the dialog has closed. It starts as text.
  auto type = std::make_shared<QString>(kFieldText);
  auto* typeRow = fieldTypePicker(type, s[Txt::text], s[Txt::pType], dlg);
  typeRow->setObjectName(QStringLiteral("khFieldType"));
  l->addWidget(typeRow);
  auto* all = new QCheckBox(nk::keyed(s, "nkhSaveForAllKhatas", QStringLiteral("Save for all future khatas")), dlg);
  all->setObjectName(QStringLiteral("khFieldForAll"));
  l->addWidget(all);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(s[Txt::cancel], dlg);
  cancel->setObjectName(QStringLiteral("khFieldCancel"));
  cancel->setProperty("qirvaneButton", QStringLiteral("text"));
  auto* save = new QPushButton(s[Txt::save], dlg);
  save->setObjectName(QStringLiteral("khFieldSave"));
  save->setProperty("qirvaneButton", QStringLiteral("filled"));
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
  QObject::connect(save, &QPushButton::clicked, dlg, &QDialog::accept);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  l->addLayout(buttons);
  struct Answer {
    QString name;
    bool forAll = false;
  };
  auto answer = std::make_shared<Answer>();
  // The answer is copied out at the moment of accepting, since the dialog deletes itself on close
  // and its inputs may be gone when the coroutine goes on.
  QObject::connect(dlg, &QDialog::accepted, dlg, [answer, name, all] { *answer = {name->text(), all->isChecked()}; });
  auto closed = runDialog(dlg);
  const int code = co_await closed;
  if (code != QDialog::Accepted || !self) co_return;
  self->appendExtra(answer->name, *type, answer->forAll);
}

// A field of this khata alone goes at once. One that is added to every new khata asks first, and
// its definition is stopped before the row is taken away.
QCoro::Task<> NewKhataScreen::removeExtra(int uid) {
  QPointer<NewKhataScreen> self(this);
  const ExtraField* x = extraByUid(uid);
  if (!x || !container_) co_return;
  if (x->data.autoAdd && x->data.defId) {
    // Copied before the question is shown, because x points into extras_ and may no longer be
    // valid after the wait.
    const QString defId = *x->data.defId;
    const Strings& s = currentStrings();
    auto asking = confirmDialog(this,
                                nk::keyed(s, "nkhRemoveSavedFieldMsg",
                                          QStringLiteral("This field will stop appearing on new khatas. Past khatas keep "
                                                         "what was already entered.")),
                                s[Txt::ptyRemoveSavedFieldQ], s[Txt::remove], s[Txt::cancel]);
    const bool yes = co_await asking;
    if (!yes || !self || !self->container_) co_return;
    // Not stopped: the field stays, here and on every new khata.
    if (!runUserWrite(self, [&] { self->container_->read(partyRepoProvider).stopAutoAddField(defId); }, QStringLiteral("stop field")))
      co_return;
    requestSync(*self->container_, self->container_);
  }
  // Removal goes by uid, so fields added or removed during the question do not matter; if this one
  // is already gone, nothing is removed.
  self->extras_.removeIf([uid](const ExtraField& f) { return f.uid == uid; });
  self->rebuildExtras();
}

// Asks for a source, then for a picture, and hands the bytes to stageFieldPhoto. Giving up at
// either step leaves the field and the photo it already has as they were.
QCoro::Task<> NewKhataScreen::pickBillPhoto(int uid) {
  QPointer<NewKhataScreen> self(this);
  if (!container_ || !businessId() || !extraByUid(uid)) co_return;
  // The picker covers the form: a new khata keeps what was typed first.
  saveDraft();
  auto asking = chooseImageSource(this);
  const std::optional<ImageSource> source = co_await asking;
  if (!self || !source) co_return;
  auto choosing = pickOneImage(*source, self, currentStrings()[Txt::addPhoto]);
  const std::optional<PickedImage> picked = co_await choosing;
  if (!self || !picked || picked->bytes.isEmpty()) co_return;
  auto staging = self->stageFieldPhoto(uid, picked->bytes);
  co_await staging;
}

// The way in for dropped or pasted pictures, past the source question. A field holds one photo, so
// just the first picture is taken, and an empty first one ends it.
QCoro::Task<> NewKhataScreen::addFieldBytes(int uid, QList<QByteArray> images) {
  if (images.isEmpty() || images.first().isEmpty() || !businessId()) co_return;
  auto staging = stageFieldPhoto(uid, images.first());
  co_await staging;
}

QCoro::Task<> NewKhataScreen::stageFieldPhoto(int uid, QByteArray bytes) {
  QPointer<NewKhataScreen> self(this);
  if (!container_) co_return;
  // Starts as the picture itself, so without an editor in place it goes on unchanged.
  std::optional<QByteArray> edited = bytes;
  const MediaStageSeam media = container_->read(mediaStageSeamProvider);
  if (media.editImage) {
    auto editing = media.editImage(this, bytes);
    edited = co_await editing;
  }
  // No result or an empty one from the editor stops here, before anything is staged, and an
  // earlier photo of the field stays.
  if (!self || !self->container_ || !edited || edited->isEmpty()) co_return;
  const auto business = self->businessId();
  // Without the media queue there is nowhere to keep the picture.
  if (!business || !media.stage) co_return;
  const QString key = media.stage(*business, *edited, QStringLiteral("entry_photo"));
  // Looked up only now, after the editor's wait, so that the pointer is current. An empty key or a
  // field removed meanwhile leaves the form unchanged.
  ExtraField* x = self->extraByUid(uid);
  if (key.isEmpty() || !x) co_return;
  // The key is what a draft keeps; the bytes let the tile show the edited picture right away
  // without loading it by key.
  x->data.photoKey = key;
  x->photoBytes = *edited;
  self->rebuildExtras();
}

// A field without a photo goes straight to picking one; with a photo it opens the preview, which
// offers replacing and removing.
QCoro::Task<> NewKhataScreen::openFieldPhoto(int uid) {
  QPointer<NewKhataScreen> self(this);
  const ExtraField* x = extraByUid(uid);
  if (!x) co_return;
  if (!x->hasPhoto()) {
    auto picking = pickBillPhoto(uid);
    co_await picking;
    co_return;
  }
  std::optional<QByteArray> bytes;
  // Bytes are at hand only for a photo taken while this form is open. For one from a draft or a
  // stored khata they stay unset and the preview gets just the key.
  if (!x->photoBytes.isEmpty()) bytes = x->photoBytes;
  const std::function<void()> replace = [self, uid] {
    if (self) spawn(self->pickBillPhoto(uid), self, QStringLiteral("khata field photo"));
  };
  const std::function<void()> remove = [self, uid] {
    if (self) self->clearExtraPhoto(uid);
  };
  auto preview = showImagePreview(this, bytes, x->data.photoKey, replace, remove);
  co_await preview;
}

QWidget* NewKhataScreen::photoFieldTile(int index) {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const ExtraField& x = extras_[index];
  // Handlers take this copy, since x refers into extras_ and the index shifts when an earlier
  // field is removed; the index serves only for object names.
  const int uid = x.uid;
  auto* tile = new QPushButton(extrasBox_);
  tile->setObjectName(QStringLiteral("khExtraPhoto%1").arg(index));
  tile->setProperty("qirvaneButton", QStringLiteral("outlined"));
  // The thumb's 40 plus the 8 above and 8 below that the layout's margins take.
  tile->setMinimumHeight(kxThumb + 16);
  tile->setAccessibleName(x.data.label);
  auto* h = new QHBoxLayout(tile);
  // Room at the end for the drop area's paste button.
  h->setContentsMargins(8, 8, DropAndPasteImageStyle{}.pasteButtonSize + 8, 8);
  QWidget* thumb = nullptr;
  if (!x.photoBytes.isEmpty()) {
    auto* pic = new QLabel(tile);
    pic->setPixmap(kxRoundedThumb(x.photoBytes, kxThumb, devicePixelRatioF()));
    thumb = pic;
  } else if (x.data.photoKey && container_) {
    thumb = new UploadableImage(*container_, *x.data.photoKey, ImageFit::cover, true, tile);
  } else {
    auto* box = new QLabel(tile);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), 20, t.accent, devicePixelRatioF()));
    box->setAutoFillBackground(true);
    QPalette bp = box->palette();
    bp.setColor(QPalette::Window, t.fill);
    box->setPalette(bp);
    thumb = box;
  }
  thumb->setObjectName(QStringLiteral("khExtraThumb%1").arg(index));
  thumb->setFixedSize(kxThumb, kxThumb);
  // The thumb and the labels let clicks through to the button under them, so the whole tile opens
  // the photo. The cross does not, and keeps its own click.
  thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(thumb);
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  auto* label = new QLabel(x.data.label, tile);
  label->setFont(controls::fontPx(11));
  QPalette lp = label->palette();
  lp.setColor(QPalette::WindowText, t.muted);
  label->setPalette(lp);
  auto* state = new QLabel(x.hasPhoto() ? s[Txt::pPhoto] : s[Txt::addPhoto], tile);
  state->setObjectName(QStringLiteral("khExtraPhotoState%1").arg(index));
  state->setFont(controls::fontPx(14, 600));
  for (QLabel* w : {label, state}) w->setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(label);
  col->addWidget(state);
  h->addLayout(col, 1);
  auto* remove = new QToolButton(tile);
  remove->setObjectName(QStringLiteral("khExtraRemove%1").arg(index));
  remove->setAutoRaise(true);
  remove->setToolTip(s[Txt::remove]);
  remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
  connect(remove, &QToolButton::clicked, this, [this, uid] { spawn(removeExtra(uid), this, QStringLiteral("remove field")); });
  h->addWidget(remove);
  connect(tile, &QPushButton::clicked, this, [this, uid] { spawn(openFieldPhoto(uid), this, QStringLiteral("field photo")); });
  QPointer<NewKhataScreen> self(this);
  auto* drop = new DropAndPasteImage(
      tile,
      [self, uid](const QList<QByteArray>& images) {
        if (self) spawn(self->addFieldBytes(uid, images), self, QStringLiteral("field photo drop"));
      },
      nullptr, extrasBox_);
  drop->setObjectName(QStringLiteral("khExtraDrop%1").arg(index));
  drop->setMinimumHeight(kxThumb + 16);
  return drop;
}

QWidget* NewKhataScreen::extraRow(int index) {
  const ExtraField& x = extras_[index];
  if (x.data.isPhoto()) return photoFieldTile(index);
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const int uid = x.uid;
  // A field stands in the form's rounded box: its type's mark, its name as the caption,
  // the input under it and the cross that removes it.
  QWidget* input = nullptr;
  if (x.data.type == kFieldNumber) {
    auto* edit = new QLineEdit(x.data.text, extrasBox_);
    edit->setObjectName(QStringLiteral("khExtraEdit%1").arg(index));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A number as a decimal keyboard types it: digits and at most one point.
    static const QRegularExpression decimal(QStringLiteral("[0-9]*\\.?[0-9]*"));
    edit->setValidator(new QRegularExpressionValidator(decimal, edit));
    edit->setAccessibleName(x.data.label);
    connect(edit, &QLineEdit::textEdited, this, [this, uid](const QString& text) { setExtraText(uid, text); });
    input = edit;
  } else {
    auto* edit = new AutoDirectionField(extrasBox_);
    edit->setObjectName(QStringLiteral("khExtraEdit%1").arg(index));
    edit->setPlainText(x.data.text);
    edit->setFixedHeight(52);
    edit->setAccessibleName(x.data.label);
    // Connected after the text is filled in, so building the row does not report the stored text
    // back as an edit.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, uid, edit] { setExtraText(uid, edit->toPlainText()); });
    input = edit;
  }
  auto* row = new NkInputBox(input, kxIconFor(x.data.type), extrasBox_);
  row->setObjectName(QStringLiteral("khExtra%1").arg(index));
  row->setCaption(x.data.label);
  auto* remove = new QToolButton(row);
  remove->setObjectName(QStringLiteral("khExtraRemove%1").arg(index));
  remove->setAutoRaise(true);
  remove->setToolTip(s[Txt::remove]);
  remove->setAccessibleName(s[Txt::remove]);
  remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
  connect(remove, &QToolButton::clicked, this, [this, uid] { spawn(removeExtra(uid), this, QStringLiteral("remove field")); });
  row->addTrailing(remove);
  return row;
}

void NewKhataScreen::rebuildExtras() {
  while (QLayoutItem* item = extrasLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The rebuild can run from a click on a button inside one of these rows, so the widget is
      // hidden at once but deleted later; deleting it here would destroy the sender in the middle
      // of its own signal.
      w->hide();
      w->deleteLater();
    }
    // takeAt hands the item over, and deleting it does not delete its widget.
    delete item;
  }
  for (int i = 0; i < extras_.size(); ++i) extrasLayout_->addWidget(extraRow(i));
  const Strings& s = currentStrings();
  extrasBuiltIn_ = &s;
  // The cast is unchecked, so addField_ must have been made by newKhataAddFieldButton.
  static_cast<KhataAddFieldButton*>(addField_)
      ->setTexts(s[Txt::addField], s[Txt::text].toLower() + QStringLiteral(" \u00B7 ") + s[Txt::number].toLower() +
                                       QStringLiteral(" \u00B7 ") + s[Txt::pPhoto].toLower());
}

// The button's class is local to this file, so the form gets one through here and holds it as a
// plain QPushButton.
QPushButton* newKhataAddFieldButton(QWidget* parent) { return new KhataAddFieldButton(parent); }

}  // namespace qirvane
