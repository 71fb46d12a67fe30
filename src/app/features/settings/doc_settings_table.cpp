/*
 * Holds one table of settings cards and the small lookups a document settings form needs beside
 * it. Short row builders make the controls, buildDocCards() assembles them into cards,
 * docSettingsCards() keeps the single built table and docSettingsCardsFor() cuts it down to one
 * document type. A switch row carries a pointer to a bool member of the config, so value() and
 * with() can read and write it without a branch per setting. Nothing here edits a config in place:
 * changes come back as a new PdfDocConfig. The remaining functions turn stored strings such as
 * paper size, signature mode and accent into choices, captions and colours, with a fallback for
 * text they do not know.
 */
#include "features/settings/doc_settings_table.h"

namespace qirvane {

namespace {

using DocCfg = pdf::PdfDocConfig;
using DocWhen = std::function<bool(const pdf::PdfDocConfig&)>;

// The member pointer decides which bool is read and written; the key is only carried along as
// text. Nothing checks that the two belong together, so they must be changed as a pair. The
// default and the flipped list are recorded here as well, but value() uses neither: it reports
// what the config holds.
DocControl swRow(const QString& label, const char* key, bool DocCfg::*field, bool on, QStringList flipped = {}) {
  DocControl c;
  c.label = label;
  c.key = QString::fromLatin1(key);
  c.field = field;
  c.defaultOn = on;
  c.flippedFor = std::move(flipped);
  return c;
}

// Marks a finished row as dependent on another setting. It replaces any condition the row already
// had, so a row that needs two conditions must have them joined in one function.
DocControl insetRow(DocControl c, DocWhen when) {
  c.inset = true;
  c.shownWhen = std::move(when);
  return c;
}

// Narrows a row to some of the types its card serves. The card's own type list is tested first in
// docSettingsCardsFor(), so naming a type here that the card lacks has no effect.
DocControl onlyRow(DocControl c, QStringList types) {
  c.onlyFor = std::move(types);
  return c;
}

// Same as swRow() for the bools in the nested header config. The "header/" prefix keeps these keys
// apart from the top-level ones, so "show_logo" becomes "header/show_logo", which is the form a
// lookup by key has to use.
DocControl headerSw(const QString& label, const char* key, bool pdf::PdfHeaderConfig::*field, bool on, QStringList flipped = {}) {
  DocControl c;
  c.label = label;
  c.key = QStringLiteral("header/") + QString::fromLatin1(key);
  c.headerField = field;
  c.defaultOn = on;
  c.flippedFor = std::move(flipped);
  return c;
}

// A text row: it has no key and no member pointer, so value() gives false for it and with()
// returns an unchanged copy.
DocControl noteRow(const QString& text, DocWhen when = {}) {
  DocControl c;
  c.kind = DocCtl::note;
  c.label = text;
  c.shownWhen = std::move(when);
  return c;
}

// A row drawn by a special control instead of a plain switch. It may have a key but has no bool
// member, so with() cannot store its value; a signature mode, for example, goes through
// withSignatureMode() instead.
DocControl ctlRow(DocCtl kind, const char* key = "", DocWhen when = {}) {
  DocControl c;
  c.kind = kind;
  c.key = QString::fromLatin1(key);
  c.shownWhen = std::move(when);
  return c;
}

// Type names as they appear in the cards' type lists, matched exactly and with case. A new
// document type must be added here to get the shared cards: header, signature, business stamp,
// footer and style.
const QStringList kDocAllTypes{"sale_invoice",       "entry_invoice", "statement_khata", "statement_person", "statement_wallet",
                            "statement_supplier", "statement_loan", "statement_investor", "khatas_export",  "expense_report",
                            "stock_report",       "buy_list",       "roznamcha",         "wallet_details"};

// Works on a copy, so the shared list stays whole. A name that is not in the list removes nothing
// and gives back all the types, so a misspelt exclusion passes silently.
QStringList docTypesBut(const QString& type) {
  QStringList l = kDocAllTypes;
  l.removeAll(type);
  return l;
}

// The order of the add() calls is the order of the cards for every type, since later filtering
// keeps it. Cards of one section stand together: page first, then signing, then footer. Several
// keys, such as "col_note", occur in more than one card, but those cards serve different types, so
// a single document never gets the same key twice. Keep that when adding a row, or a lookup by key
// becomes ambiguous.
QList<DocCard> buildDocCards() {
  // Kept as an array as well as a list because some cards need a single name: kStatements[1] alone
  // has the per-khata grouping.
  const QString kStatements[] = {QStringLiteral("statement_khata"), QStringLiteral("statement_person")};
  const QStringList statements{kStatements[0], kStatements[1]};
  QList<DocCard> cards;
  // Holds a reference to the local list, so it may only run during this build. The conditions
  // stored in the rows capture no locals, which is why they can outlive this function.
  auto add = [&cards](QString title, QString subtitle, const char* icon, DocSection section, QStringList types,
                      QList<DocControl> controls) {
    cards.append(DocCard{std::move(title), std::move(subtitle), QString::fromLatin1(icon), section, std::move(types),
                         std::move(controls)});
  };
  const auto P = DocSection::page;

  add("Choose design", "How the accounts look on the shared card.", "outlined/credit_card", P, {"wallet_details"},
      {ctlRow(DocCtl::designTiles, "wallet_compact_style")});
  // Goes to every type. The opening note stands in for a switch: the business name has no row here
  // that could turn it off.
  add("Business header", "Your shop details at the top of the page.", "outlined/storefront", P, kDocAllTypes,
      {noteRow("Your business name is always shown."),
       headerSw("Shop logo", "show_logo", &pdf::PdfHeaderConfig::showLogo, true),
       headerSw("Phone", "show_phones", &pdf::PdfHeaderConfig::showPhones, true),
       headerSw("Address", "show_address", &pdf::PdfHeaderConfig::showAddress, false, {"khatas_export", "buy_list"}),
       headerSw("Email", "show_email", &pdf::PdfHeaderConfig::showEmail, false),
       headerSw("Business type", "show_type", &pdf::PdfHeaderConfig::showType, false, {"sale_invoice"}),
       headerSw("Tax / NTN", "show_tax", &pdf::PdfHeaderConfig::showTax, false, {"sale_invoice"}),
       ctlRow(DocCtl::businessLink)});
  add("Account details", "Which rows print on the payment card. The number itself always prints.", "outlined/credit_card", P,
      {"wallet_details"},
      {swRow("Account holder name", "wallet_show_title", &DocCfg::walletShowTitle, true),
       swRow("IBAN", "wallet_show_iban", &DocCfg::walletShowIban, true),
       swRow("Branch code & name", "wallet_show_branch", &DocCfg::walletShowBranch, true),
       swRow("Your own added details", "wallet_show_custom", &DocCfg::walletShowCustom, true)});
  add("What to buy list", "What prints on the list you share with a supplier. The quantity to buy always prints.",
      "outlined/shopping_cart", P, {"buy_list"},
      {swRow("Product photos", "buy_show_photos", &DocCfg::buyShowPhotos, true),
       swRow("Supplier names", "buy_show_supplier", &DocCfg::buyShowSupplier, true),
       swRow("Current stock (Have)", "buy_show_have", &DocCfg::buyShowHave, false),
       swRow("Value at your buy rate", "buy_show_cost", &DocCfg::buyShowCost, false),
       swRow("Item code", "buy_show_code", &DocCfg::buyShowCode, false),
       noteRow(QStringLiteral("Supplier names and the buy value also need your own permissions (suppliers / cost) — a switch "
                           "can only hide, never reveal."))});
  // Holds only notes, so this card changes no setting; it tells the user where the choices are
  // made.
  add("Stock Report", "The letterhead of your stock paper is set here.", "outlined/inventory_2", P, {"stock_report"},
      {noteRow(QStringLiteral("Which columns print — folder, stock, sale rate, item code and the summary block — is chosen on "
                           "the export sheet itself: Products → Stock report → Columns.")),
       noteRow("Cost and Value are not switches anywhere: they print only when you are allowed to see cost, and they print in "
            "full when you are.")});
  add("The day book",
      QStringLiteral("What prints on the day page. The two columns and their totals always print — they are the document. "
                     "Every account gets ONE row: day start, received, spent, at day end."),
      "outlined/today", P, {"roznamcha"},
      {swRow("Accounts table: \"Day start\" column", "roz_show_opening", &DocCfg::rozShowOpening, true),
       swRow("Accounts table: \"At day end\" column", "roz_show_closing", &DocCfg::rozShowClosing, true),
       swRow("Time column", "roz_show_time", &DocCfg::rozShowTime, true),
       swRow("Account column", "roz_show_account", &DocCfg::rozShowAccount, true),
       swRow("Details / notes", "roz_show_note", &DocCfg::rozShowNote, true),
       swRow("Running total down each side", "roz_show_running", &DocCfg::rozShowRunning, false),
       swRow("Udhaar given today (not cash)", "roz_show_noncash", &DocCfg::rozShowNonCash, true),
       noteRow(QStringLiteral("Money moved between your own accounts prints as its own line under the totals — never inside "
                           "them, because it never left the shop."))});
  add("The figure cards",
      "The cards under the heading. On the all-investors sheet they add up every man; with a date filter on they turn "
      "into that period's money in / profit given / money out.",
      "outlined/handshake", P, {"statement_investor"},
      {swRow("Investment", "istm_show_capital", &DocCfg::istmShowCapital, true),
       swRow("Profit added", "istm_show_profit_added", &DocCfg::istmShowProfitAdded, true),
       swRow("Profit paid", "istm_show_profit_paid", &DocCfg::istmShowProfitPaid, true),
       swRow("Profit to pay", "istm_show_profit_due", &DocCfg::istmShowProfitDue, true)});
  // The investor statement has three cards whose labels overlap but whose settings do not. Profit
  // to pay is "istm_show_profit_due" on the figure cards, "istm_col_profit_due" here and
  // "istm_all_col_profit_due" on the all-investors sheet, with defaults on, off and on. Tell these
  // rows apart by key, not by label.
  add("One investor's khata",
      QStringLiteral("His own statement. The Date column always prints — it is the spine of the page. Investment and "
                     "Profit to pay are the two RUNNING columns: what his money stands at, and what you still owe him, "
                     "after each line."),
      "outlined/person_outline", P, {"statement_investor"},
      {swRow("His details (shop, phone, partner type, share)", "istm_show_details", &DocCfg::istmShowDetails, true),
       swRow("\"Brought forward\" line on a dated statement", "istm_show_opening", &DocCfg::istmShowOpening, true),
       swRow("Type column", "istm_col_type", &DocCfg::istmColType, true),
       swRow("Details / notes column", "istm_col_note", &DocCfg::istmColNote, true),
       swRow("Account column", "istm_col_account", &DocCfg::istmColAccount, false),
       swRow("In (+) column", "istm_col_in", &DocCfg::istmColIn, true),
       swRow("Out (-) column", "istm_col_out", &DocCfg::istmColOut, true),
       swRow("Running \"Investment\" column", "istm_col_capital", &DocCfg::istmColCapital, true),
       swRow("Running \"Profit to pay\" column", "istm_col_profit_due", &DocCfg::istmColProfitDue, false),
       swRow("Total row", "istm_totals_row", &DocCfg::istmTotalsRow, true),
       swRow("Calculations he was in", "istm_show_calcs", &DocCfg::istmShowCalcs, true),
       noteRow(QStringLiteral("Profit kept as investment moves no money, so it prints in neither the In nor the Out column — "
                           "the two running columns show it moving from what you owe him into his investment."))});
  add("All investors sheet", "One row per man, then the totals. The name and the money always print.", "round/view_list", P,
      {"statement_investor"},
      {swRow("Shop column", "istm_all_col_shop", &DocCfg::istmAllColShop, true),
       swRow("Phone column", "istm_all_col_phone", &DocCfg::istmAllColPhone, false),
       swRow("Partner type column", "istm_all_col_type", &DocCfg::istmAllColType, true),
       swRow("Share % column", "istm_all_col_share", &DocCfg::istmAllColShare, true),
       swRow("Profit given column", "istm_all_col_profit_given", &DocCfg::istmAllColProfitGiven, true),
       swRow("Profit paid column", "istm_all_col_profit_paid", &DocCfg::istmAllColProfitPaid, false),
       swRow("Profit to pay column", "istm_all_col_profit_due", &DocCfg::istmAllColProfitDue, true),
       swRow("Total row", "istm_all_totals_row", &DocCfg::istmAllTotalsRow, true),
       swRow("Add every man's full khata under it", "istm_all_detail", &DocCfg::istmAllDetail, false),
       noteRow(QStringLiteral("The full khatas make a long paper — one section per investor, using the columns you picked "
                           "above. Off by default."))});
  // Three statement types share the same three bools and differ only in wording: stmtShowIn reads
  // "Total in" for a wallet, "Total purchased" for a supplier and "Total given" for a loan.
  // Renaming or repurposing one of these fields therefore touches all three documents.
  const auto summaryCards = [&](const char* title, const QString& subtitle, const char* type, const char* in, const char* out,
                                const char* closing) {
    add(title, subtitle, "outlined/account_balance", P, {type},
        {swRow(in, "stmt_show_in", &DocCfg::stmtShowIn, true), swRow(out, "stmt_show_out", &DocCfg::stmtShowOut, true),
         swRow(closing, "stmt_show_closing", &DocCfg::stmtShowClosing, true)});
  };
  summaryCards("Balance cards",
               QStringLiteral("The three cards under the heading — same on the single-account and all-accounts statement."),
               "statement_wallet", "Total in", "Total out", "Closing / current balance");
  summaryCards("Closing cards", "The three cards under the heading.", "statement_supplier", "Total purchased", "Total paid",
               "Closing balance");
  add("Table columns", "Date, Purchased and Paid always print.", "round/view_list", P, {"statement_supplier"},
      {swRow("Details (bill no, note, type)", "col_note", &DocCfg::colNote, true),
       swRow("Running balance", "col_balance", &DocCfg::colBalance, true)});
  summaryCards("Summary cards", "The three cards under the heading.", "statement_loan", "Total given", "Total received", "Balance");
  // The give-back date reuses detailDates, the field behind "Dates / period" on the khata and
  // person statements. The two rows never meet, because no type has both cards.
  add("Table columns", "Date, Gave and Received always print.", "round/view_list", P, {"statement_loan"},
      {swRow("Note / guarantor details", "col_note", &DocCfg::colNote, true),
       swRow("Give-back-by date", "detail_dates", &DocCfg::detailDates, true),
       swRow("Running balance", "col_balance", &DocCfg::colBalance, true)});
  add("Expense Report", "What prints on the report paper.", "outlined/pie_chart", P, {"expense_report"},
      {swRow("Category chart", "exp_show_donut", &DocCfg::expShowDonut, true),
       swRow("Added by (who wrote it)", "exp_col_added_by", &DocCfg::expColAddedBy, true)});
  add("Table columns", "Date, In and Out always print.", "round/view_list", P, {"statement_wallet"},
      {swRow("Note / description", "col_note", &DocCfg::colNote, true), swRow("Running balance", "col_balance", &DocCfg::colBalance, true),
       swRow("Employee (who added it)", "stmt_col_added_by", &DocCfg::stmtColAddedBy, false)});
  // An invoice shares this card with the two statements, but the item and date rows are limited to
  // the statements. A sale invoice is thus meant to show four switches and a khata statement six.
  add("Customer & khata info", "Which customer details print on the page.", "outlined/person_outline", P,
      {"sale_invoice", kStatements[0], kStatements[1]},
      {swRow("Phone", "detail_phone", &DocCfg::detailPhone, true), swRow("Address", "detail_address", &DocCfg::detailAddress, false),
       swRow("CNIC number", "detail_cnic", &DocCfg::detailCnic, false),
       swRow("Khata number", "detail_khata_no", &DocCfg::detailKhataNo, true),
       onlyRow(swRow("Item / product", "detail_item", &DocCfg::detailItem, true), statements),
       onlyRow(swRow("Dates / period", "detail_dates", &DocCfg::detailDates, true), statements)});
  // Tests the config it is handed instead of a captured value, so one function can be copied into
  // all four inset rows and still follow later edits.
  const DocWhen band = [](const DocCfg& c) { return c.statementShowSummary; };
  // The band switch itself has no condition; if it had this one, turning it off would hide the
  // only way to turn it on again. The inset rows keep their own stored values while the band is
  // off, because the condition only answers whether to show them.
  add("Summary totals", "The totals band near the top.", "outlined/pie_chart", P, statements,
      {swRow("Show the summary band", "statement_show_summary", &DocCfg::statementShowSummary, true),
       insetRow(swRow("Total", "sum_show_total", &DocCfg::sumShowTotal, true), band),
       insetRow(swRow("Paid", "sum_show_paid", &DocCfg::sumShowPaid, true), band),
       insetRow(swRow("Remaining", "sum_show_outstanding", &DocCfg::sumShowOutstanding, true), band),
       insetRow(swRow("Overdue", "sum_show_overdue", &DocCfg::sumShowOverdue, true), band)});
  add("Table columns", "Columns of the entries table.", "round/view_list", P, statements,
      {noteRow("Date is always shown."), swRow("Note / description", "col_note", &DocCfg::colNote, true),
       swRow(QStringLiteral("Gave (−)"), "col_gave", &DocCfg::colGave, true),
       swRow("Received (+)", "col_received", &DocCfg::colReceived, true),
       swRow("Running balance", "col_balance", &DocCfg::colBalance, true),
       swRow("Payment type", "col_payment_type", &DocCfg::colPaymentType, false)});
  add("Per-khata grouping", "Each khata prints as its own section.", "outlined/description", P, {kStatements[1]},
      {swRow("Per-khata totals band", "section_khata_summary", &DocCfg::sectionPerKhataSummary, true),
       swRow("Per-khata entries list", "section_khata_entries", &DocCfg::sectionPerKhataEntries, true),
       swRow("Hide settled (zero-balance) khatas", "section_hide_zero_khatas", &DocCfg::sectionHideZeroKhatas, false)});
  // The terms text box follows the switch above it: its condition reads invoiceShowTerms, so both
  // rows must keep pointing at the same field.
  add("Invoice sections", "Turn big parts of the invoice on or off.", "outlined/shopping_bag", P, {"sale_invoice"},
      {swRow("Item / product table", "invoice_show_items", &DocCfg::invoiceShowItems, true),
       swRow("Installment summary", "invoice_show_schedule", &DocCfg::invoiceShowSchedule, true),
       swRow("Totals summary", "invoice_show_summary", &DocCfg::invoiceShowSummary, true),
       swRow("Terms & conditions", "invoice_show_terms", &DocCfg::invoiceShowTerms, true, {"sale_invoice"}),
       ctlRow(DocCtl::terms, "terms_text", [](const DocCfg& c) { return c.invoiceShowTerms; })});
  add("Extra info table", "Your own details, like bank info or warranty.", "round/view_list", P, {"sale_invoice"},
      {noteRow("Up to 4 rows; shows only when you add a row. The title is optional."), ctlRow(DocCtl::extraTable, "extra_table_rows")});
  add("Entry slip", "What the small entry slip shows.", "outlined/receipt_long", P, {"entry_invoice"},
      {swRow("Item / product name", "entry_show_item", &DocCfg::entryShowItem, true),
       swRow("Running balance", "entry_show_balance", &DocCfg::entryShowBalance, true),
       swRow("Late (overdue)", "entry_show_overdue", &DocCfg::entryShowOverdue, true),
       swRow("Next installment due", "entry_show_next_due", &DocCfg::entryShowNextDue, true),
       swRow("Khata number", "entry_show_khata_no", &DocCfg::entryShowKhataNo, false, {"entry_invoice"}),
       swRow("Note (shown last)", "entry_show_note", &DocCfg::entryShowNote, true, {"entry_invoice"})});
  add("Export options", "How the khatas list PDF prints.", "round/view_list", P, {"khatas_export"},
      {noteRow(QStringLiteral("Columns + grouping are picked when you export (Khatas → Export). These three print-style choices "
                           "live only here.")),
       swRow("Repeat column headings on every page", "export_repeat_headers", &DocCfg::exportRepeatHeaders, true, {"khatas_export"}),
       swRow("Total line at the end (whole list)", "export_totals_row", &DocCfg::exportTotalsRow, true),
       swRow("Filter line under the heading", "export_filter_summary", &DocCfg::exportFilterSummary, true),
       noteRow(QStringLiteral("The filter line is the small grey line that says which list this is — e.g. \"Overdue only · Due "
                           "until 31/08/26\".")),
       swRow("Total khatas count on that line", "export_khata_count", &DocCfg::exportKhataCount, true),
       noteRow(QStringLiteral("The \"· Total: 25 khatas\" part at the end of that line. Turn either one off on its own; turn "
                           "both off and the line is gone.")),
       swRow("Guaranteeing total (2+ people)", "export_guarantee_totals", &DocCfg::exportGuaranteeTotals, true),
       noteRow("With guarantor khatas on: one bold line adding up everything a person guarantees, when it is 2 or more people.")});

  const auto S = DocSection::signing;
  // True while at least one stamp is on. With the payment stamp off and the closed stamp on, the
  // date and colour rows stay; they go only when both are off.
  const DocWhen anyMark = [](const DocCfg& c) { return c.stampPayment || c.stampClosed; };
  add("Stamps", "Round rubber stamps on your invoices.", "round/radio_button_unchecked", S, {"sale_invoice", "entry_invoice"},
      {swRow("\"PAYMENT RECEIVED\" on payment entries", "stamp_payment", &DocCfg::stampPayment, true),
       swRow("\"KHATA CLOSED\" when fully paid", "stamp_closed", &DocCfg::stampClosed, true),
       noteRow("Employees print it only with the \"Khata closed\" stamp permission (employee page → Permissions).",
            [](const DocCfg& c) { return c.stampClosed; }),
       [&] {
         // The condition is set by hand because insetRow() would also mark the row as inset.
         DocControl d = swRow("Date on stamps", "stamp_date", &DocCfg::stampDate, true);
         d.shownWhen = anyMark;
         return d;
       }(),
       ctlRow(DocCtl::stampColours, "stamp_color", anyMark)});
  // The chips have no condition, so the mode can always be changed. The tile depends on the exact
  // text "digital", which must stay equal to the key in docSignatureChoices().
  add("Signature", "How this document is signed.", "round/edit", S, kDocAllTypes,
      {ctlRow(DocCtl::signatureChips, "signature_mode"),
       ctlRow(DocCtl::signatureTile, "", [](const DocCfg& c) { return c.signatureMode == u"digital"; }),
       ctlRow(DocCtl::signatureNote)});
  // The khatas list export is the one type without this card, though it still has the signature
  // card.
  add("Business stamp", "Your own stamp, printed beside the signature.", "round/radio_button_unchecked", S, docTypesBut("khatas_export"),
      {ctlRow(DocCtl::stampCard, "show_stamp")});

  const auto F = DocSection::footer;
  add("Footer & credit", "The small lines at the bottom of the page.", "outlined/description", F, kDocAllTypes,
      {swRow("Qirvane line at the bottom", "show_qirvane_footer", &DocCfg::showQirvaneFooter, true),
       swRow("Show your footer note", "footer_show_note", &DocCfg::footerShowNote, true),
       ctlRow(DocCtl::footerNote, "footer_note", [](const DocCfg& c) { return c.footerShowNote; }),
       swRow("Show \"Generated by (name)\"", "footer_show_generated_by", &DocCfg::footerShowGeneratedBy, false),
       noteRow(QStringLiteral("Prints a tiny line naming the owner/employee who generated this document — handy for you, barely "
                           "noticeable to customers."),
            [](const DocCfg& c) { return c.footerShowGeneratedBy; }),
       swRow("Show \"Generated on (date)\"", "footer_show_generated_on", &DocCfg::footerShowGeneratedOn, true)});
  // The caption and the paper chips carry the same exclusion; changing only one would leave a
  // caption without chips or chips without a caption. The wallet card keeps just the accent
  // colour.
  add("Style (colour & size)", "Paper size and accent colour.", "outlined/palette", F, kDocAllTypes,
      {onlyRow(noteRow("Page / receipt size."), docTypesBut("wallet_details")),
       onlyRow(ctlRow(DocCtl::paperChips, "paper_size"), docTypesBut("wallet_details")),
       noteRow("Accent colour (header, table headings, highlights)."), ctlRow(DocCtl::accentPicker, "accent_color")});
  return cards;
}

}  // namespace

// The header pointer is tested first. A row with neither pointer, such as a note, reads as false,
// so false does not prove that a switch exists and is off.
bool DocControl::value(const pdf::PdfDocConfig& c) const {
  if (headerField) return c.header.*headerField;
  return field ? c.*field : false;
}

// Returns an edited copy and leaves the caller's config as it was. The pointers are tried in the
// same order as in value(), so what is written here is what value() then reads back.
pdf::PdfDocConfig DocControl::with(const pdf::PdfDocConfig& c, bool on) const {
  pdf::PdfDocConfig next = c;
  if (headerField) next.header.*headerField = on;
  else if (field) next.*field = on;
  return next;
}

const QList<DocCard>& docSettingsCards() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The build reads kDocAllTypes, a global of this file, so do not call this while other
  // globals are still being initialised.
  static const QList<DocCard> cards = buildDocCards();
  return cards;
}

