/*
 * Builds the form for a business's details and the box for its logo, and turns what was typed into
 * stored values. The form creates its fields once and keeps each one's row, caption and message
 * line in maps keyed by the field; retranslating, the profile layout and the phone list all work
 * through those maps. Data enters through fill() and leaves through values(), which a caller reads
 * after validate() has passed. The captions stay blank until retranslate() has run. The helpers in
 * bizform check single texts and convert the phone list and custom fields to and from their stored
 * form.
 */
#include "features/common/account/business_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/format/currencies.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/repos/repo_base.h"
#include "core/repos/team_repos.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/uuid.h"
#include "db/tables/businesses.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/tab_order.h"

namespace qirvane {

namespace bizform {

// Spaces, hyphens and plus signs are dropped before counting, so "+92 300-1234567" becomes the 12
// digits 923001234567 and passes, while "12-34 56" leaves 6 and fails. Blank text is no error
// here; a field that must be filled checks that itself.
QString phoneError(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  QString digits;
  for (QChar c : t) {
    if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('+')) continue;
    digits += c;
  }
  const QString invalid = QStringLiteral("Enter a valid number");
  if (digits.size() < 7) return invalid;
  bool ok = false;
  // The conversion is used as a test and its number is thrown away. Letters, brackets or dots make
  // it fail, and so does a value too large for 64 bits, which puts the upper limit at about 19
  // digits.
  digits.toLongLong(&ok);
  return ok ? QString() : invalid;
}

QString emailError(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  const QString t = text.trimmed();
  if (t.isEmpty() || pattern.match(t).hasMatch()) return {};
  return QStringLiteral("Email");
}

std::optional<QString> nullable(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// All or nothing: text that is not a JSON array, or an array with one entry that is not a string,
// gives an empty list. ["12","34"] gives two numbers, ["12",34] gives none.
QStringList phonesOf(const QString& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
  if (!doc.isArray()) return {};
  QStringList out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isString()) return {};
    out << v.toString();
  }
  return out;
}

// The kind of a custom field is carried by a prefix on its stored value; text without a known
// prefix is taken whole as a plain value. The lengths passed to mid(), 10 and 8, are those of the
// two prefixes, so a changed prefix needs a changed length, and customMap() must write the same
// one.
ExtraField decodeField(const QString& label, const QString& stored) {
  ExtraField f;
  f.label = label;
  if (stored.startsWith(QStringLiteral("qvn-photo:"))) {
    f.type = QStringLiteral("photo");
    f.key = stored.mid(10);
    // Remembers the stored photo, so that customMap() can still write it back when key holds
    // nothing.
    f.origKey = f.key;
  } else if (stored.startsWith(QStringLiteral("qvn-num:"))) {
    f.type = QStringLiteral("number");
    f.value = stored.mid(8);
  } else {
    f.value = stored;
  }
  return f;
}

QList<std::pair<QString, QString>> customMap(const QList<ExtraField>& fields) {
  QList<std::pair<QString, QString>> out;
  // Keeps labels unique: a repeated label overwrites the earlier value but stays in its first
  // position. The fields A=1, B=2, A=3 come out as A=3, B=2.
  auto put = [&out](const QString& label, const QString& value) {
    for (auto& [k, v] : out) {
      if (k == label) {
        v = value;
        return;
      }
    }
    out.append({label, value});
  };
  for (const ExtraField& f : fields) {
    const QString label = f.label.trimmed();
    // Labels are compared and stored trimmed, and a field without a label is left out along with
    // its value.
    if (label.isEmpty()) continue;
    if (f.type == QStringLiteral("photo")) {
      // A missing key falls back to the photo the field was loaded with. A key that is present but
      // empty does not fall back, so that field is left out of the result.
      const auto ref = f.key ? f.key : f.origKey;
      if (ref && !ref->isEmpty()) put(label, QStringLiteral("qvn-photo:") + *ref);
    } else if (f.type == QStringLiteral("number")) {
      put(label, QStringLiteral("qvn-num:") + f.value.trimmed());
    } else {
      put(label, f.value.trimmed());
    }
  }
  return out;
}

}  // namespace bizform

