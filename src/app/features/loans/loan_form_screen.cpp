/*
 * Runs the form that adds or edits a loan person. The text boxes are created once and live as long
 * as the form, while the rows around them are thrown away and laid out anew in the order of the
 * business's layout. Changes go through scheduleRender(): render() rebuilds the sections only when
 * its key differs from builtKey_, and otherwise just refreshes the error marks and the Save
 * button. load() fills the boxes once from the database, and save() checks them, writes through
 * the repo and leaves the page.
 */
#include "features/loans/loan_form_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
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
#include "core/repos/repo_base.h"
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
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/rebuild_place.h"
#include "features/common/kit/form_aids.h"
#include "features/common/people/person_money_kit.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/common/people/party_form_settings.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// Blank text becomes "no value", so an emptied box is not stored as an empty string: "  Ali "
// gives "Ali" and "   " gives nothing.
std::optional<QString> loanTrimmed(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}
void loanFormInk(QWidget* w, const QColor& c, qreal px, int weight = 500) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
  w->setFont(walletFont(px, weight));
}
}  // namespace

// A blank number passes, as a phone is optional. Spaces, "-" and "+" are dropped, and what remains
// must have at least 7 characters and read as a whole number: "+12 345-6789" becomes "123456789"
// and passes, "12-34 56" has six digits and fails, and "12345a7" fails in the conversion. Digits
// too many for a 64-bit number fail there too.
bool loanPhoneOk(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return true;
  QString left;
  for (QChar c : t)
    if (!c.isSpace() && c != u'-' && c != u'+') left += c;
  if (left.size() < 7) return false;
  bool ok = false;
  left.toLongLong(&ok);
  return ok;
}

