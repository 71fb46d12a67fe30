#pragma once
class QWidget;

namespace qirvane {

class ProviderContainer;

// Signs the current account out: with nothing left to upload, the per-user state goes
// and the account's database file is purged by the reboot; with unsent changes the
// file stays for the next sign-in. Then the app reboots and the splash decides.
void signOutCurrentAccount(QWidget* context, ProviderContainer& container);

}  // namespace qirvane