BusinessProfile businessProfileOf(const BusinessValues& v, std::optional<QString> logoUrl) {
  BusinessProfile p;
  p.name = v.name;
  p.kind = v.type;
  p.email = v.email;
  p.whatsapp = v.whatsapp;
  p.address = v.address;
  p.taxNumber = v.taxNumber;
  p.phones = v.phones;
  p.currency = v.currency;
  p.logoUrl = std::move(logoUrl);
  return p;
}

// The id is made here, before the insert, so it can be returned without reading the row back.
QString createBusinessRow(AppDb& db, const QString& ownerId, const BusinessValues& v, const QString& country) {
  const QString id = uuidV7();
  QJsonArray phones;
  for (const QString& p : v.phones) phones.append(p);
  QJsonObject settings;
  // The WhatsApp number has no column of its own: it goes into the settings JSON, as in
  // {"whatsapp":"123"}. A missing or blank number leaves the key out, and the settings are then
  // {}.
  if (v.whatsapp && !v.whatsapp->trimmed().isEmpty()) settings.insert(QStringLiteral("whatsapp"), v.whatsapp->trimmed());
  db::BusinessesCompanion row;
  row.id = id;
  row.ownerId = ownerId;
  row.name = v.name.trimmed();
  row.type = v.type;
  row.address = v.address;
  row.taxNumber = v.taxNumber;
  row.email = v.email;
  row.phonesJson = QString::fromUtf8(QJsonDocument(phones).toJson(QJsonDocument::Compact));
  row.settingsJson = QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
  row.country = country;
  row.currency = v.currency;
  row.billPrefix = QStringLiteral("B");
  row.createdBy = std::optional<QString>(ownerId);
  // The insert goes through OutboxTx inside asOneAction, like one user action; writing to the
  // table directly would bypass the outbox.
  db.asOneAction([&] { OutboxTx(db).insert<db::BusinessesTable>(row); });
  return id;
}

namespace {

// A caption over a form control.
QLabel* bizFormCaption(const QString& objectName, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(objectName);
  QFont f = l->font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}

}  // namespace

