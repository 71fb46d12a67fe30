#pragma once
// The owner's doors to the people who use the business: "/users" (staff and what
// customers see) and "/team" (staff logins, then staff records without a login).
#include <QList>
#include <QPointer>

#include <optional>

#include "core/nav/route_table.h"
#include "core/nav/screen.h"
#include "db/tables/business_members.h"
#include "db/tables/employees.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class HighlightPulse;
class ProviderContainer;

class UsersScreen : public Screen {
  Q_OBJECT
 public:
  UsersScreen(ProviderContainer& container, QWidget* parent = nullptr);
  void resizeEvent(QResizeEvent* e) override;

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  QLabel* title_;
  QPushButton* back_ = nullptr;
  QPushButton* staff_;
  QPushButton* customers_;
  bool wide_ = true;
};

class TeamScreen : public Screen {
  Q_OBJECT
 public:
  TeamScreen(ProviderContainer& container, std::optional<FocusTarget> focus, QWidget* parent = nullptr);

  // What the list shows (tests read these).
  const QList<db::BusinessMember>& members() const { return members_; }
  QList<db::Employee> withoutLogin() const;
  // The member row the deep link highlights, if it is listed.
  std::optional<QString> highlightedMemberId() const;
  QWidget* rowAt(int index) const;

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void bindBusiness();
  void placeAddButton();
  QPointer<ProviderContainer> container_;
  std::optional<FocusTarget> focus_;
  QString businessId_;
  QList<db::BusinessMember> members_;
  QList<db::Employee> employees_;
  QObject* watchContext_ = nullptr;
  QLabel* title_;
  QPushButton* back_ = nullptr;
  QLabel* empty_;
  QWidget* list_;
  QVBoxLayout* rows_;
  QPushButton* add_;
  // The linked row's highlight plays once: a rebuild after it has played keeps it still.
  QPointer<HighlightPulse> litPulse_;
  bool litPlayed_ = false;
  bool litScrolled_ = false;
};

void registerTeamScreens(ProviderContainer& container);

}  // namespace qirvane
