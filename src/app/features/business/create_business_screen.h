#pragma once
// "/create-business": the profile of a new business (the create form), written as
// the active business; a first business also sets the owner mode. "?more=1" adds a
// further business and leaves the mode alone.
#include <QPointer>

#include "core/nav/screen.h"

class QPushButton;
class QToolButton;

namespace qirvane {

class AutoText;
class BusinessFormFields;
class ProviderContainer;

class CreateBusinessScreen : public Screen {
  Q_OBJECT
 public:
  CreateBusinessScreen(ProviderContainer& container, bool firstBusiness, QWidget* parent = nullptr);
  BusinessFormFields* form() const { return form_; }
  bool firstBusiness() const { return firstBusiness_; }
  // The "Create business" button.
  void create();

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
  QPushButton* createButton_;
};

void registerBusinessScreens(ProviderContainer& container);

}  // namespace qirvane
