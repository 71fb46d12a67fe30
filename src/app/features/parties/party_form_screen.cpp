/*
 * Builds and runs the page for entering or editing a customer, supplier or guarantor, and
 * registers it for routing. What the user types or picks is kept in form_ rather than in the
 * widgets, so rebuildBody can drop the whole body and lay it out again from form_ and layout_
 * after a structural change. Inputs write back to form_ through callbacks connected once their
 * first text is in. Layout, language and group changes come in through listeners set up in the
 * constructor. Image and dialog steps are coroutines that can outlast the page, so they hold it by
 * QPointer and test it before using it after a wait.
 */
#include "core/text/decimal_cap_formatter.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/parties/party_form_screen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainterPath>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "core/db/app_db.h"
#include "core/nav/page_in_focus.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/log.h"
#include "features/common/kit/stored_image.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/confirm_choice.h"
#include "core/sync/sync_providers.h"
#include "core/sync/request_sync.h"
#include "core/providers/shared_providers.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/wallet_controls.h"

namespace qirvane {

namespace {

QIcon iconOf(const QString& name, const QColor& c) { return QIcon(IconRegistry::pixmap(name, 18, c)); }

// A picture that fills its box, cropped to it, with rounded corners.
class CoverPicture : public QWidget {
 public:
  CoverPicture(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    p.setClipPath(clip);
    // The picture is scaled until it covers the box on both sides, and the surplus is shared
    // between the two edges: a 200 by 100 picture in a 90 by 90 box becomes 180 by 90 and is drawn
    // at x = -45, where the clip cuts it. Scaling happens on every paint, so the crop follows the
    // widget's current size.
    const QPixmap scaled = picture_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawPixmap(QPointF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0), scaled);
  }

 private:
  QPixmap picture_;
};

// Makes the small flat button that sits beside an input. The key becomes its object name. An empty
// label gives an icon-only button, as for the close marks, and an empty icon name leaves it
// without a picture.
QToolButton* miniButton(QWidget* parent, const QString& key, const QString& label, const QString& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setText(label);
  if (!icon.isEmpty()) b->setIcon(iconOf(icon, sky().brand));
  b->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  b->setAutoRaise(true);
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  return b;
}

}  // namespace

// Loads form_ first, then builds the fixed frame (bar, scroll area, Save), then attaches the
// listeners, and builds the body last. The order matters: the layout listener fires at once and
// may already call rebuildBody, which needs form_ and scroll_, and tags_ is filled before the last
// build so that group chips show from the start.
PartyFormScreen::PartyFormScreen(ProviderContainer& container, QString kind, std::optional<QString> partyId,
                                 QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("PartyFormScreen"));
  setAutoFillBackground(true);
  if (kind.isEmpty()) kind = QStringLiteral("customer");
  businessId_ = activeBusinessIdOf(container);
  form_ = loadPartyForm(container.read(dbProvider), kind, partyId, businessId_);
  if (partyId && !form_.partyId) form_.partyId = std::nullopt;  // not found: an empty form
  // A number already stored counts as entered by hand, so editing the first phone of an existing
  // party does not overwrite it. With an empty number, setPhone copies the first phone across.
  whatsappByHand_ = !form_.whatsapp.isEmpty();
  // The father row and the cnic photo row start unfolded when they already hold something, so
  // stored data is not left behind a button.
  fatherShown_ = !form_.fatherName.trimmed().isEmpty();
  cnicShown_ = form_.cnicFront.current || form_.cnicBack.current;
  // The default layout is in use until the layout provider delivers one to the listener further
  // down.
  layout_ = defaultPartyFormLayout(kind);
  loaded_ = true;

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("partyFormBack"));
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, [this] {
    if (NavStack* nav = NavStack::of(this)) nav->maybePop();
  });
  title_ = new AutoText(this);
  customize_ = new QToolButton(this);
  customize_->setObjectName(QStringLiteral("partyFormCustomize"));
  customize_->setAutoRaise(true);
  connect(customize_, &QToolButton::clicked, this, [this] {
    if (!container_ || !businessId_) return;
    // The page is created without a parent, so if there is no NavStack to take it over, it has to
    // be deleted here.
    auto* page = new PartyFormCustomizePage(*container_, *businessId_, form_.kind, layout_);
    if (NavStack* nav = NavStack::of(this)) nav->pushPage(page, QStringLiteral("PartyFormCustomizePage"));
    else delete page;
  });
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  bar->addWidget(customize_);
  l->addLayout(bar);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  l->addWidget(scroll_, 1);
  // "Save" after a check mark; while saving a small turning ring takes the mark's place.
  save_ = new WalletSaveButton(this);
  save_->setObjectName(QStringLiteral("partyFormSave"));
  save_->setIconName(QStringLiteral("round/check"));
  save_->setFixedHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(runSave(QPointer<PartyFormScreen>(this)), this, QStringLiteral("party save")); });
  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(16, 8, 16, 16);
  foot->addWidget(save_);
  l->addLayout(foot);

  container.listen(partyFormLayoutProvider(PartyFormLayoutKey{businessId_.value_or(QString()), form_.kind}), this,
                   [this](AsyncCell<PartyFormLayout>& cell) {
                     // A cell that holds no value leaves the current layout in place. An equal
                     // layout is skipped as well, because a rebuild replaces every input on the
                     // page.
                     if (!cell.value().hasValue()) return;
                     if (cell.value().value() == layout_) return;
                     layout_ = cell.value().value();
                     rebuildBody();
                   },
                   /*fireImmediately=*/true);
  // Labels, hints and captions are copied into the widgets as the body is built, so a language
  // change needs a new body to show.
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuildBody(); });
  // Groups do not apply to suppliers, and rebuildBody leaves out their tile under the same test.
  // The current rows are read straight away for the first build; the listener then handles later
  // changes and refills only the chips, which leaves the inputs and their focus alone.
  if (businessId_ && form_.kind != QLatin1String("supplier")) {
    tagsWatch_ = Phase4Queries(container.read(dbProvider)).watchTags(*businessId_);
    tags_ = tagsWatch_->value();
    tagsWatch_->listen(this, [this](const QList<db::Tag>& rows) {
      if (rows == tags_) return;
      tags_ = rows;
      fillGroupChips();
    });
  }
  // A new party is typed from its name on; the keys go there once the page is in.
  nameFocusPending_ = !form_.partyId.has_value();
  rebuildBody();
  // As soon as a widget inside the form takes the keys, the flag drops, so a later rebuild does
  // not pull the focus back to the name. Focus moving to a widget outside the form leaves the flag
  // as it is.
  if (nameFocusPending_)
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (now && isAncestorOf(now)) nameFocusPending_ = false;
    });
}

