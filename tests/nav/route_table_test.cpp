/*
 * Checks how a location string turns into a screen with arguments, and how the desktop guard
 * decides whether that location may open. The route tests pass a location, sometimes with an extra
 * value, to resolveLocation, then read the matched path, screen id, panel width and typed
 * arguments from the result. The guard tests call desktopRouteVerdict directly, or install a
 * verdict callback and ask desktopGateRedirect about a location. That callback is state shared
 * across the process, so a test that installs one has to clear it before it ends.
 */
#include <gtest/gtest.h>

#include "../shell/qt_print.h"

#include <QSet>

#include "core/nav/route_guard.h"
#include "core/nav/route_table.h"

using namespace qirvane;

namespace {

// One expected argument of a resolved route. The kind letter selects the typed accessor used for
// the comparison, so a value sitting in the route's arguments under the wrong type fails even if
// its text looks right.
struct Expect {
  const char* name;
  char kind;  // s text, d date, i integer, f flag, a every value (a|b), F focus (kind|id)
  // Expected value as UTF-8 text, converted to the type named by kind before comparing. List and
  // focus values pack two or more parts with a bar, so "a1|a2" stands for the list a1, a2 and
  // "entry|e1" for kind entry with id e1.
  const char* value;
};

// One location and what it must resolve to. The rows of kEveryRoute use v- for values taken from a
// path segment and mostly q- for plain query values, so a mismatch shows at once where a wrong
// value came from.
struct RouteCase {
  const char* location;
  // The route's pattern, with :name standing for a captured segment. It is what tells routes apart
  // here, because several patterns open the same screen: /new-khata and /khata/:id/edit both give
  // NewKhataScreen.
  const char* path;
  const char* screen;
  // Exact value expected from panelWidth(). Edit forms do not all share one number:
  // /party/:id/edit expects 560 while /wallet/:id/edit expects 0, so copy it from the route and
  // not from a similar row.
  int panel;
  // Arguments that must be present with these values. Others may exist without failing the test;
  // /insights/products, for example, also derives a filter argument that its row does not list.
  std::vector<Expect> args;
};

// One location per route, with every parameter the route reads.
const std::vector<RouteCase> kEveryRoute = {
    {"/splash", "/splash", "SplashScreen", 0, {}},
    {"/login", "/login", "LoginScreen", 0, {}},
    {"/signup", "/signup", "SignupScreen", 0, {}},
    {"/qr-login", "/qr-login", "DesktopQrLoginScreen", 0, {}},
    {"/access-blocked", "/access-blocked", "DesktopCustomerBlockScreen", 0, {}},
    {"/otp", "/otp", "OtpScreen", 0, {}},
    {"/forgot", "/forgot", "ForgotPasswordScreen", 0, {}},
    {"/recover", "/recover", "RecoveryScreen", 0, {}},
    {"/two-factor", "/two-factor", "TwoFactorScreen", 0, {}},
    {"/mfa-verify", "/mfa-verify", "MfaVerifyScreen", 0, {}},
    {"/create-business?more=1", "/create-business", "CreateBusinessScreen", 0, {{"more", 'f', "1"}}},
    {"/", "/", "HomeShell", 0, {}},
    {"/customer", "/customer", "CustomerShell", 0, {}},
    {"/home-layout", "/home-layout", "HomeLayoutScreen", 0, {}},
    {"/home-layout/block", "/home-layout/block", "HomeBlockEditScreen", 0, {}},
    {"/home-layout/add", "/home-layout/add", "HomeLayoutAddScreen", 0, {}},
    {"/khatas?discountFrom=2024-01-31&discountTo=2024-01-31", "/khatas", "KhatasScreen", 0, {{"discountFrom", 'd', "2024-01-31"}, {"discountTo", 'd', "2024-01-31"}}},
    {"/new-khata?party=q-party&item=q-item", "/new-khata", "NewKhataScreen", 0, {{"party", 's', "q-party"}, {"item", 's', "q-item"}}},
    {"/khata/v-id/edit", "/khata/:id/edit", "NewKhataScreen", 0, {{"id", 's', "v-id"}}},
    {"/ledger/v-khataId?fk=entry&fid=e1&open=notes", "/ledger/:khataId", "LedgerScreen", 0, {{"khataId", 's', "v-khataId"}, {"focus", 'F', "entry|e1"}, {"open", 's', "notes"}}},
    {"/ledger/v-khataId/entry/v-entryId", "/ledger/:khataId/entry/:entryId", "EntryDetailScreen", 0, {{"khataId", 's', "v-khataId"}, {"entryId", 's', "v-entryId"}}},
    {"/installment-builder/v-khataId?date=2024-01-31", "/installment-builder/:khataId", "InstallmentPlannerScreen", 0, {{"khataId", 's', "v-khataId"}, {"date", 'd', "2024-01-31"}}},
    {"/duplicates", "/duplicates", "DuplicatesScreen", 0, {}},
    {"/khata-history/v-id", "/khata-history/:id", "KhataHistoryScreen", 0, {{"id", 's', "v-id"}}},
    {"/khata-groups", "/khata-groups", "KhataGroupsScreen", 0, {}},
    {"/khata-group/v-id?fk=entry&fid=e1", "/khata-group/:id", "KhataGroupDetailScreen", 0, {{"id", 's', "v-id"}, {"focus", 'F', "entry|e1"}}},
    {"/party/new?kind=q-kind", "/party/new", "PartyFormScreen", 560, {{"kind", 's', "q-kind"}}},
    {"/party/v-id/edit?kind=q-kind", "/party/:id/edit", "PartyFormScreen", 560, {{"id", 's', "v-id"}, {"kind", 's', "q-kind"}}},
    {"/customer/v-id?fk=entry&fid=e1&open=notes", "/customer/:id", "CustomerDetailScreen", 0, {{"id", 's', "v-id"}, {"focus", 'F', "entry|e1"}, {"open", 's', "notes"}}},
    {"/guarantors", "/guarantors", "GuarantorsScreen", 0, {}},
    {"/approvals", "/approvals", "ApprovalsScreen", 0, {}},
    {"/approvals-history", "/approvals-history", "ApprovalsHistoryScreen", 0, {}},
    {"/ready-documents", "/ready-documents", "ReadyDocumentsScreen", 0, {}},
    {"/trash", "/trash", "TrashScreen", 0, {}},
    {"/logs?period=today&action=q-action&table=a1&table=a2&from=2024-01-31&to=2024-01-31&export=1", "/logs", "LogsScreen", 0, {{"period", 's', "today"}, {"action", 's', "q-action"}, {"table", 'a', "a1|a2"}, {"from", 'd', "2024-01-31"}, {"to", 'd', "2024-01-31"}, {"export", 'f', "1"}}},
    {"/reminders", "/reminders", "RemindersScreen", 0, {}},
    {"/reminder/new", "/reminder/new", "ReminderFormScreen", 0, {}},
    {"/reminder/v-id", "/reminder/:id", "ReminderDetailScreen", 0, {{"id", 's', "v-id"}}},
    {"/reminder/v-id/edit", "/reminder/:id/edit", "ReminderFormScreen", 0, {{"id", 's', "v-id"}}},
    {"/roznamcha?day=2024-01-31", "/roznamcha", "RoznamchaScreen", 0, {{"day", 'd', "2024-01-31"}}},
    {"/tools", "/tools", "ToolsHubScreen", 0, {}},
    {"/tools/zakat", "/tools/zakat", "ZakatScreen", 0, {}},
    {"/tools/investor-profit", "/tools/investor-profit", "InvestorProfitScreen", 0, {}},
    {"/tools/investors", "/tools/investors", "InvestorsScreen", 0, {}},
    {"/tools/investor/new", "/tools/investor/new", "InvestorFormScreen", 0, {}},
    {"/tools/investor/v-id", "/tools/investor/:id", "InvestorDetailScreen", 0, {{"id", 's', "v-id"}}},
    {"/tools/investor/v-id/edit", "/tools/investor/:id/edit", "InvestorFormScreen", 0, {{"id", 's', "v-id"}}},
    {"/tools/profit-splits", "/tools/profit-splits", "ProfitSplitsScreen", 0, {}},
    {"/tools/profit-split/v-id", "/tools/profit-split/:id", "ProfitSplitDetailScreen", 0, {{"id", 's', "v-id"}}},
    {"/suppliers?bonusFrom=2024-01-31&bonusTo=2024-01-31", "/suppliers", "SuppliersScreen", 0, {{"bonusFrom", 'd', "2024-01-31"}, {"bonusTo", 'd', "2024-01-31"}}},
    {"/suppliers/bazaar", "/suppliers/bazaar", "BazaarPurchasesScreen", 0, {}},
    {"/suppliers/bazaar/purchase/new", "/suppliers/bazaar/purchase/new", "SupplierPurchaseScreen", 0, {}},
    {"/suppliers/bazaar/purchase/v-pid", "/suppliers/bazaar/purchase/:pid", "SupplierPurchaseScreen", 0, {{"pid", 's', "v-pid"}}},
    {"/suppliers/bazaar/pay", "/suppliers/bazaar/pay", "SupplierPayScreen", 0, {}},
    {"/suppliers/bazaar/receive?bill=q-bill", "/suppliers/bazaar/receive", "SupplierPayScreen", 0, {{"bill", 's', "q-bill"}}},
    {"/suppliers/bazaar/return/new", "/suppliers/bazaar/return/new", "StockInScreen", 0, {}},
    {"/suppliers/bazaar/payment/v-pid", "/suppliers/bazaar/payment/:pid", "SupplierPaymentViewScreen", 0, {{"pid", 's', "v-pid"}}},
    {"/supplier/v-id?pay=q-pay", "/supplier/:id", "SupplierDetailScreen", 0, {{"id", 's', "v-id"}, {"pay", 's', "q-pay"}}},
    {"/supplier/v-id/details", "/supplier/:id/details", "SupplierDetailsScreen", 0, {{"id", 's', "v-id"}}},
    {"/supplier/v-id/purchase/new", "/supplier/:id/purchase/new", "SupplierPurchaseScreen", 0, {{"id", 's', "v-id"}}},
    {"/supplier/v-id/purchase/v-pid", "/supplier/:id/purchase/:pid", "SupplierPurchaseScreen", 0, {{"id", 's', "v-id"}, {"pid", 's', "v-pid"}}},
    {"/supplier/v-id/return/new", "/supplier/:id/return/new", "StockInScreen", 0, {{"id", 's', "v-id"}}},
    {"/supplier/v-id/pay?date=2024-01-31", "/supplier/:id/pay", "SupplierPayScreen", 0, {{"id", 's', "v-id"}, {"date", 'd', "2024-01-31"}}},
    {"/supplier/v-id/receive?bill=q-bill&date=2024-01-31", "/supplier/:id/receive", "SupplierPayScreen", 0, {{"id", 's', "v-id"}, {"bill", 's', "q-bill"}, {"date", 'd', "2024-01-31"}}},
    {"/supplier/v-id/payment/v-pid", "/supplier/:id/payment/:pid", "SupplierPaymentViewScreen", 0, {{"id", 's', "v-id"}, {"pid", 's', "v-pid"}}},
    {"/supplier/v-id/payment/v-pid/edit", "/supplier/:id/payment/:pid/edit", "SupplierPayScreen", 0, {{"id", 's', "v-id"}, {"pid", 's', "v-pid"}}},
    {"/wallets", "/wallets", "WalletsScreen", 0, {}},
    {"/wallets/new?kind=q-kind", "/wallets/new", "WalletFormScreen", 0, {{"kind", 's', "q-kind"}}},
    {"/wallets/transfer?tx=q-tx&date=2024-01-31", "/wallets/transfer", "WalletTransferScreen", 0, {{"tx", 's', "q-tx"}, {"date", 'd', "2024-01-31"}}},
    {"/wallet/v-id?tx=q-tx", "/wallet/:id", "WalletDetailScreen", 0, {{"id", 's', "v-id"}, {"tx", 's', "q-tx"}}},
    {"/wallet/v-id/edit", "/wallet/:id/edit", "WalletFormScreen", 0, {{"id", 's', "v-id"}}},
    {"/wallet/v-id/move?dir=q-dir&tx=q-tx&date=2024-01-31", "/wallet/:id/move", "WalletMoveScreen", 0, {{"id", 's', "v-id"}, {"dir", 's', "q-dir"}, {"tx", 's', "q-tx"}, {"date", 'd', "2024-01-31"}}},
    {"/wallet/v-id/tx/v-txId", "/wallet/:id/tx/:txId", "WalletTxDetailScreen", 0, {{"id", 's', "v-id"}, {"txId", 's', "v-txId"}}},
    {"/wallet/v-id/transfer?tx=q-tx", "/wallet/:id/transfer", "WalletTransferScreen", 0, {{"id", 's', "v-id"}, {"tx", 's', "q-tx"}}},
    {"/expenses?cat=a1&cat=a2&from=2024-01-31&to=2024-01-31&personal=1&exp=q-exp", "/expenses", "ExpensesScreen", 0, {{"cat", 'a', "a1|a2"}, {"from", 'd', "2024-01-31"}, {"to", 'd', "2024-01-31"}, {"personal", 'f', "1"}, {"exp", 's', "q-exp"}}},
    {"/expenses/categories", "/expenses/categories", "ExpenseCategoriesScreen", 0, {}},
    {"/expenses/categories/new?parent=q-parent", "/expenses/categories/new", "ExpenseCategoryFormScreen", 0, {{"parent", 's', "q-parent"}}},
    {"/expenses/categories/icons?icon=q-icon&color=q-color", "/expenses/categories/icons", "ExpenseIconPickerScreen", 0, {{"icon", 's', "q-icon"}, {"color", 's', "q-color"}}},
    {"/expenses/categories/v-id/edit", "/expenses/categories/:id/edit", "ExpenseCategoryFormScreen", 0, {{"id", 's', "v-id"}}},
    {"/expenses/report", "/expenses/report", "ExpenseReportScreen", 0, {}},
    {"/expenses/templates", "/expenses/templates", "ExpenseTemplatesScreen", 0, {}},
    {"/expenses/templates/new", "/expenses/templates/new", "ExpenseTemplateFormScreen", 0, {}},
    {"/expenses/templates/v-id/edit", "/expenses/templates/:id/edit", "ExpenseTemplateFormScreen", 0, {{"id", 's', "v-id"}}},
    {"/expenses/recurring", "/expenses/recurring", "ExpenseRecurringScreen", 0, {}},
    {"/expenses/recurring/new", "/expenses/recurring/new", "ExpenseRecurringFormScreen", 0, {}},
    {"/expenses/recurring/v-id/edit", "/expenses/recurring/:id/edit", "ExpenseRecurringFormScreen", 0, {{"id", 's', "v-id"}}},
    {"/expense/new?amount=125&cat=q-cat&wallet=q-wallet&date=2024-01-31&note=q-note", "/expense/new", "ExpenseFormScreen", 0, {{"amount", 'i', "125"}, {"cat", 's', "q-cat"}, {"wallet", 's', "q-wallet"}, {"date", 'd', "2024-01-31"}, {"note", 's', "q-note"}}},
    {"/expense/v-id", "/expense/:id", "ExpenseDetailScreen", 0, {{"id", 's', "v-id"}}},
    {"/expense/v-id/edit", "/expense/:id/edit", "ExpenseFormScreen", 0, {{"id", 's', "v-id"}}},
    {"/insights", "/insights", "InsightsHubScreen", 0, {}},
    {"/insights/profit", "/insights/profit", "ProfitInsightScreen", 0, {}},
    {"/insights/profit/customize", "/insights/profit/customize", "ProfitCustomizeScreen", 0, {}},
    {"/insights/worth", "/insights/worth", "WorthInsightScreen", 0, {}},
    {"/insights/worth/customize", "/insights/worth/customize", "WorthCustomizeScreen", 0, {}},
    {"/insights/products?from=2024-01-31&to=2024-01-31&rank=q-rank", "/insights/products", "TopProductsScreen", 0, {{"from", 'd', "2024-01-31"}, {"to", 'd', "2024-01-31"}, {"rank", 's', "q-rank"}}},
    {"/products", "/products", "ProductsScreen", 0, {}},
    {"/products/folder/v-id", "/products/folder/:id", "ProductsScreen", 0, {{"id", 's', "v-id"}}},
    {"/product/new?folderId=q-folderId&copyOf=q-copyOf&barcode=q-barcode", "/product/new", "ProductFormScreen", 560, {{"folderId", 's', "q-folderId"}, {"copyOf", 's', "q-copyOf"}, {"barcode", 's', "q-barcode"}}},
    {"/product/v-id/edit", "/product/:id/edit", "ProductFormScreen", 560, {{"id", 's', "v-id"}}},
    {"/product/v-id?fk=entry&fid=e1&variant=q-variant", "/product/:id", "ProductDetailScreen", 0, {{"id", 's', "v-id"}, {"focus", 'F', "entry|e1"}, {"variant", 's', "q-variant"}}},
    {"/low-stock", "/low-stock", "LowStockScreen", 0, {}},
    {"/products/folders/new?parent=q-parent", "/products/folders/new", "ProductFolderFormScreen", 0, {{"parent", 's', "q-parent"}}},
    {"/products/folders/icons?icon=q-icon&color=q-color", "/products/folders/icons", "ProductFolderIconPickerScreen", 0, {{"icon", 's', "q-icon"}, {"color", 's', "q-color"}}},
    {"/products/folders/v-id/edit", "/products/folders/:id/edit", "ProductFolderFormScreen", 0, {{"id", 's', "v-id"}}},
    {"/products/variations", "/products/variations", "ProductVariationsManagerScreen", 0, {}},
    {"/products/view", "/products/view", "ProductsViewSettingsScreen", 0, {}},
    {"/products/alerts", "/products/alerts", "ProductsAlertsScreen", 0, {}},
    {"/products/stock-in?supplier=q-supplier&bazaar=1", "/products/stock-in", "StockInScreen", 0, {{"supplier", 's', "q-supplier"}, {"bazaar", 'f', "1"}}},
    {"/products/stock-in/history", "/products/stock-in/history", "StockHistoryScreen", 0, {}},
    {"/products/stock-in/edit/v-pid?item=q-item", "/products/stock-in/edit/:pid", "StockInScreen", 0, {{"pid", 's', "v-pid"}, {"item", 's', "q-item"}}},
    {"/products/stock-in/movement/v-mid", "/products/stock-in/movement/:mid", "BareStockInScreen", 0, {{"mid", 's', "v-mid"}}},
    {"/employees", "/employees", "EmployeesScreen", 0, {}},
    {"/attendance", "/attendance", "AttendanceScreen", 0, {}},
    {"/my-khata", "/my-khata", "MyKhataScreen", 0, {}},
    {"/employee/new", "/employee/new", "EmployeeProfileFormScreen", 560, {}},
    {"/employee/v-id?txn=q-txn", "/employee/:id", "EmployeeDetailScreen", 0, {{"id", 's', "v-id"}, {"txn", 's', "q-txn"}}},
    {"/employee/v-id/edit", "/employee/:id/edit", "EmployeeProfileFormScreen", 560, {{"id", 's', "v-id"}}},
    {"/team?fk=entry&fid=e1", "/team", "TeamScreen", 0, {{"focus", 'F', "entry|e1"}}},
    {"/team/new", "/team/new", "EmployeeFormScreen", 560, {}},
    {"/team/edit", "/team/edit", "EmployeeFormScreen", 560, {}},
    {"/users", "/users", "UsersScreen", 0, {}},
    {"/customer-permissions", "/customer-permissions", "CustomerSettingsScreen", 0, {}},
    {"/customer-permissions/alerts?scope=q-scope&tag=q-tag", "/customer-permissions/alerts", "CustomerAlertSettingsScreen", 0, {{"scope", 's', "q-scope"}, {"tag", 's', "q-tag"}}},
    {"/loans?who=dead", "/loans", "LoansScreen", 0, {{"who", 's', "dead"}}},
    {"/loan/new", "/loan/new", "LoanFormScreen", 560, {}},
    {"/loan/v-id", "/loan/:id", "LoanDetailScreen", 0, {{"id", 's', "v-id"}}},
    {"/loan/v-id/edit", "/loan/:id/edit", "LoanFormScreen", 560, {{"id", 's', "v-id"}}},
    {"/loan/v-id/details", "/loan/:id/details", "LoanPersonDetailsScreen", 560, {{"id", 's', "v-id"}}},
    {"/loan/v-id/money?kind=q-kind&txn=q-txn", "/loan/:id/money", "LoanMoneyScreen", 560, {{"id", 's', "v-id"}, {"kind", 's', "q-kind"}, {"txn", 's', "q-txn"}}},
    {"/loan/v-id/line/v-txn", "/loan/:id/line/:txn", "LoanEntryViewScreen", 560, {{"id", 's', "v-id"}, {"txn", 's', "v-txn"}}},
    {"/loan/v-id/dead", "/loan/:id/dead", "LoanWriteOffScreen", 560, {{"id", 's', "v-id"}}},
    {"/loan/v-id/fix?txn=q-txn", "/loan/:id/fix", "LoanFixBalanceScreen", 560, {{"id", 's', "v-id"}, {"txn", 's', "q-txn"}}},
    {"/comms", "/comms", "CommsScreen", 0, {}},
    {"/tags", "/tags", "TagsManagerScreen", 0, {}},
    {"/sections", "/sections", "SectionsManagerScreen", 0, {}},
    {"/group/v-id?fk=entry&fid=e1", "/group/:id", "GroupDetailScreen", 0, {{"id", 's', "v-id"}, {"focus", 'F', "entry|e1"}}},
    {"/chat?biz=q-biz&party=q-party", "/chat", "ChatScreen", 0, {{"biz", 's', "q-biz"}, {"party", 's', "q-party"}}},
    {"/chat-inbox", "/chat-inbox", "ChatInboxScreen", 0, {}},
    {"/notifications", "/notifications", "NotificationCenterScreen", 480, {}},
    {"/alerts", "/alerts", "AlertsScreen", 480, {}},
    {"/complaints", "/complaints", "ComplaintsScreen", 0, {}},
    {"/complaint-new", "/complaint-new", "ComplaintNewScreen", 0, {}},
    {"/complaint/v-id", "/complaint/:id", "ComplaintDetailScreen", 0, {{"id", 's', "v-id"}}},
    {"/disputes", "/disputes", "DisputesScreen", 0, {}},
    {"/offers", "/offers", "OffersScreen", 0, {}},
    {"/offer/new", "/offer/new", "OfferFormScreen", 560, {}},
    {"/offer/v-id/edit", "/offer/:id/edit", "OfferFormScreen", 560, {{"id", 's', "v-id"}}},
    {"/showcase-preview", "/showcase-preview", "ShowcasePreviewScreen", 0, {}},
    {"/reported-products", "/reported-products", "ReportedProductsScreen", 0, {}},
    {"/confirmations", "/confirmations", "ConfirmationsScreen", 0, {}},
    {"/payment-methods", "/payment-methods", "PaymentMethodsScreen", 0, {}},
    {"/customer/ledger/v-khataId", "/customer/ledger/:khataId", "CustomerLedgerScreen", 0, {{"khataId", 's', "v-khataId"}}},
    {"/guarantor-khata/v-khataId", "/guarantor-khata/:khataId", "GuarantorKhataDetailScreen", 0, {{"khataId", 's', "v-khataId"}}},
    {"/customer-pay", "/customer-pay", "PayScreen", 0, {}},
    {"/customer-pay-form", "/customer-pay-form", "CustomerPayFormScreen", 0, {}},
    {"/customer-complaints", "/customer-complaints", "CustomerComplaintsScreen", 0, {}},
    {"/customer-complaint-new", "/customer-complaint-new", "CustomerComplaintNewScreen", 0, {}},
    {"/customer-complaint/v-id", "/customer-complaint/:id", "CustomerComplaintDetailScreen", 0, {{"id", 's', "v-id"}}},
    {"/customer-chat", "/customer-chat", "CustomerChatTab", 0, {}},
    {"/customer-showcase", "/customer-showcase", "CustomerShopScreen", 0, {}},
    {"/shop-features", "/shop-features", "ShopFeaturesScreen", 0, {}},
    {"/settings", "/settings", "SettingsScreen", 0, {}},
    {"/notification-prefs", "/notification-prefs", "NotificationPrefsScreen", 0, {}},
    {"/danger-zone", "/danger-zone", "DangerZoneScreen", 0, {}},
    {"/profile", "/profile", "PersonalProfileScreen", 0, {}},
    {"/business-profile", "/business-profile", "BusinessProfileScreen", 0, {}},
    {"/document-settings?type=q-type", "/document-settings", "DocumentSettingsScreen", 0, {{"type", 's', "q-type"}}},
    {"/stamp-maker", "/stamp-maker", "StampMakerScreen", 0, {}},
    {"/import?kind=q-kind", "/import", "ImportScreen", 0, {{"kind", 's', "q-kind"}}},
    {"/export", "/export", "ExportScreen", 0, {}},
    {"/backup", "/backup", "BackupScreen", 0, {}},
    {"/computer-setup", "/computer-setup", "ComputerSetupScreen", 0, {}},
    {"/documents", "/documents", "DocumentsHubScreen", 0, {}},
    {"/more/pending-uploads", "/more/pending-uploads", "PendingUploadsScreen", 0, {}},
    {"/referral", "/referral", "ReferralScreen", 0, {}},
    {"/coming-soon", "/coming-soon", "ComingSoonScreen", 0, {}},
    {"/learn?video=q-video", "/learn", "LearnScreen", 0, {{"video", 's', "q-video"}}},
    {"/learn/all", "/learn/all", "LearnAllVideosScreen", 0, {}},
    {"/learn/recent", "/learn/recent", "LearnRecentVideosScreen", 0, {}},
    {"/learn/articles", "/learn/articles", "LearnArticlesScreen", 0, {}},
    {"/learn/tutorials", "/learn/tutorials", "LearnTutorialsScreen", 0, {}},
    {"/learn/playlist/v-id", "/learn/playlist/:id", "LearnPlaylistScreen", 0, {{"id", 's', "v-id"}}},};

// Walks the whole case list, resolving each location and reading the listed arguments back through
// the accessor for their kind. A route added to the table needs a row in kEveryRoute and a new
// total at the end of this test.
TEST(RouteTable, EveryRouteResolvesWithItsParameters) {
  // Comparing sizes first catches a route that was added or removed without touching the list
  // above. As an ASSERT it ends the test here, before the loop can report on a list that no longer
  // lines up with the table.
  ASSERT_EQ(routeTable().size(), kEveryRoute.size());
  // Collects the distinct patterns matched. The sizes alone would still agree if one route were
  // listed twice and another left out; the set shrinks in that situation.
  QSet<QString> paths;
  for (const RouteCase& c : kEveryRoute) {
    SCOPED_TRACE(c.location);
    auto m = resolveLocation(QString::fromUtf8(c.location));
    // Everything below dereferences m, so an empty result has to stop the test. This ends the
    // whole test and not just the current row, which means later rows go unchecked until this one
    // resolves.
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->route->path, QString::fromUtf8(c.path));
    EXPECT_EQ(m->screenId(), QString::fromUtf8(c.screen));
    EXPECT_EQ(m->panelWidth(), c.panel);
    paths.insert(m->route->path);
    for (const Expect& e : c.args) {
      const QString name = QString::fromUtf8(e.name);
      const QString v = QString::fromUtf8(e.value);
      // Nests inside the trace for the location, so a failed comparison prints both the location
      // and the argument name. Without it the shared switch lines below would not say which
      // argument was wrong.
      SCOPED_TRACE(e.name);
      // There is no default branch, so a row with a letter not handled here would check nothing. A
      // new kind needs its own case as well as an entry in the comment on Expect::kind.
      switch (e.kind) {
        case 's': EXPECT_EQ(m->args.str(name), v); break;
        // Date arguments come back as an optional date and time. The text 2024-01-31 must give
        // that calendar day at exactly 00:00, so a shift caused by a time zone conversion would
        // show up either in the day or in the time.
        case 'd': {
          auto d = m->args.date(name);
          ASSERT_TRUE(d.has_value());
          EXPECT_EQ(d->date(), QDate::fromString(v, Qt::ISODate));
          EXPECT_EQ(d->time(), QTime(0, 0));
          break;
        }
        // integer() returns an optional, and an empty optional never equals a number. A missing or
        // unparsable value therefore fails this line without a separate presence check.
        case 'i': EXPECT_EQ(m->args.integer(name), v.toLongLong()); break;
        // The row's value is not compared for flags; only the on state is checked. Rows with kind
        // f must therefore carry a query that turns the flag on, such as more=1.
        case 'f': EXPECT_TRUE(m->args.flag(name)); break;
        // Order matters as well as content: table=a1&table=a2 must come back as a1 then a2.
        // Splitting the expected text on the bar gives the same two-element list.
        case 'a': EXPECT_EQ(m->args.list(name), v.split(QLatin1Char('|'))); break;
        // Focus has no parameter of its own name in the location. It is built from the two query
        // keys fk and fid, so fk=entry&fid=e1 is read through focus() and joined again as entry|e1
        // for the comparison.
        case 'F': {
          auto f = m->args.focus();
          ASSERT_TRUE(f.has_value());
          EXPECT_EQ(f->kind + QLatin1Char('|') + f->id, v);
          break;
        }
      }
    }
  }
  // Together with the size check at the top, this shows that the rows cover distinct patterns. The
  // number is written out on purpose of being compared by hand, so it has to change along with the
  // route table.
  EXPECT_EQ(paths.size(), 182);
}

