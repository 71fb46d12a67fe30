#pragma once
// What the app's frame refers to but later areas build. Each area that builds one
// of these removes it here; the lists end empty. Tests check that nothing listed is
// built and that everything not listed is.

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
inline const char* const kUnbuiltProviders[] = {
    "activeBusinessProvider",
};

// Screens of the route table whose factories are not registered yet: their
// routes show the screen's title only.
inline const char* const kUnbuiltScreens[] = {
    "CustomerShell",
    "ReadyDocumentsScreen",
    "TrashScreen",
    "ConfirmationsScreen",
    "PaymentMethodsScreen",
    "CustomerLedgerScreen",
    "GuarantorKhataDetailScreen",
    "PayScreen",
    "CustomerPayFormScreen",
    "CustomerComplaintsScreen",
    "CustomerComplaintNewScreen",
    "CustomerComplaintDetailScreen",
    "CustomerChatTab",
    "CustomerShopScreen",
    "ShopFeaturesScreen",
    "SettingsScreen",
    "NotificationPrefsScreen",
    "DangerZoneScreen",
    "PersonalProfileScreen",
    "DocumentSettingsScreen",
    "StampMakerScreen",
    "ImportScreen",
    "ComputerSetupScreen",
    "DocumentsHubScreen",
    "PendingUploadsScreen",
    "ReferralScreen",
    "ComingSoonScreen",
    "LearnScreen",
    "LearnAllVideosScreen",
    "LearnRecentVideosScreen",
    "LearnArticlesScreen",
    "LearnTutorialsScreen",
    "LearnPlaylistScreen",
};

// Home tabs (index order) whose screens are not registered yet.
inline const int kUnbuiltHomeTabs[] = {4};

// Values and actions the shells take from other areas, not wired yet: the shells
// show their defaults (not deactivated, bottom bar on, no business until fed, the
// default sidebar choice, no badges) and do nothing for the actions.
inline const char* const kUnwiredShellInputs[] = {
    "employeeDeactivatedProvider", "homeFooterOnProvider", "appModeProvider", "hasPermProvider",
    "learnEnabledProvider", "watchPendingApprovals",
    "watchPendingSubmissions", "showCommandPalette", "showBusinessSwitcher",
    "confirmDialog", "DesktopUpdateBanner",
    "the QR code of the access gate",
};

}  // namespace qirvane::test