BusinessFormFields::BusinessFormFields(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("businessForm"));
  // The column has to exist before the first makeField() call, since that call appends the new row
  // to it. The order of the calls below is therefore the order on screen, with the phone box and
  // the currency row slotted in between.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  name_ = makeField(QStringLiteral("bizName"));
  name_->setMaxLength(40);
  name_->setMaxLength(40);
  address_ = makeField(QStringLiteral("bizAddress"));
  whatsapp_ = makeField(QStringLiteral("bizWhatsapp"));
  phoneBox_ = new QWidget(this);
  phoneBox_->setObjectName(QStringLiteral("bizPhones"));
  phoneLayout_ = new QVBoxLayout(phoneBox_);
  phoneLayout_->setContentsMargins(0, 0, 0, 0);
  phoneLayout_->setSpacing(12);
  column_->addWidget(phoneBox_);
  column_->addSpacing(6);
  type_ = makeField(QStringLiteral("bizType"));
  auto* currencyRow = new QWidget(this);
  currencyRow->setObjectName(QStringLiteral("bizCurrencyRow"));
  auto* cl = new QVBoxLayout(currencyRow);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(4);
  currencyCaption_ = bizFormCaption(QStringLiteral("bizCurrencyLabel"), currencyRow);
  currency_ = new QComboBox(currencyRow);
  currency_->setObjectName(QStringLiteral("bizCurrency"));
  for (const CurrencyOption& o : currencyOptions()) currency_->addItem(currencyDropDownText(o), o.code);
  currency_->setCurrentIndex(0);
  cl->addWidget(currencyCaption_);
  cl->addWidget(currency_);
  // The currency box is no AutoFormField, so its row is registered by hand; useProfileLayout()
  // finds it through this entry.
  rows_.insert(currency_, currencyRow);
  column_->addWidget(currencyRow);
  email_ = makeField(QStringLiteral("bizEmail"));
  tax_ = makeField(QStringLiteral("bizTax"));
  // nameLabel_ is both the caption's text and the error message. It is filled by retranslate(),
  // which therefore has to run before validate() is relied on: an empty message means no error.
  name_->setFieldValidator([this](const QString& t) { return t.trimmed().isEmpty() ? nameLabel_ : QString(); });
  address_->setFieldValidator([this](const QString& t) { return t.trimmed().isEmpty() ? requiredText() : QString(); });
  whatsapp_->setFieldValidator(
      [this](const QString& t) { return t.trimmed().isEmpty() ? requiredText() : numberText(t); });
  email_->setFieldValidator([](const QString& t) { return bizform::emailError(t); });
  // Each word starts with a capital letter.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
    QString out = t;
    for (int i = 0; i < out.size(); ++i) {
      if (i == 0 || out[i - 1].isSpace()) out[i] = out[i].toUpper();
    }
    if (out != t) {
      // setText() would move the cursor to the end, which disturbs typing in the middle of a name.
      // The length does not change, so the old position still fits.
      const int pos = name_->cursorPosition();
      name_->setText(out);
      name_->setCursorPosition(pos);
    }
  });
  // There is at least one phone row from here on; removePhone() refuses the first.
  addPhone();
}

// Can be called before the first retranslate(), when strings_ is still null; the English text is
// used then, and also as the fallback given for a language without this entry.
QString BusinessFormFields::requiredText() const {
  static const QString english = QStringLiteral("Required");
  return strings_ ? textOr(strings_->extraTexts(), QStringLiteral("bizFormRequired"), english) : english;
}

QString BusinessFormFields::numberText(const QString& text) const {
  if (bizform::phoneError(text).isEmpty()) return {};
  static const QString english = QStringLiteral("Enter a valid number");
  return strings_ ? textOr(strings_->extraTexts(), QStringLiteral("bizFormBadNumber"), english) : english;
}

// The label's name is derived from the field's, so the field must be named first: bizEmail gives
// bizEmailError. The label is the context of the connection, which ends with it when a phone row
// is removed.
QLabel* BusinessFormFields::errorLabelFor(AutoFormField* f, QWidget* parent) {
  auto* error = new QLabel(parent);
  error->setObjectName(f->objectName() + QStringLiteral("Error"));
  QPalette p = error->palette();
  p.setColor(QPalette::WindowText, sky().bad);
  error->setPalette(p);
  error->hide();
  errors_.insert(f, error);
  connect(f, &AutoFormField::errorChanged, error, [error](const QString& e) {
    error->setText(e);
    error->setVisible(!e.isEmpty());
  });
  return error;
}

QWidget* BusinessFormFields::fieldRow(AutoFormField* f, QLabel* caption, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(f->objectName() + QStringLiteral("Row"));
  auto* box = new QVBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  caption->setParent(row);
  f->setParent(row);
  box->addWidget(caption);
  box->addWidget(f);
  box->addWidget(errorLabelFor(f, row));
  // rows_ lets the profile layout move field, caption and message as one piece; captions_ lets
  // retranslate() reach the text.
  rows_.insert(f, row);
  captions_.insert(f, caption);
  return row;
}

AutoFormField* BusinessFormFields::makeField(const QString& objectName) {
  auto* f = new AutoFormField(this);
  f->setObjectName(objectName);
  column_->addWidget(fieldRow(f, bizFormCaption(objectName + QStringLiteral("Label"), this), this));
  connect(f, &QLineEdit::textChanged, this, [this, f] {
    // live_ is set by the first failed validate(). Until then typing shows no messages; after it,
    // each change rechecks the field, so a message goes as soon as the text is right.
    if (live_) f->validate();
  });
  return f;
}