// The order matters: the boxes must exist before centredScroll() takes the body and before load()
// writes into them, and the first render comes last, when the values are in.
LoanFormScreen::LoanFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)) {
  setObjectName(QStringLiteral("LoanFormScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  // The business's own order and choice of this form's sections.
  customize_ = bar_->addAction(QStringLiteral("loanCustomizeBtn"), QStringLiteral("outlined/settings"), QString());
  connect(customize_, &QToolButton::clicked, this, [this] {
    // Read at the tap rather than once in the constructor, so the page opens for the business that
    // is current then.
    const auto biz = container_ ? loanBusinessId(*container_) : std::nullopt;
    if (!biz) return;
    PartyFormLayout layout = defaultPartyFormLayout(QStringLiteral("loan"));
    auto& cell = container_->read(partyFormLayoutProvider(PartyFormLayoutKey{*biz, QStringLiteral("loan")}));
    // Until the stored layout has arrived, the customize page starts from the default one.
    if (cell.value().hasValue()) layout = cell.value().valueOr(layout);
    auto* page = new PartyFormCustomizePage(*container_, *biz, QStringLiteral("loan"), layout);
    // The page is made without a parent, so when there is no stack to push it on it has to be
    // deleted here.
    if (NavStack* nav = NavStack::of(this)) nav->pushPage(page, QStringLiteral("PartyFormCustomizePage"));
    else delete page;
  });
  body_ = new QWidget;
  body_->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(10);
  sections_ = new QVBoxLayout;
  sections_->setSpacing(10);
  bl->addLayout(sections_);
  // Save stands in a bar under the scrolled body, in the window however long the form grows.
  save_ = new WalletSaveButton(this);
  save_->setObjectName(QStringLiteral("loanSaveBtn"));
  save_->setMinimumHeight(56);
  connect(save_, &QPushButton::clicked, this, &LoanFormScreen::save);
  bl->addStretch(1);

  // The boxes are children of the body but stand in no layout yet; rebuildSections() puts them
  // into rows and takes them out again before those rows are deleted.
  name_ = makeField(QStringLiteral("loanName"), body_);
  father_ = makeField(QStringLiteral("loanFatherName"), body_);
  whatsapp_ = makeField(QStringLiteral("loanWhatsapp"), body_);
  address_ = makeField(QStringLiteral("loanAddress"), body_);
  cnic_ = makeField(QStringLiteral("loanCnic"), body_);
  profession_ = makeField(QStringLiteral("loanProfession"), body_);
  note_ = newPersonNoteBox(body_, 3);
  note_->setObjectName(QStringLiteral("loanNote"));
  // The first phone box exists from here on and is never removed. load(), linkParty() and the
  // listener below rely on phones_.first().
  phones_ << makeField(QStringLiteral("loanPhone"), body_);
  nameError_ = new QLabel(body_);
  nameError_->setObjectName(QStringLiteral("loanNameError"));
  connect(phones_.first(), &QLineEdit::textChanged, this, [this](const QString& t) {
    // The first phone is copied into the WhatsApp box until someone types there. While load()
    // runs, filling_ is set, so filling in the phone does not overwrite the stored WhatsApp
    // number.
    if (!whatsappByHand_ && !filling_) {
      filling_ = true;
      whatsapp_->setText(t);
      filling_ = false;
    }
    scheduleRender();
  });
  // textEdited comes only from the user's typing, not from setText(), so the copying above does
  // not count as typing by hand.
  connect(whatsapp_, &QLineEdit::textEdited, this, [this] { whatsappByHand_ = true; });
  connect(name_, &QLineEdit::textChanged, this, [this] { scheduleRender(); });

  scroll_ = centredScroll(this, body_, QString());
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  l->addWidget(calcBottomBar({save_}, this));

  container.listen(stringsProvider, this, [this](AppStrings&) {
    // The language is not part of the render key, so the key is emptied to have the sections built
    // again with the new texts.
    builtKey_.clear();
    scheduleRender();
  });
  // The right to manage loans affects only the Save button, which each render sets, so the
  // sections can stay as they are.
  container.listen(canManageLoansProvider, this, [this](bool&) { scheduleRender(); });
  if (const auto biz = loanBusinessId(container))
    container.listen(partyFormLayoutProvider(PartyFormLayoutKey{*biz, QStringLiteral("loan")}), this,
                     [this](AsyncCell<PartyFormLayout>&) {
                       builtKey_.clear();  // a changed layout lays the sections out again
                       scheduleRender();
                     });
  load();
  scheduleRender();
}

LoanFormScreen::~LoanFormScreen() = default;

QLineEdit* LoanFormScreen::makeField(const QString& key, QWidget* parent) {
  auto* f = new AutoFormField(parent);
  f->setObjectName(key);
  // The caller's key becomes the object name, by which field() finds the box again.
  f->setMinimumHeight(46);
  return f;
}

// Searches the whole body, so a box is found inside whichever row it currently stands in; an
// unknown name gives null.
QLineEdit* LoanFormScreen::field(const QString& key) const { return body_->findChild<QLineEdit*>(key); }

QStringList LoanFormScreen::phoneTexts() const {
  QStringList out;
  for (auto* p : phones_) out << p->text();
  return out;
}

// Reads the person, if there is an id, into the boxes, slots and rows, then adds the business's
// saved fields. filling_ covers all of it, so that the signals of setText() do not act as if the
// user had typed.
void LoanFormScreen::load() {
  if (!container_) return;
  filling_ = true;
  if (id_) {
    LoanRepo& repo = container_->read(loanRepoProvider);
    row_ = repo.getPerson(*id_);
    if (row_) {
      const auto& r = *row_;
      name_->setText(r.name());
      father_->setText(r.fatherName().value_or(QString()));
      fatherShown_ = !father_->text().trimmed().isEmpty();
      phones_.first()->setText(r.phone().value_or(QString()));
      for (const QString& n : decodeLoanPhones(r.phonesJson())) {
        // Adds the box first, so that last() is the new one. The first number is already in its
        // own box, and the JSON holds the further ones.
        addPhoneBox();
        phones_.last()->setText(n);
      }
      whatsapp_->setText(r.whatsapp().value_or(QString()));
      // A stored WhatsApp number counts as typed by hand, so a later change of the phone leaves it
      // alone. An empty one goes on following the phone.
      whatsappByHand_ = !whatsapp_->text().isEmpty();
      address_->setText(r.address().value_or(QString()));
      cnic_->setText(r.cnic().value_or(QString()));
      profession_->setText(r.profession().value_or(QString()));
      note_->setText(r.note().value_or(QString()));
      partyId_ = r.partyId();
      // The kind is needed only to word the link button as supplier or customer.
      if (partyId_)
        if (const auto party = Phase1Queries(container_->read(dbProvider)).getParty(*partyId_)) partyKind_ = party->kind();
      // The order is that of the slots: photo, CNIC front, CNIC back.
      const std::optional<QString> stored[3] = {r.photoUrl(), r.cnicPhotoUrl(), r.cnicPhotoBackUrl()};
      for (int i = 0; i < 3; ++i) {
        const bool set = stored[i] && !stored[i]->trimmed().isEmpty();
        pictures_[size_t(i)].current = set ? stored[i] : std::nullopt;
        // Remembered as the value to fall back on when a placeholder cannot be resolved at saving.
        pictures_[size_t(i)].loaded = pictures_[size_t(i)].current;
      }
      // The CNIC tiles start open when either side has a picture, so it is not left out of sight.
      cnicShown_ = pictures_[1].has() || pictures_[2].has();
      guarantors_ = decodeLoanGuarantors(r.guarantorsJson());
      // Collects the parties that the guarantors are linked to. The guarantor picker leaves them
      // out, so one person is not offered a second time under another id.
      for (const auto& g : guarantors_)
        if (const auto other = repo.getPerson(g.id); other && other->partyId()) twins_.insert(*other->partyId());
      for (const InvestorField& f : decodeInvestorFields(r.extraJson()))
        rows_ << newRow(f.label, f.type, std::nullopt, f.value);
    }
  }
  // The fields saved for every new person, unless the person already has one of that label.
  if (const auto biz = loanBusinessId(*container_)) {
    // Labels are compared without regard to case, so a saved field "Shop" is not added to a person
    // who already has "shop". This runs for an edit too, which gives older people the fields saved
    // since.
    QSet<QString> labels;
    for (const FieldRow& r : rows_) labels.insert(r.label.toLower());
    for (const db::CustomFieldDef& d : Phase1Queries(container_->read(dbProvider)).autoAddFieldDefs(*biz, QStringLiteral("loan")))
      if (!labels.contains(d.label().toLower())) rows_ << newRow(d.label(), d.type(), d.id(), QString());
  }
  filling_ = false;
  loaded_ = true;
}

// Makes a row but does not add it to rows_; the callers do that. A photo row has a picture and no
// input, other types have an input and no picture, and an empty type is taken as text.
LoanFormScreen::FieldRow LoanFormScreen::newRow(const QString& label, const QString& type,
                                                const std::optional<QString>& defId, const QString& value) {
  FieldRow r;
  // Serials only count up within a form, so one is not reused after its row is removed. That lets
  // code that waits find its row again.
  r.serial = ++nextSerial_;
  r.label = label;
  r.type = type.isEmpty() ? QStringLiteral("text") : type;
  r.defId = defId;
  if (r.type == u"photo") {
    // Current and loaded start equal, so a photo that nobody touches is saved back as it was.
    if (!value.isEmpty()) r.picture.current = r.picture.loaded = value;
  } else {
    r.input = new AutoFormField(body_);
    r.input->setObjectName(QStringLiteral("loanExtra%1").arg(r.serial));
    // Hidden until rebuildSections() places it; otherwise it would show loose at the corner of the
    // body.
    r.input->hide();
    r.input->setText(value);
    if (r.type == u"number") r.input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  }
  return r;
}

// Gives -1 when the row has been removed, and callers have to allow for that.
int LoanFormScreen::rowIndex(int serial) const {
  for (int i = 0; i < rows_.size(); ++i)
    if (rows_[i].serial == serial) return i;
  return -1;
}

// A blank label is ignored. When the field is to be saved for all, its definition is written first
// and its id kept in the row, so that removeRow() can stop it later.
void LoanFormScreen::appendFieldRow(const QString& name, const QString& type, bool saveForAll) {
  const QString label = name.trimmed();
  if (label.isEmpty() || !container_) return;
  std::optional<QString> defId;
  const auto biz = loanBusinessId(*container_);
  if (saveForAll && biz) {
    // A field that could not be saved for everyone says so and adds no row.
    if (!runUserWrite(this, [&] {
          defId = container_->read(partyRepoProvider).createFieldDef(loanActor(), *biz, label, type, true, 0, QStringLiteral("loan"));
        }, QStringLiteral("loan field")))
      return;
  }
  rows_ << newRow(label, type, defId, QString());
  // The number of rows is not in the render key, so this counter is raised to force a new layout
  // even for a field without a picture.
  ++pictureTurn_;
  scheduleRender();
}

QCoro::Task<> LoanFormScreen::addFieldRow() {
  QPointer<LoanFormScreen> self(this);
  if (!container_) co_return;
  const Strings& s = *container_->read(stringsProvider);
  auto asking = askExtraField(this, extraFieldTexts(s, loanText(s, "loanSaveFieldForAll", "Save for all future people")), QStringLiteral("loan"));
  const std::optional<ExtraFieldChoice> choice = co_await asking;
  // Nothing is added when the dialog was cancelled or the form was closed under it.
  if (!self || !choice) co_return;
  self->appendFieldRow(choice->label, choice->type, choice->forAll);
}

// A field the business adds for everyone is removed only after a question and after its automatic
// adding has been stopped. A row without a definition id, such as one read from the person's own
// JSON, goes without asking.
QCoro::Task<> LoanFormScreen::removeRow(int index) {
  QPointer<LoanFormScreen> self(this);
  if (!container_ || index < 0 || index >= rows_.size()) co_return;
  const int serial = rows_[index].serial;
  // A copy of the id, since the row it came from may be gone by the time the question is answered.
  if (const std::optional<QString> defId = rows_[index].defId) {
    const Strings& s = *container_->read(stringsProvider);
    auto asking = confirmDialog(this, QString(), s[Txt::removeSavedFieldQ], s[Txt::remove], s[Txt::cancel]);
    const bool yes = co_await asking;
    if (!yes || !self || !self->container_) co_return;
    // Not stopped: the row stays, as the saved field does.
    if (!runUserWrite(self, [&] { self->container_->read(partyRepoProvider).stopAutoAddField(*defId); }, QStringLiteral("loan field")))
      co_return;
  }
  // Other rows may have come or gone while the question was open.
  const int at = self->rowIndex(serial);
  if (at < 0) co_return;
  if (QLineEdit* input = self->rows_[at].input) {
    // Once out of rows_ the box is no longer among those kept through a rebuild, so it is disposed
    // of here: hidden at once, deleted when control is back in the event loop.
    input->hide();
    input->deleteLater();
  }
  self->rows_.removeAt(at);
  ++self->pictureTurn_;
  self->scheduleRender();
}

// Rows without a value are left out, so a saved field that was never filled in leaves nothing on
// the person. For a photo this may upload picked bytes, so a call can do more than read the form.
QString LoanFormScreen::fieldsJson() const {
  const LoanUploadNow upload = uploadNow();
  QList<InvestorField> fields;
  for (const FieldRow& r : rows_) {
    const QString value = r.type == u"photo" ? loanResolvePicture(r.picture, upload).value_or(QString())
                                             : (r.input ? r.input->text().trimmed() : QString());
    if (!value.isEmpty()) fields << InvestorField{r.label, r.type, value};
  }
  return encodeInvestorFields(fields);
}

QWidget* LoanFormScreen::addFieldBtn() {
  const Strings& s = *container_->read(stringsProvider);
  QPointer<LoanFormScreen> self(this);
  auto* add = new CalcDashedAdd(s[Txt::addField], [self] {
    if (self) spawn(self->addFieldRow(), self, QStringLiteral("loan add field"));
  }, QStringList{s[Txt::text], s[Txt::number], s[Txt::pPhoto]}.join(QStringLiteral(" \u00B7 ")), body_);
  add->setObjectName(QStringLiteral("loanAddFieldBtn"));
  return add;
}

void LoanFormScreen::addPhoneBox() {
  // Numbered by the count before the append: with one box present the new one is "loanPhone1".
  // Unlike the first box, it is not copied into WhatsApp.
  auto* f = makeField(QStringLiteral("loanPhone%1").arg(phones_.size()), body_);
  connect(f, &QLineEdit::textChanged, this, [this] { scheduleRender(); });
  phones_ << f;
  builtKey_.clear();
  scheduleRender();
}

void LoanFormScreen::removePhoneBox(int index) {
  // The first box stays, as the stored main number and the WhatsApp copying hang on it.
  if (index <= 0 || index >= phones_.size()) return;
  QLineEdit* f = phones_.takeAt(index);
  f->hide();
  f->deleteLater();
  // Closes the gap in the names. Of boxes 1 and 2, removing 1 renames 2 to "loanPhone1", so the
  // next box added can be "loanPhone2" without a clash.
  for (int i = 1; i < phones_.size(); ++i) phones_[i]->setObjectName(QStringLiteral("loanPhone%1").arg(i));
  // The count is in the render key, but one box removed and another added before the next render
  // leave it unchanged; emptying the key rebuilds in that case too.
  builtKey_.clear();
  scheduleRender();
}

// Only shows or hides the box. Its text is kept, and save() stores it even while it is hidden.
void LoanFormScreen::toggleFather() {
  fatherShown_ = !fatherShown_;
  builtKey_.clear();
  scheduleRender();
}

void LoanFormScreen::addGuarantor(const LoanGuarantor& g) {
  guarantors_ << g;
  // A changed list with an unchanged length would give the same render key, so the key is emptied.
  builtKey_.clear();
  scheduleRender();
}

void LoanFormScreen::removeGuarantor(int index) {
  if (index < 0 || index >= guarantors_.size()) return;
  guarantors_.removeAt(index);
  builtKey_.clear();
  scheduleRender();
}

// Ties the loan person to an existing party. The name and the first phone are filled in only where
// they are blank, so nothing already typed is lost; picking again replaces the earlier link.
void LoanFormScreen::linkParty(const QString& partyId, const QString& kind, const QString& name,
                               const std::optional<QString>& phone) {
  partyId_ = partyId;
  partyKind_ = kind;
  if (name_->text().trimmed().isEmpty()) name_->setText(name);
  if (phones_.first()->text().trimmed().isEmpty()) {
    QString first;
    if (container_) {
      // The party's first listed number comes before the one handed in by the picker, which serves
      // when the party has none.
      const auto live = Phase1Queries(container_->read(dbProvider)).phonesOfParty(partyId);
      if (!live.isEmpty()) first = live.first().phone();
    }
    if (first.isEmpty()) first = phone.value_or(QString());
    phones_.first()->setText(first);  // follows into WhatsApp unless typed there by hand
  }
  builtKey_.clear();
  scheduleRender();
}

// Tells whether leaving would lose something, and is meant for new people: an edit answers false.
// Only the name and the phones are looked at, and a save in progress does not count as unsaved.
bool LoanFormScreen::dirty() const {
  if (!isNew() || busy_) return false;
  if (!name_->text().trimmed().isEmpty()) return true;
  for (auto* p : phones_)
    if (!p->text().trimmed().isEmpty()) return true;
  return false;
}

void LoanFormScreen::pickGuarantor() {
  if (!container_) return;
  const auto biz = loanBusinessId(*container_);
  if (!biz) return;
  AnyPersonPickerOptions o;
  o.createKind = QStringLiteral("guarantor");
  // Leaves out those already chosen, the linked party, the person being edited and the parties
  // behind the guarantors.
  o.excludeIds = loanGuarantorExcludeIds(guarantors_, partyId_, id_, twins_);
  // The lambda captures nothing and takes everything as parameters. Coroutine parameters are
  // copied into its frame, whereas captures would sit in the lambda object, which is gone once
  // this statement ends, while the picker is still open.
  spawn([](QPointer<LoanFormScreen> self, QString biz, AnyPersonPickerOptions o) -> QCoro::Task<> {
    auto picking = showAnyPersonPicker(self, *self->container_, biz, o);
    const auto picked = co_await picking;
    if (!self || !picked) co_return;
    self->addGuarantor({picked->id, picked->name});
  }(this, *biz, o), this, QStringLiteral("loan guarantor pick"));
}

void LoanFormScreen::pickLink() {
  if (!container_) return;
  const auto biz = loanBusinessId(*container_);
  if (!biz) return;
  AnyPersonPickerOptions o;
  // Loan people are kept out of the list, and a result of kind "loan" is dropped as well, because
  // the link has to lead to a party.
  o.includeLoanPeople = false;
  o.title = loanText(*container_->read(stringsProvider), "loanPickPerson", "Pick person");
  spawn([](QPointer<LoanFormScreen> self, QString biz, AnyPersonPickerOptions o) -> QCoro::Task<> {
    auto picking = showAnyPersonPicker(self, *self->container_, biz, o);
    const auto picked = co_await picking;
    if (!self || !picked || picked->kind == u"loan") co_return;
    self->linkParty(picked->id, picked->kind, picked->name, picked->phone);
  }(this, *biz, o), this, QStringLiteral("loan link pick"));
}

// Runs in a fixed order: check rights and input, mark the form busy, resolve the pictures, write,
// ask for a sync, leave. Every way out after busy_ is set has to clear it again, or the Save
// button would stay disabled.
void LoanFormScreen::save() {
  if (busy_ || !container_ || !container_->read(canManageLoansProvider)) return;
  const Strings& s = *container_->read(stringsProvider);
  // From the first attempt on, render() marks wrong boxes. It stays set, so a mark goes away as
  // soon as the text is corrected.
  checking_ = true;
  bool ok = !name_->text().trimmed().isEmpty();
  for (auto* p : phones_) ok = ok && loanPhoneOk(p->text());
  if (!ok) {
    if (name_->text().trimmed().isEmpty())
      showSnack(this, s[Txt::pFullName], SnackOptions{std::nullopt, true, {}});
    return scheduleRender();
  }
  const auto biz = loanBusinessId(*container_);
  if (!biz) return;
  busy_ = true;
  // Applies the busy state at once instead of waiting for a scheduled render, since the writing
  // below starts straight away.
  renderNow();
  // Blank boxes are skipped, so the first filled one becomes the main number. Boxes "", "1112222"
  // and "3334444" store "1112222" as the phone and "3334444" in the JSON.
  QStringList numbers;
  for (auto* p : phones_)
    if (!p->text().trimmed().isEmpty()) numbers << p->text().trimmed();
  const QString name = name_->text().trimmed();
  const QString actor = loanActor();
  try {
    LoanRepo& repo = container_->read(loanRepoProvider);
    const QString guarantorsJson = encodeLoanGuarantors(guarantors_);
    const QString phonesJson = encodeLoanPhones(numbers.mid(1));
    const std::optional<QString> phone = numbers.isEmpty() ? std::nullopt : std::optional<QString>(numbers.first());
    const LoanUploadNow upload = uploadNow();
    if (isNew()) {
      NewLoanPerson n;
      n.actor = actor;
      n.businessId = *biz;
      n.name = name;
      n.address = loanTrimmed(address_->text());
      n.cnic = loanTrimmed(cnic_->text());
      n.fatherName = loanTrimmed(father_->text());
      n.note = loanTrimmed(note_->text());
      n.partyId = partyId_;
      n.phone = phone;
      n.phonesJson = phonesJson;
      n.profession = loanTrimmed(profession_->text());
      n.whatsapp = loanTrimmed(whatsapp_->text());
      n.guarantorsJson = guarantorsJson;
      n.photoUrl = loanResolvePicture(pictures_[0], upload);
      n.cnicPhotoUrl = loanResolvePicture(pictures_[1], upload);
      n.cnicPhotoBackUrl = loanResolvePicture(pictures_[2], upload);
      n.extraJson = fieldsJson();
      const QString newId = repo.createPerson(n);
      requestSync(*container_, this);
      busy_ = false;
      // The person's page takes the form's place.
      NavStack* stack = NavStack::of(this);
      if (stack) stack->pop();
      AppRouter::instance().pushLocation(QStringLiteral("/loan/") + newId);
      return;
    }
    // Read again because the person may have been deleted or changed since the form was opened. A
    // deleted one is not written to, and the form simply becomes usable again.
    const auto fresh = repo.getPerson(*id_);
    if (!fresh || fresh->deletedAt()) {
      busy_ = false;
      return scheduleRender();
    }
    db::LoanPeopleCompanion c;
    c.name = name;
    c.fatherName = loanTrimmed(father_->text());
    c.phone = phone;
    c.phonesJson = phonesJson;
    c.whatsapp = loanTrimmed(whatsapp_->text());
    c.address = loanTrimmed(address_->text());
    c.cnic = loanTrimmed(cnic_->text());
    c.profession = loanTrimmed(profession_->text());
    c.partyId = partyId_;
    c.note = loanTrimmed(note_->text());
    c.guarantorsJson = guarantorsJson;
    c.photoUrl = loanResolvePicture(pictures_[0], upload);
    c.cnicPhotoUrl = loanResolvePicture(pictures_[1], upload);
    c.cnicPhotoBackUrl = loanResolvePicture(pictures_[2], upload);
    c.extraJson = fieldsJson();
    Payload log;
    log.set("name", name);
    // The fresh row goes along with the new values, so the update is based on what is stored now
    // and not on what load() read.
    repo.updatePerson(actor, c, log, *fresh);
    requestSync(*container_, this);
    busy_ = false;
    // Closes with true as the page's result, which a failed or refused save does not give.
    closeWalletPage(this, QVariant(true));
  } catch (const RowGone&) {
    // Deleted since the read above: the edit saves nothing and says nothing.
    busy_ = false;
    scheduleRender();
  } catch (const std::exception& e) {
    // The texts stay in the boxes and Save is enabled again, so the user can try once more.
    // RowGone has its own handler before this one, so it does not end up as a failure message.
    busy_ = false;
    scheduleRender();
    showFailure(this, e, QStringLiteral("loan person save"));
  }
}

// Empties the sections and builds them again from the current layout. The boxes that hold the
// user's input are moved out first and reused; the rows, buttons, tiles and messages around them
// are new each time, apart from the name's message.
void LoanFormScreen::rebuildSections() {
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  // Keep the fields: take them out before the old rows go.
  QList<QLineEdit*> keep{name_, father_, whatsapp_, address_, cnic_, profession_};
  keep << phones_;
  for (const FieldRow& r : rows_)
    if (r.input) keep << r.input;
  // Qt deletes a widget's children with it, so a box left in its old row would be destroyed
  // together with that row.
  for (auto* f : keep) f->setParent(body_);
  note_->setParent(body_);
  nameError_->setParent(body_);
  // These labels go with the old rows; a pointer kept here would dangle.
  phoneErrors_.clear();
  while (QLayoutItem* item = sections_->takeAt(0)) {
    // The name's message stands in the sections itself: it stays for the next build.
    if (QWidget* w = item->widget(); w && w != nameError_) {
      // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
      // over the new ones.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Boxes of sections that are switched off in the layout stay hidden after this. They keep their
  // text, and save() still writes it.
  for (auto* f : keep) f->hide();
  note_->hide();
  // Each box's leading mark, set once per box and kept through the rebuilds; the
  // WhatsApp box wears the WhatsApp logo instead of an icon.
  const auto lead = [&](QLineEdit* f, const QString& icon) {
    // The box outlives the rebuild, so without this test it would gain another icon every time.
    if (f->findChild<QAction*>(QStringLiteral("loanLeadIcon"), Qt::FindDirectChildrenOnly)) return;
    QPixmap mark;
    if (icon.isEmpty()) {
      WhatsAppIcon logo(18);
      logo.resize(logo.sizeHint());
      mark = logo.grab();
    } else {
      mark = IconRegistry::pixmap(icon, 18, t.muted, devicePixelRatioF());
    }
    QAction* a = f->addAction(QIcon(mark), QLineEdit::LeadingPosition);
    a->setObjectName(QStringLiteral("loanLeadIcon"));
    a->setProperty("loanIcon", icon.isEmpty() ? QStringLiteral("whatsapp") : icon);
  };
  // Places a box, with an optional button after it, in a new row at the end of the sections. It
  // takes a pointer of any type because it calls only common members, and it shows the box that
  // was hidden above.
  const auto row = [&](auto* f, const QString& placeholder, QWidget* trailing = nullptr) {
    auto* w = new QWidget(body_);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    f->setParent(w);
    f->setPlaceholderText(placeholder);
    f->show();
    h->addWidget(f, 1);
    if (trailing) h->addWidget(trailing);
    sections_->addWidget(w);
  };
  // A small rounded button of icon and label; with no label, a small round one (the cross).
  const auto mini = [&](const QString& key, const QString& label, const QString& icon, std::function<void()> tap) {
    auto* b = new QPushButton(label);
    b->setObjectName(key);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(QIcon(IconRegistry::pixmap(icon, 16, t.primary, devicePixelRatioF())));
    b->setIconSize(QSize(16, 16));
    b->setProperty("loanIcon", icon);
    if (label.isEmpty()) {
      b->setFixedSize(34, 34);
      b->setAccessibleName(QStringLiteral("Remove"));
    } else {
      b->setMinimumHeight(34);
    }
    // With no label the radius is 17, half of the 34-pixel side, which makes the button a circle.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: 0 %4px; "
                                    "font-weight: 600; }")
                         .arg(t.fill.name(), t.primary.name())
                         .arg(label.isEmpty() ? 17 : 10)
                         .arg(label.isEmpty() ? 0 : 10));
    connect(b, &QPushButton::clicked, this, std::move(tap));
    return b;
  };
  const auto biz = loanBusinessId(*container_);
  // The default layout stands in until the stored one is there; the constructor's listener then
  // empties the key and this runs again.
  PartyFormLayout layout = defaultPartyFormLayout(QStringLiteral("loan"));
  if (biz) {
    auto& cell = container_->read(partyFormLayoutProvider(PartyFormLayoutKey{*biz, QStringLiteral("loan")}));
    if (cell.value().hasValue()) layout = cell.value().valueOr(layout);
  }
  for (const LayoutEntry& e : layout) {
    if (!e.on) continue;
    if (e.id == u"name") {
      lead(name_, QStringLiteral("outlined/person_outline"));
      // The S/O button stands beside the name while the father's box is hidden and beside that box
      // once it is open, so there is one of them at a time.
      row(name_, s[Txt::pFullName],
          fatherShown_ ? nullptr : mini(QStringLiteral("loanSoBtn"), QStringLiteral("S/O"), QStringLiteral("outlined/family_restroom"), [this] { toggleFather(); }));
      nameError_->setParent(body_);
      sections_->addWidget(nameError_);
      if (fatherShown_) {
        lead(father_, QStringLiteral("outlined/family_restroom"));
        row(father_, s[Txt::fatherName],
            mini(QStringLiteral("loanSoHide"), QStringLiteral("S/O"), QStringLiteral("outlined/family_restroom"),
                 [this] { toggleFather(); }));
      }
    } else if (e.id == u"phone") {
      // The first box carries the add button and each further one a remove button. The index
      // captured there stays right because removing a box rebuilds the rows.
      for (int i = 0; i < phones_.size(); ++i) {
        QWidget* trailing = i == 0 ? mini(QStringLiteral("loanPhoneAdd"), s[Txt::add], QStringLiteral("round/add"), [this] { addPhoneBox(); })
                                   : mini(QStringLiteral("loanPhoneRemove%1").arg(i), QString(), QStringLiteral("round/close"),
                                          [this, i] { removePhoneBox(i); });
        lead(phones_[i], QStringLiteral("round/phone"));
        row(phones_[i], s[Txt::phone] + QLatin1Char(' ') + QString::number(i + 1), trailing);
        // Each box says under itself when its number is wrong.
        auto* message = new QLabel(body_);
        message->setObjectName(i == 0 ? QStringLiteral("loanPhoneError") : QStringLiteral("loanPhoneError%1").arg(i));
        message->hide();
        sections_->addWidget(message);
        // Appended once per phone, so phoneErrors_[i] belongs to phones_[i]. With the phone
        // section off, the list stays empty.
        phoneErrors_ << message;
      }
    } else if (e.id == u"whatsapp") {
      QPointer<LoanFormScreen> self(this);
      lead(whatsapp_, QString());
      // The number is read when the button is pressed, so it opens what is in the box then; a
      // blank box does nothing.
      row(whatsapp_, s[Txt::whatsappNumber], mini(QStringLiteral("loanWhatsappOpen"), QStringLiteral("Open"), QStringLiteral("round/open_in_new"), [self] {
            if (self && !self->whatsapp_->text().trimmed().isEmpty())
              spawn(openWhatsApp(self->whatsapp_->text().trimmed()), self, QStringLiteral("loan whatsapp"));
          }));
    } else if (e.id == u"address") {
      lead(address_, QStringLiteral("round/location_on"));
      row(address_, s[Txt::address]);
    } else if (e.id == u"photo") {
      auto* holder = new QWidget(body_);
      auto* h = new QHBoxLayout(holder);
      h->setContentsMargins(0, 0, 0, 0);
      h->addStretch(1);
      h->addWidget(pictureTile(LoanPicture::photo, QStringLiteral("loanPhoto"), s[Txt::addPhoto], QSize(84, 84), true));
      h->addStretch(1);
      sections_->addWidget(holder);
    } else if (e.id == u"cnic") {
      lead(cnic_, QStringLiteral("outlined/badge"));
      row(cnic_, s[Txt::cnicNumber],
          mini(QStringLiteral("loanCnicPhotos"), QStringLiteral("Photos"), QStringLiteral("round/photo_camera"), [this] { toggleCnicPictures(); }));
      if (cnicShown_) {
        auto* pair = new QWidget(body_);
        auto* h = new QHBoxLayout(pair);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        // Width 0 lets the tile stretch, and the equal stretch factors give both sides the same
        // share of the line.
        h->addWidget(pictureTile(LoanPicture::cnicFront, QStringLiteral("loanCnicFront"), s[Txt::cnicFront], QSize(0, 90), false), 1);
        h->addWidget(pictureTile(LoanPicture::cnicBack, QStringLiteral("loanCnicBack"), s[Txt::cnicBack], QSize(0, 90), false), 1);
        sections_->addWidget(pair);
      }
    } else if (e.id == u"profession") {
      lead(profession_, QStringLiteral("round/work"));
      row(profession_, loanText(s, "professionLabel", "Profession"));
    } else if (e.id == u"note") {
      // The note grows to three lines inside a box drawn like the form's other fields,
      // its mark inside the box at the first line.
      auto* w = new NoteFieldFrame(note_, QStringLiteral("outlined/sticky_note_2"), body_);
      w->setObjectName(QStringLiteral("loanNoteFrame"));
      w->mark()->setObjectName(QStringLiteral("loanNoteIcon"));
      w->mark()->setProperty("loanIcon", QStringLiteral("outlined/sticky_note_2"));
      note_->setPlaceholderText(QStringLiteral("Note"));
      sections_->addWidget(w);
    } else if (e.id == u"pickfrom") {
      const bool linked = partyId_.has_value();
      auto* b = mini(QStringLiteral("loanPickPersonBtn"),
                     linked ? (partyKind_ == u"supplier" ? loanText(s, "loanPickedSupplier", "Linked to your supplier")
                                                         : loanText(s, "loanPickedCustomer", "Linked to your customer"))
                            : loanText(s, "loanPickPerson", "Pick person"),
                     linked ? QStringLiteral("outlined/link") : QStringLiteral("outlined/person_search"), [this] { pickLink(); });
      // Replaces the mini button's look: a linked person gets a 2-pixel border in the primary
      // colour, an unlinked one a thin plain border.
      b->setMinimumHeight(48);
      b->setStyleSheet(QStringLiteral("#loanPickPersonBtn { border: %1px solid %2; border-radius: 12px; background: %3; color: %4; }")
                           .arg(linked ? 2 : 1)
                           .arg((linked ? t.primary : t.line).name(), (linked ? t.selected : t.card).name(), t.ink.name()));
      sections_->addWidget(b);
    } else if (e.id == u"extras") {
      for (int i = 0; i < rows_.size(); ++i) {
        FieldRow& r = rows_[i];
        // A row without an input is drawn as a photo tile, since the code below needs an input to
        // place.
        if (r.type == u"photo" || !r.input) {
          sections_->addWidget(rowPhotoTile(i));
          continue;
        }
        QPointer<LoanFormScreen> self(this);
        // As in the photo tile, the button remembers the serial and not the position.
        const int serial = r.serial;
        QWidget* remove = calcIconBtn(QStringLiteral("round/close"), [self, serial] {
          if (self && self->rowIndex(serial) >= 0)
            spawn(self->removeRow(self->rowIndex(serial)), self, QStringLiteral("loan field remove"));
        });
        remove->setObjectName(QStringLiteral("loanFieldRemove%1").arg(i));
        // The kit's field: the row's label over the box and as its placeholder.
        CalcFieldSpec spec;
        spec.label = r.label;
        spec.hint = r.label;
        spec.suffix = remove;
        spec.objectName = QStringLiteral("loanField%1").arg(i);
        sections_->addWidget(new CalcField(r.input, spec, body_));
        // Every kept field was hidden above; the kit's box is drawn by the field itself.
        r.input->show();
      }
      sections_->addWidget(addFieldBtn());
    } else if (e.id == u"guarantors") {
      auto* block = new QWidget(body_);
      block->setObjectName(QStringLiteral("loanGuarantorBlock"));
      block->setAttribute(Qt::WA_StyledBackground, true);
      block->setStyleSheet(QStringLiteral("#loanGuarantorBlock { border: 1px solid %1; border-radius: 12px; background: %2; }")
                               .arg(t.line.name(), t.card.name()));
      auto* v = new QVBoxLayout(block);
      auto* head = new QHBoxLayout;
      const qreal dpr = devicePixelRatioF();
      auto* mark = new QLabel(block);
      mark->setObjectName(QStringLiteral("loanGuarantorIcon"));
      mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/handshake"), 20, t.brand, dpr));
      head->addWidget(mark);
      auto* title = new QLabel(s[Txt::guarantors], block);
      loanFormInk(title, t.ink, 14, 700);
      head->addWidget(title, 1);
      QPushButton* add = mini(QStringLiteral("loanGuarantorAdd"), s[Txt::add], QStringLiteral("outlined/person_add"), [this] { pickGuarantor(); });
      head->addWidget(add);
      v->addLayout(head);
      for (int i = 0; i < guarantors_.size(); ++i) {
        auto* line = new QHBoxLayout;
        auto* avatar = new AvatarCircle(guarantors_[i].name, 16, std::nullopt, block);
        avatar->setObjectName(QStringLiteral("loanGuarantorAvatar%1").arg(i));
        line->addWidget(avatar);
        auto* n = new QLabel(guarantors_[i].name.isEmpty() ? QStringLiteral("\u2014") : guarantors_[i].name, block);
        loanFormInk(n, t.ink, 13.5);
        line->addWidget(n, 1);
        // The captured position holds only for this build, which is enough, as removing a
        // guarantor empties the key and renews all these buttons.
        line->addWidget(mini(QStringLiteral("loanGuarantorRemove%1").arg(i), QString(), QStringLiteral("round/close"), [this, i] { removeGuarantor(i); }));
        v->addLayout(line);
      }
      sections_->addWidget(block);
    }
  }
  // The kept fields were put back into new rows, which leaves them last in the window's
  // Tab chain: Tab goes through the sections in the order they stand.
  QWidget* previous = nullptr;
  // Links the widgets pairwise: for A, B and C in that order it sets A before B and then B before
  // C, across the borders of the sections. Each section's own widget comes before those inside it.
  for (int i = 0; i < sections_->count(); ++i) {
    QWidget* w = sections_->itemAt(i)->widget();
    if (!w) continue;
    QList<QWidget*> focusable;
    if (w->focusPolicy() & Qt::TabFocus) focusable << w;
    for (QWidget* c : w->findChildren<QWidget*>())
      if (c->focusPolicy() & Qt::TabFocus) focusable << c;
    for (QWidget* f : focusable) {
      if (previous) QWidget::setTabOrder(previous, f);
      previous = f;
    }
  }
  // Save stands outside the sections, so it is joined to the last of them by hand.
  if (previous && save_) QWidget::setTabOrder(previous, save_);
}

// Runs after every keystroke in the name and phone boxes, so the costly rebuild is kept behind the
// key and the rest only updates widgets that already exist.
void LoanFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(isNew() ? loanText(s, "loanAdd", "Add person") : loanText(s, "loanEditPerson", "Edit person"));
  customize_->setToolTip(keyedText(s, "formCustomize", "Customize this page"));
  customize_->setEnabled(loanBusinessId(*container_).has_value());
  // Lists the state that changes which widgets are laid out, plus the theme's brightness, whose
  // colours are written into the style sheets during the build. State that is not in here, such as
  // the language or the layout, has to empty builtKey_ when it changes.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                          .arg(cnicShown_)
                          .arg(pictureTurn_)
                          .arg(fatherShown_)
                          .arg(phones_.size())
                          .arg(guarantors_.size())
                          .arg(partyId_.value_or(QString()))
                          .arg(int(t.brightness))
                          .arg(loaded_);
  if (key != builtKey_) {
    builtKey_ = key;
    QList<QWidget*> kept{name_, father_, whatsapp_, address_, cnic_, profession_, note_};
    for (auto* p : phones_) kept << p;
    for (const FieldRow& r : rows_)
      if (r.input) kept << r.input;
    // Made before the rebuild and restored after it, from the scroll area and the boxes that
    // survive, so these three lines have to stay in this order.
    RebuildPlace place(scroll_, body_, kept);
    rebuildSections();
    place.restore();
  }
  // No mark appears on an untouched form, because checking_ is set only by an attempt to save.
  const bool nameMissing = checking_ && name_->text().trimmed().isEmpty();
  nameError_->setVisible(nameMissing);
  nameError_->setText(s[Txt::pFullName]);
  loanFormInk(nameError_, money().negative, 12.5, 600);
  for (int i = 0; i < phones_.size(); ++i) {
    const bool bad = checking_ && !loanPhoneOk(phones_[i]->text());
    // A correct number gets an empty style sheet, which takes the red border off again.
    phones_[i]->setStyleSheet(bad ? QStringLiteral("QLineEdit { border: 1.5px solid %1; border-radius: 10px; }")
                                        .arg(money().negative.name())
                                  : QString());
    // With the phone section switched off there are phones but no message labels, so the index has
    // to be tested.
    if (i >= phoneErrors_.size()) continue;
    phoneErrors_[i]->setVisible(bad);
    phoneErrors_[i]->setText(s[Txt::phone]);
    loanFormInk(phoneErrors_[i], money().negative, 12.5, 600);
  }
  save_->setFill(t.primary);
  save_->setBusy(busy_);
  // Disabling the button is only the visible half; save() tests the right and the busy flag
  // itself.
  save_->setEnabled(!busy_ && container_->read(canManageLoansProvider));
}

void registerLoanFormScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LoanFormScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // A route without an id opens the form for a new person.
                   const QString id = m.args.str(QStringLiteral("id"));
                   auto* screen = new LoanFormScreen(c, id.isEmpty() ? std::nullopt : std::optional<QString>(id), parent);
                   QPointer<LoanFormScreen> guarded = screen;
                   const Strings& s = *c.read(stringsProvider);
                   // The guard wraps the screen and is what the route shows. It asks the form
                   // whether it is dirty through a guarded pointer, so a form that has already
                   // gone counts as having nothing to lose.
                   auto* guard = new DiscardGuard(true, [guarded] { return guarded && guarded->dirty(); }, screen,
                                                  s[Txt::discardQ], s[Txt::loseWhatEntered], s[Txt::discard],
                                                  s[Txt::cancel], parent);
                   guard->setObjectName(QStringLiteral("LoanFormGuard"));
                   return guard;
                 });
}

}  // namespace qirvane
