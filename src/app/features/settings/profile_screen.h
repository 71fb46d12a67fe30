#pragma once
// "/profile": the signed-in user's own details on their profile row (name, phone,
// father's name, CNIC, WhatsApp, date of birth, gender, city, address), the sign-in
// e-mail with a way to change it, and the photo. Editable and saved only in shopkeeper
// mode; read-only otherwise. The form fills once from the first row it sees.
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/profiles.h"
#include "features/settings/settings_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qirvane {

class AvatarCircle;
class ProviderContainer;

// A stored date of birth as shown: dd/MM/yyyy when it parses as a date, else as stored.
QString dobLabel(const std::optional<QString>& stored);
// Whether a login e-mail may be changed here: not empty, not a customer or staff login,
// and, when the session lists its sign-in providers, signed in with "email".
bool canChangeEmail(const std::optional<QString>& email);

class PersonalProfileScreen : public Screen {
  Q_OBJECT
 public:
  explicit PersonalProfileScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool loaded() const { return loaded_; }
  QLineEdit* field(const QString& name) const;
  QComboBox* gender() const { return gender_; }
  QPlainTextEdit* address() const { return address_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* changeEmailButton() const { return changeEmail_; }
  std::optional<QString> dateOfBirth() const { return dob_; }
  void setDateOfBirth(const QDate& date);
  // Writes the form; false when the full name is empty or the write failed (the form
  // then keeps what was typed and an error shows).
  bool save();

 protected:
  void render() override;

 private:
  void fill(const std::optional<db::Profile>& row);
  bool shopkeeper() const;
  void fitAddress();

  QPointer<ProviderContainer> container_;
  SettingsPageParts page_;
  std::optional<QString> userId_;
  std::optional<db::Profile> row_;
  std::shared_ptr<Watch<std::optional<db::Profile>>> watch_;
  bool loaded_ = false;
  std::optional<QString> dob_;
  QList<std::pair<QString, QLineEdit*>> fields_;
  QList<std::pair<QString, QLabel*>> labels_;
  AvatarCircle* avatar_ = nullptr;
  QWidget* avatarHolder_ = nullptr;
  QLabel* emailValue_;
  QLabel* emailTitle_;
  QPushButton* changeEmail_;
  QLabel* extraCaption_;
  QToolButton* dobButton_;
  QLabel* dobTitle_;
  QComboBox* gender_;
  QLabel* addressTitle_;
  QPlainTextEdit* address_;
  QLabel* genderTitle_;
  QPushButton* save_;
};

void registerPersonalProfileScreen(ProviderContainer& container);

}  // namespace qirvane
