#pragma once
// "/create-business": the profile of a new business (the create form and an optional
// logo, staged for upload once the business exists), written as the active business; a first business also sets the owner mode. "?more=1" adds a
// further business and leaves the mode alone.
#include <QByteArray>
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace qirvane {

class AutoText;
class BusinessFormFields;
class BusinessLogoPicker;
class ProviderContainer;

class CreateBusinessScreen : public Screen {
  Q_OBJECT
 public:
  CreateBusinessScreen(ProviderContainer& container, bool firstBusiness, QWidget* parent = nullptr);
  BusinessFormFields* form() const { return form_; }
  bool firstBusiness() const { return firstBusiness_; }
  // The "Create business" button.
  void create();
  // The logo picked for the business, kept here until the business exists.
  std::optional<QByteArray> logoBytes() const { return logoBytes_; }
  void setLogoBytes(std::optional<QByteArray> bytes);
  // The logo circle's tap: picks a logo, or previews the one there (change, delete).
  void tapLogo();
  QWidget* logoPicker() const;

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  bool firstBusiness_;
  bool busy_ = false;
  AutoText* title_;
  QToolButton* back_;
  QToolButton* signOut_;
  BusinessFormFields* form_;
  QWidget* logoCircle_;
  QLabel* logoCaption_;
  std::optional<QByteArray> logoBytes_;
  QPushButton* createButton_;
  QCoro::Task<> pickLogo();
};

void registerBusinessScreens(ProviderContainer& container);

}  // namespace qirvane