void BusinessFormFields::addPhone(const QString& text) {
  auto* f = new AutoFormField(phoneBox_);
  f->setObjectName(QStringLiteral("bizPhone%1").arg(phones_.size() + 1));
  f->setText(text);
  // Decided once, when the field is made: the first phone of a form without the profile layout
  // must be filled, later ones may stay blank. useProfileLayout() replaces this validator on the
  // fields that exist by then.
  const bool first = phones_.isEmpty() && !profile_;
  f->setFieldValidator([this, first](const QString& t) {
    if (first && t.trimmed().isEmpty()) return requiredText();
    return numberText(t);
  });
  errorLabelFor(f, phoneBox_);
  phones_.append(f);
  connect(f, &QLineEdit::textChanged, this, [this, f] {
    if (live_) f->validate();
  });
  layoutPhones();
}

void BusinessFormFields::removePhone(int index) {
  // Index 0 is the row that carries the add button and always stays. The lower bound also catches
  // the -1 that indexOf() gives for a field no longer in the list.
  if (index <= 0 || index >= phones_.size()) return;
  // The field and its message line leave phones_ and errors_ before the rows are laid out again,
  // because layoutPhones() keeps exactly the widgets it still finds there.
  AutoFormField* f = phones_.takeAt(index);
  if (QLabel* error = errors_.take(f)) error->deleteLater();
  f->deleteLater();
  layoutPhones();
}

void BusinessFormFields::layoutPhones() {
  // Rows are rebuilt around the same fields and message lines, so typed text stays.
  const auto kept = [this](QWidget* w) {
    for (AutoFormField* f : phones_)
      if (f == w || errors_.value(f) == w) return true;
    return false;
  };
  const auto drop = [&kept](QLayoutItem* item) {
    if (QWidget* w = item->widget(); w && !kept(w)) {
      w->hide();
      // Deletion is deferred because this often runs inside the clicked signal of one of these
      // buttons; deleting it at once would destroy the sender while it is still emitting. Hiding
      // it first keeps it off the screen in the meantime.
      w->deleteLater();
    }
  };
  // The nesting mirrors what is built below: a block per phone, holding the caption, a row and the
  // message line, with the field and button in the row. Deleting a layout item leaves its widget
  // alive, so fields and messages survive to be placed again.
  while (QLayoutItem* item = phoneLayout_->takeAt(0)) {
    drop(item);
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        drop(inner);
        if (QLayout* deeper = inner->layout()) {
          while (QLayoutItem* last = deeper->takeAt(0)) {
            drop(last);
            delete last;
          }
        }
        delete inner;
      }
    }
    delete item;
  }
  phoneCaptions_.clear();
  QList<QWidget*> shownInOrder;
  for (int i = 0; i < phones_.size(); ++i) {
    AutoFormField* f = phones_[i];
    auto* block = new QVBoxLayout;
    block->setSpacing(4);
    auto* caption = bizFormCaption(QStringLiteral("bizPhone%1Label").arg(i + 1), phoneBox_);
    phoneCaptions_.append(caption);
    block->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->addWidget(f, 1);
    auto* b = new QToolButton(phoneBox_);
    b->setText(i == 0 ? QStringLiteral("+") : QStringLiteral("\u2212"));
    b->setObjectName(i == 0 ? QStringLiteral("bizAddPhone") : QStringLiteral("bizRemovePhone%1").arg(i + 1));
    if (i == 0) {
      connect(b, &QToolButton::clicked, this, [this] { addPhone(); });
    } else {
      // Captures the field and looks up its index at the click, since positions shift when an
      // earlier row is removed.
      connect(b, &QToolButton::clicked, this, [this, f] { removePhone(int(phones_.indexOf(f))); });
    }
    row->addWidget(b);
    shownInOrder << f << b;
    block->addLayout(row);
    if (QLabel* error = errors_.value(f)) block->addWidget(error);
    phoneLayout_->addLayout(block);
    // Widgets added to a parent that is already visible stay hidden until shown. The message line
    // is left out here because its visibility follows its text.
    caption->show();
    b->show();
    f->show();
  }
  // Tab goes from WhatsApp through each phone and its button, in the order they are
  // shown, however many were added since the form was made.
  QWidget* before = whatsapp_;
  for (QWidget* w : shownInOrder) {
    QWidget::setTabOrder(before, w);
    before = w;
  }
  if (strings_) {
    // The form's own labels read the same in every language.
    const Strings& en = stringsFor(AppLanguage::en);
    for (int i = 0; i < phoneCaptions_.size(); ++i)
      phoneCaptions_[i]->setText(en[Txt::phone] + QLatin1Char(' ') + QString::number(i + 1) +
                                 (i == 0 && !profile_ ? QStringLiteral(" *") : QString()));
    if (auto* add = phoneBox_->findChild<QToolButton*>(QStringLiteral("bizAddPhone"))) add->setToolTip(en[Txt::addPhone]);
  }
}

