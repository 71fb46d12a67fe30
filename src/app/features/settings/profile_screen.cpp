/*
 * Builds a form over one profile row and writes it back when the user saves. The constructor
 * creates the widgets and then watches the row: each value lands in row_, fill() copies the first
 * real row into the inputs, and render() sets titles, colours, avatar and enabled state. After
 * that first fill the inputs belong to the user, while row_ goes on feeding the e-mail line and
 * the avatar. save() gathers the inputs and dob_ into one ProfileUpdate, writes it to the database
 * and then requests a sync. The date picker and the e-mail sheet run as coroutines that hold the
 * screen through a QPointer, since it can close while they wait.
 */
#include "features/settings/profile_screen.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/account/app_mode.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/team_repos.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/calendar.h"
#include "core/util/clock.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/settings/email_change_sheet.h"
#include <QScrollArea>
#include "core/nav/app_router.h"

namespace qirvane {

namespace {
// These words are both the shown text and the stored value, so changing one would leave rows saved
// with the old word without a match in fill().
const char* const kGenders[] = {"Male", "Female", "Other"};

// Offers dates from 1 January 1900 to today by the shop's calendar. The screen is tested again
// after the wait because it may have been destroyed meanwhile; a picker closed without a date
// changes nothing.
QCoro::Task<> pickDobFor(QPointer<PersonalProfileScreen> screen, QDate initial) {
  auto picking = pickDate(screen, initial, QDate(1900, 1, 1), calendar::shopDay(Clock::current().now()));
  const auto date = co_await picking;
  if (date && screen) screen->setDateOfBirth(*date);
}

QCoro::Task<> openEmailChange(QPointer<PersonalProfileScreen> screen, ProviderContainer* container) {
  if (!screen || !container) co_return;
  auto sheet = showChangeEmailSheet(screen, *container);
  co_await sheet;
}
}  // namespace

// A missing or empty value gives a dash, "1990-05-07" gives "07/05/1990", and text that is no ISO
// date, such as "May 1990", comes back unchanged.
QString dobLabel(const std::optional<QString>& stored) {
  if (!stored || stored->isEmpty()) return QStringLiteral("\u2014");
  const QDate d = QDate::fromString(*stored, Qt::ISODate);
  return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : *stored;
}

bool canChangeEmail(const std::optional<QString>& email) {
  if (!email || email->isEmpty()) return false;
  const QString e = email->toLower();
  if (e.endsWith(QLatin1Char('@') + customerLoginDomain().toLower()) || e.endsWith(QLatin1Char('@') + employeeLoginDomain().toLower()))
    return false;
  BackendClient* client = backendClient();
  const auto session = client ? client->currentSession() : std::nullopt;
  // Without a client or a session there is no provider list to consult, so the address alone
  // decides.
  if (!session) return true;
  // The session's sign-in providers, when the backend lists them.
  const auto& meta = session->user.metadata.json();
  // A list that is absent, of another type or empty counts as unknown and does not block the
  // change.
  if (!meta.is_object() || !meta.contains("providers") || !meta["providers"].is_array() || meta["providers"].empty()) return true;
  // One "email" entry is enough: ["phone", "email"] allows the change, ["phone"] alone refuses it.
  for (const auto& p : meta["providers"])
    if (p.is_string() && p.get<std::string>() == "email") return true;
  return false;
}

PersonalProfileScreen::PersonalProfileScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("PersonalProfileScreen"));
  page_ = buildSettingsPage(this, QStringLiteral("profile"));
  // The account is read once, here. The watch and save() both use this id for as long as the
  // screen lives.
  userId_ = currentUserId();
  page_.list->setSpacing(8);
  avatarHolder_ = new QWidget(this);
  auto* al = new QHBoxLayout(avatarHolder_);
  al->setContentsMargins(0, 8, 0, 8);
  al->addStretch(1);
  // A placeholder without the "who" and "photo" properties, so the first render() finds a
  // difference and replaces it.
  avatar_ = new AvatarCircle(QStringLiteral("?"), 42, std::nullopt, avatarHolder_);
  al->addWidget(avatar_);
  al->addStretch(1);
  page_.list->addWidget(avatarHolder_);
  // Adds a titled line edit and records it under its name. That name links the parts of the class:
  // fill() and save() find the input by it, and render() finds the title by it, so a new or
  // renamed field must be changed in all of them.
  auto addField = [this](const QString& name, Qt::InputMethodHints hints = Qt::ImhNone) {
    auto* label = new QLabel(this);
    label->setContentsMargins(16, 0, 16, 0);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setInputMethodHints(hints);
    edit->setMinimumHeight(38);
    auto* holder = new QWidget(this);
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(16, 0, 16, 0);
    hl->setSpacing(3);
    hl->addWidget(label);
    hl->addWidget(edit);
    page_.list->addWidget(holder);
    fields_.append({name, edit});
    labels_.append({name, label});
  };
  addField(QStringLiteral("fullName"));
  addField(QStringLiteral("phone"), Qt::ImhDialableCharactersOnly);
  // The e-mail line.
  auto* emailRow = new QWidget(this);
  auto* el = new QHBoxLayout(emailRow);
  el->setContentsMargins(16, 4, 16, 4);
  auto* ev = new QVBoxLayout;
  emailTitle_ = new QLabel(emailRow);
  emailValue_ = new QLabel(emailRow);
  emailValue_->setObjectName(QStringLiteral("profileEmail"));
  ev->addWidget(emailTitle_);
  ev->addWidget(emailValue_);
  el->addLayout(ev, 1);
  changeEmail_ = new QPushButton(QStringLiteral("Change"), emailRow);
  changeEmail_->setObjectName(QStringLiteral("profileChangeEmail"));
  changeEmail_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(changeEmail_, &QPushButton::clicked, this,
          [this] { spawn(openEmailChange(QPointer<PersonalProfileScreen>(this), container_.data()), this, QStringLiteral("change email")); });
  el->addWidget(changeEmail_);
  page_.list->addWidget(emailRow);
  extraCaption_ = new QLabel(this);
  extraCaption_->setAlignment(Qt::AlignCenter);
  extraCaption_->setContentsMargins(16, 10, 16, 4);
  page_.list->addWidget(extraCaption_);
  addField(QStringLiteral("fatherName"));
  addField(QStringLiteral("cnic"), Qt::ImhDigitsOnly);
  addField(QStringLiteral("whatsapp"), Qt::ImhDialableCharactersOnly);
  auto* dobRow = new QWidget(this);
  auto* dl = new QVBoxLayout(dobRow);
  dl->setContentsMargins(16, 0, 16, 0);
  dl->setSpacing(3);
  dobTitle_ = new QLabel(dobRow);
  dl->addWidget(dobTitle_);
  dobButton_ = new QToolButton(dobRow);
  dobButton_->setObjectName(QStringLiteral("profileDob"));
  dobButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  dobButton_->setIconSize(QSize(20, 20));
  dobButton_->setMinimumHeight(38);
  dobButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(dobButton_, &QToolButton::clicked, this, [this] {
    // The mode is tested at the click too, in addition to the button being disabled in render().
    if (!shopkeeper()) return;
    QDate initial = dob_ ? QDate::fromString(*dob_, Qt::ISODate) : QDate();
    // With no date stored, or one that does not parse, the picker opens on 1 January 2000.
    if (!initial.isValid()) initial = QDate(2000, 1, 1);
    spawn(pickDobFor(QPointer<PersonalProfileScreen>(this), initial), this, QStringLiteral("date of birth"));
  });
  dl->addWidget(dobButton_);
  page_.list->addWidget(dobRow);
  auto* gRow = new QWidget(this);
  auto* gl = new QVBoxLayout(gRow);
  gl->setContentsMargins(16, 0, 16, 0);
  gl->setSpacing(3);
  genderTitle_ = new QLabel(gRow);
  gl->addWidget(genderTitle_);
  gender_ = new QComboBox(gRow);
  gender_->setObjectName(QStringLiteral("profileGender"));
  // The word is stored as item data as well, because fill() selects by data and save() reads the
  // data back.
  for (const char* g : kGenders) gender_->addItem(QString::fromLatin1(g), QString::fromLatin1(g));
  gender_->setMinimumHeight(38);
  gl->addWidget(gender_);
  page_.list->addWidget(gRow);
  addField(QStringLiteral("city"));
  // The address takes one line and grows to a second one; more scrolls inside it.
  auto* aRow = new QWidget(this);
  auto* al2 = new QVBoxLayout(aRow);
  al2->setContentsMargins(16, 0, 16, 0);
  al2->setSpacing(3);
  addressTitle_ = new QLabel(aRow);
  al2->addWidget(addressTitle_);
  address_ = new QPlainTextEdit(aRow);
  address_->setObjectName(QStringLiteral("address"));
  address_->setTabChangesFocus(true);
  address_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Two signals drive the height: this one follows edits, and the document size signal below
  // follows wrapping that changes without an edit, for example when the field gets narrower.
  connect(address_, &QPlainTextEdit::textChanged, this, [this] { fitAddress(); });
  connect(address_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitAddress(); });
  al2->addWidget(address_);
  page_.list->addWidget(aRow);
  fitAddress();
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("profileSave"));
  save_->setFixedHeight(52);
  save_->setDefault(true);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  page_.footer->setContentsMargins(16, 6, 16, 10);
  page_.footer->addWidget(save_);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](AppModeNotifier&) { scheduleRender(); });
  // With nobody signed in there is no watch, so the form is never filled and render() hides the
  // page content and the save button.
  if (userId_) {
    watch_ = Phase1Queries(container.read(dbProvider)).watchProfile(*userId_);
    // Connected only after all inputs exist, since fill() uses them without a null check. Later
    // rows still replace row_, but fill() ignores them, so a sync arriving while the user types
    // does not overwrite the form.
    watch_->listen(this, [this](const std::optional<db::Profile>& p) {
      row_ = p;
      fill(p);
      scheduleRender();
    });
  }
  scheduleRender();
}

