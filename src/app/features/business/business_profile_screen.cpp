/*
 * Shows the active business for editing and saves the changes, with a waiting page until its row
 * is available. The active id and the list of businesses both lead to tryLoad(), and the first
 * matching row goes through fill(), which sets the form, the logo, the extra rows and the baseline
 * asLoaded_. After that, updates from the store change only the stored name, so typed values
 * survive. Picked photos change just the page's own members until save() collects everything and
 * writes it against the baseline. Work that continues after a dialog or an await holds a QPointer
 * to the screen and checks it before touching members.
 */
#include "features/business/business_profile_screen.h"

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/team_repos.h"
#include "core/sync/sync_providers.h"
#include "core/text/auto_text.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/payload.h"
#include "core/sync/request_sync.h"
#include "db/tables/businesses.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

namespace {
// The text is taken by value so that it lives in the coroutine's frame while the share is open. A
// failed share ends silently.
QCoro::Task<> shareQuietly(QString text) {
  try {
    auto sharing = Share().shareText(text);
    co_await sharing;
  } catch (const std::exception&) {
  }
}

// Turns the stored JSON object into label and value pairs. Text that does not parse, or is not an
// object, gives an empty list. Values that are not strings are kept as their JSON text, so 12
// becomes "12" and true becomes "true".
QList<std::pair<QString, QString>> storedFields(const QString& json) {
  QList<std::pair<QString, QString>> out;
  const auto p = Payload::tryParse(json.toUtf8());
  if (!p || !p->isObject()) return out;
  for (auto it = p->json().begin(); it != p->json().end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    QString value;
    if (it->is_string()) {
      value = QString::fromStdString(it->get<std::string>());
    } else {
      value = QString::fromStdString(it->dump());
    }
    out.append({key, value});
  }
  return out;
}
}  // namespace

