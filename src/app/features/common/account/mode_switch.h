#pragma once
// The app modes an account can switch between, entering a mode, and the sheet that
// switches the mode and the saved account (a switch of account reboots every service
// over the other account's own database).
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

#include "core/account/app_mode.h"
#include "core/auth/account_switcher.h"

class QVBoxLayout;

namespace qirvane {

class AppDb;
class ProviderContainer;

// The modes the switch offers for these facts, in the order shopkeeper, employee; the
// switch never offers customer.
QStringList switchableModes(LoginKind login, bool ownsBusiness, bool employedSomewhere);
// The same for the signed-in (or offline) user of the container's database; empty
// without a user.
QStringList availableModes(ProviderContainer& container);
// The login kind of the live session's user, else of the offline account.
LoginKind currentLoginKind();

// Makes the mode current and picks the business it opens with; in owner mode the
// active business is always one the user owns. Then goes to the mode's home when the
// context is still shown.
QCoro::Task<> enterMode(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString mode);

// The account type of a saved account, from its e-mail: its chip text and icon.
QString accountTypeText(const QString& email);
QString accountTypeIcon(const QString& email);

// What the switch sheet shows, loaded once per opening.
struct SwitchData {
  QStringList modes;
  // The shops the user is a customer of, oldest first, as (id, name).
  QList<std::pair<QString, QString>> customerShops;
  QList<SavedAccount> accounts;
};

// The sheet's content: a spinner while the data loads, then the modes (only when more
// than one is available), in customer mode the shops (when there is more than one),
// the saved accounts and "Add another account". A choice closes the sheet with its
// text: "mode:<mode>", "shop:<business id>", "account:<user id>", "remove:<user id>"
// or "add".
class ModeSwitchSheet : public QWidget {
  Q_OBJECT
 public:
  ModeSwitchSheet(ProviderContainer& container, QWidget* parent = nullptr);
  bool loaded() const { return data_.has_value(); }
  const SwitchData& data() const { return *data_; }
  void setData(SwitchData data);
  // Closes the sheet with the choice (tests call it as a tap would).
  void choose(const QString& choice);

 private:
  void rebuild();
  QPointer<ProviderContainer> container_;
  std::optional<SwitchData> data_;
  QVBoxLayout* list_;
  QString userId_;
  std::optional<QString> mode_;
};

// Loads the sheet's data: the available modes, then the current account remembered
// with a fresh token, then every saved account.
QCoro::Task<SwitchData> loadSwitchData(QPointer<ProviderContainer> container);

// Opens the sheet and carries out the choice once it has closed.
QCoro::Task<> showModeSwitchSheet(QPointer<QWidget> context, QPointer<ProviderContainer> container);
// Carries out one choice of the sheet (the sheet is closed by then).
QCoro::Task<> actOnSwitchChoice(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString choice);

// Switches to a saved account: pushes what can go up (behind a progress dialog), then
// moves the session; ok reboots, a dead token drops the account and opens sign-in,
// no network enters the account offline when its database is on this device.
QCoro::Task<> switchAccount(QPointer<QWidget> context, QPointer<ProviderContainer> container, SavedAccount account);

// True when every sendable outbox row went up (12 s at most).
QCoro::Task<bool> flushBeforeLeaving(QPointer<ProviderContainer> container);

// Installs the sheet and the sign-out as the shells' actions.
void installAccountActions();

}  // namespace qirvane
