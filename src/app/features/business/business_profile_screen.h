#pragma once
// "/business-profile": edits the active business (name, type, WhatsApp, phones,
// e-mail, address, tax number and extra fields), shares its details as text, and
// writes everything back in one update when "Save" is pressed. The form is filled
// once, from the first row it sees; later changes of the row keep what was typed.
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/nav/screen.h"
#include "features/business/business_form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class AutoText;
class ProviderContainer;

class BusinessProfileScreen : public Screen {
  Q_OBJECT
 public:
  explicit BusinessProfileScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool loaded() const { return loaded_; }
  BusinessFormFields* form() const { return form_; }
  // The extra fields as on screen.
  QList<bizform::ExtraField> extraFields() const;
  void addExtraField(const QString& label, const QString& type);
  void removeExtraField(int index);
  // Validates and writes the profile; false when a check failed.
  bool save();
  // The text the share action hands out.
  QString shareText() const;

 protected:
  void render() override;

 private:
  struct Row {
    bizform::ExtraField field;
    QWidget* widget = nullptr;
    QLineEdit* edit = nullptr;  // text and number fields
  };
  void tryLoad();
  void rebuildExtraRows();
  void askForField();
  void share();

  QPointer<ProviderContainer> container_;
  std::optional<QString> activeId_;
  bool loaded_ = false;
  QString businessId_;
  QString storedName_;
  QString currency_;
  std::optional<QString> logo_, signature_;
  QList<Row> rows_;

  QStackedLayout* pages_;
  AutoText* title_;
  QToolButton* back_;
  QToolButton* shareButton_;
  QLabel* logoBox_;
  AutoText* heroName_;
  AutoText* heroCaption_;
  BusinessFormFields* form_;
  QLabel* extraHeading_;
  QVBoxLayout* extraRows_;
  QPushButton* addField_;
  QPushButton* saveButton_;
};

void registerBusinessProfileScreen(ProviderContainer& container);

}  // namespace qirvane