// Gives nullptr for an unknown name. The callers in this class dereference the result directly, so
// they must pass names given to addField.
QLineEdit* PersonalProfileScreen::field(const QString& name) const {
  for (const auto& [n, e] : fields_)
    if (n == name) return e;
  return nullptr;
}

// Also false once the container is gone, which makes the form read-only.
bool PersonalProfileScreen::shopkeeper() const {
  return container_ && container_->read(appModeProvider).value() == QStringLiteral("shopkeeper");
}

void PersonalProfileScreen::fill(const std::optional<db::Profile>& row) {
  // An absent row does not count as the first fill; the form keeps waiting until a real row
  // arrives.
  if (loaded_ || !row) return;
  field(QStringLiteral("fullName"))->setText(row->fullName());
  field(QStringLiteral("phone"))->setText(row->phone().value_or(QString()));
  field(QStringLiteral("fatherName"))->setText(row->fatherName().value_or(QString()));
  field(QStringLiteral("cnic"))->setText(row->cnic().value_or(QString()));
  field(QStringLiteral("whatsapp"))->setText(row->whatsapp().value_or(QString()));
  field(QStringLiteral("city"))->setText(row->city().value_or(QString()));
  address_->setPlainText(row->address().value_or(QString()));
  dob_ = row->dateOfBirth();
  const QString g = row->gender().value_or(QString());
  const int at = gender_->findData(g);
  // The lookup is exact, so an empty value or "male" in lower case gives no selection (-1), and
  // save() then puts an empty string in the update.
  gender_->setCurrentIndex(!g.isEmpty() && at >= 0 ? at : -1);
  loaded_ = true;
}