BusinessProfileScreen::BusinessProfileScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("BusinessProfileScreen"));
  setAutoFillBackground(true);
  // The order of the two pages matters: index 0 is the waiting page and fill() switches to index 1
  // by number.
  pages_ = new QStackedLayout(this);
  // Page 0: the progress indicator until the row is there.
  auto* waiting = new QWidget(this);
  auto* wl = new QVBoxLayout(waiting);
  loading_ = new TurningRing(waiting, 32);
  loading_->setObjectName(QStringLiteral("profileLoading"));
  wl->addWidget(loading_, 0, Qt::AlignCenter);
  pages_->addWidget(waiting);

  auto* page = new QWidget(this);
  auto* pl = new QVBoxLayout(page);
  pl->setContentsMargins(0, 0, 0, 12);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  back_ = new QToolButton(page);
  back_->setObjectName(QStringLiteral("profileBack"));
  back_->setText(QStringLiteral("\u2190"));
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new AutoText(page);
  shareButton_ = new QToolButton(page);
  shareButton_->setObjectName(QStringLiteral("profileShare"));
  shareButton_->setAutoRaise(true);
  connect(shareButton_, &QToolButton::clicked, this, &BusinessProfileScreen::share);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  bar->addWidget(shareButton_);
  pl->addLayout(bar);

  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent: adding it to the layout of body, and body to the scroll area, hands
  // over ownership.
  auto* inner = new QWidget;
  auto* il = new QVBoxLayout(inner);
  il->setContentsMargins(0, 0, 0, 0);
  il->setSpacing(14);
  // Hero: the logo box, the stored name and the caption.
  logoBox_ = new BusinessLogoBox(container, QSize(124, 124), 22, QStringLiteral("filled/storefront"), true, inner);
  logoBox_->setObjectName(QStringLiteral("profileLogo"));
  connect(logoBox_, &QAbstractButton::clicked, this, &BusinessProfileScreen::tapLogo);
  // A dropped or pasted image arrives as bytes and takes the path through addLogoBytes(), while a
  // click on the box goes to tapLogo().
  auto* logoDrop = new DropAndPasteImage(logoBox_, [this](const QList<QByteArray>& images) { addLogoBytes(images); }, nullptr, inner);
  logoDrop->setObjectName(QStringLiteral("profileLogoDrop"));
  logoDrop->setFixedSize(logoBox_->size());
  logoBox_->show();  // taken into the wrapper, which sets no layout
  il->addWidget(logoDrop, 0, Qt::AlignHCenter);
  heroName_ = new AutoText(inner);
  heroName_->setObjectName(QStringLiteral("profileHeroName"));
  il->addWidget(heroName_, 0, Qt::AlignHCenter);
  heroCaption_ = new AutoText(inner);
  il->addWidget(heroCaption_, 0, Qt::AlignHCenter);
  form_ = new BusinessFormFields(inner);
  form_->useProfileLayout();
  il->addWidget(form_);
  // Extra fields.
  auto* extra = new QFrame(inner);
  extra->setObjectName(QStringLiteral("bizSectionExtra"));
  extra->setStyleSheet(QStringLiteral("QFrame#bizSectionExtra { border-radius: 14px; border: 1px solid %1; background: %2; }")
                           .arg(sky().line.name(), sky().card.name()));
  auto* el = new QVBoxLayout(extra);
  el->setContentsMargins(14, 12, 14, 14);
  el->setSpacing(6);
  extraHeading_ = new QLabel(extra);
  extraHeading_->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
  el->addWidget(extraHeading_);
  // The rows have a layout of their own, so rebuildExtraRows() can append to it and they still sit
  // between the heading and the add button.
  extraRows_ = new QVBoxLayout;
  extraRows_->setSpacing(6);
  el->addLayout(extraRows_);
  addField_ = new QPushButton(extra);
  addField_->setObjectName(QStringLiteral("profileAddField"));
  addField_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(addField_, &QPushButton::clicked, this, &BusinessProfileScreen::askForField);
  el->addWidget(addField_, 0, Qt::AlignLeft);
  il->addWidget(extra);
  il->addStretch(1);
  il->setContentsMargins(0, 8, 0, 16);
  auto* body = new QWidget;
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(16, 0, 16, 0);
  inner->setMaximumWidth(720);
  inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // With factors 1, 100 and 1 the column takes nearly the whole width until it reaches its maximum
  // of 720; beyond that the two stretches share the rest evenly and centre it.
  centre->addStretch(1);
  centre->addWidget(inner, 100);
  centre->addStretch(1);
  scroll->setWidget(body);
  pl->addWidget(scroll, 1);
  saveButton_ = new QPushButton(page);
  saveButton_->setObjectName(QStringLiteral("profileSave"));
  saveButton_->setDefault(true);
  saveButton_->setFixedHeight(52);
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  saveBar_ = new QHBoxLayout;
  saveBar_->setContentsMargins(16, 0, 16, 0);
  // This stretch must stay the first item, because resizeEvent() changes its factor through index
  // 0.
  saveBar_->addStretch(0);
  saveBar_->addWidget(saveButton_, 1);
  pl->addLayout(saveBar_);
  pages_->addWidget(page);
  pages_->setCurrentIndex(0);

  // The listeners come after all widgets are built, since tryLoad() can fill the form and switch
  // the page. The id and the list may become available in either order, so both call it.
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) {
    activeId_ = n.value();
    tryLoad();
  }, true);
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>&) { tryLoad(); }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

// Does nothing until both the active id and the list of businesses are there. If no row has the
// id, the waiting page stays.
void BusinessProfileScreen::tryLoad() {
  if (!container_ || !activeId_) return;
  auto& cell = container_->read(businessesProvider);
  if (!cell.value().hasValue()) return;
  for (const db::Business& b : cell.value().value()) {
    if (b.id() != *activeId_) continue;
    // Taken on every update, also after the first load, so the heading and the shared text follow
    // the stored name while the form keeps what was typed.
    storedName_ = b.name();
    if (loaded_) break;  // later rows never refill what was typed
    fill(b);
    break;
  }
  scheduleRender();
}

// Replaces everything on the page with the row, edits included. tryLoad() therefore calls it once,
// and reread() calls it when the edits are to give way to the stored row.
void BusinessProfileScreen::fill(const db::Business& b) {
  storedName_ = b.name();
  // The whole row is kept as the baseline that save() passes along with the edited profile.
  asLoaded_ = b;
  businessId_ = b.id();
  currency_ = b.currency();
  logo_ = b.logoUrl();
  signature_ = b.signatureUrl();
  BusinessValues v;
  v.name = b.name();
  v.type = b.type();
  v.email = b.email();
  v.whatsapp = BusinessRepo::whatsappOf(b);
  v.address = b.address();
  v.taxNumber = b.taxNumber();
  v.phones = bizform::phonesOf(b.phonesJson());
  v.currency = b.currency();
  form_->fill(v);
  // The widgets are deleted before the list is cleared; clearing alone would leave the old rows on
  // the page with nothing pointing to them.
  for (Row& r : rows_) delete r.widget;
  rows_.clear();
  // Bytes from an earlier pick are dropped, so they are not shown together with the key just read.
  logoBytes_.reset();
  for (const auto& [label, stored] : storedFields(b.customFieldsJson()))
    rows_.append(Row{bizform::decodeField(label, stored), nullptr, nullptr});
  // Until this is set save() refuses to run, so an empty form cannot be written over a stored
  // business.
  loaded_ = true;
  showLogo();
  rebuildExtraRows();
  pages_->setCurrentIndex(1);
}