// Refills the chips of the groups tile from tags_ and form_.groups. It runs both while the tile is
// being built and when the tag rows change, and does nothing when no tile has been set. Chips
// follow the order of tags_, not the order in which the groups were chosen. An id whose tag is
// gone gets no chip, but this method leaves it in form_.groups.
void PartyFormScreen::fillGroupChips() {
  if (!groupChips_ || !groupsNone_) return;
  groupChips_->clear();
  int shown = 0;
  for (const db::Tag& t : tags_) {
    if (!form_.groups.contains(t.id())) continue;  // a chosen group that is gone is not shown
    auto* chip = new QLabel(t.name(), groupChips_);
    chip->setObjectName(QStringLiteral("partyGroupChip"));
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; padding: 2px 8px; }").arg(sky().line.name()));
    groupChips_->add(chip);
    ++shown;
  }
  // One of the two is shown at a time: the chips, or the hint to add a group when no chosen group
  // could be shown.
  groupChips_->setVisible(shown > 0);
  groupsNone_->setVisible(shown == 0);
  // The tile grows or shrinks with its chips.
  if (QWidget* tile = groupChips_->parentWidget(); tile && tile->layout())
    tile->setMinimumHeight(tile->layout()->sizeHint().height());
}

// Editing takes precedence over the kind, so every edited party gets the same title. For a new
// party, any kind other than guarantor or supplier reads as a customer.
QString PartyFormScreen::title() const {
  const Strings& s = currentStrings();
  if (form_.isEdit()) return s[Txt::nkEdit];
  if (form_.kind == QLatin1String("guarantor")) return s[Txt::nkAddGuarantor];
  if (form_.kind == QLatin1String("supplier")) return s[Txt::addSupplier];
  return s[Txt::addCustomer];
}

// Decides from the form's kind and the user's permissions whether Save works. For a supplier,
// manage_suppliers is enough for both adding and editing; without it the check goes on to the
// customer permissions, edit_customer or add_customer. It is false while a save is running, which
// keeps a second one from being started with the button.
bool PartyFormScreen::canSave() const {
  if (saving_ || !container_) return false;
  ProviderContainer& c = *container_;
  if (form_.kind == QLatin1String("supplier") && partyHasPerm(c, QStringLiteral("manage_suppliers"))) return true;
  return partyHasPerm(c, form_.isEdit() ? QStringLiteral("edit_customer") : QStringLiteral("add_customer"));
}

// Tells the discard guard from buildForm whether leaving would lose input. Only the name and the
// phones count, and blanks alone do not. An edited party always answers false, and buildForm puts
// no guard around it.
bool PartyFormScreen::dirty() const {
  if (form_.isEdit()) return false;
  if (!form_.name.trimmed().isEmpty()) return true;
  for (const QString& p : form_.phones)
    if (!p.trimmed().isEmpty()) return true;
  return false;
}

// Appends an empty number and rebuilds, which gives it a row of its own with the next index.
void PartyFormScreen::addPhone() {
  form_.phones << QString();
  rebuildBody();
}

// Index 0 is refused, so the first phone, which also feeds the WhatsApp number, keeps its place.
// The rebuild is needed because the other rows' callbacks hold their index by value: after
// removing index 1 of three, the old index 2 must become 1.
void PartyFormScreen::removePhone(int index) {
  if (index <= 0 || index >= form_.phones.size()) return;
  form_.phones.removeAt(index);
  rebuildBody();
}

// Stores the typed number and, for the first phone, mirrors it into the WhatsApp number as long as
// that one has not been typed by hand. The WhatsApp input may be missing when the layout switches
// it off; the form value is still updated.
void PartyFormScreen::setPhone(int index, const QString& text) {
  if (index < 0 || index >= form_.phones.size()) return;
  form_.phones[index] = text;
  if (index == 0 && !whatsappByHand_) {
    form_.whatsapp = text;
    if (AutoFormField* w = fields_.value(QStringLiteral("whatsapp"))) {
      // Without the blocker, setText would fire textChanged, which calls setWhatsApp and marks the
      // number as typed by hand. Typing 0 and then 3 would copy the 0 and stop there.
      const QSignalBlocker block(w);
      w->setText(text);
    }
  }
}

// Called when the user edits the WhatsApp input. From then on setPhone no longer touches the
// number, even if the user clears it again.
void PartyFormScreen::setWhatsApp(const QString& text) {
  form_.whatsapp = text;
  whatsappByHand_ = true;
}

// Adds a custom field row to this form, and with saveForAll also a field definition for the
// business. A label that is blank after trimming is ignored. Without an active business no
// definition is created, and the row belongs to this form alone.
void PartyFormScreen::addCustomRow(const QString& label, const QString& type, bool saveForAll) {
  const QString name = label.trimmed();
  if (name.isEmpty() || !container_) return;
  CustomRow r;
  r.label = name;
  r.type = type;
  r.autoAdd = saveForAll;
  if (saveForAll && businessId_) {
    PartyRepo& parties = container_->read(partyRepoProvider);
    // The definition is written before the row is added. If the write gives no id, the method
    // stops, so no row appears that claims to be saved for all without a definition behind it.
    r.defId = userWriteValue(this, [&] { return parties.createFieldDef(currentActorId(), *businessId_, name, type, true); },
                             QStringLiteral("party field"));
    if (!r.defId) return;
  }
  form_.rows << r;
  rebuildBody();
}

