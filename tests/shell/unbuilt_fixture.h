#pragma once
// What the app's frame refers to but later areas build. Each area that builds one
// of these removes it here; the lists end empty. Tests check that nothing listed is
// built and that everything not listed is.
#include <vector>

namespace qirvane::test {

// Shared providers the frame names, with the ones built so far left out.
inline const char* const kAllSharedProviders[] = {
    "homeTabProvider",
    "authStateProvider",
    "pendingPayNowProvider",
    "pendingKhataExportProvider",
    "pendingKhataDueProvider",
    "platformProvider",
    "wideDestProvider",
    "dbProvider",
    "stringsProvider",
    "languageProvider",
    "themeModeProvider",
    "activeBusinessIdProvider",
    "activeBusinessProvider",
    "businessesProvider",
    "syncEngineProvider",
    "realtimeServiceProvider",
    "deviceIdProvider",
    "hiddenVisibilityKeysProvider",
    "unreadTeamMessagesProvider",
    "unreadMessagesProvider",
    "csvImporterProvider",
    "userPrefsProvider",
    "sidebarIdsProvider",
    "entryRepoProvider",
    "khataRepoProvider",
    "partyRepoProvider",
    "paymentRepoProvider",
    "installmentRepoProvider",
    "khataGroupRepoProvider",
    "reminderRepoProvider",
    "disputeRepoProvider",
    "visibilityRepoProvider",
    "walletRepoProvider",
    "employeeRepoProvider",
    "loanRepoProvider",
    "investorRepoProvider",
    "zakatRepoProvider",
    "supplierRepoProvider",
    "productRepoProvider",
    "businessRepoProvider",
    "profileRepoProvider",
    "teamRepoProvider",
    "approvalRepoProvider",
    "chatRepoProvider",
    "callRepoProvider",
    "notificationRepoProvider",
    "complaintRepoProvider",
    "tagRepoProvider",
    "sectionRepoProvider",
    "broadcastRepoProvider",
    "offerRepoProvider",
    "productReportRepoProvider",
};
inline const std::vector<const char*> kUnbuiltProviders{};

// Screens of the route table whose factories are not registered yet: their
// routes show the screen's title only.
inline const std::vector<const char*> kUnbuiltScreens{};

// Home tabs (index order) whose screens are not registered yet.
inline const std::vector<int> kUnbuiltHomeTabs{};

// Values and actions the shells take from other areas, not wired yet: the shells
// show their defaults (not deactivated, bottom bar on, no business until fed, the
// default sidebar choice, no badges) and do nothing for the actions.
inline const std::vector<const char*> kUnwiredShellInputs{};

}  // namespace qirvane::test