void BusinessFormFields::retranslate(const AppStrings& app) {
  const Strings& s = *app;
  // Keeps a pointer, not a copy: the table must live until the next call or the end of the form.
  // It is set before layoutPhones() below, which writes captions only when strings_ is there.
  strings_ = &s;
  nameLabel_ = s[Txt::nameRequired];
  // The fields a business needs carry a star from the start, before any press; the
  // profile needs only the name, so its address and WhatsApp go without.
  const QString star = QStringLiteral(" *");
  const QString neededStar = profile_ ? QString() : star;
  captions_.value(name_)->setText(s[Txt::businessName] + star);
  // Name, type, e-mail and "optional" follow the language; the form's other labels
  // and messages read the same English in every language.
  const Strings& en = stringsFor(AppLanguage::en);
  captions_.value(address_)->setText(en[Txt::address] + neededStar);
  captions_.value(whatsapp_)->setText(textOr(s.extraTexts(), QStringLiteral("bizFormWhatsapp"), QStringLiteral("WhatsApp")) +
                                      neededStar);
  captions_.value(type_)->setText(s[Txt::businessType]);
  captions_.value(email_)->setText(s[Txt::email] + QStringLiteral(" (") + s[Txt::optional].toLower() + QLatin1Char(')'));
  captions_.value(tax_)->setText(textOr(s.extraTexts(), QStringLiteral("bizFormTax"), QStringLiteral("Tax / NTN number")));
  currencyCaption_->setText(en[Txt::currency]);
  layoutPhones();
  // Messages already shown follow the language.
  for (auto it = errors_.cbegin(); it != errors_.cend(); ++it) {
    auto* f = static_cast<AutoFormField*>(it.key());
    // Running the validator again is what rebuilds the message from the new strings. Fields
    // without a message are left alone, so a language change brings up no new errors.
    if (!f->errorText().isEmpty()) f->validate();
  }
}

bool BusinessFormFields::validate() {
  bool ok = true;
  // The field is validated before ok is looked at. With the operands swapped, && would stop at the
  // first failure and the later fields would not show their messages.
  for (AutoFormField* f : {name_, address_, whatsapp_, email_}) ok = f->validate() && ok;
  for (AutoFormField* f : phones_) ok = f->validate() && ok;
  if (!ok) live_ = true;
  return ok;
}

