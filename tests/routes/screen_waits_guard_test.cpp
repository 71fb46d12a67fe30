// Every screen action that waits and then writes, found in the screens' own sources,
// has its case in the tables of waits (the world moved while it waits), or is named
// below with why what it writes does not stand on what it read before the wait. A new
// wait in a screen fails here until it has one or the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "screen_waits_sites.h"

namespace qirvane {
namespace {

// The check runs on source text: testing it starts no screen and no database. The repositories'
// headers give the names of writing calls, the feature sources are scanned for functions that wait
// and then make one, and the keys found are held against the hand-kept lists in both directions.
// The paths all hang from this root, worked out from where this file was compiled:
// /w/tests/routes/screen_waits_guard_test.cpp gives /w/tests/routes/../.., which is /w. So the
// source tree must still stand there when the test runs, and moving this file to another depth
// means changing the "../..".
const std::filesystem::path kTree = std::filesystem::path(__FILE__).parent_path() / "../..";

// Each site and the case that moves the world while it waits: a row's name in a table of
// waits ("reminder_delete"), or a test's own name.
const std::map<std::string, std::string> kCases = {
    {"employees/employee_detail_screen.cpp: EmployeeDetailScreen::deleteLine", "employee_list_line_delete"},
    {"tools/investor_detail_screen.cpp: InvestorDetailScreen::openLineMenu", "investor_list_line_delete"},
    {"employees/employee_txn_detail_screen.cpp: EmployeeTxnDetailScreen::removeTask", "employee_line_delete"},
    {"tools/investor_txn_detail_screen.cpp: InvestorTxnDetailScreen::removeTask", "investor_line_delete"},
    {"tools/zakat_screen.cpp: runZakatDelete", "zakat_delete"},
    {"common/comms/complaint_pieces.cpp: showComplaintStatusSheet", "complaint_status_sheet"},
    {"common/khata/khata_quick_view.cpp: changeDueFlow", "ThePickedDateWritesNothingAndSaysWhyWhenTheWorldMoved"},
    {"common/people/quick_employee_login.cpp: showQuickAddEmployee", "TheQuickLoginsPageClosedWhileTheBackendAnswersStillLinksTheRecord"},
    {"common/people/customer_visibility.cpp: openCustomerVisibilitySheet", "AnAlertSwitchKeepsAnotherKindChangedMeanwhile"},
    {"comms/chat_screen.cpp: ChatScreen::toggleBlockTask", "chat_block"},
    {"comms/complaint_detail_screen.cpp: ComplaintDetailScreen::deleteTask", "complaint_delete"},
    {"comms/group_detail_screen.cpp: GroupDetailScreen::deleteTask", "group_delete"},
    {"comms/group_detail_screen.cpp: GroupDetailScreen::removeTask", "group_member_remove"},
    {"comms/group_detail_screen.cpp: GroupDetailScreen::renameTask", "group_rename"},
    {"comms/offer_screens.cpp: OffersScreen::notifyTask", "offer_notify"},
    {"comms/tags_manager_screen.cpp: TagsManagerScreen::deleteTask", "groups_list_delete"},
    {"employees/attendance_screen.cpp: AttendanceScreen::addSession", "add_punch"},
    {"employees/attendance_screen.cpp: AttendanceScreen::copyYesterday", "yesterday_midnight"},
    {"employees/attendance_screen.cpp: AttendanceScreen::editSessionTime", "edit_punch"},
    {"employees/attendance_screen.cpp: AttendanceScreen::hours", "HoursChosenAcrossMidnightGoToTheirDay"},
    {"employees/employee_detail_actions.cpp: EmployeeDetailScreen::correctBalance", "employee_correct_balance"},
    {"employees/employee_detail_actions.cpp: EmployeeDetailScreen::deleteEmployee", "employee_delete"},
    {"employees/employee_detail_actions.cpp: EmployeeDetailScreen::leftJob", "employee_left_job"},
    {"expenses/expense_categories_screen.cpp: ExpenseCategoriesScreen::deleteTask", "expense_category_delete"},
    {"expenses/expenses_screen.cpp: deleteExpenseTask", "expense_delete"},
    {"history/trash_screen.cpp: trashRunArm", "DeleteForeverOfRowsRestoredMeanwhileSaysNothingWasDeleted"},
    {"ledger/entry_detail_screen.cpp: EntryDetailScreen::runDelete", "khata_entry_delete"},
    {"ledger/ledger_menu.cpp: trashKhata", "khata_trash"},
    {"loans/loan_adjust_screens.cpp: LoanWriteOffScreen::confirm", "loan_write_off"},
    {"loans/loan_detail_screen.cpp: LoanDetailScreen::correctBalance", "loan_correct_balance"},
    {"loans/loan_detail_screen.cpp: LoanDetailScreen::deletePerson", "loan_delete"},
    {"loans/loan_entry_view_screen.cpp: LoanEntryViewScreen::remove", "loan_line_delete"},
    {"parties/customer_detail_actions.cpp: CustomerDetailScreen::deleteParty", "customer_delete"},
    {"payments/payment_methods_screen.cpp: PaymentMethodsScreen::askDelete", "payment_method_delete"},
    {"products/product_detail_screen.cpp: ProductDetailScreen::deleteProduct", "product_delete"},
    {"reminders/reminder_detail_screen.cpp: confirmDeleteTask", "reminder_delete"},
    {"stock/stock_history_screen.cpp: StockHistoryScreen::openDetail", "stock_transfer_undo"},
    {"stock/stock_movement_detail.cpp: StockMovementDetail::takeBackTask", "stock_transfer_take_back"},
    {"suppliers/purchase_edit_door.cpp: confirmDeletePayment", "supplier_payment_delete"},
    {"suppliers/supplier_detail_actions.cpp: SupplierDetailScreen::deleteCorrectionTask", "supplier_correction_remove"},
    {"suppliers/supplier_detail_actions.cpp: SupplierDetailScreen::editCorrectionTask", "supplier_correction_edit"},
    {"suppliers/supplier_detail_actions.cpp: SupplierDetailScreen::openingDateTask", "supplier_opening_date"},
    {"suppliers/supplier_detail_actions.cpp: SupplierDetailScreen::removeOpeningTask", "supplier_opening_remove"},
    {"team/employee_form_screen.cpp: save", "TheEmployeePanelClosedMidSaveStillStoresTheScope"},
    {"tools/investor_detail_screen.cpp: InvestorDetailScreen::deleteInvestor", "investor_detail_delete"},
    {"tools/investor_form_screen.cpp: InvestorFormScreen::deleteInvestor", "investor_delete"},
    {"tools/profit_split_screens.cpp: psDelete", "profit_split_delete"},
    {"wallets/wallet_detail_actions.cpp: WalletDetailScreen::pickOpeningDateTask", "wallet_opening_date"},
    {"wallets/wallet_detail_actions.cpp: WalletDetailScreen::removeOpeningTask", "wallet_opening_remove"},
    {"wallets/wallet_detail_actions.cpp: WalletDetailScreen::trashTask", "wallet_delete_with_code"},
    {"expenses/expense_detail_screen.cpp: ExpenseDetailScreen::deleteTask", "expense_detail_delete"},
    {"expenses/expense_recurring_screens.cpp: ExpenseRecurringScreen::deleteTask", "repeating_expense_delete"},
    {"wallets/wallet_tx_detail_screen.cpp: WalletTxDetailScreen::removeTask", "wallet_entry_delete"},
    {"wallets/wallet_detail_actions.cpp: WalletDetailScreen::deleteTxTask", "wallet_list_entry_delete"},
    {"suppliers/purchase_edit_door.cpp: confirmDeleteBill", "supplier_bill_delete"},
    {"comms/chat_screen.cpp: ChatScreen::reportTask", "chat_report"},
    {"comms/sections_manager_screen.cpp: SectionsManagerScreen::nameTask", "section_rename"},
    {"comms/tags_manager_screen.cpp: TagsManagerScreen::nameTask", "groups_list_rename"},
    {"tools/investor_profit_screen.cpp: InvestorProfitScreen::persistAsking", "profit_split_save"},
    {"team/employee_form_screen.cpp: deleteForever", "DeleteForeverEndsAsTheWorldStandsWhenTheBackendAnswers"},
    {"employees/attendance_screen.cpp: AttendanceScreen::clearEveryone", "attendance_clear_day"},
    {"employees/attendance_screen.cpp: AttendanceScreen::weekOffForAll", "attendance_week_off_all"},
    {"employees/attendance_screen.cpp: AttendanceScreen::rowMenu", "attendance_row_menu"},
    {"employees/attendance_screen.cpp: AttendanceScreen::editTimes", "attendance_times_sheet"},
    {"comms/sections_manager_screen.cpp: SectionsManagerScreen::deleteTask", "section_delete"},
    {"comms/sections_manager_screen.cpp: SectionsManagerScreen::membersTask", "section_members"},
    {"comms/group_detail_screen.cpp: GroupDetailScreen::addTask", "group_members_add"},
    {"employees/employee_txn_detail_screen.cpp: EmployeeTxnDetailScreen::editCorrection", "employee_correction_edit"},
    {"products/products_screen_bulk.cpp: ProductsScreen::bulkDelete", "products_bulk_delete"},
    {"products/products_screen_bulk.cpp: ProductsScreen::bulkMoveToFolder", "products_bulk_move"},
    {"products/product_folder_menu.cpp: deleteProductFolder", "product_folder_delete"},
    {"products/product_folder_menu.cpp: moveProductFolder", "product_folder_move"},
    {"stock/bare_stock_in_screen.cpp: makeBillTask", "stock_in_make_bill"},
    {"wallets/wallet_detail_actions.cpp: WalletDetailScreen::openingSheetTask", "wallet_opening_sheet"},
    {"wallets/wallet_form_screen.cpp: WalletFormScreen::saveTask", "ADrawerMadeElsewhereWhileItsQuestionStandsIsAskedAbout"},
    {"suppliers/supplier_purchase_save.cpp: SupplierPurchaseScreen::saveTask", "ABillsPaymentGoneWhileItsRemovalIsAskedLeavesTheBillSaved"},
    {"products/products_screen_bulk.cpp: ProductsScreen::openBulkSheet", "products_bulk_showcase"},
    {"stock/stock_in_item_variants.cpp: StockInItemScreen::killVariant", "stock_in_variant_delete"},
    {"products/product_variations_manager_screen.cpp: ProductVariationsManagerScreen::remove", "variation_kind_delete"},
    {"products/product_variations_manager_screen.cpp: ProductVariationsManagerScreen::rename", "variation_kind_rename"},
    {"suppliers/supplier_detail_menu.cpp: supMenuRemind", "supplier_remind"},
    {"khatas/khatas_screen_select.cpp: KhatasScreen::deleteSelected", "board_delete_selected"},
    {"khatas/khatas_screen_select.cpp: KhatasScreen::addSelectedToGroup", "board_add_to_group_khata_gone"},
    {"khatas/khata_groups_screens.cpp: KhataGroupDetailScreen::changeMembers", "group_remove_khatas"},
    {"khatas/khata_groups_screens.cpp: KhataGroupDetailScreen::openMenu", "group_hide_khata_group"},
    {"khatas/khata_groups_screens.cpp: KhataGroupDetailScreen::remove", "group_delete_khata_group"},
    {"khatas/khata_groups_screens.cpp: KhataGroupDetailScreen::removeKhata", "group_remove_one_khata"},
    {"khatas/khata_groups_screens.cpp: KhataGroupDetailScreen::rename", "group_rename_khata_group"},
    {"new_khata/installment_planner_screen.cpp: InstallmentPlannerScreen::cancelPlan", "installment_plan_cancel"},
    {"parties/party_roster.cpp: PartyRosterBody::runDelete", "roster_delete_selected"},
    {"parties/party_roster.cpp: PartyRosterBody::runGroup", "roster_add_to_group"},
    {"ledger/ledger_details.cpp: LedgerDetailsCard::addGuarantor", "khata_guarantor_add"},
    {"ledger/ledger_details.cpp: LedgerDetailsCard::removeGuarantor", "khata_guarantor_remove"},
    {"parties/party_form_save.cpp: PartyFormScreen::runSave", "RestoreTakesTheCustomerAsHeStandsWhenTheAnswerComes"},
    {"parties/customer_detail_actions.cpp: CustomerDetailScreen::removePartyImage", "customer_photo_remove"},
    {"parties/customer_detail_actions.cpp: CustomerDetailScreen::openAlertsSheet", "customer_alerts_switch"},
    {"parties/customer_detail_tabs.cpp: editReview", "customer_review_edit"},
    {"loans/loan_guarantors_sheet.cpp: LoanGuarantorsSheet::pickGuarantor", "loan_guarantor_add"},
    {"khatas/khata_export_sheet.cpp: showKhataExportSheet", "khata_export_sheet_untouched"},
    {"common/khata/khata_calls.cpp: showNextCallSheet", "khata_next_call"},
    {"common/documents/signature_manager.cpp: manageMySignature", "ASignatureRemovedTakesOnlyTheOneTheSheetShowed"},
    {"settings/recovery_sheet.cpp: RecoverySheet::verifyCode", "RecoverySheetClosedWhileTheCodeIsCheckedStillStoresTheAddress"},
    {"common/khata/khata_reminders.cpp: remindKhataOwners", "khata_owners_remind"},
    {"common/stock/variation_picker_sheet.cpp: openAddVariations", "product_add_variations"},
    {"products/product_variations_manager_screen.cpp: ProductVariationTypeFormScreen::render", "variation_value_rename"},
    {"stock/stock_in_item_variants.cpp: StockInItemScreen::editVariantBarcode", "stock_in_variant_barcode"},
    {"stock/stock_in_item_variants.cpp: StockInItemScreen::openVarPicker", "stock_in_variation_pick"},
    {"suppliers/supplier_opening_sheet.cpp: showSupplierCorrectBalanceSheet", "supplier_correct_balance"},
    {"comms/broadcast_screen.cpp: CommsScreen::sendTask", "broadcast_group_send"},
    {"comms/chat_screen.cpp: ChatScreen::offerCreateLogin", "chat_login_offer"},
    {"comms/chat_screen.cpp: ChatScreen::sendImageTask", "chat_photo_send"},
    {"history/ready_docs_screen.cpp: readyDocDownloadTask", "ready_document_download"},
};

// Shared by the forms that let the user add a field of his own, so that they all give one reason.
// It holds only while such a form writes nothing but the answer to its question. A form that
// starts to mix in something read before the wait, a list of fields for instance, needs a case in
// kCases instead of this text.
const char* const kNewFieldFromTheAnswer =
    "its question asks for a new field's name and kind; the new field is written from that answer alone";
// The counterpart for taking such a field off a form. The reason rests on the repository reading
// the field inside the transaction that changes it, so a field changed during the wait is not
// overwritten from an old copy. If stopAutoAddField ever takes the field's values from its caller,
// every entry that uses this text becomes untrue at once, and no assertion here notices, since the
// test never compares the wording of a reason.
const char* const kStopsTheFieldAsItStands =
    "stops the saved field the form's row names: PartyRepo::stopAutoAddField takes the field as it stands in its own "
    "transaction (its row in the repository table), and the form's row goes either way";

// Sites whose write does not stand on what was read before the wait, and why.
const std::map<std::string, std::string> kNoStaleWrite = {
    {"common/stock/save_to_products.cpp: saveLineToProducts", "its sheet writes the new product itself; after its question the sale's lines are read afresh, and EntryRepo::setKhataProducts takes the sale as it stands in its own transaction, a sale gone meanwhile refused in the row-gone words"},
    {"suppliers/supplier_purchase_screen.cpp: SupplierPurchaseScreen::offerSaveToProducts", "its sheet asks for a sale rate; the new product is written from that answer and the line as typed on this page, and nothing is written once the page went"},
    {"history/trash_screen.cpp: TrashScreen::openFilterSheet", "its sheet's answer only sets the page's own filter (setFilter); nothing is written from it"},
    {"employees/employee_profile_form_screen.cpp: EmployeeProfileFormScreen::pickWeekOffs", "the sheet's answer only sets the form's own field (the form's setWeekOffs, not the repository's); the form's Save writes it"},
    {"comms/notification_center.cpp: AlertsDeleteAllButton::run", "its question reads nothing: NotificationRepo::deleteAll takes the user's alerts as they stand at the yes"},
    {"common/khata/khata_quick_view.cpp: showKhataQuickView", "its wait is the quick view itself; what it writes after is the note that the sheet closed, kept for a restart to resume, from nothing it read"},
    {"employees/employee_auto_salary_pass.cpp: postAutoSalaries", "the start-up pass writes the salaries first, in the repository's own transaction; its wait is the push that follows"},
    {"employees/employee_profile_form_screen.cpp: EmployeeProfileFormScreen::addFieldDialog", kNewFieldFromTheAnswer},
    {"employees/employee_profile_form_screen.cpp: EmployeeProfileFormScreen::removeRow", kStopsTheFieldAsItStands},
    {"expenses/expense_recurring_pass.cpp: postRepeatingExpenses", "the start-up pass writes the repeating expenses first, in the repository's own transaction; its wait is the push that follows"},
    {"khatas/khata_groups_screens.cpp: KhataGroupsScreen::createGroup", "its question asks for the new group's name; the group is written from that answer alone"},
    {"parties/customer_detail_actions.cpp: CustomerDetailScreen::changePartyImage", "its wait is the image picker; the picked image is written onto the customer as he stands, in the repository's own transaction, and a customer gone meanwhile is refused"},
    {"portal/product_sheet.cpp: CustomerProductSheet::reportTask", "its question asks for the report's reason; the report is written from that answer alone, and the repository refuses a product the shop took away meanwhile"},
    {"loans/loan_form_screen.cpp: LoanFormScreen::addFieldRow", kNewFieldFromTheAnswer},
    {"loans/loan_form_screen.cpp: LoanFormScreen::removeRow", kStopsTheFieldAsItStands},
    {"more/more_screen.cpp: moreContactWhatsApp", "its wait is the configuration's own fetch (server content kept here); nothing is written from a read"},
    {"more/tap_router.cpp: routeTrayTap", "its waits are the pause for the shop's rows and the page opening; it only navigates"},
    {"new_khata/khata_extra_fields.cpp: NewKhataScreen::addExtraField", kNewFieldFromTheAnswer},
    {"new_khata/khata_extra_fields.cpp: NewKhataScreen::removeExtra", kStopsTheFieldAsItStands},
    {"parties/party_form_save.cpp: PartyFormScreen::askAddField", kNewFieldFromTheAnswer},
    {"parties/party_form_screen.cpp: PartyFormScreen::removeCustomRow", kStopsTheFieldAsItStands},
    {"products/product_form_screen.cpp: ProductFormScreen::promptAddField", kNewFieldFromTheAnswer},
    {"products/product_form_screen.cpp: ProductFormScreen::removeExtra", kStopsTheFieldAsItStands},
    {"stock/stock_in_item_extras.cpp: StockInItemScreen::promptAddFieldTo", kNewFieldFromTheAnswer},
    {"stock/stock_in_item_extras.cpp: StockInItemScreen::removeExtraFrom", kStopsTheFieldAsItStands},
    {"tools/investor_form_screen.cpp: InvestorFormScreen::addFieldRow", kNewFieldFromTheAnswer},
    {"tools/investor_form_screen.cpp: InvestorFormScreen::removeRow", kStopsTheFieldAsItStands},
    {"wallets/wallet_form_screen.cpp: WalletFormScreen::addFieldTask", kNewFieldFromTheAnswer},
    {"wallets/wallet_form_screen.cpp: WalletFormScreen::removeRowTask", kStopsTheFieldAsItStands},
    {"settings/settings_screen.cpp: SettingsScreen::pickCurrency", "its picker's answer is the currency alone; the write takes the business as it stands in its own transaction (a name, phone or logo another device gave it meanwhile stays) and BusinessRepo refuses a business gone meanwhile, said in the row-gone words"},
    {"settings/stamp_maker_screen.cpp: StampMakerScreen::remove", "its question asks whether to remove the business's stamp; the stamp is cleared from the settings as they stand in the write's own transaction (every other setting kept), setBusinessSettingsAs refuses a business gone or a right taken away meanwhile and says so, and a stamp already gone closes the page"},
};

// Sites found waiting and then writing that have no case yet. The list only shrinks: a
// new wait is never added here, it gets its case or its reason.
const std::set<std::string> kNoCaseYet = {
};

// Joins the text of the test sources into one string for plain substring searches. The directory
// iterator promises no order, and none is needed, because a search only asks whether the text
// occurs. Nothing is parsed, so comments and string literals count as much as code does.
std::string testSources() {
  std::string all;
  // Goes down into subfolders, so a test may live in any folder under tests. This form of the
  // iterator throws when the folder can't be opened, which ends the test as a failure instead of
  // returning an empty text.
  for (const auto& e : std::filesystem::recursive_directory_iterator(kTree / "tests")) {
    // The extension carries its dot and is compared exactly, so "a.cpp" and "a.h" are read while
    // "a.cc" or "a.CPP" is passed over. A plain folder name such as "routes" has an empty
    // extension and drops out here too, before anything tries to open it as a file. A test source
    // with another ending has to be added to this condition to be seen.
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::ifstream in(e.path());
    // Made anew for each file. Inserting a buffer that yields no characters sets the stream's fail
    // bit, and a stream shared across the loop would then refuse the text of every file after an
    // empty one.
    std::stringstream text;
    // Copies the whole file in one go, line breaks and quotes included. A file that is empty or
    // didn't open adds an empty string here and raises no error.
    text << in.rdbuf();
    all += text.str();
  }
  return all;
}

// Holds the lists and the code together from both ends: a site found must be listed, and a site
// listed must still be found. Renaming a function or moving its file therefore fails twice. If
// LoanEntryViewScreen::remove became removeLine, the new key would be reported as unlisted and the
// old one as no longer a wait; changing the key in kCases settles both.
TEST(ScreenWaitsGuard, EveryWaitThatWritesHasACaseOrAReason) {
  // These are bare method names with no class in front, and the scan below goes by them. A
  // screen's own method that shares a name with a repository's write can thus make its function a
  // site, which is why pickWeekOffs has an entry in kNoStaleWrite although it calls the form's
  // setWeekOffs.
  const std::set<std::string> writes = test::repositoryWriteNames(kTree / "src/app/core/repos");
  // Checks the scan's input before anything is built on it. Two known writes must be there, and a
  // known read must not, since taking reads for writes would report functions that only wait and
  // then load. It is an ASSERT because the sites worked out from a wrong set of names would bury
  // the cause under a failure for nearly every entry. Renaming one of these three methods means
  // choosing another for this line.
  ASSERT_TRUE(writes.contains("setMembers") && writes.contains("moveToTrash") && !writes.contains("getWallet"))
      << "the repositories' headers were read";
  // A key is the path below src/app/features, a colon and a space, then the function:
  // "tools/zakat_screen.cpp: runZakatDelete" for a free function, with the class in front for a
  // method. Keys are compared as whole strings, so a stray space makes another key. A key names a
  // function and not one wait inside it, so whoever adds a second wait to a listed function must
  // check for himself that its case or reason still covers it.
  const std::set<std::string> sites = test::waitThenWriteSites(kTree / "src/app/features", writes);
  // One site known to exist stands for the whole scan. With an empty set the loop over the sites
  // would pass without checking anything, and the loops over the lists would fail once for each
  // entry, so the test stops here with one clear message. If this method is renamed or stops
  // waiting, put another listed site in its place.
  ASSERT_TRUE(sites.contains("loans/loan_detail_screen.cpp: LoanDetailScreen::deletePerson")) << "the screens were read";
  // Read once, ahead of the loops, because it opens every test source; the loop over kCases then
  // searches the same string for each entry.
  const std::string tests = testSources();
  // EXPECT rather than ASSERT, so one run names every unlisted site and they can be dealt with
  // together. Being in any one of the lists is enough here; being in two is caught further down.
  for (const std::string& site : sites)
    EXPECT_TRUE(kCases.contains(site) || kNoStaleWrite.contains(site) || kNoCaseYet.contains(site))
        << site << " waits and then writes, with no case in the tables of waits and no reason";
  // Now the other direction, from the lists back to the code. A map holds a key once, so a site
  // written twice in the braces of kCases leaves a single entry, and the loop sees only the name
  // that was kept.
  for (const auto& [site, name] : kCases) {
    // An entry goes when its wait goes. Left behind, it would quietly cover a later function of
    // the same name in the same file, whose wait nobody had looked at.
    EXPECT_TRUE(sites.contains(site)) << site << " has a case but is no wait that writes any more";
    EXPECT_TRUE(tests.find('"' + name + '"') != std::string::npos || tests.find(", " + name + ")") != std::string::npos)
        << site << ": no case named " << name;
    // The two lists say opposite things: a case means the write must be tried against a changed
    // world, a reason means it can't depend on what was read earlier. An overlap is the same seen
    // from either side, so the loop over kNoStaleWrite doesn't repeat this check.
    EXPECT_FALSE(kNoStaleWrite.contains(site)) << site << " has a case and a reason";
  }
  // Only the key is checked. The reason is written for people, so a change to a listed function
  // that keeps its wait leaves the old reason passing; read it again whenever such a function is
  // edited.
  for (const auto& [site, why] : kNoStaleWrite) EXPECT_TRUE(sites.contains(site)) << site << " is named but is no wait that writes any more";
  // The list is empty at present, so this body doesn't run. It stays to keep the list honest
  // should it hold anything.
  for (const std::string& site : kNoCaseYet) {
    // A site whose wait was taken out, or whose function was renamed, has to leave this list as
    // well.
    EXPECT_TRUE(sites.contains(site)) << site << " is named but is no wait that writes any more";
    // Makes settling a site a move and not a copy. Adding its case to kCases while its key still
    // stands in kNoCaseYet fails here until the key is taken out.
    EXPECT_FALSE(kCases.contains(site) || kNoStaleWrite.contains(site)) << site << " has its case or reason: take it off the list";
  }
}

}  // namespace
}  // namespace qirvane