// Removes a custom row in one of two ways. A row that has a stored value, is not added
// automatically or has no definition leaves just this form. A row present only because its
// definition is added automatically asks first, since removing it stops that field from being
// added for other parties too.
QCoro::Task<> PartyFormScreen::removeCustomRow(int index) {
  QPointer<PartyFormScreen> self(this);
  if (index < 0 || index >= form_.rows.size()) co_return;
  // Taken as a copy, because form_.rows can change while the question is on screen and a reference
  // into it could dangle.
  const CustomRow row = form_.rows[index];
  if (row.valueId || !row.autoAdd || !row.defId) {
    // The stored value is not deleted here. The full database row is noted in removedValues, and
    // the form carries it along with the other edits.
    if (row.valueId && form_.partyId && businessId_) {
      const auto stored = Phase1Queries(container_->read(dbProvider)).fieldValuesOfParty(*form_.partyId);
      for (const db::CustomFieldValue& v : stored)
        if (v.id() == *row.valueId) form_.removedValues << v;
    }
    form_.rows.removeAt(index);
    rebuildBody();
    co_return;
  }
  const Strings& s = currentStrings();
  auto asking = confirmDialog(this, s[Txt::ptyRemoveSavedFieldMsg], s[Txt::ptyRemoveSavedFieldQ], s[Txt::remove]);
  const bool yes = co_await asking;
  // The page may have been closed while the dialog was open, so self is tested before any member
  // is used.
  if (!yes || !self || !self->container_) co_return;
  PartyRepo& parties = self->container_->read(partyRepoProvider);
  if (!runUserWrite(self, [&] { parties.stopAutoAddField(*row.defId); }, QStringLiteral("party field remove"))) co_return;
  // The row is looked up again by its definition rather than by index, because rows may have been
  // added or removed during the wait.
  for (int i = 0; i < self->form_.rows.size(); ++i)
    if (self->form_.rows[i].defId == row.defId) {
      self->form_.rows.removeAt(i);
      break;
    }
  self->rebuildBody();
}

// A person's or a firm's name fits on two lines of a header.
constexpr int kPartyNameLimit = 80;

namespace {
// The icon in front of a form input, by its key.
QString partyFieldIcon(const QString& key) {
  // Phone and extra keys carry an index, such as phone0 or extra2, so they are matched by prefix.
  // Keys not listed here, such as name, father and opening, get an empty string, and addField then
  // puts no icon in front.
  if (key.startsWith(QLatin1String("phone"))) return QStringLiteral("round/phone");
  if (key == QLatin1String("whatsapp")) return QStringLiteral("round/chat");
  if (key == QLatin1String("cnic")) return QStringLiteral("outlined/badge");
  if (key == QLatin1String("email")) return QStringLiteral("round/alternate_email");
  if (key == QLatin1String("profession")) return QStringLiteral("round/work");
  if (key == QLatin1String("address")) return QStringLiteral("round/location_on");
  if (key == QLatin1String("shopName")) return QStringLiteral("outlined/storefront");
  if (key.startsWith(QLatin1String("extra"))) return QStringLiteral("outlined/label");
  return {};
}
}  // namespace

// Creates one input with its hidden error label below, adds both to the given layout and registers
// them under the key in fields_ and errors_. Through those maps setPhone, validateAll and the
// focus handling in rebuildBody find the input again, so a key must be unique within one body. The
// optional check returns an error text, or an empty string for valid input.
AutoFormField* PartyFormScreen::addField(QVBoxLayout* into, const QString& key, const QString& hint, const QString& text,
                                         std::function<void(const QString&)> onChange,
                                         std::function<QString(const QString&)> check) {
  auto* f = new AutoFormField(body_);
  f->setObjectName(QStringLiteral("partyField_") + key);
  // Each input carries its icon in front.
  const QString icon = partyFieldIcon(key);
  if (!icon.isEmpty()) {
    QAction* mark = f->addAction(QIcon(IconRegistry::pixmap(icon, 18, sky().muted)), QLineEdit::LeadingPosition);
    mark->setObjectName(QStringLiteral("partyFieldIcon_") + key);
    mark->setProperty("iconName", icon);
  }
  f->setPlaceholderText(hint);
  f->setToolTip(hint);
  // The text goes in before textChanged is connected, so filling the input does not count as
  // typing. Otherwise each rebuild would run setWhatsApp and cut the link to the first phone.
  f->setText(text);
  f->setMinimumHeight(40);
  if (check) f->setFieldValidator(check);
  auto* err = new QLabel(body_);
  err->setObjectName(QStringLiteral("partyError_") + key);
  QPalette ep = err->palette();
  ep.setColor(QPalette::WindowText, sky().bad);
  err->setPalette(ep);
  err->setVisible(false);
  // The form is updated on each keystroke, whether or not the text is valid. Errors are refreshed
  // while typing only once autovalidate_ is on, so a half-typed entry is not marked wrong before
  // that.
  connect(f, &QLineEdit::textChanged, this, [this, f, err, onChange](const QString& t) {
    onChange(t);
    if (autovalidate_) {
      f->validate();
      err->setText(f->errorText());
      err->setVisible(!f->errorText().isEmpty());
    }
  });
  fields_.insert(key, f);
  errors_.insert(key, err);
  into->addWidget(f);
  into->addWidget(err);
  return f;
}

// Maps a slot name to the image it stands for inside form_; the row counts only for the slot named
// row. It returns null for an unknown name or a row out of range. The pointer for a row leads into
// form_.rows and is good only until that list changes, so code that waits must ask again
// afterwards.
ImageSlot* PartyFormScreen::slotFor(const QString& slot, int row) {
  if (slot == QLatin1String("photo")) return &form_.photo;
  if (slot == QLatin1String("cnic_front")) return &form_.cnicFront;
  if (slot == QLatin1String("cnic_back")) return &form_.cnicBack;
  if (slot == QLatin1String("row") && row >= 0 && row < form_.rows.size()) return &form_.rows[row].image;
  return nullptr;
}