// Blank optional texts become nullopt and blank phone rows are skipped, so rows of "123", " " and
// "456" give two phones. The currency is the code stored as the item's data, not the text shown.
BusinessValues BusinessFormFields::values() const {
  BusinessValues v;
  v.name = name_->text().trimmed();
  v.type = bizform::nullable(type_->text());
  v.email = bizform::nullable(email_->text());
  v.whatsapp = bizform::nullable(whatsapp_->text());
  v.address = bizform::nullable(address_->text());
  v.taxNumber = bizform::nullable(tax_->text());
  for (AutoFormField* f : phones_) {
    if (!f->text().trimmed().isEmpty()) v.phones << f->text().trimmed();
  }
  v.currency = currency_->currentData().toString();
  return v;
}

// Looks up by object name, such as bizEmail or bizPhone2, and gives null when no field has that
// name.
AutoFormField* BusinessFormFields::field(const QString& name) const { return findChild<AutoFormField*>(name); }

// Switches one way and only once; a second call returns at once. Captions are not rewritten here,
// so the stars of fields no longer required go with the next retranslate().
void BusinessFormFields::useProfileLayout() {
  if (profile_) return;
  profile_ = true;
  // Only the name stays required: the address loses its check, while WhatsApp and the phones are
  // still checked for format when they hold something.
  address_->setFieldValidator({});
  whatsapp_->setFieldValidator([this](const QString& t) { return numberText(t); });
  for (AutoFormField* f : phones_) f->setFieldValidator([this](const QString& t) { return numberText(t); });
  // Take the rows out of the column (the widgets stay) and group them in cards.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) delete inner;
    }
    delete item;
  }
  auto section = [this](const QString& key, const QString& title, const QList<QWidget*>& rows) {
    auto* card = new QFrame(this);
    card->setObjectName(key);
    card->setFrameShape(QFrame::StyledPanel);
    // The selector names this card, so the border and background do not spread to frames and
    // labels inside it.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 14px; border: 1px solid %2; background: %3; }")
                            .arg(key, sky().line.name(), sky().card.name()));
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(14, 12, 14, 14);
    l->setSpacing(10);
    auto* heading = new QLabel(title.toUpper(), card);
    QFont f = heading->font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    heading->setFont(f);
    QPalette p = heading->palette();
    p.setColor(QPalette::WindowText, sky().muted);
    heading->setPalette(p);
    heading->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    l->addWidget(heading);
    for (QWidget* w : rows) {
      // phoneBox_ has no entry in rows_ and stands for itself; the fields are swapped for their
      // whole row.
      QWidget* row = rows_.value(w, w);
      row->setParent(card);
      l->addWidget(row);
      // setParent() hides a widget, even one that was visible, so each row has to be shown again.
      row->show();
    }
    column_->addWidget(card);
  };
  // The currency row goes into no card, but the box stays alive and values() still reads the
  // currency from it.
  rows_.value(currency_)->hide();
  section(QStringLiteral("bizSectionBasics"), QStringLiteral("Basics"), {name_, type_});
  section(QStringLiteral("bizSectionContact"), QStringLiteral("Contact"), {whatsapp_, phoneBox_, email_});
  section(QStringLiteral("bizSectionAddress"), QStringLiteral("Address"), {address_});
  section(QStringLiteral("bizSectionTax"), QStringLiteral("Tax"), {tax_});
  // Tab walks the cards as they stand, not in the order the fields were made.
  keepTabOrderAsLaidOut(this);
}

void BusinessFormFields::fill(const BusinessValues& v) {
  name_->setText(v.name);
  type_->setText(v.type.value_or(QString()));
  email_->setText(v.email.value_or(QString()));
  whatsapp_->setText(v.whatsapp.value_or(QString()));
  address_->setText(v.address.value_or(QString()));
  tax_->setText(v.taxNumber.value_or(QString()));
  // A code that is not in the list gives -1, and the present choice stays.
  const int at = currency_->findData(v.currency);
  if (at >= 0) currency_->setCurrentIndex(at);
  // An empty list leaves the phone rows as they are. Otherwise all are replaced, including the
  // first, which removePhone() would refuse; that is why they are taken down by hand.
  if (!v.phones.isEmpty()) {
    for (AutoFormField* f : phones_) {
      if (QLabel* error = errors_.take(f)) error->deleteLater();
      f->hide();
      f->deleteLater();
    }
    phones_.clear();
    // The first call finds phones_ empty, so its field takes the role of the first phone again,
    // and its layoutPhones() clears away the old rows.
    for (const QString& p : v.phones) addPhone(p);
  }
}

