/*
 * Holds two catalogs of keys, one for what a staff member may do and one for actions that can need
 * approval, and works out from a membership row what its member is allowed. The group and key
 * lists are flattened from the catalogs, so an item added to an area appears in them as well.
 * Grants are texts in a JSON object on the row, read through decodePerms(). The checks keep no
 * state: they judge just the mode and row handed to them, so callers have to pass current ones. An
 * owner's row passes the right checks without a single grant.
 */
#include "core/auth/permissions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>

#include "core/account/app_mode.h"
#include "db/tables/business_members.h"

namespace qirvane {

using namespace Qt::StringLiterals;

namespace {

// The rights catalog nests areas, groups and items. An item is its key, its English label and its
// Roman Urdu label, in that order. The key is the name under which a grant is stored in a member's
// JSON, so renaming one here leaves grants saved under the old name without effect. The checks
// never read the labels.
const QList<PermArea>& permPermissionAreas() {
  // Filled on the first call and kept until the process ends, so the returned reference stays
  // valid; C++ guarantees a single initialisation even with several threads. The order of areas,
  // groups and items written here is also the order of kPermissionGroups() and kAllPermKeys(), so
  // moving an item moves it in those lists too.
  static const QList<PermArea> areas = {
      PermArea{u"khata"_s, u"book"_s, u"Khata"_s, u"Khata"_s, {
          PermGroup{u"Entries"_s, u"Entries"_s, {
              PermInfo{u"add_entry"_s, u"Add entry"_s, u"Entry shamil karein"_s},
              PermInfo{u"edit_entry"_s, u"Edit entry"_s, u"Entry theek karein"_s},
              PermInfo{u"delete_entry"_s, u"Move entry to trash"_s, u"Entry trash mein bhejein"_s},
              PermInfo{u"access_trash"_s, u"Open & restore trash"_s, u"Trash khol/restore karein"_s},
          }},
          PermGroup{u"Khatas"_s, u"Khate"_s, {
              PermInfo{u"add_khata"_s, u"Add khata"_s, u"Naya khata"_s},
              PermInfo{u"edit_khata"_s, u"Edit khata"_s, u"Khata theek karein"_s},
              PermInfo{u"delete_khata"_s, u"Delete khata"_s, u"Khata delete karein"_s},
              PermInfo{u"view_private_notes"_s, u"See private khata notes"_s, u"Private khata note dekhein"_s},
              PermInfo{u"manage_khata_groups"_s, u"Manage khata groups"_s, u"Khata groups manage karein"_s},
              PermInfo{u"view_calls"_s, u"See today's calls list"_s, u"Aaj ki calls dekhein"_s},
              PermInfo{u"log_calls"_s, u"Record call result & promise"_s, u"Call ka result & wada likhein"_s},
              PermInfo{u"close_khata"_s, u"Close & reopen khata"_s, u"Khata band karein & dobara kholein"_s},
          }},
          PermGroup{u"Payments"_s, u"Payment"_s, {
              PermInfo{u"confirm_payments"_s, u"Confirm payments"_s, u"Payment confirm karein"_s},
              PermInfo{u"manage_payment_methods"_s, u"Manage payment methods"_s, u"Payment methods manage karein"_s},
          }},
          PermGroup{u"Installments & guarantors"_s, u"Qist & zamin"_s, {
              PermInfo{u"manage_installments"_s, u"Installment plans"_s, u"Qist plans"_s},
              PermInfo{u"manage_guarantors"_s, u"Guarantors"_s, u"Zamin"_s},
          }},
          PermGroup{u"Money on these screens"_s, u"In screens ki raqam"_s, {
              PermInfo{u"view_balances"_s, u"Customer & khata balances"_s, u"Customer & khata balance"_s},
              PermInfo{u"view_khata_count"_s, u"Total khatas count (Khatas tab)"_s, u"Khaton ki total ginti (Khatas tab)"_s},
              PermInfo{u"view_totals"_s, u"Sales totals (Home)"_s, u"Sales total (Home)"_s},
              PermInfo{u"view_receivable_total"_s, u"Total receivable"_s, u"Total lena"_s},
              PermInfo{u"view_overdue_total"_s, u"Overdue total"_s, u"Overdue total"_s},
          }},
      }, u"udhaar hisaab ledger entry qist zamin lena dena trash calls wasooli receivable overdue balance"_s},
      PermArea{u"customers"_s, u"people"_s, u"Customers"_s, u"Customer"_s, {
          PermGroup{u"Customers"_s, u"Customer"_s, {
              PermInfo{u"add_customer"_s, u"Add customer"_s, u"Naya customer"_s},
              PermInfo{u"edit_customer"_s, u"Edit customer"_s, u"Customer theek karein"_s},
              PermInfo{u"delete_customer"_s, u"Delete customer"_s, u"Customer delete karein"_s},
              PermInfo{u"search_customers"_s, u"Search customers"_s, u"Customer search karein"_s},
              PermInfo{u"rate_customer"_s, u"Rate / review customer"_s, u"Customer rating dein"_s},
              PermInfo{u"create_customer_login"_s, u"Create customer app login"_s, u"Customer app login banayein"_s},
              PermInfo{u"view_customer_contact"_s, u"See phone & contact"_s, u"Phone & contact dekhein"_s},
          }},
          PermGroup{u"Groups & count"_s, u"Groups & ginti"_s, {
              PermInfo{u"manage_tags"_s, u"Manage customer groups"_s, u"Customer groups manage karein"_s},
              PermInfo{u"view_customer_count"_s, u"Total customers count (Customers tab)"_s, u"Customers ki total ginti (Customers tab)"_s},
          }},
      }, u"party log phone number whatsapp contact tag group rating login assigned scope"_s},
      PermArea{u"stock"_s, u"inventory"_s, u"Stock"_s, u"Stock"_s, {
          PermGroup{u"See stock"_s, u"Stock dekhein"_s, {
              PermInfo{u"view_products"_s, u"See products"_s, u"Products dekhein"_s},
              PermInfo{u"view_stock_history"_s, u"See stock in and out history"_s, u"Stock history dekhein"_s},
              PermInfo{u"view_supplier_name"_s, u"See which supplier it came from"_s, u"Stock par supplier ka naam dekhein"_s},
              PermInfo{u"view_buy_list"_s, u"See the \"What to buy\" list"_s, u"Kya kharidna hai list dekhein"_s},
          }},
          PermGroup{u"Change stock"_s, u"Stock badlein"_s, {
              PermInfo{u"add_product"_s, u"Add a product"_s, u"Naya product"_s},
              PermInfo{u"edit_product"_s, u"Edit a product"_s, u"Product theek karein"_s},
              PermInfo{u"delete_product"_s, u"Delete a product"_s, u"Product delete karein"_s},
              PermInfo{u"manage_stock"_s, u"Add or take out stock"_s, u"Stock manage karein"_s},
              PermInfo{u"pick_supplier"_s, u"Choose the supplier"_s, u"Supplier chunein"_s},
              PermInfo{u"manage_offers"_s, u"Manage offers"_s, u"Offers manage karein"_s},
              PermInfo{u"manage_showcase"_s, u"Manage the online showcase"_s, u"Showcase manage karein"_s},
          }},
          PermGroup{u"Money on stock"_s, u"Stock ka paisa"_s, {
              PermInfo{u"view_cost"_s, u"See stock value"_s, u"Stock value dekhein"_s},
              PermInfo{u"view_buy_rate"_s, u"See the buying rate of an item"_s, u"Kharid rate dekhein"_s},
              PermInfo{u"view_profit"_s, u"See profit on an item"_s, u"Item par munafa dekhein"_s},
          }},
          PermGroup{u"Papers"_s, u"Kaghaz"_s, {
              PermInfo{u"stock_reports"_s, u"Make the Stock Report"_s, u"Stock Report"_s},
          }},
      }, u"product item maal saman barcode rate price kharid cost profit munafa offer discount showcase inventory godown history supplier buy list reorder what to buy"_s},
      PermArea{u"wallets"_s, u"wallet"_s, u"Cash & Bank"_s, u"Cash & Bank"_s, {
          PermGroup{u"Cash & Bank"_s, u"Cash & Bank"_s, {
              PermInfo{u"view_wallets"_s, u"See accounts"_s, u"Accounts dekhein"_s},
              PermInfo{u"view_wallet_total"_s, u"See total balance card"_s, u"Total balance card dekhein"_s},
              PermInfo{u"manage_wallets"_s, u"Add / edit accounts"_s, u"Account add / edit karein"_s},
              PermInfo{u"wallet_manual_txn"_s, u"Money in / out & transfer"_s, u"Paisa in / out & transfer"_s},
              PermInfo{u"wallet_share_details"_s, u"Share account details"_s, u"Account details share karein"_s},
              PermInfo{u"wallet_statements"_s, u"Download statements"_s, u"Statement banayein"_s},
              PermInfo{u"view_wallet_account_details"_s, u"See full account details card"_s, u"Account ki poori details dekhein"_s},
              PermInfo{u"view_wallet_entries"_s, u"See the account's entries"_s, u"Account ki entries dekhein"_s},
              PermInfo{u"view_wallet_entry_amounts"_s, u"See amounts on those entries"_s, u"Entries ki raqam dekhein"_s},
          }},
          PermGroup{u"Which accounts"_s, u"Kaunse account"_s, {
              PermInfo{u"view_wallet_drawer"_s, u"Account list: cash in drawer"_s, u"Account list: cash in drawer"_s},
              PermInfo{u"view_wallet_cash"_s, u"Account list: cash in hand"_s, u"Account list: cash in hand"_s},
              PermInfo{u"view_wallet_other_accounts"_s, u"Account list: all other accounts"_s, u"Account list: baaki sab accounts"_s},
          }},
          PermGroup{u"Account balances"_s, u"Account ka balance"_s, {
              PermInfo{u"view_wallet_drawer_balance"_s, u"Account balance: cash in drawer"_s, u"Account balance: cash in drawer"_s},
              PermInfo{u"view_wallet_cash_balance"_s, u"Account balance: cash in hand"_s, u"Account balance: cash in hand"_s},
              PermInfo{u"view_wallet_balances"_s, u"Account balance: all other accounts"_s, u"Account balance: baaki sab accounts"_s},
          }},
      }, u"account bank cash paisa balance statement transfer jazzcash easypaisa iban khata number wallet golak drawer till counter cash"_s},
      PermArea{u"roznamcha"_s, u"calendar"_s, u"Day Book"_s, u"Roznamcha"_s, {
          PermGroup{u"Day Book"_s, u"Roznamcha"_s, {
              PermInfo{u"view_roznamcha"_s, u"Open the Day Book"_s, u"Roznamcha kholein"_s},
              PermInfo{u"view_roznamcha_past_days"_s, u"See older days"_s, u"Purane din dekhein"_s},
              PermInfo{u"roznamcha_download"_s, u"Download the day"_s, u"Din ka kaghaz download karein"_s},
          }},
          PermGroup{u"The top card"_s, u"Ooper wala card"_s, {
              PermInfo{u"view_roznamcha_flow"_s, u"See money in / out"_s, u"Aaya / gaya dekhein"_s},
              PermInfo{u"view_roznamcha_start_end"_s, u"See day start & day end"_s, u"Din ka start & end dekhein"_s},
              PermInfo{u"view_roznamcha_transfers"_s, u"See own transfers"_s, u"Apne transfer dekhein"_s},
          }},
          PermGroup{u"Which accounts"_s, u"Kaunse account"_s, {
              PermInfo{u"view_roznamcha_drawer"_s, u"See cash in drawer"_s, u"Cash in drawer dekhein"_s},
              PermInfo{u"view_roznamcha_drawer_start_end"_s, u"Cash in drawer: start & end"_s, u"Cash in drawer: start & end"_s},
              PermInfo{u"view_roznamcha_cash"_s, u"See cash in hand"_s, u"Cash in hand dekhein"_s},
              PermInfo{u"view_roznamcha_cash_start_end"_s, u"Cash in hand: start & end"_s, u"Cash in hand: start & end"_s},
              PermInfo{u"view_roznamcha_other_accounts"_s, u"See all other accounts"_s, u"Baaki sab accounts dekhein"_s},
              PermInfo{u"view_roznamcha_account_start_end"_s, u"Other accounts: start & end"_s, u"Baaki accounts: start & end"_s},
          }},
          PermGroup{u"The day's entries"_s, u"Din ki entries"_s, {
              PermInfo{u"view_roznamcha_entries"_s, u"See the day's entries"_s, u"Din ki entries dekhein"_s},
          }},
      }, u"day book din daily golak cash in hand drawer start end aaya gaya purana old previous download pdf paper kaghaz transfer amount raqam account"_s},
      PermArea{u"expenses"_s, u"receipt"_s, u"Expenses"_s, u"Kharche"_s, {
          PermGroup{u"Expenses"_s, u"Kharche"_s, {
              PermInfo{u"view_expenses"_s, u"See expenses"_s, u"Kharche dekhein"_s},
              PermInfo{u"view_expense_totals"_s, u"See expense amounts"_s, u"Kharche ki raqam dekhein"_s},
              PermInfo{u"view_expense_total_card"_s, u"See total expense card"_s, u"Kul kharcha card dekhein"_s},
              PermInfo{u"manage_expenses"_s, u"Add / edit expenses"_s, u"Kharcha add / edit karein"_s},
              PermInfo{u"delete_expense"_s, u"Delete expenses"_s, u"Kharcha delete karein"_s},
              PermInfo{u"manage_expense_categories"_s, u"Manage categories"_s, u"Categories manage karein"_s},
              PermInfo{u"manage_recurring_expenses"_s, u"Manage repeating expenses"_s, u"Har mahine wale kharche"_s},
              PermInfo{u"expense_reports"_s, u"Expense Report"_s, u"Kharcha Report"_s},
              PermInfo{u"view_personal_expenses"_s, u"See personal expenses"_s, u"Zaati kharche dekhein"_s},
          }},
      }, u"kharcha expense bill rent bijli salary chai category recurring zaati personal report"_s},
      PermArea{u"suppliers"_s, u"truck"_s, u"Suppliers"_s, u"Supplier"_s, {
          PermGroup{u"Suppliers"_s, u"Supplier"_s, {
              PermInfo{u"view_suppliers"_s, u"See suppliers"_s, u"Suppliers dekhein"_s},
              PermInfo{u"view_supplier_balances"_s, u"See supplier balances"_s, u"Supplier ka hisaab dekhein"_s},
              PermInfo{u"view_supplier_total"_s, u"See total to pay card"_s, u"Kul dena card dekhein"_s},
              PermInfo{u"manage_suppliers"_s, u"Add / edit suppliers"_s, u"Supplier add / edit karein"_s},
              PermInfo{u"record_purchase"_s, u"Record purchases"_s, u"Kharidari likhein"_s},
              PermInfo{u"pay_suppliers"_s, u"Pay suppliers"_s, u"Supplier ko adaigi karein"_s},
              PermInfo{u"supplier_returns"_s, u"Record returns & refunds"_s, u"Wapsi & paisa wapis likhein"_s},
              PermInfo{u"delete_supplier_record"_s, u"Delete purchases & payments"_s, u"Kharidari / adaigi delete karein"_s},
              PermInfo{u"view_supplier_rates"_s, u"See item rates"_s, u"Cheezon ke rate dekhein"_s},
              PermInfo{u"supplier_statements"_s, u"Supplier statement"_s, u"Supplier statement"_s},
          }},
      }, u"supplier wholesaler kharidari purchase adaigi payment wapsi return refund rate dena statement"_s},
      PermArea{u"employees"_s, u"badge"_s, u"Employees"_s, u"Employee"_s, {
          PermGroup{u"Employees"_s, u"Employee"_s, {
              PermInfo{u"view_employees"_s, u"See employees"_s, u"Employee dekhein"_s},
              PermInfo{u"view_other_employees"_s, u"See other employees (not only himself)"_s, u"Doosre employees dekhein"_s},
              PermInfo{u"view_employee_money"_s, u"See salary & their khata"_s, u"Tankhwa aur khata dekhein"_s},
              PermInfo{u"view_employee_contact"_s, u"See phone, CNIC & address"_s, u"Phone, CNIC & address dekhein"_s},
              PermInfo{u"pay_employee"_s, u"Give / receive money"_s, u"Paisa dein / wapis lein"_s},
              PermInfo{u"mark_attendance"_s, u"Mark attendance"_s, u"Hazri lagayein"_s},
              PermInfo{u"manage_employees"_s, u"Add / edit employees"_s, u"Employee add / edit karein"_s},
              PermInfo{u"delete_employee"_s, u"Delete employees"_s, u"Employee delete karein"_s},
              PermInfo{u"employee_papers"_s, u"Salary slip & employee statement"_s, u"Salary slip & statement"_s},
          }},
      }, u"employee mulazim staff worker karigar tankhwa salary hazri attendance advance udhaar jurmana fine bonus phone cnic address slip statement delete doosra other"_s},
      PermArea{u"loans"_s, u"handshake"_s, u"Loans"_s, u"Loans"_s, {
          PermGroup{u"Loans"_s, u"Loans"_s, {
              PermInfo{u"view_loans"_s, u"See loans"_s, u"Loans dekhein"_s},
              PermInfo{u"manage_loans"_s, u"Add / edit loan people"_s, u"Loan wale log add / edit karein"_s},
              PermInfo{u"loan_money"_s, u"Give / take money"_s, u"Paisa dein / lein"_s},
              PermInfo{u"edit_loan_money"_s, u"Edit / delete entries"_s, u"Entries edit / delete karein"_s},
              PermInfo{u"write_off_loan"_s, u"Mark a loan dead (money lost)"_s, u"Loan dead karein (paisa doob gaya)"_s},
          }},
      }, u"loan qarz udhaar lena dena dost rishtedar guarantor zamin dead doob gaya maaf write off wapsi return"_s},
      PermArea{u"reports"_s, u"chart"_s, u"Reports & papers"_s, u"Reports & kaghaz"_s, {
          PermGroup{u"Reports & history"_s, u"Reports & history"_s, {
              PermInfo{u"view_reports"_s, u"View reports"_s, u"Reports dekhein"_s},
              PermInfo{u"view_logs"_s, u"View history logs"_s, u"History logs dekhein"_s},
              PermInfo{u"delete_logs"_s, u"Delete history"_s, u"History delete karein"_s},
          }},
          PermGroup{u"Papers he can make"_s, u"Kaghaz jo bana sakta hai"_s, {
              PermInfo{u"share_documents"_s, u"Share statements & receipts"_s, u"Statement/receipt share karein"_s},
              PermInfo{u"generate_invoice"_s, u"Generate invoices"_s, u"Invoice banayein"_s},
              PermInfo{u"khata_closed_stamp"_s, u"\"Khata closed\" stamp on invoices"_s, u"\"Khata closed\" stamp invoice par"_s},
              PermInfo{u"khata_statement"_s, u"Khata statement"_s, u"Khata statement"_s},
              PermInfo{u"customer_statement"_s, u"Customer statement"_s, u"Customer statement"_s},
          }},
          PermGroup{u"Import & export"_s, u"Import & export"_s, {
              PermInfo{u"export_data"_s, u"Export / download data"_s, u"Data export karein"_s},
              PermInfo{u"import_data"_s, u"Import data"_s, u"Data import karein"_s},
          }},
      }, u"report history log pdf paper kaghaz invoice bill receipt statement export import excel csv download backup"_s},
      PermArea{u"messages"_s, u"chat"_s, u"Messages & alerts"_s, u"Paighaam & alerts"_s, {
          PermGroup{u"Messages & alerts"_s, u"Paighaam & alerts"_s, {
              PermInfo{u"chat_customers"_s, u"Chat with customers"_s, u"Customer se chat"_s},
              PermInfo{u"view_alerts"_s, u"See alerts & notifications"_s, u"Alerts & notifications dekhein"_s},
              PermInfo{u"send_broadcasts"_s, u"Send broadcasts"_s, u"Broadcast bhejein"_s},
              PermInfo{u"send_reminders"_s, u"Send reminders"_s, u"Reminder bhejein"_s},
          }},
      }, u"message chat whatsapp sms alert notification bell broadcast reminder yaad"_s},
      PermArea{u"business"_s, u"store"_s, u"Business & shop"_s, u"Business & dukan"_s, {
          PermGroup{u"Business settings"_s, u"Business settings"_s, {
              PermInfo{u"edit_business"_s, u"Edit business profile & settings"_s, u"Business profile/settings edit karein"_s},
              PermInfo{u"manage_sections"_s, u"Manage sections"_s, u"Sections manage karein"_s},
          }},
          PermGroup{u"Disputes"_s, u"Tanaza"_s, {
              PermInfo{u"handle_disputes"_s, u"Handle disputes"_s, u"Tanaza handle karein"_s},
              PermInfo{u"handle_complaints"_s, u"Handle complaints"_s, u"Shikayat handle karein"_s},
          }},
      }, u"shop dukan business profile logo settings document section home layout dispute tanaza complaint shikayat"_s},
  };
  return areas;
}

// The approval catalog has the same shape as the rights catalog, but its keys all start with
// "approve_", so none of them collides with a right. Area names such as "khata" and "stock" do
// occur in both catalogs, so a name identifies an area only together with the catalog it came
// from.
const QList<PermArea>& permApprovalAreas() {
  // An item's area does not follow from its key. "approve_supplier_purchase_add" stands under
  // stock, next to the other stock movements, while editing and deleting a purchase stand under
  // suppliers. Code that needs the area of a key has to search the catalog and not cut the key
  // apart.
  static const QList<PermArea> areas = {
      PermArea{u"khata"_s, u"book"_s, u"Khata"_s, u"Khata"_s, {
          PermGroup{u"Entries & payments"_s, u"Entries & payments"_s, {
              PermInfo{u"approve_entry_add"_s, u"Add entry"_s, u"Entry shamil karein"_s},
              PermInfo{u"approve_entry_edit"_s, u"Edit entry"_s, u"Entry theek karein"_s},
              PermInfo{u"approve_entry_delete"_s, u"Delete entry"_s, u"Entry delete karein"_s},
          }},
          PermGroup{u"Khatas"_s, u"Khate"_s, {
              PermInfo{u"approve_khata_add"_s, u"Add khata"_s, u"Naya khata"_s},
              PermInfo{u"approve_khata_edit"_s, u"Edit khata"_s, u"Khata theek karein"_s},
              PermInfo{u"approve_khata_delete"_s, u"Delete khata"_s, u"Khata delete karein"_s},
              PermInfo{u"approve_group_khata"_s, u"Add / remove khata to a khata-group"_s, u"Khata group mein daalna / nikaalna"_s},
          }},
          PermGroup{u"Calling List"_s, u"Calling List"_s, {
              PermInfo{u"approve_next_call"_s, u"Set the next call day"_s, u"Agli call ka din set karna"_s},
          }},
      }, u"udhaar hisaab entry khata qist calling wasooli group"_s},
      PermArea{u"customers"_s, u"people"_s, u"Customers"_s, u"Customer"_s, {
          PermGroup{u"Customers"_s, u"Customer"_s, {
              PermInfo{u"approve_customer_add"_s, u"Add customer"_s, u"Naya customer"_s},
              PermInfo{u"approve_customer_edit"_s, u"Edit customer"_s, u"Customer theek karein"_s},
              PermInfo{u"approve_customer_delete"_s, u"Delete customer"_s, u"Customer delete karein"_s},
              PermInfo{u"approve_group_customer"_s, u"Add / remove customer to a group"_s, u"Customer group mein daalna / nikaalna"_s},
          }},
      }, u"party log group tag"_s},
      PermArea{u"stock"_s, u"inventory"_s, u"Stock"_s, u"Stock"_s, {
          PermGroup{u"Stock"_s, u"Stock"_s, {
              PermInfo{u"approve_product_add"_s, u"Add product"_s, u"Naya product"_s},
              PermInfo{u"approve_product_edit"_s, u"Edit product"_s, u"Product theek karein"_s},
              PermInfo{u"approve_product_delete"_s, u"Delete product"_s, u"Product delete karein"_s},
              PermInfo{u"approve_supplier_purchase_add"_s, u"Add stock / purchase"_s, u"Stock ya kharidari aana"_s},
              PermInfo{u"approve_stock_out"_s, u"Take out stock"_s, u"Stock bahar nikalna"_s},
              PermInfo{u"approve_stock_damage"_s, u"Damage / loss"_s, u"Toot / kharab / nuqsan"_s},
              PermInfo{u"approve_stock_transfer"_s, u"Transfer to another shop"_s, u"Doosri dukan bhejna"_s},
          }},
      }, u"product item maal saman stock damage nuqsan transfer dukan"_s},
      PermArea{u"wallets"_s, u"wallet"_s, u"Cash & Bank"_s, u"Cash & Bank"_s, {
          PermGroup{u"Cash & Bank"_s, u"Cash & Bank"_s, {
              PermInfo{u"approve_wallet_txn"_s, u"Add money in / out & transfer"_s, u"Paisa in / out & transfer likhna"_s},
              PermInfo{u"approve_wallet_edit"_s, u"Edit entry"_s, u"Entry theek karna"_s},
              PermInfo{u"approve_wallet_delete"_s, u"Delete entry"_s, u"Entry delete karna"_s},
          }},
      }, u"account bank cash paisa transfer golak"_s},
      PermArea{u"expenses"_s, u"receipt"_s, u"Expenses"_s, u"Kharche"_s, {
          PermGroup{u"Expenses"_s, u"Kharche"_s, {
              PermInfo{u"approve_expense_add"_s, u"Add expense"_s, u"Kharcha shamil karein"_s},
              PermInfo{u"approve_expense_edit"_s, u"Edit expense"_s, u"Kharcha theek karein"_s},
              PermInfo{u"approve_expense_delete"_s, u"Delete expense"_s, u"Kharcha delete karein"_s},
          }},
      }, u"kharcha expense bill"_s},
      PermArea{u"suppliers"_s, u"truck"_s, u"Suppliers"_s, u"Supplier"_s, {
          PermGroup{u"Suppliers"_s, u"Supplier"_s, {
              PermInfo{u"approve_supplier_purchase_edit"_s, u"Edit purchase"_s, u"Kharidari theek karna"_s},
              PermInfo{u"approve_supplier_purchase_delete"_s, u"Delete purchase"_s, u"Kharidari delete karna"_s},
              PermInfo{u"approve_supplier_payment_add"_s, u"Add payment"_s, u"Adaigi likhna"_s},
              PermInfo{u"approve_supplier_payment_edit"_s, u"Edit payment"_s, u"Adaigi theek karna"_s},
              PermInfo{u"approve_supplier_payment_delete"_s, u"Delete payment"_s, u"Adaigi delete karna"_s},
          }},
      }, u"supplier kharidari purchase adaigi payment"_s},
      PermArea{u"employees"_s, u"badge"_s, u"Employees"_s, u"Employee"_s, {
          PermGroup{u"Employees"_s, u"Employee"_s, {
              PermInfo{u"approve_employee_add"_s, u"Add employee"_s, u"Employee shamil karna"_s},
              PermInfo{u"approve_employee_edit"_s, u"Edit employee"_s, u"Employee theek karna"_s},
              PermInfo{u"approve_employee_delete"_s, u"Delete employee"_s, u"Employee delete karna"_s},
              PermInfo{u"approve_employee_pay"_s, u"Money in / out (salary, advance)"_s, u"Paisa dena / lena (tankhwa, advance)"_s},
          }},
      }, u"employee mulazim staff tankhwa salary advance jurmana bonus"_s},
      PermArea{u"documents"_s, u"document"_s, u"Documents"_s, u"Documents"_s, {
          PermGroup{u"Documents (need my OK)"_s, u"Documents (need my OK)"_s, {
              PermInfo{u"approve_doc_invoice"_s, u"Invoice / receipt"_s, u"Invoice / receipt"_s},
              PermInfo{u"approve_doc_statement"_s, u"Statement"_s, u"Statement"_s},
              PermInfo{u"approve_doc_statement_wallet"_s, u"Cash & Bank statement"_s, u"Cash & Bank statement"_s},
              PermInfo{u"approve_doc_statement_supplier"_s, u"Supplier statement"_s, u"Supplier statement"_s},
              PermInfo{u"approve_doc_statement_loan"_s, u"Loan statement"_s, u"Loan statement"_s},
              PermInfo{u"approve_doc_export"_s, u"Khatas export"_s, u"Khatas export"_s},
              PermInfo{u"approve_doc_expense_report"_s, u"Expense Report"_s, u"Kharcha Report"_s},
              PermInfo{u"approve_doc_stock_report"_s, u"Stock Report"_s, u"Stock Report"_s},
              PermInfo{u"approve_doc_buy_list"_s, u"What to buy list"_s, u"What to buy list"_s},
              PermInfo{u"approve_doc_roznamcha"_s, u"Day Book"_s, u"Roznamcha"_s},
              PermInfo{u"approve_doc_report"_s, u"Report"_s, u"Report"_s},
              PermInfo{u"approve_doc_history"_s, u"History"_s, u"History"_s},
          }},
      }, u"pdf paper kaghaz document invoice bill receipt statement report export roznamcha history buy list"_s},
  };
  return areas;
}

// Pairs a right with the rights it needs directly; resolvePermDependencies() follows the chain
// from there. "delete_expense" names "manage_expenses", whose own pair adds "view_wallets", so the
// wallet right is needed without being named here. The permission checks do not consult this map:
// hasPerm() looks at one key only, so whoever stores a grant has to store its needs with it.
const QList<QPair<QString, QStringList>>& permDependencyMap() {
  // A list of pairs searched from the top, so the first pair for a key wins and a second one for
  // the same key would go unread; extend the existing pair. A key with no pair, such as
  // "add_entry", needs nothing else. Some pairs also name an indirect need, as
  // "view_wallet_entry_amounts" does with "view_wallets"; that changes nothing in the resolved
  // set, because repeats are dropped.
  static const QList<QPair<QString, QStringList>> map = {
      {u"add_khata"_s, {u"add_entry"_s, u"add_customer"_s, u"view_products"_s}},
      {u"confirm_payments"_s, {u"add_entry"_s}},
      {u"manage_installments"_s, {u"add_entry"_s}},
      {u"add_product"_s, {u"view_products"_s}},
      {u"edit_product"_s, {u"view_products"_s}},
      {u"delete_product"_s, {u"view_products"_s, u"access_trash"_s}},
      {u"manage_stock"_s, {u"view_products"_s}},
      {u"view_cost"_s, {u"view_products"_s}},
      {u"view_buy_rate"_s, {u"view_products"_s}},
      {u"view_profit"_s, {u"view_products"_s}},
      {u"view_buy_list"_s, {u"view_products"_s}},
      {u"view_stock_history"_s, {u"view_products"_s}},
      {u"view_supplier_name"_s, {u"view_products"_s}},
      {u"pick_supplier"_s, {u"manage_stock"_s}},
      {u"stock_reports"_s, {u"view_products"_s, u"share_documents"_s}},
      {u"manage_offers"_s, {u"view_products"_s}},
      {u"manage_showcase"_s, {u"view_products"_s}},
      {u"view_reports"_s, {u"view_balances"_s}},
      {u"share_documents"_s, {u"view_balances"_s, u"view_wallet_balances"_s}},
      {u"export_data"_s, {u"view_balances"_s, u"view_customer_contact"_s}},
      {u"delete_logs"_s, {u"view_logs"_s}},
      {u"khata_closed_stamp"_s, {u"generate_invoice"_s}},
      {u"delete_entry"_s, {u"access_trash"_s}},
      {u"delete_khata"_s, {u"access_trash"_s}},
      {u"delete_customer"_s, {u"access_trash"_s}},
      {u"manage_guarantors"_s, {u"add_customer"_s}},
      {u"log_calls"_s, {u"view_calls"_s}},
      {u"close_khata"_s, {u"add_entry"_s, u"delete_entry"_s}},
      {u"manage_wallets"_s, {u"view_wallets"_s}},
      {u"wallet_manual_txn"_s, {u"view_wallets"_s}},
      {u"view_wallet_balances"_s, {u"view_wallet_other_accounts"_s}},
      {u"view_wallet_drawer_balance"_s, {u"view_wallet_drawer"_s}},
      {u"view_wallet_cash_balance"_s, {u"view_wallet_cash"_s}},
      {u"view_wallet_total"_s, {u"view_wallets"_s}},
      {u"wallet_share_details"_s, {u"view_wallets"_s}},
      {u"view_wallet_account_details"_s, {u"view_wallets"_s}},
      {u"view_wallet_entries"_s, {u"view_wallets"_s}},
      {u"view_wallet_entry_amounts"_s, {u"view_wallets"_s, u"view_wallet_entries"_s}},
      {u"view_roznamcha_transfers"_s, {u"view_wallets"_s, u"view_roznamcha"_s}},
      {u"view_roznamcha_udhaar"_s, {u"view_wallets"_s, u"view_roznamcha"_s}},
      {u"view_roznamcha_entry_amounts"_s, {u"view_wallets"_s, u"view_roznamcha"_s, u"view_roznamcha_entries"_s}},
      {u"view_roznamcha"_s, {u"view_wallets"_s}},
      {u"view_roznamcha_start_end"_s, {u"view_roznamcha"_s, u"view_wallet_balances"_s, u"view_wallet_drawer_balance"_s, u"view_wallet_cash_balance"_s}},
      {u"view_roznamcha_accounts"_s, {u"view_roznamcha"_s, u"view_wallet_balances"_s}},
      {u"view_roznamcha_flow"_s, {u"view_roznamcha"_s}},
      {u"view_roznamcha_cash"_s, {u"view_roznamcha"_s}},
      {u"view_roznamcha_drawer"_s, {u"view_roznamcha"_s}},
      {u"view_roznamcha_drawer_start_end"_s, {u"view_roznamcha"_s, u"view_roznamcha_drawer"_s, u"view_wallet_drawer_balance"_s}},
      {u"view_roznamcha_cash_start_end"_s, {u"view_roznamcha"_s, u"view_roznamcha_cash"_s, u"view_wallet_cash_balance"_s}},
      {u"view_roznamcha_other_accounts"_s, {u"view_roznamcha"_s}},
      {u"view_roznamcha_entries"_s, {u"view_roznamcha"_s}},
      {u"view_roznamcha_past_days"_s, {u"view_roznamcha"_s}},
      {u"view_roznamcha_account_start_end"_s, {u"view_roznamcha"_s, u"view_roznamcha_other_accounts"_s, u"view_wallet_balances"_s}},
      {u"roznamcha_download"_s, {u"view_roznamcha"_s}},
      {u"wallet_statements"_s, {u"view_wallets"_s, u"view_wallet_balances"_s, u"view_wallet_entries"_s, u"view_wallet_entry_amounts"_s}},
      {u"manage_expenses"_s, {u"view_expenses"_s, u"view_wallets"_s}},
      {u"delete_expense"_s, {u"view_expenses"_s, u"manage_expenses"_s, u"access_trash"_s}},
      {u"view_expense_totals"_s, {u"view_expenses"_s}},
      {u"view_expense_total_card"_s, {u"view_expenses"_s, u"view_expense_totals"_s}},
      {u"manage_expense_categories"_s, {u"view_expenses"_s, u"manage_expenses"_s}},
      {u"manage_recurring_expenses"_s, {u"view_expenses"_s, u"manage_expenses"_s}},
      {u"expense_reports"_s, {u"view_expenses"_s, u"view_expense_totals"_s, u"view_expense_total_card"_s}},
      {u"view_personal_expenses"_s, {u"view_expenses"_s}},
      {u"manage_suppliers"_s, {u"view_suppliers"_s}},
      {u"record_purchase"_s, {u"view_suppliers"_s}},
      {u"pay_suppliers"_s, {u"view_suppliers"_s, u"view_wallets"_s}},
      {u"supplier_returns"_s, {u"view_suppliers"_s, u"record_purchase"_s}},
      {u"delete_supplier_record"_s, {u"view_suppliers"_s, u"access_trash"_s}},
      {u"view_supplier_balances"_s, {u"view_suppliers"_s}},
      {u"view_supplier_total"_s, {u"view_suppliers"_s, u"view_supplier_balances"_s}},
      {u"view_supplier_rates"_s, {u"view_suppliers"_s}},
      {u"supplier_statements"_s, {u"view_suppliers"_s, u"view_supplier_balances"_s}},
      {u"manage_employees"_s, {u"view_employees"_s}},
      {u"view_employee_money"_s, {u"view_employees"_s}},
      {u"mark_attendance"_s, {u"view_employees"_s}},
      {u"pay_employee"_s, {u"view_employees"_s, u"view_employee_money"_s, u"view_wallets"_s}},
      {u"view_other_employees"_s, {u"view_employees"_s}},
      {u"view_employee_contact"_s, {u"view_employees"_s}},
      {u"delete_employee"_s, {u"view_employees"_s, u"manage_employees"_s}},
      {u"employee_papers"_s, {u"view_employees"_s, u"view_employee_money"_s}},
      {u"manage_loans"_s, {u"view_loans"_s}},
      {u"loan_money"_s, {u"view_loans"_s, u"view_wallets"_s}},
      {u"edit_loan_money"_s, {u"view_loans"_s, u"view_wallets"_s, u"access_trash"_s}},
      {u"write_off_loan"_s, {u"view_loans"_s}},
  };
  return map;
}

// Joins the groups of all areas in catalog order. The area is lost on the way, and titles repeat:
// "Which accounts" exists under both the wallets and the day book. A group in the flat list can
// therefore not be recognised by its title alone.
QList<PermGroup> permGroupsOf(const QList<PermArea>& areas) {
  QList<PermGroup> out;
  for (const auto& a : areas) out += a.groups;
  return out;
}

// Collects keys in group order, then item order, without removing repeats. A key entered twice in
// a catalog would thus appear twice in the result, so each key should be entered once.
QStringList permKeysOf(const QList<PermGroup>& groups) {
  QStringList out;
  for (const auto& g : groups)
    for (const auto& i : g.items) out << i.key;
  return out;
}

// The role must be exactly "owner", in lower case. The checks ask this before they look at grants,
// so an owner's JSON may be empty.
bool permIsOwner(const db::BusinessMember& m) { return m.role() == u"owner"_s; }
// A mode of none is neither this nor shopkeeper mode. While the mode is still loading both tests
// are false, and each check below decides for itself what that means.
bool permIsEmployeeMode(const std::optional<QString>& mode) { return mode && *mode == appmode::kEmployee; }
bool permIsShopkeeperMode(const std::optional<QString>& mode) { return mode && *mode == appmode::kShopkeeper; }

// Only the exact text "true" grants. A missing key comes back as an empty text and so does not,
// and neither do "True" or "1". This looks at nothing but the JSON: role, active flag and deletion
// are for the caller to test first. Each call decodes the whole JSON again, which is what
// MemberPermissions avoids.
bool permGrants(const db::BusinessMember& m, const QString& key) {
  return decodePerms(m.permissionsJson()).value(key) == u"true"_s;
}

}  // namespace

// Any language other than ur gets the English label, so a language added later shows English until
// it has labels of its own.
QString PermInfo::label(AppLanguage language) const { return language == AppLanguage::ur ? labelUr : labelEn; }

// Keys of this one area in the order of its groups, built anew on each call, unlike the cached
// lists for whole catalogs.
QStringList PermArea::keys() const { return permKeysOf(groups); }

// A function and not a global object, so code that runs during start-up in another source file can
// call it without depending on the order in which globals are initialised.
const QList<PermArea>& kPermissionAreas() { return permPermissionAreas(); }
const QList<PermArea>& kApprovalAreas() { return permApprovalAreas(); }
const QList<PermGroup>& kPermissionGroups() {
  // Calling the area function inside the initialiser makes sure the catalog exists before it is
  // flattened. The result is computed once and not refreshed, which suits a catalog that is
  // constant for the life of the process.
  static const QList<PermGroup> groups = permGroupsOf(permPermissionAreas());
  return groups;
}
const QList<PermGroup>& kApprovalGroups() {
  static const QList<PermGroup> groups = permGroupsOf(permApprovalAreas());
  return groups;
}
const QStringList& kAllPermKeys() {
  // Lists the yes/no rights only. A member's JSON can also hold "view_customers", "wallet_scope"
  // and "wallet_ids", which carry a word or a list of ids and are read further down. They are not
  // in the catalog, so code that rebuilds the JSON from this list alone would lose them.
  static const QStringList keys = permKeysOf(kPermissionGroups());
  return keys;
}
const QStringList& kAllApprovalKeys() {
  // Approval keys are kept apart from kAllPermKeys(), so a loop over one list never touches the
  // keys of the other.
  static const QStringList keys = permKeysOf(kApprovalGroups());
  return keys;
}

// Returns every right that key needs, directly or through others, each once and without key
// itself. For "view_roznamcha_cash_start_end" the map names three: the day book, its cash in hand
// and the cash balance. Following those adds "view_wallet_cash" through the balance and
// "view_wallets" through the day book, so five come back. A key without needs, or an unknown one,
// gives an empty list.
QStringList resolvePermDependencies(const QString& key) {
  // Returns a copy of the needs, so the caller can append it to its work list while the shared map
  // stays untouched.
  const auto directNeeds = [](const QString& k) {
    for (const auto& [from, needs] : permDependencyMap())
      if (from == k) return needs;
    return QStringList{};
  };
  QStringList result;
  QStringList work = directNeeds(key);
  while (!work.isEmpty()) {
    // Taking from the end makes this a depth-first walk, so the result does not follow the order
    // in the map. For "close_khata" it is "delete_entry", "access_trash", "add_entry", although
    // the map names "add_entry" first. Treat the result as a set.
    const QString next = work.takeLast();
    // Does two jobs: a right reached by two paths is listed once, and the walk ends even if rights
    // in the map were to need each other in a circle. Without it such a circle would keep
    // refilling the work list for ever.
    if (result.contains(next)) continue;
    result << next;
    work += directNeeds(next);
  }
  // Matters only if a chain of needs leads back to the starting key: the walk would then have
  // collected it, and a right must not be reported as its own need.
  result.removeAll(key);
  return result;
}

// Searches the rights catalog only. An approval key such as "approve_entry_add", a scope setting
// such as "view_customers" or an unknown key is not found there and comes back unchanged, so the
// caller always gets some text to show.
QString permLabel(const QString& key, AppLanguage language) {
  for (const auto& g : kPermissionGroups())
    for (const auto& i : g.items)
      if (i.key == key) return i.label(language);
  return key;
}

// Reads the grants into a map of texts. From {"add_entry":"true","edit_entry":true} only
// "add_entry" survives, because the second value is a JSON boolean and not a text. Whoever writes
// the JSON must therefore store the word "true" in quotes for a right to count.
QMap<QString, QString> decodePerms(const QString& json) {
  QMap<QString, QString> out;
  QJsonParseError err;
  const auto doc = QJsonDocument::fromJson(json.toUtf8(), &err);
  // An empty text, broken JSON or a top level that is not an object gives an empty map and no
  // error. For a member who is not an owner that means no rights at all, though customerScope()
  // and allowedWalletIds() read a missing setting as no limit.
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return out;
  const QJsonObject obj = doc.object();
  // Values that are not texts are skipped, so to permKeyPresent() such a key looks as if it had
  // never been written.
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (it.value().isString()) out.insert(it.key(), it.value().toString());
  return out;
}

// Judges a row by itself, without an app mode, and so has to test deletion as well. The order
// matters: deletion outranks ownership, and ownership outranks the active flag. A deleted owner
// has nothing, an inactive owner still has everything, and an inactive employee has nothing
// whatever the JSON grants.
bool memberHasPerm(const db::BusinessMember& member, const QString& key) {
  if (member.deletedAt()) return false;
  if (permIsOwner(member)) return true;
  return member.isActive() && permGrants(member, key);
}

// Takes what memberHasPerm() needs out of the row once, so that asking for many keys decodes the
// JSON a single time. It is a snapshot: a later change of the row is not seen, and a new object
// has to be built for it. Each initialiser reads only the parameter, so none depends on another
// member being set first.
MemberPermissions::MemberPermissions(const db::BusinessMember& member)
    : deleted_(member.deletedAt().has_value()),
      owner_(permIsOwner(member)),
      active_(member.isActive()),
      perms_(decodePerms(member.permissionsJson())) {}

// The same rule as memberHasPerm(), in the same order, over the stored values. The two must be
// changed together, or one member would get different answers depending on which of them is asked.
bool MemberPermissions::has(const QString& key) const {
  if (deleted_) return false;
  return owner_ || (active_ && perms_.value(key) == u"true"_s);
}

// The check for the person using the app. Shopkeeper mode allows everything; employee mode asks
// the row; any other mode, none included, allows nothing. Unlike memberHasPerm() it does not test
// deletion, so a deleted row must not be passed in; the membership query already leaves those out.
bool hasPerm(const std::optional<QString>& appMode, const db::BusinessMember* member, const QString& key) {
  // Decided before the row is looked at, so member may be null in shopkeeper mode.
  if (permIsShopkeeperMode(appMode)) return true;
  // Must stay ahead of the lines that dereference member. In employee mode a row that has not
  // loaded yet also ends here, so rights stay closed until it arrives.
  if (!permIsEmployeeMode(appMode) || !member) return false;
  if (permIsOwner(*member)) return true;
  // Comes after the owner test on purpose of order: swapped, an owner whose row is marked inactive
  // would lose every right in employee mode.
  if (!member->isActive()) return false;
  return permGrants(*member, key);
}

// Answers "all" or "assigned". The active flag plays no part, since this says which customers are
// meant and not whether they may be opened; that is for hasPerm().
QString customerScope(const std::optional<QString>& appMode, const db::BusinessMember* member) {
  if (!permIsEmployeeMode(appMode)) return u"all"_s;
  // With no row yet the narrower answer is given, so an employee limited to assigned customers
  // does not see the full list while the row loads.
  if (!member) return u"assigned"_s;
  if (permIsOwner(*member)) return u"all"_s;
  // Only the exact word "assigned" narrows the scope. A missing "view_customers", the text "true"
  // or any other word reads as "all".
  return decodePerms(member->permissionsJson()).value(u"view_customers"_s) == u"assigned"_s ? u"assigned"_s : u"all"_s;
}

// Turns the scope into a filter value: the user's own id when only assigned customers are meant,
// none when no filter applies. An owner in employee mode gets none, because customerScope()
// answers "all" for that row.
std::optional<QString> assignedFilterUserId(const std::optional<QString>& appMode, const db::BusinessMember* member,
                                            const std::optional<QString>& userId) {
  if (permIsEmployeeMode(appMode) && customerScope(appMode, member) == u"assigned"_s) return userId;
  return std::nullopt;
}

// Asks whether a key was ever written, not whether it grants: {"view_alerts":"false"} makes
// "view_alerts" present although hasPerm() refuses it. Outside employee mode, without a row and
// for an owner the answer is true, so a false always means that a loaded employee row lacks the
// key.
bool permKeyPresent(const std::optional<QString>& appMode, const db::BusinessMember* member, const QString& key) {
  if (!permIsEmployeeMode(appMode) || !member || permIsOwner(*member)) return true;
  return decodePerms(member->permissionsJson()).contains(key);
}

// Three outcomes to keep apart: none is no limit, an empty set is no wallet, and a filled set is
// just those wallets. In employee mode a row that has not loaded gives the empty set, so wallets
// stay hidden until the limits are known.
std::optional<QSet<QString>> allowedWalletIds(const std::optional<QString>& appMode, const db::BusinessMember* member) {
  if (!permIsEmployeeMode(appMode)) return std::nullopt;
  if (!member) return QSet<QString>{};
  if (permIsOwner(*member)) return std::nullopt;
  const auto perms = decodePerms(member->permissionsJson());
  // The id list counts only while the scope is "picked". With another scope, or with none stored,
  // ids left in the JSON are ignored and there is no limit.
  if (perms.value(u"wallet_scope"_s) != u"picked"_s) return std::nullopt;
  QSet<QString> ids;
  // The ids are one text separated by commas. "a1, ,b2,a1" splits into four pieces; the blank one
  // is dropped, the spaces are trimmed and the set keeps a1 once, leaving a1 and b2. An empty text
  // splits into one empty piece, so "picked" without ids yields the empty set.
  for (const QString& piece : perms.value(u"wallet_ids"_s).split(u','))
    if (const QString id = piece.trimmed(); !id.isEmpty()) ids.insert(id);
  return ids;
}

// Follows the same steps as hasPerm(), but two different rights open it. Keep the steps in line
// with hasPerm() when either one changes.
bool canSeeAlerts(const std::optional<QString>& appMode, const db::BusinessMember* member) {
  if (permIsShopkeeperMode(appMode)) return true;
  if (!permIsEmployeeMode(appMode) || !member) return false;
  if (permIsOwner(*member)) return true;
  if (!member->isActive()) return false;
  // Either right is enough: someone who may chat with customers sees alerts even without
  // "view_alerts". Taking "view_alerts" away from such a member therefore does not close the
  // alerts.
  return permGrants(*member, u"chat_customers"_s) || permGrants(*member, u"view_alerts"_s);
}

// True only for a loaded row with the role "employee" and the active flag off. A missing row gives
// false, so a row still loading is not mistaken for a deactivated member, and an inactive owner's
// row gives false as well. The null test has to come before the two reads of member.
bool employeeDeactivated(const std::optional<QString>& appMode, const db::BusinessMember* member) {
  return permIsEmployeeMode(appMode) && member && member->role() == u"employee"_s && !member->isActive();
}

}  // namespace qirvane