// Filters twice, first by card and then by control, and keeps the table's order. For
// "wallet_details" the cards are Choose design, Business header, Account details, Signature,
// Business stamp, Footer & credit and Style. An unknown type gives an empty list. Conditions in
// shownWhen are not evaluated here, since they depend on a config; the caller gets those rows too
// and has to test them.
QList<DocCard> docSettingsCardsFor(const QString& docType) {
  QList<DocCard> out;
  for (const DocCard& card : docSettingsCards()) {
    if (!card.types.contains(docType)) continue;
    // The card is copied before its controls are cleared, because the loop variable refers to the
    // shared table.
    DocCard c = card;
    c.controls.clear();
    for (const DocControl& ctl : card.controls)
      if (ctl.appliesTo(docType)) c.controls.append(ctl);
    out.append(c);
  }
  return out;
}

QString docSectionTitle(DocSection s) {
  switch (s) {
    case DocSection::page: return QStringLiteral("WHAT SHOWS ON THE PAGE");
    case DocSection::signing: return QStringLiteral("SIGNATURE & STAMPS");
    case DocSection::footer: return QStringLiteral("FOOTER & STYLE");
  }
  // Reached only for a value outside the three sections. The switch has no default case, so
  // compilers that warn about unhandled enum values can point out a newly added section.
  return {};
}