// Reads the row straight from the database rather than from the provider's list, so the page gets
// what is stored at this moment. A missing or deleted row leaves the page and its edits as they
// are.
void BusinessProfileScreen::reread() {
  if (!container_ || businessId_.isEmpty()) return;
  const auto row = query::queryOne<db::BusinessesTable>(container_->read(dbProvider).connection(),
                                                        QStringLiteral("SELECT * FROM businesses WHERE id = ?"), businessId_);
  if (!row || row->deletedAt()) return;
  fill(*row);
  scheduleRender();
}

QList<bizform::ExtraField> BusinessProfileScreen::extraFields() const {
  QList<bizform::ExtraField> out;
  for (const Row& r : rows_) {
    bizform::ExtraField f = r.field;
    // What was typed lives in the line edit and is copied to the row only when rows are removed or
    // rebuilt, so the widget is the current source. Photo rows have no edit and pass through
    // unchanged.
    if (r.edit) f.value = r.edit->text();
    out.append(f);
  }
  return out;
}

// A label of blanks adds nothing; otherwise it is trimmed, so " Fax " becomes "Fax". The value
// starts empty.
void BusinessProfileScreen::addExtraField(const QString& label, const QString& type) {
  if (label.trimmed().isEmpty()) return;
  bizform::ExtraField f;
  f.label = label.trimmed();
  f.type = type;
  rows_.append(Row{f, nullptr, nullptr});
  rebuildExtraRows();
}

void BusinessProfileScreen::removeExtraField(int index) {
  if (index < 0 || index >= rows_.size()) return;
  for (Row& r : rows_)
    if (r.edit) r.field.value = r.edit->text();
  // The removed row leaves the page at once; its own button may be the one clicked.
  if (QWidget* gone = rows_[index].widget) {
    gone->hide();
    gone->setParent(nullptr);
    gone->deleteLater();
  }
  // The row has to leave the list before the rebuild, which deletes the widget of each listed row
  // immediately. The clicked button belongs to the removed row and is still emitting its signal,
  // which is why that widget is released with deleteLater() above.
  rows_.removeAt(index);
  rebuildExtraRows();
}

// Creates all row widgets anew from rows_, after saving typed text into the fields so that it
// survives the deletion. The object names carry the position, so after row 0 is removed the former
// row 1 becomes profileExtra0.
void BusinessProfileScreen::rebuildExtraRows() {
  for (Row& r : rows_) {
    if (r.edit) r.field.value = r.edit->text();
    delete r.widget;
    r.widget = nullptr;
    r.edit = nullptr;
  }
  const SkyTokens& t = sky();
  for (int i = 0; i < rows_.size(); ++i) {
    Row& r = rows_[i];
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("profileExtra%1").arg(i));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    if (r.field.type == QLatin1String("photo")) {
      // A card: the 40 by 40 thumbnail (or a camera), the label; a tap picks or previews.
      auto* thumb = new BusinessLogoBox(*container_, QSize(40, 40), 8, QStringLiteral("round/add_a_photo"), false, w);
      thumb->setObjectName(QStringLiteral("profileExtraPhoto%1").arg(i));
      thumb->present(r.bytes, r.field.key);
      // The handler finds its row by widget at the time of the click instead of keeping a
      // position; without a match nothing happens.
      connect(thumb, &QAbstractButton::clicked, this, [this, w] {
        for (int k = 0; k < rows_.size(); ++k)
          if (rows_[k].widget == w) return tapFieldPhoto(k);
      });
      h->addWidget(thumb);
      auto* label = new QLabel(r.field.label, w);
      h->addWidget(label, 1);
    } else {
      auto* edit = new QLineEdit(w);
      edit->setObjectName(QStringLiteral("profileExtraEdit%1").arg(i));
      edit->setPlaceholderText(r.field.label);
      edit->setToolTip(r.field.label);
      edit->setText(r.field.value);
      // This is a hint for on-screen keyboards and not a validator, so the value remains the text
      // as typed.
      if (r.field.type == QLatin1String("number")) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      h->addWidget(edit, 1);
      r.edit = edit;
    }
    auto* remove = new QToolButton(w);
    remove->setObjectName(QStringLiteral("profileExtraRemove%1").arg(i));
    remove->setAutoRaise(true);
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/delete"), 20, t.bad, devicePixelRatioF())));
    connect(remove, &QToolButton::clicked, this, [this, w] {
      for (int k = 0; k < rows_.size(); ++k)
        if (rows_[k].widget == w) {
          removeExtraField(k);
          return;
        }
    });
    h->addWidget(remove);
    r.widget = w;
    extraRows_->addWidget(w);
  }
}

