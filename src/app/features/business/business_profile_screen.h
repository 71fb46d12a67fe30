#pragma once
// "/business-profile": edits the active business (its logo, name, type, WhatsApp,
// phones, e-mail, address, tax number and extra fields, photos among them), shares its details as text, and
// writes what the user changed in one update when "Save" is pressed. The form is filled
// once, from the first row it sees; later changes of the row keep what was typed, and
// the save writes only the fields changed against the row as loaded: a field another
// device changed meanwhile that the user did not touch keeps the other device's value. A
// field changed in both places is not saved: the page says so and reads the row afresh.
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "db/tables/businesses.h"
#include "features/common/account/business_form.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class AutoText;
class BusinessLogoBox;
class ProviderContainer;
class TurningRing;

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
  // The logo as it will be saved: a staged or stored object key, none without one.
  std::optional<QString> logo() const { return logo_; }
  QWidget* logoBox() const { return logoBox_; }
  // The logo box's tap: picks a logo, or previews the one there (change, delete).
  void tapLogo();
  // Images dropped on or pasted into the logo box: the first is edited and staged.
  void addLogoBytes(const QList<QByteArray>& images);
  // A photo field's tap: picks its photo, or previews the one there.
  void tapFieldPhoto(int index);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Row {
    bizform::ExtraField field;
    QWidget* widget = nullptr;
    QLineEdit* edit = nullptr;  // text and number fields
    std::optional<QByteArray> bytes;  // a photo picked in this visit
  };
  void tryLoad();
  // Fills the form from the row, which the save then writes against.
  void fill(const db::Business& b);
  // After a save refused because the row changed meanwhile: the form shows the row as it
  // stands now.
  void reread();
  void rebuildExtraRows();
  void askForField();
  void share();
  void showLogo();
  QCoro::Task<> pickLogo();
  QCoro::Task<> stageLogo(QByteArray bytes);
  QCoro::Task<> pickFieldPhoto(int index);

  QPointer<ProviderContainer> container_;
  std::optional<QString> activeId_;
  bool loaded_ = false;
  QString businessId_;
  std::optional<db::Business> asLoaded_;  // the row the form was filled from
  QString storedName_;
  QString currency_;
  std::optional<QString> logo_, signature_;
  std::optional<QByteArray> logoBytes_;  // picked in this visit, shown at once
  QList<Row> rows_;

  QStackedLayout* pages_;
  TurningRing* loading_;
  AutoText* title_;
  QToolButton* back_;
  QToolButton* shareButton_;
  BusinessLogoBox* logoBox_;
  AutoText* heroName_;
  AutoText* heroCaption_;
  BusinessFormFields* form_;
  QLabel* extraHeading_;
  QVBoxLayout* extraRows_;
  QPushButton* addField_;
  QPushButton* saveButton_;
  QHBoxLayout* saveBar_ = nullptr;  // the bottom bar holding "Save"
};

void registerBusinessProfileScreen(ProviderContainer& container);

}  // namespace qirvane