// The first entry doubles as the fallback in docNormPaper(), so reordering changes the paper used
// for unknown sizes. The list must never be empty.
QList<DocChoice> docPaperChoices(const QString& docType) {
  if (docType == u"entry_invoice") return {{"80mm", "80 mm roll"}, {"58mm", "58 mm roll"}};
  return {{"a4", QStringLiteral("A4 · 210×297 mm")}, {"a5", QStringLiteral("A5 · 148×210 mm")}};
}

// Maps a stored size to one this document type offers. For "entry_invoice", "58mm" is kept,
// "roll80" becomes "80mm" and "a4" falls back to "80mm". For "sale_invoice", "roll80" becomes
// "a4", because no 80 mm roll is offered there.
QString docNormPaper(const QString& docType, const QString& paperSize) {
  const QList<DocChoice> choices = docPaperChoices(docType);
  bool has80 = false;
  for (const DocChoice& c : choices) {
    if (c.first == paperSize) return paperSize;
    has80 = has80 || c.first == u"80mm";
  }
  // Runs after the loop because has80 is only settled once every choice has been seen, and because
  // an exact match must win over the alias.
  if (paperSize == u"roll80" && has80) return QStringLiteral("80mm");
  return choices.first().first;
}

const QList<DocChoice>& docSignatureChoices() {
  static const QList<DocChoice> c{{"none", "None"}, {"digital", "Digital signature"}, {"line", "Sign by hand"}};
  return c;
}