// open() returns at once, so the answer arrives through the accepted signal; cancelling adds
// nothing.
void BusinessProfileScreen::askForField() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("profileAddFieldDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(s[Txt::addExtraField]);
  auto* l = new QVBoxLayout(dialog);
  auto* name = new QLineEdit(dialog);
  name->setObjectName(QStringLiteral("profileFieldName"));
  name->setPlaceholderText(s[Txt::fieldName]);
  l->addWidget(name);
  // Shared between the type picker and the accepted handler, so it outlives this function. The
  // handler reads it on acceptance; "text" is the initial choice.
  auto kind = std::make_shared<QString>(QStringLiteral("text"));
  auto* typeRow = fieldTypePicker(kind, s[Txt::text], s[Txt::pType], dialog);
  typeRow->setObjectName(QStringLiteral("profileFieldType"));
  l->addWidget(typeRow);
  auto* box = new QDialogButtonBox(dialog);
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  box->addButton(s[Txt::save], QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("profileFieldSave"));
  connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  l->addWidget(box);
  QPointer<BusinessProfileScreen> self(this);
  // The name field can still be read here, because deletion on close goes through the event loop
  // and happens after this signal.
  connect(dialog, &QDialog::accepted, this, [self, name, kind] {
    if (!self) return;
    self->addExtraField(name->text(), *kind);
  });
  dialog->open();
}

void BusinessProfileScreen::showLogo() { logoBox_->present(logoBytes_, logo_); }

// With neither new bytes nor a stored key there is nothing to preview, so the picker opens
// directly. Otherwise the preview opens with one callback that replaces the logo and one that
// removes it.
void BusinessProfileScreen::tapLogo() {
  if (!logoBytes_ && !logo_) {
    spawn(pickLogo(), this, QStringLiteral("business logo"));
    return;
  }
  QPointer<BusinessProfileScreen> self(this);
  spawn(showImagePreview(
            this, logoBytes_, logo_,
            [self] {
              if (self) spawn(self->pickLogo(), self, QStringLiteral("business logo"));
            },
            [self] {
              if (!self) return;
              // Both the key and the bytes have to go, or tapLogo() would still find a logo. The
              // stored row keeps its logo until save().
              self->logo_.reset();
              self->logoBytes_.reset();
              self->showLogo();
            }),
        this, QStringLiteral("business logo preview"));
}

QCoro::Task<> BusinessProfileScreen::pickLogo() {
  QPointer<BusinessProfileScreen> self(this);
  if (!container_ || businessId_.isEmpty()) co_return;
  auto picking = pickAndStagePhoto(container_, this, businessId_, QStringLiteral("business_logo"));
  const std::optional<StagedPhoto> staged = co_await picking;
  // The screen may be destroyed while the picker is open, so self is checked before any member is
  // used. An empty result leaves the present logo alone.
  if (!self || !staged) co_return;
  // Only the page changes here; the new key reaches the business row through save().
  self->logo_ = staged->key;
  self->logoBytes_ = staged->bytes;
  self->showLogo();
}

// Only the first image is used, so dropping three takes one. Before a business is loaded there is
// no id to file the image under, and the drop is ignored.
void BusinessProfileScreen::addLogoBytes(const QList<QByteArray>& images) {
  if (images.isEmpty() || businessId_.isEmpty()) return;
  spawn(stageLogo(images.first()), this, QStringLiteral("business logo"));
}

// Takes the bytes by value because the caller's list may be gone once the coroutine suspends. From
// there it follows pickLogo(), starting from the given image instead of a picker.
QCoro::Task<> BusinessProfileScreen::stageLogo(QByteArray bytes) {
  QPointer<BusinessProfileScreen> self(this);
  if (!container_) co_return;
  auto staging = editAndStagePhoto(container_, this, businessId_, QStringLiteral("business_logo"), bytes);
  const std::optional<StagedPhoto> staged = co_await staging;
  if (!self || !staged) co_return;
  self->logo_ = staged->key;
  self->logoBytes_ = staged->bytes;
  self->showLogo();
}

