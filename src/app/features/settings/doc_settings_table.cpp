#include "features/settings/doc_settings_table.h"

namespace qirvane {

namespace {

using Cfg = pdf::PdfDocConfig;
using When = std::function<bool(const pdf::PdfDocConfig&)>;

DocControl sw(const QString& label, const char* key, bool Cfg::*field, bool on, QStringList flipped = {}) {
  DocControl c;
  c.label = label;
  c.key = QString::fromLatin1(key);
  c.field = field;
  c.defaultOn = on;
  c.flippedFor = std::move(flipped);
  return c;
}

DocControl inset(DocControl c, When when) {
  c.inset = true;
  c.shownWhen = std::move(when);
  return c;
}

DocControl only(DocControl c, QStringList types) {
  c.onlyFor = std::move(types);
  return c;
}

DocControl headerSw(const QString& label, const char* key, bool pdf::PdfHeaderConfig::*field, bool on, QStringList flipped = {}) {
  DocControl c;
  c.label = label;
  c.key = QStringLiteral("header/") + QString::fromLatin1(key);
  c.headerField = field;
  c.defaultOn = on;
  c.flippedFor = std::move(flipped);
  return c;
}

DocControl note(const QString& text, When when = {}) {
  DocControl c;
  c.kind = DocCtl::note;
  c.label = text;
  c.shownWhen = std::move(when);
  return c;
}

DocControl ctl(DocCtl kind, const char* key = "", When when = {}) {
  DocControl c;
  c.kind = kind;
  c.key = QString::fromLatin1(key);
  c.shownWhen = std::move(when);
  return c;
}

const QStringList kAllTypes{"sale_invoice",       "entry_invoice", "statement_khata", "statement_person", "statement_wallet",
                            "statement_supplier", "statement_loan", "statement_investor", "khatas_export",  "expense_report",
                            "stock_report",       "buy_list",       "roznamcha",         "wallet_details"};

QStringList allBut(const QString& type) {
  QStringList l = kAllTypes;
  l.removeAll(type);
  return l;
}

QList<DocCard> buildCards() {
  const QString kStatements[] = {QStringLiteral("statement_khata"), QStringLiteral("statement_person")};
  const QStringList statements{kStatements[0], kStatements[1]};
  QList<DocCard> cards;
  auto add = [&cards](QString title, QString subtitle, const char* icon, DocSection section, QStringList types,
                      QList<DocControl> controls) {
    cards.append(DocCard{std::move(title), std::move(subtitle), QString::fromLatin1(icon), section, std::move(types),
                         std::move(controls)});
  };
  const auto P = DocSection::page;

  add("Choose design", "How the accounts look on the shared card.", "outlined/credit_card", P, {"wallet_details"},
      {ctl(DocCtl::designTiles, "wallet_compact_style")});
  add("Business header", "Your shop details at the top of the page.", "outlined/storefront", P, kAllTypes,
      {note("Your business name is always shown."),
       headerSw("Shop logo", "show_logo", &pdf::PdfHeaderConfig::showLogo, true),
       headerSw("Phone", "show_phones", &pdf::PdfHeaderConfig::showPhones, true),
       headerSw("Address", "show_address", &pdf::PdfHeaderConfig::showAddress, false, {"khatas_export", "buy_list"}),
       headerSw("Email", "show_email", &pdf::PdfHeaderConfig::showEmail, false),
       headerSw("Business type", "show_type", &pdf::PdfHeaderConfig::showType, false, {"sale_invoice"}),
       headerSw("Tax / NTN", "show_tax", &pdf::PdfHeaderConfig::showTax, false, {"sale_invoice"}),
       ctl(DocCtl::businessLink)});
  add("Account details", "Which rows print on the payment card. The number itself always prints.", "outlined/credit_card", P,
      {"wallet_details"},
      {sw("Account holder name", "wallet_show_title", &Cfg::walletShowTitle, true),
       sw("IBAN", "wallet_show_iban", &Cfg::walletShowIban, true),
       sw("Branch code & name", "wallet_show_branch", &Cfg::walletShowBranch, true),
       sw("Your own added details", "wallet_show_custom", &Cfg::walletShowCustom, true)});
  add("What to buy list", "What prints on the list you share with a supplier. The quantity to buy always prints.",
      "outlined/shopping_cart", P, {"buy_list"},
      {sw("Product photos", "buy_show_photos", &Cfg::buyShowPhotos, true),
       sw("Supplier names", "buy_show_supplier", &Cfg::buyShowSupplier, true),
       sw("Current stock (Have)", "buy_show_have", &Cfg::buyShowHave, false),
       sw("Value at your buy rate", "buy_show_cost", &Cfg::buyShowCost, false),
       sw("Item code", "buy_show_code", &Cfg::buyShowCode, false),
       note(QStringLiteral("Supplier names and the buy value also need your own permissions (suppliers / cost) — a switch "
                           "can only hide, never reveal."))});
  add("Stock Report", "The letterhead of your stock paper is set here.", "outlined/inventory_2", P, {"stock_report"},
      {note(QStringLiteral("Which columns print — folder, stock, sale rate, item code and the summary block — is chosen on "
                           "the export sheet itself: Products → Stock report → Columns.")),
       note("Cost and Value are not switches anywhere: they print only when you are allowed to see cost, and they print in "
            "full when you are.")});
  add("The day book",
      QStringLiteral("What prints on the day page. The two columns and their totals always print — they are the document. "
                     "Every account gets ONE row: day start, received, spent, at day end."),
      "outlined/today", P, {"roznamcha"},
      {sw("Accounts table: \"Day start\" column", "roz_show_opening", &Cfg::rozShowOpening, true),
       sw("Accounts table: \"At day end\" column", "roz_show_closing", &Cfg::rozShowClosing, true),
       sw("Time column", "roz_show_time", &Cfg::rozShowTime, true),
       sw("Account column", "roz_show_account", &Cfg::rozShowAccount, true),
       sw("Details / notes", "roz_show_note", &Cfg::rozShowNote, true),
       sw("Running total down each side", "roz_show_running", &Cfg::rozShowRunning, false),
       sw("Udhaar given today (not cash)", "roz_show_noncash", &Cfg::rozShowNonCash, true),
       note(QStringLiteral("Money moved between your own accounts prints as its own line under the totals — never inside "
                           "them, because it never left the shop."))});
  add("The figure cards",
      "The cards under the heading. On the all-investors sheet they add up every man; with a date filter on they turn "
      "into that period's money in / profit given / money out.",
      "outlined/handshake", P, {"statement_investor"},
      {sw("Investment", "istm_show_capital", &Cfg::istmShowCapital, true),
       sw("Profit added", "istm_show_profit_added", &Cfg::istmShowProfitAdded, true),
       sw("Profit paid", "istm_show_profit_paid", &Cfg::istmShowProfitPaid, true),
       sw("Profit to pay", "istm_show_profit_due", &Cfg::istmShowProfitDue, true)});
  add("One investor's khata",
      QStringLiteral("His own statement. The Date column always prints — it is the spine of the page. Investment and "
                     "Profit to pay are the two RUNNING columns: what his money stands at, and what you still owe him, "
                     "after each line."),
      "outlined/person_outline", P, {"statement_investor"},
      {sw("His details (shop, phone, partner type, share)", "istm_show_details", &Cfg::istmShowDetails, true),
       sw("\"Brought forward\" line on a dated statement", "istm_show_opening", &Cfg::istmShowOpening, true),
       sw("Type column", "istm_col_type", &Cfg::istmColType, true),
       sw("Details / notes column", "istm_col_note", &Cfg::istmColNote, true),
       sw("Account column", "istm_col_account", &Cfg::istmColAccount, false),
       sw("In (+) column", "istm_col_in", &Cfg::istmColIn, true),
       sw("Out (-) column", "istm_col_out", &Cfg::istmColOut, true),
       sw("Running \"Investment\" column", "istm_col_capital", &Cfg::istmColCapital, true),
       sw("Running \"Profit to pay\" column", "istm_col_profit_due", &Cfg::istmColProfitDue, false),
       sw("Total row", "istm_totals_row", &Cfg::istmTotalsRow, true),
       sw("Calculations he was in", "istm_show_calcs", &Cfg::istmShowCalcs, true),
       note(QStringLiteral("Profit kept as investment moves no money, so it prints in neither the In nor the Out column — "
                           "the two running columns show it moving from what you owe him into his investment."))});
  add("All investors sheet", "One row per man, then the totals. The name and the money always print.", "round/view_list", P,
      {"statement_investor"},
      {sw("Shop column", "istm_all_col_shop", &Cfg::istmAllColShop, true),
       sw("Phone column", "istm_all_col_phone", &Cfg::istmAllColPhone, false),
       sw("Partner type column", "istm_all_col_type", &Cfg::istmAllColType, true),
       sw("Share % column", "istm_all_col_share", &Cfg::istmAllColShare, true),
       sw("Profit given column", "istm_all_col_profit_given", &Cfg::istmAllColProfitGiven, true),
       sw("Profit paid column", "istm_all_col_profit_paid", &Cfg::istmAllColProfitPaid, false),
       sw("Profit to pay column", "istm_all_col_profit_due", &Cfg::istmAllColProfitDue, true),
       sw("Total row", "istm_all_totals_row", &Cfg::istmAllTotalsRow, true),
       sw("Add every man's full khata under it", "istm_all_detail", &Cfg::istmAllDetail, false),
       note(QStringLiteral("The full khatas make a long paper — one section per investor, using the columns you picked "
                           "above. Off by default."))});
  const auto summaryCards = [&](const char* title, const QString& subtitle, const char* type, const char* in, const char* out,
                                const char* closing) {
    add(title, subtitle, "outlined/account_balance", P, {type},
        {sw(in, "stmt_show_in", &Cfg::stmtShowIn, true), sw(out, "stmt_show_out", &Cfg::stmtShowOut, true),
         sw(closing, "stmt_show_closing", &Cfg::stmtShowClosing, true)});
  };
  summaryCards("Balance cards",
               QStringLiteral("The three cards under the heading — same on the single-account and all-accounts statement."),
               "statement_wallet", "Total in", "Total out", "Closing / current balance");
  summaryCards("Closing cards", "The three cards under the heading.", "statement_supplier", "Total purchased", "Total paid",
               "Closing balance");
  add("Table columns", "Date, Purchased and Paid always print.", "round/view_list", P, {"statement_supplier"},
      {sw("Details (bill no, note, type)", "col_note", &Cfg::colNote, true),
       sw("Running balance", "col_balance", &Cfg::colBalance, true)});
  summaryCards("Summary cards", "The three cards under the heading.", "statement_loan", "Total given", "Total received", "Balance");
  add("Table columns", "Date, Gave and Received always print.", "round/view_list", P, {"statement_loan"},
      {sw("Note / guarantor details", "col_note", &Cfg::colNote, true),
       sw("Give-back-by date", "detail_dates", &Cfg::detailDates, true),
       sw("Running balance", "col_balance", &Cfg::colBalance, true)});
  add("Expense Report", "What prints on the report paper.", "outlined/pie_chart", P, {"expense_report"},
      {sw("Category chart", "exp_show_donut", &Cfg::expShowDonut, true),
       sw("Added by (who wrote it)", "exp_col_added_by", &Cfg::expColAddedBy, true)});
  add("Table columns", "Date, In and Out always print.", "round/view_list", P, {"statement_wallet"},
      {sw("Note / description", "col_note", &Cfg::colNote, true), sw("Running balance", "col_balance", &Cfg::colBalance, true),
       sw("Employee (who added it)", "stmt_col_added_by", &Cfg::stmtColAddedBy, false)});
  add("Customer & khata info", "Which customer details print on the page.", "outlined/person_outline", P,
      {"sale_invoice", kStatements[0], kStatements[1]},
      {sw("Phone", "detail_phone", &Cfg::detailPhone, true), sw("Address", "detail_address", &Cfg::detailAddress, false),
       sw("CNIC number", "detail_cnic", &Cfg::detailCnic, false),
       sw("Khata number", "detail_khata_no", &Cfg::detailKhataNo, true),
       only(sw("Item / product", "detail_item", &Cfg::detailItem, true), statements),
       only(sw("Dates / period", "detail_dates", &Cfg::detailDates, true), statements)});
  const When band = [](const Cfg& c) { return c.statementShowSummary; };
  add("Summary totals", "The totals band near the top.", "outlined/pie_chart", P, statements,
      {sw("Show the summary band", "statement_show_summary", &Cfg::statementShowSummary, true),
       inset(sw("Total", "sum_show_total", &Cfg::sumShowTotal, true), band),
       inset(sw("Paid", "sum_show_paid", &Cfg::sumShowPaid, true), band),
       inset(sw("Remaining", "sum_show_outstanding", &Cfg::sumShowOutstanding, true), band),
       inset(sw("Overdue", "sum_show_overdue", &Cfg::sumShowOverdue, true), band)});
  add("Table columns", "Columns of the entries table.", "round/view_list", P, statements,
      {note("Date is always shown."), sw("Note / description", "col_note", &Cfg::colNote, true),
       sw(QStringLiteral("Gave (−)"), "col_gave", &Cfg::colGave, true),
       sw("Received (+)", "col_received", &Cfg::colReceived, true),
       sw("Running balance", "col_balance", &Cfg::colBalance, true),
       sw("Payment type", "col_payment_type", &Cfg::colPaymentType, false)});
  add("Per-khata grouping", "Each khata prints as its own section.", "outlined/description", P, {kStatements[1]},
      {sw("Per-khata totals band", "section_khata_summary", &Cfg::sectionPerKhataSummary, true),
       sw("Per-khata entries list", "section_khata_entries", &Cfg::sectionPerKhataEntries, true),
       sw("Hide settled (zero-balance) khatas", "section_hide_zero_khatas", &Cfg::sectionHideZeroKhatas, false)});
  add("Invoice sections", "Turn big parts of the invoice on or off.", "outlined/shopping_bag", P, {"sale_invoice"},
      {sw("Item / product table", "invoice_show_items", &Cfg::invoiceShowItems, true),
       sw("Installment summary", "invoice_show_schedule", &Cfg::invoiceShowSchedule, true),
       sw("Totals summary", "invoice_show_summary", &Cfg::invoiceShowSummary, true),
       sw("Terms & conditions", "invoice_show_terms", &Cfg::invoiceShowTerms, true, {"sale_invoice"}),
       ctl(DocCtl::terms, "terms_text", [](const Cfg& c) { return c.invoiceShowTerms; })});
  add("Extra info table", "Your own details, like bank info or warranty.", "round/view_list", P, {"sale_invoice"},
      {note("Up to 4 rows; shows only when you add a row. The title is optional."), ctl(DocCtl::extraTable, "extra_table_rows")});
  add("Entry slip", "What the small entry slip shows.", "outlined/receipt_long", P, {"entry_invoice"},
      {sw("Item / product name", "entry_show_item", &Cfg::entryShowItem, true),
       sw("Running balance", "entry_show_balance", &Cfg::entryShowBalance, true),
       sw("Late (overdue)", "entry_show_overdue", &Cfg::entryShowOverdue, true),
       sw("Next installment due", "entry_show_next_due", &Cfg::entryShowNextDue, true),
       sw("Khata number", "entry_show_khata_no", &Cfg::entryShowKhataNo, false, {"entry_invoice"}),
       sw("Note (shown last)", "entry_show_note", &Cfg::entryShowNote, true, {"entry_invoice"})});
  add("Export options", "How the khatas list PDF prints.", "round/view_list", P, {"khatas_export"},
      {note(QStringLiteral("Columns + grouping are picked when you export (Khatas → Export). These three print-style choices "
                           "live only here.")),
       sw("Repeat column headings on every page", "export_repeat_headers", &Cfg::exportRepeatHeaders, true, {"khatas_export"}),
       sw("Total line at the end (whole list)", "export_totals_row", &Cfg::exportTotalsRow, true),
       sw("Filter line under the heading", "export_filter_summary", &Cfg::exportFilterSummary, true),
       note(QStringLiteral("The filter line is the small grey line that says which list this is — e.g. \"Overdue only · Due "
                           "until 31/08/26\".")),
       sw("Total khatas count on that line", "export_khata_count", &Cfg::exportKhataCount, true),
       note(QStringLiteral("The \"· Total: 25 khatas\" part at the end of that line. Turn either one off on its own; turn "
                           "both off and the line is gone.")),
       sw("Guaranteeing total (2+ people)", "export_guarantee_totals", &Cfg::exportGuaranteeTotals, true),
       note("With guarantor khatas on: one bold line adding up everything a person guarantees, when it is 2 or more people.")});

  const auto S = DocSection::signing;
  const When anyMark = [](const Cfg& c) { return c.stampPayment || c.stampClosed; };
  add("Stamps", "Round rubber stamps on your invoices.", "round/radio_button_unchecked", S, {"sale_invoice", "entry_invoice"},
      {sw("\"PAYMENT RECEIVED\" on payment entries", "stamp_payment", &Cfg::stampPayment, true),
       sw("\"KHATA CLOSED\" when fully paid", "stamp_closed", &Cfg::stampClosed, true),
       note("Employees print it only with the \"Khata closed\" stamp permission (employee page → Permissions).",
            [](const Cfg& c) { return c.stampClosed; }),
       [&] {
         DocControl d = sw("Date on stamps", "stamp_date", &Cfg::stampDate, true);
         d.shownWhen = anyMark;
         return d;
       }(),
       ctl(DocCtl::stampColours, "stamp_color", anyMark)});
  add("Signature", "How this document is signed.", "round/edit", S, kAllTypes,
      {ctl(DocCtl::signatureChips, "signature_mode"),
       ctl(DocCtl::signatureTile, "", [](const Cfg& c) { return c.signatureMode == u"digital"; }),
       ctl(DocCtl::signatureNote)});
  add("Business stamp", "Your own stamp, printed beside the signature.", "round/radio_button_unchecked", S, allBut("khatas_export"),
      {ctl(DocCtl::stampCard, "show_stamp")});

  const auto F = DocSection::footer;
  add("Footer & credit", "The small lines at the bottom of the page.", "outlined/description", F, kAllTypes,
      {sw("Qirvane line at the bottom", "show_qirvane_footer", &Cfg::showQirvaneFooter, true),
       sw("Show your footer note", "footer_show_note", &Cfg::footerShowNote, true),
       ctl(DocCtl::footerNote, "footer_note", [](const Cfg& c) { return c.footerShowNote; }),
       sw("Show \"Generated by (name)\"", "footer_show_generated_by", &Cfg::footerShowGeneratedBy, false),
       note(QStringLiteral("Prints a tiny line naming the owner/employee who generated this document — handy for you, barely "
                           "noticeable to customers."),
            [](const Cfg& c) { return c.footerShowGeneratedBy; }),
       sw("Show \"Generated on (date)\"", "footer_show_generated_on", &Cfg::footerShowGeneratedOn, true)});
  add("Style (colour & size)", "Paper size and accent colour.", "outlined/palette", F, kAllTypes,
      {only(note("Page / receipt size."), allBut("wallet_details")),
       only(ctl(DocCtl::paperChips, "paper_size"), allBut("wallet_details")),
       note("Accent colour (header, table headings, highlights)."), ctl(DocCtl::accentPicker, "accent_color")});
  return cards;
}

}  // namespace

bool DocControl::value(const pdf::PdfDocConfig& c) const {
  if (headerField) return c.header.*headerField;
  return field ? c.*field : false;
}

pdf::PdfDocConfig DocControl::with(const pdf::PdfDocConfig& c, bool on) const {
  pdf::PdfDocConfig next = c;
  if (headerField) next.header.*headerField = on;
  else if (field) next.*field = on;
  return next;
}

const QList<DocCard>& docSettingsCards() {
  static const QList<DocCard> cards = buildCards();
  return cards;
}

QList<DocCard> docSettingsCardsFor(const QString& docType) {
  QList<DocCard> out;
  for (const DocCard& card : docSettingsCards()) {
    if (!card.types.contains(docType)) continue;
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
  return {};
}

QList<DocChoice> docPaperChoices(const QString& docType) {
  if (docType == u"entry_invoice") return {{"80mm", "80 mm roll"}, {"58mm", "58 mm roll"}};
  return {{"a4", QStringLiteral("A4 · 210×297 mm")}, {"a5", QStringLiteral("A5 · 148×210 mm")}};
}

QString docNormPaper(const QString& docType, const QString& paperSize) {
  const QList<DocChoice> choices = docPaperChoices(docType);
  bool has80 = false;
  for (const DocChoice& c : choices) {
    if (c.first == paperSize) return paperSize;
    has80 = has80 || c.first == u"80mm";
  }
  if (paperSize == u"roll80" && has80) return QStringLiteral("80mm");
  return choices.first().first;
}

const QList<DocChoice>& docSignatureChoices() {
  static const QList<DocChoice> c{{"none", "None"}, {"digital", "Digital signature"}, {"line", "Sign by hand"}};
  return c;
}

QString docSignatureNote(const QString& mode) {
  if (mode == u"digital") return QStringLiteral("Each user signs with their own saved signature.");
  if (mode == u"line") return QStringLiteral("Prints a blank line to sign with a pen after printing.");
  return QStringLiteral("No signature on this document.");
}

pdf::PdfDocConfig withSignatureMode(const pdf::PdfDocConfig& c, const QString& mode) {
  return c.copyWith([&mode](pdf::PdfDocConfig& n) {
    n.signatureMode = mode;
    n.footerShowSignature = mode != u"none";
  });
}

const QList<DocChoice>& docAccentChoices() {
  static const QList<DocChoice> c{{"", "Default"},     {"0F766E", "Teal"},  {"15803D", "Green"}, {"4338CA", "Indigo"},
                                  {"9D174D", "Maroon"}, {"B45309", "Amber"}, {"1F2937", "Slate"}};
  return c;
}

QColor docHexColor(const QString& hex) {
  bool ok = false;
  const uint v = hex.toUInt(&ok, 16);
  if (hex.size() != 6 || !ok) return QColor(0x03, 0x69, 0xA1);
  return QColor::fromRgb(QRgb(0xFF000000u | v));
}

const QList<QPair<QString, QColor>>& docStampColours() {
  static const QList<QPair<QString, QColor>> c{{QString(), QColor(0xB2, 0x20, 0x1A)},
                                                {QStringLiteral("blue"), QColor(0x1D, 0x4E, 0xD8)},
                                                {QStringLiteral("black"), QColor(0x1F, 0x29, 0x37)},
                                                {QStringLiteral("green"), QColor(0x15, 0x80, 0x3D)}};
  return c;
}

QString docDesignKey(const QString& style) { return style == u"rows" ? QStringLiteral("rows") : QStringLiteral("cards"); }

}  // namespace qirvane