// Anything other than "digital" or "line" gets the no-signature text, unknown modes included.
QString docSignatureNote(const QString& mode) {
  if (mode == u"digital") return QStringLiteral("Each user signs with their own saved signature.");
  if (mode == u"line") return QStringLiteral("Prints a blank line to sign with a pen after printing.");
  return QStringLiteral("No signature on this document.");
}

// Sets the mode and the footer flag in one edit so they cannot drift apart: "line" turns
// footerShowSignature on and "none" turns it off. Changing signatureMode directly would leave the
// old flag behind.
pdf::PdfDocConfig withSignatureMode(const pdf::PdfDocConfig& c, const QString& mode) {
  return c.copyWith([&mode](pdf::PdfDocConfig& n) {
    n.signatureMode = mode;
    n.footerShowSignature = mode != u"none";
  });
}

// The named colours are six hex digits without a leading "#", the form docHexColor() expects; with
// a "#" they would be seven characters long and get the fallback colour.
const QList<DocChoice>& docAccentChoices() {
  static const QList<DocChoice> c{{"", "Default"},     {"0F766E", "Teal"},  {"15803D", "Green"}, {"4338CA", "Indigo"},
                                  {"9D174D", "Maroon"}, {"B45309", "Amber"}, {"1F2937", "Slate"}};
  return c;
}