void BusinessProfileScreen::tapFieldPhoto(int index) {
  if (index < 0 || index >= rows_.size()) return;
  const Row& r = rows_[index];
  if (!r.bytes && !r.field.key) {
    spawn(pickFieldPhoto(index), this, QStringLiteral("business field photo"));
    return;
  }
  QPointer<BusinessProfileScreen> self(this);
  // Copied because the row it comes from may move or disappear while the preview is open; the
  // remove callback compares it later.
  const QString label = r.field.label;
  spawn(showImagePreview(
            this, r.bytes, r.field.key,
            [self, index] {
              // Only the position is passed on; pickFieldPhoto() checks its range and reads the
              // label found there.
              if (self) spawn(self->pickFieldPhoto(index), self, QStringLiteral("business field photo"));
            },
            [self, index, label] {
              // The position alone is not enough: if row 0 is removed meanwhile, index 1 refers to
              // the next field. When the label no longer matches, nothing is removed.
              if (!self || index >= self->rows_.size() || self->rows_[index].field.label != label) return;
              self->rows_[index].field.key.reset();  // the loaded photo stays for the save
              self->rows_[index].bytes.reset();
              self->rebuildExtraRows();
            }),
        this, QStringLiteral("business field photo preview"));
}

QCoro::Task<> BusinessProfileScreen::pickFieldPhoto(int index) {
  QPointer<BusinessProfileScreen> self(this);
  if (!container_ || businessId_.isEmpty() || index < 0 || index >= rows_.size()) co_return;
  // Remembered across the await, so the photo is stored only if the same position still carries
  // this label afterwards.
  const QString label = rows_[index].field.label;
  // Extra photos go where the logo goes.
  auto picking = pickAndStagePhoto(container_, this, businessId_, QStringLiteral("business_logo"), label);
  const std::optional<StagedPhoto> staged = co_await picking;
  if (!self || !staged || index >= self->rows_.size() || self->rows_[index].field.label != label) co_return;
  self->rows_[index].field.key = staged->key;
  self->rows_[index].bytes = staged->bytes;
  // The thumbnail is created with the row's bytes and key, so a rebuild is what makes the new
  // photo visible.
  self->rebuildExtraRows();
}

// Checks the form, builds the profile, writes it, then asks for a sync and leaves the page.
// Returns true only when the row was written; every other outcome returns false and keeps the page
// open.
bool BusinessProfileScreen::save() {
  if (!container_ || !loaded_) return false;
  if (!form_->validate()) return false;
  BusinessValues v = form_->values();
  v.currency = currency_;  // the page cannot change it
  BusinessProfile p = businessProfileOf(v, logo_);
  // This page has no editor for the signature, so the loaded value is carried along; otherwise the
  // profile would go to the write without it.
  p.signatureUrl = signature_;
  Payload custom;
  // extraFields() takes the text from the line edits, so values typed since the last rebuild are
  // included.
  for (const auto& [label, value] : bizform::customMap(extraFields())) custom.set(label, value);
  p.customFields = custom;
  // The right and the row are read by the write itself: a right taken away or the
  // business gone while the page was open writes nothing and keeps the edits.
  // Only what was changed here is written; a field changed here and on another device
  // meanwhile is not saved, and the page shows the row as it now stands.
  auto result = BusinessRepo::ProfileWrite::Written;
  if (!runUserWrite(this, [&] {
        try {
          result = BusinessRepo(container_->read(dbProvider)).updateBusinessAs(currentActorId(), businessId_, p, asLoaded_);
        } catch (const ChangedMeanwhile&) {
          // The page is refilled first, then the exception goes on to runUserWrite(), so the
          // failed write is not treated as a success.
          reread();
          throw;
        }
      }, QStringLiteral("business profile")))
    return false;
  // Nothing was written in either case. The error message names the missing right or points to the
  // trash, and the edits stay on the page.
  if (result != BusinessRepo::ProfileWrite::Written) {
    const AppStrings& s = container_->read(stringsProvider);
    SnackOptions o;
    o.error = true;
    showSnack(this, result == BusinessRepo::ProfileWrite::NoPermission ? s[Txt::noAccessToThis] : s[Txt::deletedFindInTrash], o);
    return false;
  }
  requestSync(*container_, this);
  showSnack(this, container_->read(stringsProvider)[Txt::done]);
  // Leaving comes last, after the calls that still use this page.
  AppRouter::instance().back();
  return true;
}

void BusinessProfileScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // Full width on a compact window; on a wide one at most 220, at the end of the
  // 720-wide body above it.
  const bool wide = isWide(this);
  saveButton_->setMaximumWidth(wide ? 220 : QWIDGETSIZE_MAX);
  // At a width of 1000 each side gets 140, which puts the button's right edge in line with the
  // 720-wide column. The lower limit of 16 applies when the window is hardly wider than the
  // column: 740 would give only 10.
  const int side = wide ? std::max(16, (width() - 720) / 2) : 16;
  saveBar_->setContentsMargins(side, 0, side, 0);
  // On a wide window the leading stretch takes the space that the capped button leaves, pushing it
  // to the right; with factor 0 the button fills the row.
  saveBar_->setStretch(0, wide ? 1 : 0);
}

// The first line is the stored name, while the other lines come from the form as it stands, saved
// or not. Form values that are absent add no line.
QString BusinessProfileScreen::shareText() const {
  QStringList lines{storedName_};
  const BusinessValues v = form_->values();
  if (v.type && !v.type->trimmed().isEmpty()) lines << v.type->trimmed();
  for (const QString& phone : v.phones) lines << QStringLiteral("\U0001F4DE ") + phone;
  if (v.email) lines << QStringLiteral("\u2709\uFE0F ") + *v.email;
  if (v.address) lines << QStringLiteral("\U0001F4CD ") + *v.address;
  if (v.taxNumber) lines << QStringLiteral("Tax/NTN: ") + *v.taxNumber;
  for (const bizform::ExtraField& f : extraFields()) {
    // A photo has no text to share, and a blank label would leave a line that starts with a colon.
    // A field with a label but no value still gets its line.
    if (f.label.trimmed().isEmpty() || f.type == QLatin1String("photo")) continue;
    lines << f.label.trimmed() + QStringLiteral(": ") + f.value.trimmed();
  }
  return lines.join(QLatin1Char('\n'));
}

// The text is put together before the coroutine starts, so later edits do not change what is
// shared.
void BusinessProfileScreen::share() { spawn(shareQuietly(shareText()), this, QStringLiteral("share profile")); }

// Sets texts, icons and theme colours again after a load or a change of language. Typed values are
// not refilled from the stored row here, so it can run at any time after construction.
void BusinessProfileScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  QPalette p = palette();
  // The window colour shows because the constructor turned on autoFillBackground.
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  loading_->setColor(t.primary);
  AutoTextContent title;
  title.text = s[Txt::businessProfile];
  QFont f = font();
  f.setPixelSize(20);
  f.setWeight(QFont::Bold);
  title.style.font = f;
  title.style.color = t.ink;
  title_->setContent(title);
  shareButton_->setToolTip(s[Txt::shareDetails]);
  shareButton_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/share"), 22, t.ink, devicePixelRatioF())));
  showLogo();
  AutoTextContent name;
  // The heading shows the stored name, not the text being typed in the name field.
  name.text = storedName_;
  QFont nf = font();
  nf.setPixelSize(18);
  nf.setWeight(QFont::Bold);
  name.style.font = nf;
  name.style.color = t.ink;
  name.align = Qt::AlignHCenter;
  heroName_->setContent(name);
  AutoTextContent caption;
  caption.text = s[Txt::shopImage];
  caption.style.color = t.muted;
  caption.align = Qt::AlignHCenter;
  heroCaption_->setContent(caption);
  form_->retranslate(s);
  QFont hf = extraHeading_->font();
  hf.setPixelSize(12);
  hf.setWeight(QFont::Bold);
  extraHeading_->setFont(hf);
  extraHeading_->setText(s[Txt::extraFields].toUpper());
  QPalette hp = extraHeading_->palette();
  hp.setColor(QPalette::WindowText, t.muted);
  extraHeading_->setPalette(hp);
  addField_->setText(QStringLiteral("+ ") + s[Txt::addExtraField]);
  saveButton_->setText(s[Txt::save]);
}

// The route match is not used: the screen takes its business from activeBusinessIdProvider, so the
// route needs no id. The new widget is handed its parent, which owns it.
void registerBusinessProfileScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("BusinessProfileScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new BusinessProfileScreen(c, parent);
                 });
}

}  // namespace qirvane