// Builds the button for one image slot in the look that fits its state. Bytes picked in this
// session win over the stored picture, and an empty slot shows an icon. Slots other than the photo
// get a rectangular picture with an edit mark, while the photo becomes a circle with a badge. The
// row is -1 for fixed slots and is then left out of the object name: partyImage_photo, but
// partyImage_row2.
QWidget* PartyFormScreen::imageButton(const QString& slot, int row, const QString& caption, int size) {
  auto* b = new QToolButton(body_);
  b->setObjectName(QStringLiteral("partyImage_") + slot + (row >= 0 ? QString::number(row) : QString()));
  const ImageSlot* s = slotFor(slot, row);
  const bool filled = s && s->filled();
  QPixmap pm;
  // If the bytes are missing or cannot be decoded, pm stays null, and the branches below test that
  // instead of the bytes.
  if (s && !s->bytes.isEmpty()) pm.loadFromData(s->bytes);
  if (!pm.isNull()) b->setIcon(QIcon(pm.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
  else b->setIcon(iconOf(filled ? QStringLiteral("round/edit") : QStringLiteral("round/add_a_photo"), sky().brand));
  b->setIconSize(QSize(size / 2, size / 2));
  b->setText(caption);
  b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
  b->setMinimumSize(size, size);
  if (slot != QLatin1String("photo") && filled && container_) {
    // A filled slot: the picture (the one just picked, else the stored one) fills it, with
    // a small edit mark at its corner; the button takes the tap.
    auto* g = new QGridLayout(b);
    g->setContentsMargins(3, 3, 3, 3);
    QWidget* picture = nullptr;
    if (!pm.isNull()) {
      picture = new CoverPicture(pm, b);
      picture->setObjectName(QStringLiteral("partyImagePicked"));
    } else {
      picture = new R2Image(*container_, *s->current, ImageFit::cover, std::nullopt, b);
      picture->setObjectName(QStringLiteral("partyImageStored"));
    }
    // The picture and the mark lie on top of the button. They let mouse events through, or they
    // would swallow the click meant for it.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    g->addWidget(picture, 0, 0);
    auto* mark = new QLabel(b);
    mark->setObjectName(QStringLiteral("partyImageEditMark"));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setFixedSize(22, 22);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("round/edit"), 14, sky().brand, b->devicePixelRatioF()));
    mark->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 11px; }").arg(sky().card.name()));
    g->addWidget(mark, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // The picture now fills the button, so the icon and text set above are cleared, or they would
    // be painted beneath it. The caption stays available as the tooltip.
    b->setIcon(QIcon());
    b->setText(QString());
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(caption);
  }
  if (slot == QLatin1String("photo") && pm.isNull() && s && s->current && container_) {
    // A picture already stored (an edited party's) fills the slot; the button takes the tap.
    auto* l = new QVBoxLayout(b);
    l->setContentsMargins(3, 3, 3, 3);
    auto* stored = new R2Image(*container_, *s->current, ImageFit::cover, std::nullopt, b);
    stored->setObjectName(QStringLiteral("partyImageStored"));
    stored->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(stored);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(caption);
  }
  if (slot == QLatin1String("photo")) {
    // The profile photo: a round picture with a small round badge at its lower right,
    // a pencil when filled and a plus when empty.
    b->setFixedSize(size, size);
    // A radius of half the size makes the square button a circle: 42 pixels for the 84 pixel
    // photo.
    b->setStyleSheet(QStringLiteral("QToolButton { border-radius: %1px; background: %2; border: none; }")
                         .arg(size / 2)
                         .arg(sky().fill.name()));
    if (!pm.isNull()) {
      QPixmap round(size, size);
      round.fill(Qt::transparent);
      QPainter painter(&round);
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath circle;
      circle.addEllipse(QRectF(0, 0, size, size));
      painter.setClipPath(circle);
      painter.drawPixmap(0, 0, pm.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
      painter.end();
      b->setIcon(QIcon(round));
      b->setIconSize(QSize(size, size));
    } else if (s && s->current && container_) {
      // The stored image placed by the block above gives way to a round avatar. That block ran
      // under the same condition and installed the layout, so b->layout() is set here. The 39
      // passed for an 84 pixel button is half of the 78 pixels left inside the 3 pixel margins.
      if (auto* stored = b->findChild<QWidget*>(QStringLiteral("partyImageStored"))) delete stored;
      auto* avatar = new AvatarCircle(form_.name, size / 2.0 - 3, *s->current, b);
      avatar->setObjectName(QStringLiteral("partyImageStored"));
      avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
      b->layout()->addWidget(avatar);
    }
    const int badgeSize = 26;
    auto* badge = new QLabel(b);
    badge->setObjectName(QStringLiteral("partyImageBadge"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString badgeIcon = filled ? QStringLiteral("round/edit") : QStringLiteral("round/add");
    badge->setProperty("iconName", badgeIcon);
    badge->setFixedSize(badgeSize, badgeSize);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(IconRegistry::pixmap(badgeIcon, 16, sky().onBrand, b->devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(sky().brand.name()).arg(badgeSize / 2));
    // The badge is placed by hand, outside any layout: with 84 and 26 it starts at 58, 58 and so
    // ends flush with the lower right corner. It is raised to lie above the picture.
    badge->move(size - badgeSize, size - badgeSize);
    badge->raise();
  }
  connect(b, &QToolButton::clicked, this, [this, slot, row] {
    spawn(tapImage(QPointer<PartyFormScreen>(this), slot, row), this, QStringLiteral("party image"));
  });
  return b;
}

// Handles a tap on an image button. An empty slot goes straight to picking; a filled one opens a
// preview that is handed the pick and remove actions. Both actions look the slot up again through
// slotFor, because the rows may have changed by the time they run.
QCoro::Task<> PartyFormScreen::tapImage(QPointer<PartyFormScreen> self, QString slot, int row) {
  if (!self || !self->container_) co_return;
  ImageSlot* s = self->slotFor(slot, row);
  if (!s) co_return;
  const PartyImageSeam seam = self->container_->read(partyImageSeamProvider);
  const QString kind = slot.startsWith(QLatin1String("cnic")) ? QStringLiteral("cnic_photo") : QStringLiteral("party_photo");
  std::function<void()> pick = [self, slot, row, seam, kind]() -> void {
    if (!self || !seam.pick || !self->businessId_) return;
    // The coroutine lambda captures nothing and gets everything as by-value parameters. Parameters
    // are copied into the coroutine's own frame, while captures would vanish with the temporary
    // lambda as soon as the coroutine first waits.
    spawn([](QPointer<PartyFormScreen> me, PartyImageSeam sm, QString sl, int r, QString k) -> QCoro::Task<> {
      auto picking = sm.pick(me.data(), *me->businessId_, k);
      const std::optional<PartyImagePick> got = co_await picking;
      // No result leaves the slot as it was. The same line stops the work when the page was closed
      // during the pick.
      if (!me || !got) co_return;
      if (ImageSlot* target = me->slotFor(sl, r)) {
        // Key and bytes are replaced together, so the button never shows the bytes of one picture
        // while the form holds the key of another.
        target->current = got->key;
        target->bytes = got->bytes;
      }
      me->rebuildBody();
    }(self, seam, slot, row, kind), self, QStringLiteral("party image pick"));
  };
  if (!s->filled()) {
    pick();
    co_return;
  }
  std::function<void()> remove = [self, slot, row] {
    if (!self) return;
    if (ImageSlot* target = self->slotFor(slot, row)) {
      // Both parts are cleared, since imageButton falls back from the bytes to the stored key and
      // would otherwise bring a picture back. This changes only form_, not the database.
      target->current.reset();
      target->bytes.clear();
    }
    self->rebuildBody();
  };
  std::optional<QByteArray> bytes;
  // Bytes are passed on only when there are some; a picture known only by its key goes to the
  // preview with an empty optional.
  if (!s->bytes.isEmpty()) bytes = s->bytes;
  auto preview = showImagePreview(self, bytes, s->current, pick, remove);
  co_await preview;
}

// Takes images dropped or pasted on the avatar. The profile photo is a single slot, so just the
// first image is used. It goes through the seam's stage function, and the photo changes only if
// that gives a result and the page still exists.
QCoro::Task<> PartyFormScreen::addProfileBytes(QList<QByteArray> images) {
  QPointer<PartyFormScreen> self(this);
  if (images.isEmpty() || !container_ || !businessId_) co_return;
  const PartyImageSeam seam = container_->read(partyImageSeamProvider);
  if (!seam.stage) co_return;
  auto staging = seam.stage(this, *businessId_, QStringLiteral("party_photo"), images.first());
  const std::optional<PartyImagePick> got = co_await staging;
  if (!self || !got) co_return;
  self->form_.photo.current = got->key;
  self->form_.photo.bytes = got->bytes;
  self->rebuildBody();
}

// Lays out the whole scrollable body again from form_ and layout_. It is called after changes that
// add, remove or restyle widgets; plain typing only updates form_. Entries appear in the order of
// layout_, those switched off are skipped, and unknown ids draw nothing. Focus, scroll position
// and visible errors are carried over by hand, because every widget is new.
void PartyFormScreen::rebuildBody() {
  if (!container_) return;
  const Strings& s = currentStrings();
  // The field that holds the keys keeps them in the new body.
  QString focusedKey;
  // The focus has to be read before the maps are cleared, while they still point to the inputs of
  // the old body.
  for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
    if (it.value() && it.value()->hasFocus()) focusedKey = it.key();
  fields_.clear();
  errors_.clear();
  body_ = new QWidget;
  auto* outer = new QVBoxLayout(body_);
  outer->setContentsMargins(16, 8, 16, 16);
  outer->setSpacing(6);
  const bool supplier = form_.kind == QLatin1String("supplier");
  const QString req = QStringLiteral(" (") + s[Txt::required] + QLatin1Char(')');
  for (const LayoutEntry& e : layout_) {
    if (!e.on) continue;
    const QString& id = e.id;
    if (id == QLatin1String("photo")) {
      auto* row = new QHBoxLayout;
      row->addStretch(1);
      // The avatar also takes image files dropped on it and pasted images.
      QWidget* avatar = imageButton(QStringLiteral("photo"), -1, QString(), 84);
      auto* drop = new DropAndPasteImage(
          avatar, [this](const QList<QByteArray>& images) { spawn(addProfileBytes(images), this, QStringLiteral("party photo drop")); },
          nullptr, body_);
      drop->setObjectName(QStringLiteral("partyPhotoDrop"));
      // imageButton gives the photo a fixed size, so its size is already known here, before any
      // layout has run.
      drop->setFixedSize(avatar->size());
      avatar->show();
      row->addWidget(drop);
      row->addStretch(1);
      outer->addLayout(row);
    } else if (id == QLatin1String("name")) {
      auto* row = new QHBoxLayout;
      auto* col = new QVBoxLayout;
      addField(col, QStringLiteral("name"), s[Txt::pFullName] + req, form_.name,
               [this](const QString& t) { form_.name = t; },
               [](const QString& t) { return validatePartyName(currentStrings(), t).value_or(QString()); })
          ->setMaxLength(kPartyNameLimit);
      capitaliseWords(fields_.value(QStringLiteral("name")));
      row->addLayout(col, 1);
      if (!fatherShown_) {
        auto* so = miniButton(body_, QStringLiteral("partyShowFather"), s[Txt::sonOf], QStringLiteral("outlined/person_add"));
        connect(so, &QToolButton::clicked, this, [this] {
          fatherShown_ = true;
          rebuildBody();
        });
        row->addWidget(so, 0, Qt::AlignTop);
      }
      outer->addLayout(row);
      if (fatherShown_) {
        auto* frow = new QHBoxLayout;
        auto* fcol = new QVBoxLayout;
        capitaliseWords(addField(fcol, QStringLiteral("father"), s[Txt::fatherName], form_.fatherName,
                                 [this](const QString& t) { form_.fatherName = t; }));
        frow->addLayout(fcol, 1);
        auto* hide = miniButton(body_, QStringLiteral("partyHideFather"), s[Txt::sonOf], QStringLiteral("round/close"));
        // Closing the row only hides it. The text stays in form_.fatherName and is back when the
        // row is opened again.
        connect(hide, &QToolButton::clicked, this, [this] {
          fatherShown_ = false;
          rebuildBody();
        });
        frow->addWidget(hide, 0, Qt::AlignTop);
        outer->addLayout(frow);
      }
    } else if (id == QLatin1String("shopName")) {
      if (supplier)
        capitaliseWords(addField(outer, QStringLiteral("shopName"), s[Txt::shopName], form_.shopName,
                                 [this](const QString& t) { form_.shopName = t; }));
    } else if (id == QLatin1String("address")) {
      addField(outer, QStringLiteral("address"), s[Txt::address], form_.address,
               [this](const QString& t) { form_.address = t; });
    } else if (id == QLatin1String("phone")) {
      // Row k gets the key phone followed by k, while its hint counts from 1: phone0 reads as
      // number 1. Only the first number of a customer is marked as required. The index also goes
      // to the validator, together with the kind and the edit state, so rows can be judged
      // differently.
      for (int k = 0; k < form_.phones.size(); ++k) {
        auto* row = new QHBoxLayout;
        auto* col = new QVBoxLayout;
        QString hint = s[Txt::phone] + QLatin1Char(' ') + QString::number(k + 1);
        if (k == 0 && form_.kind == QLatin1String("customer")) hint += req;
        const QString kind = form_.kind;
        const bool edit = form_.isEdit();
        auto* f = addField(col, QStringLiteral("phone") + QString::number(k), hint, form_.phones[k],
                           [this, k](const QString& t) { setPhone(k, t); },
                           [k, kind, edit](const QString& t) {
                             return validatePartyPhone(currentStrings(), t, k, kind, edit).value_or(QString());
                           });
        f->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        row->addLayout(col, 1);
        if (k == 0) {
          auto* add = miniButton(body_, QStringLiteral("partyAddPhone"), s[Txt::add], QStringLiteral("round/add"));
          connect(add, &QToolButton::clicked, this, &PartyFormScreen::addPhone);
          row->addWidget(add, 0, Qt::AlignTop);
        } else {
          auto* rm = miniButton(body_, QStringLiteral("partyRemovePhone") + QString::number(k), QString(), QStringLiteral("round/close"));
          connect(rm, &QToolButton::clicked, this, [this, k] { removePhone(k); });
          row->addWidget(rm, 0, Qt::AlignTop);
        }
        outer->addLayout(row);
      }
    } else if (id == QLatin1String("whatsapp")) {
      auto* row = new QHBoxLayout;
      auto* col = new QVBoxLayout;
      addField(col, QStringLiteral("whatsapp"), s[Txt::whatsappNumber], form_.whatsapp,
               [this](const QString& t) { setWhatsApp(t); });
      row->addLayout(col, 1);
      // Whether the button exists is settled as the body is built. A click reads form_.whatsapp at
      // that moment, so it opens the number as it stands after any typing.
      if (!form_.whatsapp.trimmed().isEmpty()) {
        auto* open = miniButton(body_, QStringLiteral("partyOpenWhatsApp"), s[Txt::pOpen2], QStringLiteral("round/open_in_new"));
        connect(open, &QToolButton::clicked, this, [this] {
          spawn(openWhatsApp(form_.whatsapp.trimmed()), this, QStringLiteral("open whatsapp"));
        });
        row->addWidget(open, 0, Qt::AlignTop);
      }
      outer->addLayout(row);
    } else if (id == QLatin1String("cnic")) {
      auto* row = new QHBoxLayout;
      auto* col = new QVBoxLayout;
      addField(col, QStringLiteral("cnic"), s[Txt::cnicNumber], form_.cnic, [this](const QString& t) { form_.cnic = t; });
      row->addLayout(col, 1);
      auto* photos = miniButton(body_, QStringLiteral("partyCnicPhotos"), s[Txt::photos], QStringLiteral("round/add_a_photo"));
      // The button works as a toggle. Folding the photos away does not clear the two slots in
      // form_.
      connect(photos, &QToolButton::clicked, this, [this] {
        cnicShown_ = !cnicShown_;
        rebuildBody();
      });
      row->addWidget(photos, 0, Qt::AlignTop);
      outer->addLayout(row);
      if (cnicShown_) {
        auto* cnicSlots = new QHBoxLayout;
        cnicSlots->addWidget(imageButton(QStringLiteral("cnic_front"), -1, s[Txt::cnicFront], 90), 1);
        cnicSlots->addWidget(imageButton(QStringLiteral("cnic_back"), -1, s[Txt::cnicBack], 90), 1);
        outer->addLayout(cnicSlots);
      }
    } else if (id == QLatin1String("profession")) {
      if (!supplier)
        addField(outer, QStringLiteral("profession"), s[Txt::ptyProfession], form_.profession,
                 [this](const QString& t) { form_.profession = t; });
    } else if (id == QLatin1String("email")) {
      addField(outer, QStringLiteral("email"), s[Txt::email], form_.email, [this](const QString& t) { form_.email = t; },
               [](const QString& t) { return validatePartyEmail(currentStrings(), t).value_or(QString()); });
    } else if (id == QLatin1String("opening")) {
      // The starting balance is offered only for a supplier being added, by a user with
      // manage_suppliers. For everyone else the entry draws nothing, even when the layout has it
      // switched on.
      if (supplier && !form_.isEdit() && partyHasPerm(*container_, QStringLiteral("manage_suppliers"))) {
        auto* row = new QHBoxLayout;
        auto* col = new QVBoxLayout;
        auto* amount = addField(col, QStringLiteral("opening"), s[Txt::startingBalance], form_.opening,
                                [this](const QString& t) { form_.opening = t; });
        capMoneyInput(amount);
        row->addLayout(col, 1);
        const bool pay = form_.openingDirection == QLatin1String("pay");
        // The amount and the chip take the side's money colour; the chip swaps the side.
        const QColor side = pay ? money().negative : money().positive;
        QPalette ap = amount->palette();
        ap.setColor(QPalette::Text, side);
        amount->setPalette(ap);
        auto* chip = miniButton(body_, pay ? QStringLiteral("openDena") : QStringLiteral("openAdvance"),
                                pay ? s[Txt::toPay] : s[Txt::advanceWord], QStringLiteral("round/swap_horiz"));
        QPalette cp = chip->palette();
        cp.setColor(QPalette::ButtonText, side);
        chip->setPalette(cp);
        {
          // The side's arrow (up-right to pay, down-left for an advance) beside the swap mark.
          const QString arrow = pay ? QStringLiteral("round/north_east") : QStringLiteral("round/south_west");
          const qreal dpr = chip->devicePixelRatioF();
          // The 38 by 18 picture holds an 18 pixel arrow, a 2 pixel gap and the 18 pixel swap
          // mark, which therefore starts at x = 20. It is allocated in device pixels, 76 by 36 at
          // a ratio of 2, and drawn in logical units, so the icons stay sharp on dense screens.
          QPixmap both(QSize(38, 18) * dpr);
          both.setDevicePixelRatio(dpr);
          both.fill(Qt::transparent);
          QPainter painter(&both);
          IconRegistry::paint(&painter, QRectF(0, 0, 18, 18), arrow, 18, side);
          IconRegistry::paint(&painter, QRectF(20, 0, 18, 18), QStringLiteral("round/swap_horiz"), 18, side);
          painter.end();
          chip->setIcon(QIcon(both));
          chip->setIconSize(QSize(38, 18));
          chip->setProperty("arrowIcon", arrow);
        }
        connect(chip, &QToolButton::clicked, this, [this] {
          // Colour, label, arrow and object name all depend on the side, so the flip is followed
          // by a full rebuild rather than patched into the chip.
          form_.openingDirection = form_.openingDirection == QLatin1String("pay") ? QStringLiteral("advance") : QStringLiteral("pay");
          rebuildBody();
        });
        row->addWidget(chip, 0, Qt::AlignTop);
        outer->addLayout(row);
      }
    } else if (id == QLatin1String("groups")) {
      if (!supplier && businessId_) {
        auto* tile = new QPushButton(body_);
        tile->setObjectName(QStringLiteral("partyGroupsPicker"));
        tile->setProperty("qirvaneButton", QStringLiteral("outlined"));
        // The tile: a tag icon and the caption "Groups", the chosen groups as small chips, a chevron.
        tile->setAccessibleName(s[Txt::toolbarGroups]);
        auto* th = new QHBoxLayout(tile);
        th->setContentsMargins(12, 8, 10, 8);
        auto* tag = new QLabel(tile);
        tag->setPixmap(IconRegistry::pixmap(QStringLiteral("round/tag"), 20, sky().brand, tile->devicePixelRatioF()));
        th->addWidget(tag, 0, Qt::AlignTop);
        auto* tcol = new QVBoxLayout;
        tcol->setSpacing(4);
        auto* caption = new QLabel(s[Txt::toolbarGroups], tile);
        caption->setObjectName(QStringLiteral("partyGroupsCaption"));
        tcol->addWidget(caption);
        auto* none = new QLabel(s[Txt::addGroup], tile);
        none->setObjectName(QStringLiteral("partyGroupsNone"));
        // Inside a button a label paints in the button's text colour unless told otherwise.
        none->setForegroundRole(QPalette::WindowText);
        QPalette np = none->palette();
        np.setColor(QPalette::WindowText, sky().muted);
        none->setPalette(np);
        tcol->addWidget(none);
        auto* chips = new ChipFlow(tile, 6);
        chips->setObjectName(QStringLiteral("partyGroupsChips"));
        chips->setAttribute(Qt::WA_TransparentForMouseEvents);
        tcol->addWidget(chips);
        // The two members must be set before fillGroupChips runs, as it works through them. The
        // tag listener later uses the same pair to refresh the tile without a rebuild.
        groupChips_ = chips;
        groupsNone_ = none;
        fillGroupChips();
        th->addLayout(tcol, 1);
        auto* chevron = new QLabel(tile);
        chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted, tile->devicePixelRatioF()));
        th->addWidget(chevron);
        // Labels inside the tile let the mouse through, so that a click anywhere on it reaches the
        // button and opens the groups sheet.
        for (QLabel* l : tile->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        tile->setMinimumHeight(th->sizeHint().height());
        connect(tile, &QPushButton::clicked, this, [this] {
          spawn(openGroupsSheet(QPointer<PartyFormScreen>(this)), this, QStringLiteral("groups sheet"));
        });
        outer->addWidget(tile);
      }
    } else if (id == QLatin1String("extras")) {
      for (int i = 0; i < form_.rows.size(); ++i) {
        const CustomRow& r = form_.rows[i];
        auto* row = new QHBoxLayout;
        if (r.type == QLatin1String("photo")) {
          // The slot name row together with the index leads slotFor to this row's image. An empty
          // slot adds the request for a photo on a second caption line.
          row->addWidget(imageButton(QStringLiteral("row"), i, r.label + (r.image.filled() ? QString() : QStringLiteral("\n") + s[Txt::addPhoto]), 40), 1);
        } else {
          auto* col = new QVBoxLayout;
          auto* f = addField(col, QStringLiteral("extra") + QString::number(i), r.label, r.text,
                             [this, i](const QString& t) {
                               // The callback holds only an index, so it checks that the row still
                               // exists before writing to it.
                               if (i < form_.rows.size()) form_.rows[i].text = t;
                             });
          if (r.type == QLatin1String("number")) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
          row->addLayout(col, 1);
        }
        // A photo row is removed by its remove-circle mark, a text row by a round close button.
        auto* rm = miniButton(body_, QStringLiteral("partyRemoveRow") + QString::number(i), QString(),
                              r.type == QLatin1String("photo") ? QStringLiteral("round/remove_circle_outline") : QStringLiteral("round/close"));
        connect(rm, &QToolButton::clicked, this, [this, i] {
          spawn(removeCustomRow(i), this, QStringLiteral("remove custom row"));
        });
        row->addWidget(rm, 0, Qt::AlignTop);
        outer->addLayout(row);
      }
      // "Add field" is a dashed tile around a plus.
      QPointer<PartyFormScreen> self(this);
      auto* add = new CalcDashedAdd(
          s[Txt::addField],
          [self] {
            if (self) spawn(askAddField(self), self, QStringLiteral("add field"));
          },
          s[Txt::text].toLower() + QStringLiteral(" · ") + s[Txt::number].toLower() + QStringLiteral(" · ") +
              s[Txt::pPhoto].toLower(),
          body_);
      add->setObjectName(QStringLiteral("partyAddField"));
      outer->addWidget(add);
    }
  }
  // The private rating and the review appear only for a party that already exists.
  if (form_.isEdit()) {
    auto* cap = new QLabel(s[Txt::ratingPrivate], body_);
    outer->addSpacing(8);
    outer->addWidget(cap);
    auto* stars = new QHBoxLayout;
    for (int n = 1; n <= 5; ++n) {
      auto* b = new QToolButton(body_);
      b->setObjectName(QStringLiteral("partyStar") + QString::number(n));
      b->setAutoRaise(true);
      // Stars up to the rating are filled: with a rating of 3, stars 1 to 3 are solid and 4 and 5
      // are outlines. A click on star n sets the rating to n.
      b->setIcon(iconOf(form_.rating >= n ? QStringLiteral("round/star") : QStringLiteral("round/star_outline"), sky().gold));
      b->setIconSize(QSize(26, 26));
      connect(b, &QToolButton::clicked, this, [this, n] {
        form_.rating = n;
        rebuildBody();
      });
      stars->addWidget(b);
    }
    stars->addStretch(1);
    outer->addLayout(stars);
    {
      // The review takes two lines, growing to three.
      auto* review = new ReplyBox(2, 3, body_);
      review->setObjectName(QStringLiteral("partyField_review"));
      review->setPlaceholderText(s[Txt::review]);
      review->setToolTip(s[Txt::review]);
      review->setText(form_.review);
      // The review box is not entered in fields_, so validateAll does not check it and the focus
      // handling below does not restore its focus. Its text is set before the connection, as in
      // addField.
      connect(review, &QPlainTextEdit::textChanged, this, [this, review] { form_.review = review->text(); });
      outer->addWidget(review);
    }
  }
  outer->addStretch(1);
  auto* wrap = new MaxWidthBody(body_, 720);
  // The position is read before setWidget, which deletes the old body and moves the scroll bars
  // back to 0. Without putting it back, adding a phone far down the page would jump to the top.
  // setValue keeps it within the new range if the body became shorter.
  const int pos = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  scroll_->setWidget(wrap);
  scroll_->verticalScrollBar()->setValue(pos);
  // An input that had the keys gets them back first, if its key still exists in the new body. The
  // waiting name focus applies only when no input had them.
  if (!focusedKey.isEmpty()) {
    if (AutoFormField* f = fields_.value(focusedKey)) f->setFocus(Qt::OtherFocusReason);
  } else if (nameFocusPending_) {
    if (AutoFormField* f = fields_.value(QStringLiteral("name"))) focusWhenPageIn(f);
  }
  // The new error labels start hidden and blank, so errors that were on screen have to be worked
  // out again.
  if (autovalidate_) validateAll();
  scheduleRender();
}

// Checks every input of the current body, shows or hides its error, and tells whether all passed.
// Fields that the layout switches off or that are folded away are not in fields_ and are therefore
// not checked.
bool PartyFormScreen::validateAll() {
  bool ok = true;
  for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) {
    // validate is called before the result is combined. Written as ok && validate(), the loop
    // would stop checking after the first bad field, and later errors would not show.
    const bool valid = it.value()->validate();
    ok = ok && valid;
    if (QLabel* err = errors_.value(it.key())) {
      err->setText(it.value()->errorText());
      err->setVisible(!valid);
    }
  }
  return ok;
}

// Leaves the page and hands the value to whoever pushed it. Does nothing when the form is not
// inside a NavStack.
void PartyFormScreen::closeWith(std::optional<QVariant> value) {
  if (NavStack* nav = NavStack::of(this)) {
    // The form is not always the page itself: for a new party, buildForm wraps it in a
    // DiscardGuard. The loop climbs to the ancestor directly below the NavStack, so the guard is
    // popped along with the form.
    QWidget* page = this;
    while (page->parentWidget() && page->parentWidget() != nav) page = page->parentWidget();
    nav->popPage(page, value);
  }
}

// Passes a guarded pointer on, because the page can be destroyed while the save is waiting.
QCoro::Task<> PartyFormScreen::save() { return runSave(QPointer<PartyFormScreen>(this)); }

// Updates what lies outside the scrolling body: background, title, bar icons and the state of
// Save. The inputs are not touched, so it can run at any time without disturbing typing.
void PartyFormScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  QPalette p = palette();
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
  AutoTextContent t;
  t.text = title();
  QFont f = font();
  f.setPixelSize(20);
  f.setWeight(QFont::Bold);
  t.style.font = f;
  t.style.color = sky().ink;
  title_->setContent(t);
  back_->setIcon(iconOf(QStringLiteral("round/arrow_back"), sky().ink));
  customize_->setIcon(iconOf(QStringLiteral("outlined/settings"), sky().ink));
  customize_->setToolTip(textOr(s.extraTexts(), QStringLiteral("formCustomize"), QStringLiteral("Customize this page")));
  customize_->setVisible(businessId_.has_value());
  // Without the right to save, the button reads as switched off.
  save_->setFill(canSave() || saving_ ? sky().brand : sky().muted);
  save_->setLabel(s[Txt::save]);
  save_->setBusy(saving_);
  save_->setEnabled(canSave());
}

// ---- registration -----------------------------------------------------------------------

namespace {
// Makes the page for a matched route. Without an account database there is nothing to load, so a
// plain title page takes its place. An empty kind means customer, and an empty id is treated like
// a missing one, which gives a form for a new party.
QWidget* buildForm(const RouteMatch& match, ProviderContainer& c, QWidget* parent) {
  if (!hasAccountDb(c)) return makeTitlePage(match.screenId(), match.screenId(), parent);
  QString kind = match.args.str(QStringLiteral("kind"));
  if (kind.isEmpty()) kind = QStringLiteral("customer");
  std::optional<QString> id = match.args.optStr(QStringLiteral("id"));
  if (id && id->isEmpty()) id.reset();
  auto* screen = new PartyFormScreen(c, kind, id);
  // An edited party is returned bare. Only a new one gets the guard that asks before typed input
  // is thrown away.
  if (screen->values().isEdit()) {
    screen->setParent(parent);
    return screen;
  }
  const Strings& s = currentStrings();
  // The guard calls this function when the page is about to be left. The weak pointer makes it
  // answer false, with no question asked, if the form is already gone.
  QPointer<PartyFormScreen> guarded(screen);
  auto* guard = new DiscardGuard(
      true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ], s[Txt::loseWhatEntered],
      s[Txt::discard], s[Txt::cancel], parent);
  guard->setObjectName(QStringLiteral("PartyFormGuard"));
  return guard;
}

// Opens an empty form of the given kind and waits until it is closed. The result is the string the
// page was popped with; a page left without a value, or with one of another type, gives nullopt,
// so callers can tell a cancelled form from a finished one.
QCoro::Task<std::optional<QString>> openFormFor(QWidget* context, QString kind) {
  auto pushing = AppRouter::instance().push(QStringLiteral("/party/new?kind=") + kind);
  const NavResult r = co_await pushing;
  Q_UNUSED(context);
  if (!r.value || r.value->typeId() != QMetaType::QString) co_return std::nullopt;
  co_return r.value->toString();
}
}  // namespace

// Connects the form in two ways: by its screen name for routes, and through the party creation
// seam, whose openForm lets other features ask for a new party and wait for the result without
// depending on this class.
void registerPartyFormScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("PartyFormScreen"), &buildForm);
  container.read(partyCreateSeamProvider).openForm = &openFormFor;
}

}  // namespace qirvane