BusinessLogoBox::BusinessLogoBox(ProviderContainer& container, QSize size, qreal radius, QString emptyIcon, bool badge,
                                 QWidget* parent)
    : QAbstractButton(parent), container_(&container), radius_(radius), emptyIcon_(std::move(emptyIcon)) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  if (badge) {
    badge_ = new QLabel(this);
    badge_->setFixedSize(30, 30);
    badge_->setAlignment(Qt::AlignCenter);
    // Leaves 2 px between the 30 px badge and the lower right corner: in a 96 px box it sits at
    // 64. The box has a fixed size, so this is not worked out again.
    badge_->move(width() - 32, height() - 32);
  }
}

void BusinessLogoBox::present(const std::optional<QByteArray>& bytes, const std::optional<QString>& key) {
  // The bytes win over the key. Bytes that do not decode give a null image, and the stored key is
  // used instead.
  image_ = bytes ? QImage::fromData(*bytes) : QImage();
  const QString ref = image_.isNull() ? key.value_or(QString()) : QString();
  // The child image is rebuilt only when the reference changes, so presenting the same key again
  // keeps the one already there. Fresh bytes make the reference empty, which removes the child and
  // leaves the drawing to paintEvent().
  if (ref != storedRef_) {
    delete stored_;
    stored_ = nullptr;
    storedRef_ = ref;
    if (!ref.isEmpty() && container_) {
      stored_ = new UploadableImage(*container_, ref, ImageFit::cover, width() <= 128, this);
      stored_->setGeometry(rect());
      // The child covers the whole box; without this it would take the clicks meant for the
      // button.
      stored_->setAttribute(Qt::WA_TransparentForMouseEvents);
      stored_->show();
    }
  }
  // A key counts as filled at once, whether or not its picture has appeared, so the badge shows
  // the edit icon.
  filled_ = !image_.isNull() || !ref.isEmpty();
  if (badge_) {
    const SkyTokens& t = sky();
    badge_->setStyleSheet(
        QStringLiteral("border-radius: 15px; background: %1; border: 2px solid %2;").arg(t.primary.name(), t.card.name()));
    badge_->setPixmap(IconRegistry::pixmap(filled_ ? QStringLiteral("round/edit") : QStringLiteral("round/add"), 16, Qt::white,
                                           devicePixelRatioF()));
    // A stored image created above is a later child and would otherwise cover the badge.
    badge_->raise();
  }
  update();
}

void BusinessLogoBox::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.fillPath(clip, t.selected);
  if (!image_.isNull()) {
    p.save();
    p.setClipPath(clip);
    paintImageBytes(&p, QRectF(rect()), image_, ImageFit::cover);
    // With a stored image neither branch draws: the child widget paints itself over the
    // background.
    p.restore();
  } else if (!stored_) {
    // Half the width, but at most 56: a 96 px box gets a 48 px icon at an offset of 24, a 160 px
    // box one of 56 px.
    const int side = std::min(56, width() / 2);
    const QPixmap icon = IconRegistry::pixmap(emptyIcon_, side, t.primary, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), icon);
  }
  if (hasFocus()) {
    p.setPen(QPen(t.primary, 2));
    p.setBrush(Qt::NoBrush);
    // The 2 px pen is centred on its path, so the inset of 1 keeps the ring inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
  }
}

void BusinessLogoBox::keyPressEvent(QKeyEvent* e) {
  // Makes Enter press the box as well; other keys, Space among them, go to the base class.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

}  // namespace qirvane
