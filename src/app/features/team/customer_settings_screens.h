#pragma once
// "/customer-permissions" and "/customer-permissions/alerts": what customers see in
// their portal and which push alerts reach them, for all customers or one group.
// Switches show the saved rule; changes wait until Save; leaving with unsaved
// changes asks first.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "core/l10n/strings.h"
#include "db/tables/customer_visibility_settings.h"
#include "db/tables/tags.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

// The visibility keys in the order listed; a group is offered all but the settled
// guarantor list.
const QStringList& customerVisibilityKeys(bool forGroup);
// The alert groups in the order listed.
const QStringList& customerAlertGroups();
// One customer-settings text (empty when missing).
QString cvsText(const Strings& s, const QString& key);

// The saved value of one setting for the audience: its own rule, else (for a group)
// the all-customers rule, else on.
bool cvsSavedFor(const QList<db::CustomerVisibilitySetting>& rules, const QString& scope,
                 const std::optional<QString>& tagId, const QString& key);
bool cvsHasOwnRule(const QList<db::CustomerVisibilitySetting>& rules, const QString& scope,
                   const std::optional<QString>& tagId, const QString& key);

// The part both screens share: rules and tags watched, pending changes in the order
// made, the save through VisibilityRepo.
class CustomerRulesScreen : public Screen {
  Q_OBJECT
 public:
  CustomerRulesScreen(ProviderContainer& container, QWidget* parent);
  bool dirty() const { return !pending_.isEmpty(); }
  bool saving() const { return saving_; }
  QString scope() const { return scope_; }
  std::optional<QString> tagId() const { return tagId_; }
  // The value a switch shows for a stored key.
  bool shown(const QString& key) const;
  // A switch moved: pending unless it equals the saved value.
  void change(const QString& key, bool value);
  void save();
  QPushButton* saveButton() const { return save_; }
  const QList<std::pair<QString, bool>>& pending() const { return pending_; }

 protected:
  void bind();
  void saveBar(QVBoxLayout* layout);
  void paintBase();
  QWidget* switchRow(const QString& key, const QString& title, const QString& sub, QWidget* parent);
  friend struct CustomerRulesSteps;
  QPointer<ProviderContainer> container_;
  QString businessId_;
  QString scope_ = QStringLiteral("all");
  std::optional<QString> tagId_;
  QList<db::CustomerVisibilitySetting> rules_;
  QList<db::Tag> tags_;
  bool tagsLoaded_ = false;
  QList<std::pair<QString, bool>> pending_;
  bool saving_ = false;
  QPushButton* save_ = nullptr;
  QObject* watchContext_ = nullptr;
};

class CustomerSettingsScreen : public CustomerRulesScreen {
  Q_OBJECT
 public:
  explicit CustomerSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // Asks before dropping unsaved changes; completes with whether the audience changed.
  void switchAudience(const QString& scope, const std::optional<QString>& tagId);
  void followAll();
  QString alertsSummary() const;
  QWidget* body() const { return body_; }

 protected:
  void render() override;

 private:
  QWidget* body_;
  QVBoxLayout* rows_;
};

class CustomerAlertSettingsScreen : public CustomerRulesScreen {
  Q_OBJECT
 public:
  CustomerAlertSettingsScreen(ProviderContainer& container, const QString& scope, const std::optional<QString>& tagId,
                              QWidget* parent = nullptr);
  QString audienceLine() const;

 protected:
  void render() override;

 private:
  QVBoxLayout* rows_;
};

// Answers true at once when clean; otherwise asks "Discard changes?".
QCoro::Task<bool> confirmCustomerDiscard(QWidget* context, bool dirty);

void registerCustomerSettingsScreens(ProviderContainer& container);

}  // namespace qirvane
