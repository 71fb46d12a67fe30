#pragma once
// The customers tab (its own bar drives the roster's sort, filters, selection and
// bulk actions; on wide windows the chosen customer shows beside the list) and the
// guarantors page (a plain page around a roster with its own tools).
#include <QPointer>
#include <QString>

#include <optional>

#include "core/nav/screen.h"
#include "core/providers/provider_container.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class PartyRosterController;
class PartyRosterBody;
class MasterDetailHost;

class CustomersScreen : public Screen {
  Q_OBJECT
 public:
  explicit CustomersScreen(ProviderContainer& container, QWidget* parent = nullptr);
  PartyRosterController& controller() const { return *ctl_; }
  PartyRosterBody* roster() const { return roster_; }
  MasterDetailHost* host() const { return host_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void rebuild();
  // Shrinks the bar's tools together while they would not fit its width.
  void fitTools();
  QPointer<ProviderContainer> container_;
  PartyRosterController* ctl_;
  QWidget* leading_ = nullptr;  // the way back to the home tab, when the window needs one
  bool wasWide_ = false;
  std::optional<QString> businessId_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* bar_ = nullptr;
  QToolButton* cancel_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* selectAll_ = nullptr;
  QToolButton* addToGroup_ = nullptr;
  QToolButton* delete_ = nullptr;
  QToolButton* select_ = nullptr;
  QToolButton* groups_ = nullptr;
  QToolButton* sort_ = nullptr;
  QToolButton* filter_ = nullptr;
  QWidget* tools_ = nullptr;
  QPushButton* add_ = nullptr;
  QWidget* content_ = nullptr;
  PartyRosterBody* roster_ = nullptr;
  MasterDetailHost* host_ = nullptr;
};

class GuarantorsScreen : public Screen {
  Q_OBJECT
 public:
  explicit GuarantorsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  PartyRosterBody* roster() const { return roster_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  QPushButton* add_ = nullptr;
  PartyRosterBody* roster_ = nullptr;
};

}  // namespace qirvane
