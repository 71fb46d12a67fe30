#pragma once
// The business profile inputs shared by the create-business and profile screens, with
// their checks and the stored forms of phones and extra fields.
#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class QComboBox;
class QFormLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class AppDb;
class AutoFormField;
class ProviderContainer;
class UploadableImage;
class Strings;
struct AppStrings;

namespace bizform {
// "" when the text passes; a blank text passes (required rules are separate).
QString phoneError(const QString& text);
QString emailError(const QString& text);
// The trimmed text, or none when blank.
std::optional<QString> nullable(const QString& text);
// phones_json read as a JSON array of strings; empty when it cannot be read so.
QStringList phonesOf(const QString& json);

// One extra field of the profile, stored in custom_fields_json.
struct ExtraField {
  QString label;
  QString type = QStringLiteral("text");  // "text", "number" or "photo"
  QString value;
  std::optional<QString> key, origKey;  // photo references
};
ExtraField decodeField(const QString& label, const QString& stored);
// Labels trimmed, blanks left out, a later label replacing an earlier one's value.
QList<std::pair<QString, QString>> customMap(const QList<ExtraField>& fields);
}  // namespace bizform

// What the forms hand to the business writes.
struct BusinessValues {
  QString name;
  std::optional<QString> type, email, whatsapp, address, taxNumber;
  QStringList phones;
  QString currency = QStringLiteral("PKR");
};

struct BusinessProfile;
// The profile a business write stores for the form's values (no extra fields, no
// signature), with the logo given.
BusinessProfile businessProfileOf(const BusinessValues& values, std::optional<QString> logoUrl);

// Writes a new business (one row and its outbox row, one transaction) and returns its id.
QString createBusinessRow(AppDb& db, const QString& ownerId, const BusinessValues& values, const QString& country);

// A logo or photo box: the picture picked in this visit, else the stored one (an upload
// on its way shows its own bytes), else an icon; with the badge, a plus while empty and a
// pencil once filled. A click, Space or Enter taps it.
class BusinessLogoBox : public QAbstractButton {
  Q_OBJECT
 public:
  BusinessLogoBox(ProviderContainer& container, QSize size, qreal radius, QString emptyIcon, bool badge,
                  QWidget* parent = nullptr);
  void present(const std::optional<QByteArray>& bytes, const std::optional<QString>& key);
  bool filled() const { return filled_; }
  bool showsPickedBytes() const { return !image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPointer<ProviderContainer> container_;
  qreal radius_;
  QString emptyIcon_;
  QLabel* badge_ = nullptr;
  UploadableImage* stored_ = nullptr;
  QString storedRef_;
  QImage image_;
  bool filled_ = false;
};

// The create form: name, address, WhatsApp, phones, type, currency, e-mail, tax number.
class BusinessFormFields : public QWidget {
  Q_OBJECT
 public:
  explicit BusinessFormFields(QWidget* parent = nullptr);
  // Texts of the current language.
  void retranslate(const AppStrings& s);
  // Runs every check; messages show under the fields. After a failed attempt they
  // follow the typing.
  bool validate();
  BusinessValues values() const;
  void addPhone(const QString& text = {});
  void removePhone(int index);
  int phoneCount() const { return int(phones_.size()); }
  AutoFormField* field(const QString& name) const;
  // The profile form: only the name is required, WhatsApp and every phone are
  // optional (checked when not blank), no currency control; the fields are grouped in
  // the section cards "Basics", "Contact", "Address" and "Tax".
  void useProfileLayout();
  // Loads a business; an empty phone list leaves the phone rows as they are.
  void fill(const BusinessValues& values);
  QComboBox* currencyBox() const { return currency_; }

 private:
  AutoFormField* makeField(const QString& objectName);
  // A caption above a field and the message line below it, in one row widget.
  QWidget* fieldRow(AutoFormField* field, QLabel* caption, QWidget* parent);
  QLabel* errorLabelFor(AutoFormField* field, QWidget* parent);
  void layoutPhones();
  // The texts the checks answer with, in the current language.
  QString requiredText() const;
  QString numberText(const QString& text) const;

  QVBoxLayout* column_;
  AutoFormField* name_;
  AutoFormField* address_;
  AutoFormField* whatsapp_;
  QWidget* phoneBox_;
  QVBoxLayout* phoneLayout_;
  QList<AutoFormField*> phones_;
  AutoFormField* type_;
  QComboBox* currency_;
  AutoFormField* email_;
  AutoFormField* tax_;
  QMap<QWidget*, QLabel*> errors_;
  QMap<QWidget*, QWidget*> rows_;  // field -> its row (caption, field, message)
  QMap<QWidget*, QLabel*> captions_;
  QList<QLabel*> phoneCaptions_;
  QLabel* currencyCaption_;
  bool live_ = false;
  bool profile_ = false;
  const Strings* strings_ = nullptr;
  QString nameLabel_;
};

}  // namespace qirvane