// A location that could be confused with a neighbouring pattern, and the pattern that must win.
struct OverlapCase {
  const char* location;
  const char* path;
};

// Where a fixed word and a captured segment compete for the same position, the fixed word must
// win. /loan/new fits both /loan/new and /loan/:id, and taking the second would open a detail
// screen for a loan whose id is "new". The rows pair most such words with an ordinary id, so a
// change that makes the fixed route swallow real ids fails too.
TEST(RouteTable, NewIsNeverTakenAsAnId) {
  // The customer rows cover depth and not only wording: /customer has one segment, /customer/c1
  // has two and /customer/ledger/k1 has three, and each must reach its own pattern. Two rows add a
  // query to show that it plays no part in choosing between new and an id.
  const OverlapCase cases[] = {
      {"/reminder/new", "/reminder/new"},
      {"/reminder/r1", "/reminder/:id"},
      {"/tools/investor/new", "/tools/investor/new"},
      {"/tools/investor/i1", "/tools/investor/:id"},
      {"/suppliers/bazaar/purchase/new", "/suppliers/bazaar/purchase/new"},
      {"/suppliers/bazaar/purchase/p1", "/suppliers/bazaar/purchase/:pid"},
      {"/supplier/s1/purchase/new", "/supplier/:id/purchase/new"},
      {"/supplier/s1/purchase/p1", "/supplier/:id/purchase/:pid"},
      {"/expense/new?amount=5", "/expense/new"},
      {"/expense/e1", "/expense/:id"},
      {"/employee/new", "/employee/new"},
      {"/employee/e1", "/employee/:id"},
      {"/loan/new", "/loan/new"},
      {"/loan/l1", "/loan/:id"},
      {"/product/new?barcode=123", "/product/new"},
      {"/product/p1", "/product/:id"},
      {"/products/folder/f1", "/products/folder/:id"},
      {"/customer", "/customer"},
      {"/customer/c1", "/customer/:id"},
      {"/customer/ledger/k1", "/customer/ledger/:khataId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    auto m = resolveLocation(QString::fromUtf8(c.location));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->route->path, QString::fromUtf8(c.path));
  }
  // The path check above compares patterns only. This one confirms that the captured segment
  // itself arrives under the name given in the pattern, so :id holds p1.
  EXPECT_EQ(resolveLocation(QStringLiteral("/product/p1"))->args.str(QStringLiteral("id")), QStringLiteral("p1"));
}

// A match needs the same letter case and the full number of segments. /Login differs from /login
// only in case, /ledger lacks its id, and /ledger/k1/entry stops one segment short of
// /ledger/:khataId/entry/:entryId. The seven-segment location is longer than any pattern in the
// list above, whose longest have five.
TEST(RouteTable, UnknownAndCaseMismatchedLocationsMatchNothing) {
  for (const char* loc : {"/nowhere", "/Login", "/ledger", "/ledger/k1/entry", "/loan/l1/line", "/a/b/c/d/e/f/g"}) {
    SCOPED_TRACE(loc);
    EXPECT_FALSE(resolveLocation(QString::fromUtf8(loc)).has_value());
  }
  // A trailing slash or a fragment does not change the path matched.
  EXPECT_EQ(resolveLocation(QStringLiteral("/login/"))->screenId(), QStringLiteral("LoginScreen"));
  // The fragment has to be cut off before matching, or the segment would read login#top and match
  // nothing.
  EXPECT_EQ(resolveLocation(QStringLiteral("/login#top"))->screenId(), QStringLiteral("LoginScreen"));
}

// Bad query values must not stop a route from opening. The route still resolves, and the accessor
// for the bad value reports nothing or off, which leaves the choice of a fallback to the screen.
TEST(RouteTable, QueryValuesFallBackInsteadOfFailing) {
  // Malformed dates and integers give nothing, flags are on only for "1".
  auto e = resolveLocation(QStringLiteral("/expense/new?amount=12x&date=yesterday&note=a%20b%26c"));
  ASSERT_TRUE(e);
  // The whole text has to be a number. A parser that stops at the first bad character would give
  // 12 for 12x, and a mistyped amount would then look like a real one.
  EXPECT_FALSE(e->args.integer(QStringLiteral("amount")).has_value());
  EXPECT_FALSE(e->args.date(QStringLiteral("date")).has_value());
  // Percent escapes are decoded after the query is split at its ampersands. In a%20b%26c the %26
  // becomes a literal ampersand inside the note; decoding first would cut the note to "a b" and
  // create a stray key c.
  EXPECT_EQ(e->args.str(QStringLiteral("note")), QStringLiteral("a b&c"));
  auto more = resolveLocation(QStringLiteral("/create-business?more=true"));
  // The text true does not count as on, so links have to write more=1.
  EXPECT_FALSE(more->args.flag(QStringLiteral("more")));
  // firstBusiness never appears in the location. It is derived as the opposite of more: more=true
  // reads as off, so firstBusiness is on, while more=1 on the next line turns it off.
  EXPECT_TRUE(more->args.flag(QStringLiteral("firstBusiness")));
  EXPECT_FALSE(resolveLocation(QStringLiteral("/create-business?more=1"))->args.flag(QStringLiteral("firstBusiness")));
  // Keys a route does not list are ignored.
  EXPECT_FALSE(resolveLocation(QStringLiteral("/trash?x=1"))->args.has(QStringLiteral("x")));
}

// Covers arguments the route fills in or rewrites before a screen reads them: defaults for missing
// keys, replacement of unknown words, and extra arguments computed from a query value. Screens
// rely on these names and words, so changing one here means changing its readers too.
TEST(RouteTable, RouteDefaultsAndDerivedArguments) {
  EXPECT_EQ(resolveLocation(QStringLiteral("/party/new"))->args.str(QStringLiteral("kind")), QStringLiteral("customer"));
  // The default of customer applies only when kind is missing, so an explicit supplier must
  // survive it.
  EXPECT_EQ(resolveLocation(QStringLiteral("/party/p1/edit?kind=supplier"))->args.str(QStringLiteral("kind")),
            QStringLiteral("supplier"));
  EXPECT_EQ(resolveLocation(QStringLiteral("/customer-permissions/alerts"))->args.str(QStringLiteral("scope")),
            QStringLiteral("all"));
  EXPECT_EQ(resolveLocation(QStringLiteral("/wallet/w1/move"))->args.str(QStringLiteral("dir")), QStringLiteral("in"));
  // With no cat key the accessor gives an empty list, so callers can loop over it without checking
  // for presence first.
  EXPECT_EQ(resolveLocation(QStringLiteral("/expenses"))->args.list(QStringLiteral("cat")), QStringList());
  EXPECT_EQ(resolveLocation(QStringLiteral("/expenses?cat=a&cat=b"))->args.list(QStringLiteral("cat")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(resolveLocation(QStringLiteral("/logs?table=entries&table=khatas"))->args.list(QStringLiteral("table")),
            (QStringList{QStringLiteral("entries"), QStringLiteral("khatas")}));
  // A missing table key leaves the argument out entirely and does not store an empty list, so
  // has() can tell "no filter given" from a filter.
  EXPECT_FALSE(resolveLocation(QStringLiteral("/logs"))->args.has(QStringLiteral("table")));
  // period accepts known words only. An unknown one such as fortnight is dropped and not passed
  // on, while today in the next check is kept as written.
  EXPECT_FALSE(resolveLocation(QStringLiteral("/logs?period=fortnight"))->args.has(QStringLiteral("period")));
  EXPECT_EQ(resolveLocation(QStringLiteral("/logs?period=today"))->args.str(QStringLiteral("period")), QStringLiteral("today"));
  // The wallet form receives a drawer flag computed from kind, so kind=drawer turns it on and
  // kind=bank leaves it off. The plain kind value stays readable beside it, as the row for
  // /wallets/new in kEveryRoute shows.
  EXPECT_TRUE(resolveLocation(QStringLiteral("/wallets/new?kind=drawer"))->args.flag(QStringLiteral("drawer")));
  EXPECT_FALSE(resolveLocation(QStringLiteral("/wallets/new?kind=bank"))->args.flag(QStringLiteral("drawer")));
  // lineKind is derived from kind and is not always the same word: repaid_in maps to given, while
  // taken stays taken. Both are checked because a plain copy of kind would pass the second case
  // and fail this one.
  EXPECT_EQ(resolveLocation(QStringLiteral("/loan/p1/money?kind=repaid_in"))->args.str(QStringLiteral("lineKind")),
            QStringLiteral("given"));
  EXPECT_EQ(resolveLocation(QStringLiteral("/loan/p1/money?kind=taken"))->args.str(QStringLiteral("lineKind")),
            QStringLiteral("taken"));
  // The short word used in the link is translated to the name the screen expects, so give becomes
  // willGive. Unknown words fall back to all, as the next check shows with x, and dead passes
  // unchanged in kEveryRoute.
  EXPECT_EQ(resolveLocation(QStringLiteral("/loans?who=give"))->args.str(QStringLiteral("who")), QStringLiteral("willGive"));
  EXPECT_EQ(resolveLocation(QStringLiteral("/loans?who=x"))->args.str(QStringLiteral("who")), QStringLiteral("all"));
}

// The word bazaar in the supplier position is special on the payment routes. It becomes a flag,
// and supplierId is left out so that nothing looks up a supplier with that id. An ordinary id such
// as s9 is handed over as supplierId instead.
TEST(RouteTable, OpenMarketSupplierIds) {
  auto pay = resolveLocation(QStringLiteral("/supplier/bazaar/payment/p1"));
  EXPECT_EQ(pay->screenId(), QStringLiteral("SupplierPaymentViewScreen"));
  EXPECT_TRUE(pay->args.flag(QStringLiteral("bazaar")));
  // Absence matters here, not just a different value: a reader that tests for supplierId must see
  // none for the open market.
  EXPECT_FALSE(pay->args.has(QStringLiteral("supplierId")));
  EXPECT_EQ(pay->args.str(QStringLiteral("pid")), QStringLiteral("p1"));
  auto edit = resolveLocation(QStringLiteral("/supplier/s9/payment/p1/edit"));
  EXPECT_EQ(edit->args.str(QStringLiteral("supplierId")), QStringLiteral("s9"));
  // Other routes under /supplier/:id pass "bazaar" through as an id.
  EXPECT_EQ(resolveLocation(QStringLiteral("/supplier/bazaar/pay"))->args.str(QStringLiteral("id")), QStringLiteral("bazaar"));
}

// The three query values are folded into one map named filter, which is built only when both dates
// are given. The map also carries values that are not in the location: period is custom and limit
// is 25.
TEST(RouteTable, TopProductsFilterNeedsBothDates) {
  auto m = resolveLocation(QStringLiteral("/insights/products?from=2024-01-01&to=2024-01-31&rank=qty"));
  const QVariantMap f = m->args.raw(QStringLiteral("filter")).toMap();
  EXPECT_EQ(f.value(QStringLiteral("period")).toString(), QStringLiteral("custom"));
  EXPECT_EQ(f.value(QStringLiteral("rank")).toString(), QStringLiteral("qty"));
  EXPECT_EQ(f.value(QStringLiteral("limit")).toInt(), 25);
  EXPECT_EQ(f.value(QStringLiteral("from")).toDateTime().date(), QDate(2024, 1, 1));
  // An unknown rank falls back to money and the rest of the filter is kept, so a misspelt rank
  // does not throw away the date range.
  EXPECT_EQ(resolveLocation(QStringLiteral("/insights/products?from=2024-01-01&to=2024-01-31&rank=zzz"))
                ->args.raw(QStringLiteral("filter")).toMap().value(QStringLiteral("rank")).toString(),
            QStringLiteral("money"));
  // A single date leaves the filter out altogether, so has() is false and no half-open range
  // reaches the screen.
  EXPECT_FALSE(resolveLocation(QStringLiteral("/insights/products?from=2024-01-01"))->args.has(QStringLiteral("filter")));
}

// A focus target exists only when kind and id are both present and the kind is not empty. Half a
// target would point at nothing, so focus() returns an empty optional for it.
TEST(RouteTable, FocusTargetNeedsBothKeys) {
  EXPECT_EQ(resolveLocation(QStringLiteral("/ledger/k1?fk=entry&fid=e1"))->args.focus(),
            (FocusTarget{QStringLiteral("entry"), QStringLiteral("e1")}));
  EXPECT_FALSE(resolveLocation(QStringLiteral("/ledger/k1?fk=entry"))->args.focus().has_value());
  // The key is present but its value is empty, which counts the same as a missing key.
  EXPECT_FALSE(resolveLocation(QStringLiteral("/ledger/k1?fk=&fid=e1"))->args.focus().has_value());
  EXPECT_EQ((FocusTarget{QStringLiteral("entry"), QStringLiteral("e1")}).toString(), QStringLiteral("FocusTarget(entry, e1)"));
}

// focusLocation takes the base location, then the id, then the kind, although the query it writes
// puts the kind (fk) before the id (fid). Its output must come back unchanged through
// resolveLocation and focus(), whatever characters the id holds.
TEST(RouteTable, FocusLocationRoundTrips) {
  // With an empty id there is nothing to focus, so the base comes back untouched, without a
  // question mark or a lone fk key.
  EXPECT_EQ(focusLocation(QStringLiteral("/team"), QString(), QStringLiteral("member")), QStringLiteral("/team"));
  // Both special characters would damage the query if written raw. The space becomes %20, and the
  // ampersand becomes %26, since otherwise the id would end at "e 1".
  EXPECT_EQ(focusLocation(QStringLiteral("/ledger/k1"), QStringLiteral("e 1&x"), QStringLiteral("entry")),
            QStringLiteral("/ledger/k1?fk=entry&fid=e%201%26x"));
  // Encoded as a URI component: the marks !*'()~ stay, a slash and non-ASCII are escaped.
  EXPECT_EQ(focusLocation(QStringLiteral("/product/p1"), QString::fromUtf8("v(1)!*'~/\xc3\xa9+"), QStringLiteral("variant")),
            QStringLiteral("/product/p1?fk=variant&fid=v(1)!*'~%2F%C3%A9%2B"));
  // Reads the encoded text above back to the original id. The plus is the delicate one: a bare
  // plus in a query decodes to a space, so it survives only because it was written as %2B.
  EXPECT_EQ(resolveLocation(QStringLiteral("/product/p1?fk=variant&fid=v(1)!*'~%2F%C3%A9%2B"))->args.focus()->id,
            QString::fromUtf8("v(1)!*'~/\xc3\xa9+"));
  // The base already has a query here, so the focus keys must be joined with an ampersand. A
  // second question mark would become part of the value of open and the focus would be lost.
  const QString loc = focusLocation(QStringLiteral("/ledger/k1?open=notes"), QStringLiteral("e 1&x"), QStringLiteral("entry"));
  EXPECT_TRUE(loc.startsWith(QStringLiteral("/ledger/k1?open=notes&fk=")));
  auto m = resolveLocation(loc);
  EXPECT_EQ(m->args.focus()->id, QStringLiteral("e 1&x"));
  // The key that was in the base before must still be readable after the focus keys are added.
  EXPECT_EQ(m->args.str(QStringLiteral("open")), QStringLiteral("notes"));
}

// The second parameter of resolveLocation is an untyped extra handed over by the caller. Each
// route checks the type it wants and treats anything else as if no extra had been given, so the
// screen gets an empty list or a default and the route still resolves.
TEST(RouteTable, ExtrasOfTheWrongTypeCountAsAbsent) {
  // No extra is passed at all, and the block editor then treats the block as new.
  EXPECT_TRUE(resolveLocation(QStringLiteral("/home-layout/block"))->args.flag(QStringLiteral("isNew")));
  // The number 42 is not a string list, so doorIds is empty; the list holding d1 in the next check
  // passes through unchanged.
  EXPECT_EQ(resolveLocation(QStringLiteral("/home-layout/add"), QVariant(42))->args.list(QStringLiteral("doorIds")), QStringList());
  EXPECT_EQ(resolveLocation(QStringLiteral("/home-layout/add"), QVariant(QStringList{QStringLiteral("d1")}))
                ->args.list(QStringLiteral("doorIds")),
            QStringList{QStringLiteral("d1")});
  QVariantMap line{{QStringLiteral("productId"), QStringLiteral("p1")}, {QStringLiteral("qty"), 2.5}};
  // The list mixes one proper line with the number 7. Filtering works per element, so the 7 is
  // dropped and the valid line stays, which gives a size of 1 below. The query is read
  // independently of the extra, so bazaar=1 still counts.
  auto stock = resolveLocation(QStringLiteral("/products/stock-in?bazaar=1"), QVariantList{line, QVariant(7)});
  EXPECT_EQ(stock->args.raw(QStringLiteral("lines")).toList().size(), 1);
  EXPECT_TRUE(stock->args.flag(QStringLiteral("bazaar")));
  // A string in place of a list gives zero lines, not one line made from the text.
  EXPECT_EQ(resolveLocation(QStringLiteral("/products/stock-in"), QStringLiteral("junk"))->args.raw(QStringLiteral("lines")).toList().size(), 0);
}

// The guard's verdicts.
TEST(RouteGuard, VerdictTable) {
  struct Case {
    // Empty means that no mode is known, which is different from a mode with some other name. With
    // no mode even a signed-in user is sent to the splash screen.
    std::optional<QString> mode;
    bool signedIn;
    DesktopRouteVerdict verdict;
  };
  const Case cases[] = {
      {std::nullopt, false, DesktopRouteVerdict::toSplash},
      {QStringLiteral("shopkeeper"), false, DesktopRouteVerdict::toSplash},
      {std::nullopt, true, DesktopRouteVerdict::toSplash},
      {QStringLiteral("customer"), true, DesktopRouteVerdict::toBlocked},
      {QStringLiteral("customer"), false, DesktopRouteVerdict::toSplash},
      {QStringLiteral("shopkeeper"), true, DesktopRouteVerdict::allow},
      {QStringLiteral("employee"), true, DesktopRouteVerdict::allow},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopRouteVerdict(c.mode, c.signedIn), c.verdict);
}

// Runs the guard against one source whose answer changes from row to row. The outcome depends on
// the path and the current verdict, while a query in the location has no influence.
TEST(RouteGuard, RedirectsByPathOnly) {
  // Clears whatever source is set, so the check below sees the state with none installed and does
  // not depend on which tests ran earlier.
  setDesktopVerdictSource({});
  EXPECT_FALSE(desktopGateRedirect(QStringLiteral("/ledger/k1")).has_value());  // not installed yet: all pass

  DesktopRouteVerdict verdict = DesktopRouteVerdict::toBlocked;
  int asked = 0;
  // The callback captures locals by reference. Changing verdict in the loop is therefore enough to
  // change the next answer without installing a new source, but the callback must not outlive this
  // function.
  setDesktopVerdictSource([&] {
    ++asked;
    return verdict;
  });
  struct Case {
    const char* location;
    DesktopRouteVerdict verdict;
    const char* expected;  // nullptr: not redirected
  };
  // The rows pair each redirecting verdict with guarded and open paths. /two-factor is guarded
  // although it sounds like a sign-in page, and /splash?next=/ stays open because the query is
  // removed before the path is compared.
  const Case cases[] = {
      {"/", DesktopRouteVerdict::toBlocked, "/access-blocked"},
      {"/khatas", DesktopRouteVerdict::toBlocked, "/access-blocked"},
      {"/customer-pay", DesktopRouteVerdict::toBlocked, "/access-blocked"},
      {"/login", DesktopRouteVerdict::toBlocked, nullptr},
      {"/signup", DesktopRouteVerdict::toBlocked, nullptr},
      {"/access-blocked?from=x", DesktopRouteVerdict::toBlocked, nullptr},
      {"/ledger/k1", DesktopRouteVerdict::toSplash, "/splash"},
      {"/qr-login", DesktopRouteVerdict::toSplash, nullptr},
      {"/otp", DesktopRouteVerdict::toSplash, nullptr},
      {"/splash?next=/", DesktopRouteVerdict::toSplash, nullptr},
      {"/two-factor", DesktopRouteVerdict::toSplash, "/splash"},
      {"/settings", DesktopRouteVerdict::allow, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    // Has to be set before the guard is asked, because the callback reads it at the moment of the
    // call.
    verdict = c.verdict;
    auto r = desktopGateRedirect(QString::fromUtf8(c.location));
    if (c.expected) {
      // An empty result does not equal any string, so a missing redirect fails here as well as a
      // wrong target.
      EXPECT_EQ(r, QString::fromUtf8(c.expected));
    } else {
      EXPECT_FALSE(r.has_value());
    }
    // Both targets are open paths: a redirect never redirects again.
    if (r) {
      // The same verdict is still in force, so this shows the target is open under the very answer
      // that caused the redirect. If /access-blocked were guarded, a blocked user would be sent to
      // it without end.
      EXPECT_FALSE(desktopGateRedirect(*r).has_value());
    }
  }
  // Shows that the installed source was really consulted. Rows that expect no redirect would pass
  // even if it were ignored.
  EXPECT_GT(asked, 0);
  // Drops the callback before asked and verdict go out of scope. The checks in this test are all
  // EXPECT and not ASSERT, so a failed one cannot return early and skip this line.
  setDesktopVerdictSource({});
}

}  // namespace

namespace {

// A path and a query decode the plus sign differently. In the path a+b%2Fc becomes a+b/c: the plus
// stays, and the escaped slash is decoded only after the path is split, so it does not start a new
// segment. In the query x+y%2Bz becomes "x y+z", which requires turning plus into a space before
// decoding %2B; the other order would give two spaces.
TEST(RouteTable, PlusIsASpaceOnlyInTheQuery) {
  auto m = resolveLocation(QStringLiteral("/party/a+b%2Fc/edit?kind=x+y%2Bz"));
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->args.str(QStringLiteral("id")), QStringLiteral("a+b/c"));
  EXPECT_EQ(m->args.str(QStringLiteral("kind")), QStringLiteral("x y+z"));
}

}  // namespace

namespace {

// The nine sign-in and start-up paths pass without the verdict even being asked;
// anything merely similar to them is guarded.
TEST(RouteGuard, OpenPathsAreExactAndSkipTheVerdict) {
  int asked = 0;
  // Answers toSplash, the verdict that would redirect any guarded path, so an open path that lost
  // its exemption would show up both as a redirect and in the counter.
  setDesktopVerdictSource([&] {
    ++asked;
    return DesktopRouteVerdict::toSplash;
  });
  // The last two entries repeat open paths with a query and a fragment, since both must be removed
  // before the exact comparison.
  for (const char* open : {"/splash", "/login", "/signup", "/otp", "/forgot", "/recover", "/mfa-verify", "/qr-login",
                           "/access-blocked", "/create-business", "/otp?phone=1", "/login#top"}) {
    SCOPED_TRACE(open);
    EXPECT_FALSE(desktopGateRedirect(QString::fromUtf8(open)).has_value());
  }
  // No redirect alone would not prove this, because a source that allows everything gives the same
  // result. The count shows that open paths return before the source is called, so they work even
  // while no verdict can be worked out.
  EXPECT_EQ(asked, 0);
  // Each of the first four is close to an open path in one way: letter case, a longer word, or an
  // added segment. A prefix test or a comparison that ignores case would let them through. The
  // guard works on the text of the path alone, so it also redirects locations such as /Login that
  // match no route.
  for (const char* guarded : {"/Login", "/forgotten", "/splash/x", "/create-business/x", "/customer"}) {
    SCOPED_TRACE(guarded);
    EXPECT_EQ(desktopGateRedirect(QString::fromUtf8(guarded)), QStringLiteral("/splash"));
  }
  // Five guarded paths and five calls: the source is asked once per check and its answer is not
  // kept for the next one.
  EXPECT_EQ(asked, 5);
  // The callback refers to the local counter, so it has to be removed before the function returns.
  setDesktopVerdictSource({});
}

}  // namespace