void PersonalProfileScreen::fitAddress() {
  // One line when it fits, two when it wraps or holds a line break.
  const QFontMetrics fm(address_->font());
  int lines = 0;
  // Adds up the wrapped lines of each paragraph and stops once two are reached. A paragraph not
  // laid out yet reports no lines and is counted as one.
  for (QTextBlock b = address_->document()->begin(); b.isValid() && lines < 2; b = b.next())
    lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  lines = std::clamp(lines, 1, 2);
  const QMargins m = address_->contentsMargins();
  const int frame = 2 * address_->frameWidth() + int(2 * address_->document()->documentMargin()) + m.top() + m.bottom();
  // The floor of 38 equals the minimum height of the other inputs. With a line spacing of 17 and a
  // frame of 10, one line needs 27 and gets 38, while two lines get 44.
  address_->setFixedHeight(std::max(38, lines * fm.lineSpacing() + frame));
}

void PersonalProfileScreen::setDateOfBirth(const QDate& date) {
  // Kept in ISO form, as dobLabel() and the picker's click handler parse it. Nothing is written to
  // the database until save().
  dob_ = date.toString(QStringLiteral("yyyy-MM-dd"));
  scheduleRender();
}

bool PersonalProfileScreen::save() {
  // These cases return without a message; the save button is hidden when there is no user or the
  // mode is not shopkeeper.
  if (!container_ || !userId_ || !shopkeeper()) return false;
  const AppStrings& s = container_->read(stringsProvider);
  const QString name = field(QStringLiteral("fullName"))->text().trimmed();
  if (name.isEmpty()) {
    showSnack(this, s[Txt::pFullName]);
    return false;
  }
  ProfileUpdate u;
  u.fullName = name;
  const QString phone = field(QStringLiteral("phone"))->text().trimmed();
  // A blank phone is left unset in the update. The fields below are assigned even when empty, so
  // clearing the city puts an empty string there.
  if (!phone.isEmpty()) u.phone = phone;
  u.fatherName = field(QStringLiteral("fatherName"))->text();
  u.cnic = field(QStringLiteral("cnic"))->text();
  u.whatsapp = field(QStringLiteral("whatsapp"))->text();
  u.city = field(QStringLiteral("city"))->text();
  u.address = address_->toPlainText();
  u.dateOfBirth = dob_.value_or(QString());
  u.gender = gender_->currentData().toString();
  // A refused write (a full disk, a locked file) shows the error and leaves the form as typed.
  if (!runUserWrite(this, [&] { ProfileRepo(container_->read(dbProvider)).updateProfile(*userId_, u); },
                    QStringLiteral("personal profile")))
    return false;
  // Reached only after the write succeeded, so a sync is not requested for a refused one.
  requestSync(*container_, this);
  showSnack(this, s[Txt::done]);
  return true;
}

void PersonalProfileScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  styleSettingsTitle(page_, QStringLiteral("Profile"));
  page_.scroll->setVisible(userId_.has_value());
  const bool shop = shopkeeper();
  // A null title marks the field whose text comes from the translated strings; the others are
  // fixed words.
  static const std::pair<const char*, const char*> titles[] = {
      {"fullName", nullptr}, {"phone", "Phone"}, {"fatherName", "Father name"}, {"cnic", "CNIC"},
      {"whatsapp", "WhatsApp number"}, {"city", "City"}};
  QPalette muted;
  muted.setColor(QPalette::WindowText, t.muted);
  for (const auto& [name, label] : labels_) {
    for (const auto& [key, title] : titles)
      if (name == QLatin1String(key)) label->setText(title ? QString::fromLatin1(title) : s[Txt::pFullName]);
    label->setPalette(muted);
  }
  for (const auto& [name, edit] : fields_) edit->setReadOnly(!shop);
  for (const auto& [name, edit] : fields_) edit->setEnabled(shop);
  addressTitle_->setText(QStringLiteral("Address"));
  addressTitle_->setPalette(muted);
  address_->setReadOnly(!shop);
  address_->setEnabled(shop);
  dobButton_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/calendar_month"), 20, t.muted, devicePixelRatioF())));  dobTitle_->setText(QStringLiteral("Date of birth"));
  dobTitle_->setPalette(muted);
  dobButton_->setText(dobLabel(dob_));
  dobButton_->setEnabled(shop);
  genderTitle_->setText(QStringLiteral("Gender"));
  genderTitle_->setPalette(muted);
  gender_->setEnabled(shop);
  emailTitle_->setText(QStringLiteral("Email"));
  emailTitle_->setPalette(muted);
  const auto email = row_ ? row_->email() : std::nullopt;
  emailValue_->setText(email && !email->isEmpty() ? *email : QStringLiteral("\u2014"));
  QFont ef = emailValue_->font();
  ef.setPixelSize(13);
  emailValue_->setFont(ef);
  // Worked out anew at each render, because the mode, the row's address and the session can all
  // change while the screen is open.
  changeEmail_->setVisible(shop && canChangeEmail(email));
  QFont cf = extraCaption_->font();
  cf.setPixelSize(12);
  cf.setWeight(QFont::DemiBold);
  extraCaption_->setFont(cf);
  extraCaption_->setText(QStringLiteral("\u2500\u2500\u2500  Additional info (optional)  \u2500\u2500\u2500"));
  extraCaption_->setPalette(muted);
  // The picture: the stored photo, else the initial of the name (or phone).
  QString who = row_ ? row_->fullName() : QString();
  // The name comes first, then the phone, then "?", so the avatar has some text even before a row
  // arrives.
  if (who.isEmpty() && row_ && row_->phone()) who = *row_->phone();
  if (who.isEmpty()) who = QStringLiteral("?");
  const std::optional<QString> photo = row_ && row_->photoUrl() && !row_->photoUrl()->isEmpty() ? row_->photoUrl() : std::nullopt;
  // The avatar is rebuilt only when its text or photo differs from what the current one was made
  // with, so ordinary redraws leave it in place.
  if (avatar_->property("who").toString() != who || avatar_->property("photo").toString() != photo.value_or(QString())) {
    auto* fresh = new AvatarCircle(who, 42, photo, avatarHolder_);
    fresh->setProperty("who", who);
    fresh->setProperty("photo", photo.value_or(QString()));
    // replaceWidget() hands back the old layout item, which the caller must delete. It does not
    // delete the old widget, which is why that is released separately on the next line.
    delete avatarHolder_->layout()->replaceWidget(avatar_, fresh);
    avatar_->deleteLater();
    avatar_ = fresh;
  }
  save_->setText(s[Txt::save]);
  QFont sf = save_->font();
  sf.setPixelSize(16);
  sf.setWeight(QFont::Bold);
  save_->setFont(sf);
  save_->setVisible(shop && userId_.has_value());
}

void registerPersonalProfileScreen(ProviderContainer& container) {
  // Each call of the factory makes a new screen, so a form that is opened again starts unfilled
  // and takes its values from the row anew.
  registerScreen(container, QStringLiteral("PersonalProfileScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new PersonalProfileScreen(c, parent);
                 });
}

}  // namespace qirvane