// Takes exactly RRGGBB. "0F766E" gives red 15, green 118, blue 110; "FFF" is valid hex but too
// short, so it gets the fixed blue, as does text that does not parse.
QColor docHexColor(const QString& hex) {
  bool ok = false;
  const uint v = hex.toUInt(&ok, 16);
  // The length is checked as well as the parse, which also keeps the value within 24 bits, clear
  // of the alpha byte added below.
  if (hex.size() != 6 || !ok) return QColor(0x03, 0x69, 0xA1);
  return QColor::fromRgb(QRgb(0xFF000000u | v));
}

// Stamp colours are stored by name, not as hex, so these keys must not go through docHexColor():
// "green" would come back as its fallback blue.
const QList<QPair<QString, QColor>>& docStampColours() {
  static const QList<QPair<QString, QColor>> c{{QString(), QColor(0xB2, 0x20, 0x1A)},
                                                {QStringLiteral("blue"), QColor(0x1D, 0x4E, 0xD8)},
                                                {QStringLiteral("black"), QColor(0x1F, 0x29, 0x37)},
                                                {QStringLiteral("green"), QColor(0x15, 0x80, 0x3D)}};
  return c;
}

// Only the exact text "rows" selects the rows design; every other value, known or not, gives
// "cards".
QString docDesignKey(const QString& style) { return style == u"rows" ? QStringLiteral("rows") : QStringLiteral("cards"); }

}  // namespace qirvane
