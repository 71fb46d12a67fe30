#pragma once
#include <QPointer>
#include <qcoro/qcorotask.h>

class QWidget;

namespace qirvane {

class ProviderContainer;

// Signs the current account out. Unless the caller settled it already, pending changes
// are confirmed first. What can go up is pushed; with nothing left to upload the
// per-user state goes and the account's database file is purged by the reboot, with
// unsent changes the file stays for the next sign-in. When another saved account can
// take the session it does (the reboot lands in it); otherwise the session ends.
void signOutCurrentAccount(QWidget* context, ProviderContainer& container, bool skipPendingWarn = false);
QCoro::Task<> runSignOut(QPointer<QWidget> context, QPointer<ProviderContainer> container, bool skipPendingWarn);
// The sign-out a user taps: "Sign out? Your data stays safe online." with Cancel and
// "Sign out"; on "Sign out", while `context` is still shown, signs the account out.
QCoro::Task<> askAndSignOut(QPointer<QWidget> context, QPointer<ProviderContainer> container);

}  // namespace qirvane
