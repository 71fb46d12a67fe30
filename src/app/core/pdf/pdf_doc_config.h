/*
 * Holds the layout settings as plain values whose members, stored keys and defaults come from one
 * set of macro lists. PdfDocConfig expands the lists to declare its members, and toMap and fromMap
 * expand them again to write and read, so one new list line gives a member that is stored, read
 * back and compared. Members that are lists, optional or nested sit outside the macros and need
 * their own code in both methods. The struct's methods work on a single entry, while pdfDocConfig
 * and the two pdfDocsSettings functions work on the whole settings text.
 */
#pragma once
// The layout settings of one document type, stored per business under the settings key
// "pdf_docs": defaults per type, reading a stored entry (tolerant of missing and
// wrongly typed values), older type ids, writing in one fixed key order, the accent
// colour and the paper formats.
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

#include "core/pdf/pdf_layout.h"

namespace qirvane::pdf {

using Json = nlohmann::ordered_json;

// The initialisers double as fallbacks for keys missing from a stored header.
// PdfDocConfig::defaultsFor changes showAddress, showType and showTax by type, so the values here
// are not the defaults of every document.
struct PdfHeaderConfig {
  bool showLogo = true;
  bool showPhones = true;
  bool showAddress = true;
  bool showEmail = false;
  bool showType = false;
  bool showTax = false;
  // Writes all six switches, even those at their defaults, so a later change of an initialiser
  // does not alter a header already stored.
  Json toMap() const;
  // Takes no document type, so it cannot apply per-type defaults. A key holding a number or text
  // keeps the initialiser.
  static PdfHeaderConfig fromMap(const Json& map);
  // A new member joins the comparison by itself, but toMap and fromMap name the members by hand
  // and need a line each.
  bool operator==(const PdfHeaderConfig&) const = default;
};

// Switch members: (member, stored key, default shared by every type).
#define QIRVANE_PDF_BOOL_KEYS(X)                                              \
  X(detailPhone, "detail_phone", true)                                        \
  X(detailAddress, "detail_address", true)                                    \
  X(detailCnic, "detail_cnic", false)                                         \
  X(detailKhataNo, "detail_khata_no", true)                                   \
  X(detailItem, "detail_item", true)                                          \
  X(detailDates, "detail_dates", true)                                        \
  X(colNote, "col_note", true)                                                \
  X(colGave, "col_gave", true)                                                \
  X(colReceived, "col_received", true)                                        \
  X(colBalance, "col_balance", true)                                          \
  X(colPaymentType, "col_payment_type", false)                                \
  X(statementShowSummary, "statement_show_summary", true)                     \
  X(sumShowTotal, "sum_show_total", true)                                     \
  X(sumShowPaid, "sum_show_paid", true)                                       \
  X(sumShowOutstanding, "sum_show_outstanding", true)                         \
  X(sumShowOverdue, "sum_show_overdue", true)                                 \
  X(sectionPerKhataSummary, "section_khata_summary", true)                    \
  X(sectionPerKhataEntries, "section_khata_entries", true)                    \
  X(sectionHideZeroKhatas, "section_hide_zero_khatas", false)                 \
  X(invoiceShowItems, "invoice_show_items", true)                             \
  X(invoiceShowSchedule, "invoice_show_schedule", true)                       \
  X(invoiceShowTerms, "invoice_show_terms", true)                             \
  X(invoiceShowSummary, "invoice_show_summary", true)                         \
  X(schedShowSeq, "sched_show_seq", true)                                     \
  X(schedShowPaid, "sched_show_paid", true)                                   \
  X(schedShowStatus, "sched_show_status", true)                               \
  X(entryShowBalance, "entry_show_balance", true)                             \
  X(entryShowKhataNo, "entry_show_khata_no", false)                           \
  X(entryShowNote, "entry_show_note", true)                                   \
  X(entryShowOverdue, "entry_show_overdue", true)                             \
  X(entryShowItem, "entry_show_item", true)                                   \
  X(entryShowNextDue, "entry_show_next_due", true)                            \
  X(exportTotalsRow, "export_totals_row", true)                               \
  X(exportFilterSummary, "export_filter_summary", true)                       \
  X(exportKhataCount, "export_khata_count", true)                             \
  X(exportRepeatHeaders, "export_repeat_headers", true)

// Kept apart from the first list because toMap writes export_columns and export_custom_cols
// between the two. Moving a line from one list to another changes the place of its key in the
// stored text.
#define QIRVANE_PDF_BOOL_KEYS_2(X)                                            \
  X(exportGroupByCustomer, "export_group_by_customer", false)                 \
  X(exportSortByKhataNo, "export_sort_by_khata_no", false)                    \
  X(exportShowGuarantors, "export_show_guarantors", false)                    \
  X(exportGuaranteeTotals, "export_guarantee_totals", true)

// Text members need an expander of their own, one that declares a QString or calls readText. The
// default has to be a string literal, as the struct wraps it in QStringLiteral.
#define QIRVANE_PDF_TEXT_KEYS_2(X)                                            \
  X(exportListHeading, "export_list_heading", "")                             \
  X(exportFormat, "export_format", "pdf")

#define QIRVANE_PDF_BOOL_KEYS_3(X)                                            \
  X(stampPayment, "stamp_payment", true)                                      \
  X(stampClosed, "stamp_closed", true)                                        \
  X(stampDate, "stamp_date", true)

// Takes two expanders, B for switches and T for texts, so both kinds can follow one another in the
// stored order. defaultsFor sets footerShowSignature and signatureMode itself, so their defaults
// in this list do not reach a type's defaults.
#define QIRVANE_PDF_MIXED_KEYS_4(B, T)                                        \
  T(stampColor, "stamp_color", "")                                            \
  B(showQirvaneFooter, "show_qirvane_footer", true)                           \
  B(footerShowNote, "footer_show_note", true)                                 \
  T(footerNote, "footer_note", "")                                            \
  B(footerShowGeneratedBy, "footer_show_generated_by", false)                 \
  B(footerShowGeneratedOn, "footer_show_generated_on", true)                  \
  B(footerShowSignature, "footer_show_signature", false)                      \
  T(signatureMode, "signature_mode", "none")                                  \
  B(showStamp, "show_stamp", true)                                            \
  T(termsText, "terms_text", "")                                              \
  T(extraTableTitle, "extra_table_title", "")

// Comes after extra_table_rows in the stored order. A key cannot be derived from its member's
// name: rozShowNonCash is stored as roz_show_noncash. Changing a key makes entries stored under
// the old one read as the default, while renaming only the member leaves stored data readable.
#define QIRVANE_PDF_MIXED_KEYS_5(B, T)                                        \
  B(walletShowTitle, "wallet_show_title", true)                               \
  B(walletShowIban, "wallet_show_iban", true)                                 \
  B(walletShowBranch, "wallet_show_branch", true)                             \
  B(walletShowCustom, "wallet_show_custom", true)                             \
  B(walletCompact, "wallet_compact", true)                                    \
  T(walletCompactStyle, "wallet_compact_style", "cards")                      \
  B(expShowDonut, "exp_show_donut", true)                                     \
  B(expColAddedBy, "exp_col_added_by", true)                                  \
  B(expListColCategory, "exp_list_col_category", true)                        \
  B(expListColNote, "exp_list_col_note", true)                                \
  B(expListColWallet, "exp_list_col_wallet", true)                            \
  B(expListColPaidBy, "exp_list_col_paid_by", true)                           \
  B(stmtShowIn, "stmt_show_in", true)                                         \
  B(stmtShowOut, "stmt_show_out", true)                                       \
  B(stmtShowClosing, "stmt_show_closing", true)                               \
  B(stmtColAddedBy, "stmt_col_added_by", false)                               \
  B(buyShowPhotos, "buy_show_photos", true)                                   \
  B(rozShowOpening, "roz_show_opening", true)                                 \
  B(rozShowClosing, "roz_show_closing", true)                                 \
  B(rozShowTime, "roz_show_time", true)                                       \
  B(rozShowAccount, "roz_show_account", true)                                 \
  B(rozShowNote, "roz_show_note", true)                                       \
  B(rozShowRunning, "roz_show_running", false)                                \
  B(rozShowNonCash, "roz_show_noncash", true)                                 \
  B(buyShowSupplier, "buy_show_supplier", true)                               \
  B(stkShowFolder, "stk_show_folder", true)                                   \
  B(stkShowStock, "stk_show_stock", true)                                     \
  B(stkShowSaleRate, "stk_show_sale_rate", true)                              \
  B(stkShowCode, "stk_show_code", false)                                      \
  B(stkShowSummary, "stk_show_summary", true)                                 \
  B(buyShowHave, "buy_show_have", false)                                      \
  B(buyShowCost, "buy_show_cost", false)                                      \
  B(buyShowCode, "buy_show_code", false)                                      \
  B(istmShowCapital, "istm_show_capital", true)                               \
  B(istmShowProfitAdded, "istm_show_profit_added", true)                      \
  B(istmShowProfitPaid, "istm_show_profit_paid", true)                        \
  B(istmShowProfitDue, "istm_show_profit_due", true)                          \
  B(istmShowDetails, "istm_show_details", true)                               \
  B(istmShowOpening, "istm_show_opening", true)                               \
  B(istmColType, "istm_col_type", true)                                       \
  B(istmColNote, "istm_col_note", true)                                       \
  B(istmColAccount, "istm_col_account", false)                                \
  B(istmColIn, "istm_col_in", true)                                           \
  B(istmColOut, "istm_col_out", true)                                         \
  B(istmColCapital, "istm_col_capital", true)                                 \
  B(istmColProfitDue, "istm_col_profit_due", false)                           \
  B(istmTotalsRow, "istm_totals_row", true)                                   \
  B(istmShowCalcs, "istm_show_calcs", true)                                   \
  B(istmAllColShop, "istm_all_col_shop", true)                                \
  B(istmAllColPhone, "istm_all_col_phone", false)                             \
  B(istmAllColType, "istm_all_col_type", true)                                \
  B(istmAllColShare, "istm_all_col_share", true)                              \
  B(istmAllColProfitGiven, "istm_all_col_profit_given", true)                 \
  B(istmAllColProfitPaid, "istm_all_col_profit_paid", false)                  \
  B(istmAllColProfitDue, "istm_all_col_profit_due", true)                     \
  B(istmAllTotalsRow, "istm_all_totals_row", true)                            \
  B(istmAllDetail, "istm_all_detail", false)                                  \
  T(accentColor, "accent_color", "")                                          \
  T(paperSize, "paper_size", "a4")

// A freshly constructed object holds the shared defaults, not those of a document type;
// defaultsFor gives the latter. Copies are independent, which copyWith relies on to leave its
// source unchanged.
struct PdfDocConfig {
// The two expanders turn a list line into a member with its initialiser, such as bool colNote =
// true. They are undefined after use because the source file defines the same names with other
// bodies.
#define QIRVANE_B(m, k, d) bool m = d;
#define QIRVANE_T(m, k, d) QString m = QStringLiteral(d);
  PdfHeaderConfig header;
  QIRVANE_PDF_BOOL_KEYS(QIRVANE_B)
  std::optional<QStringList> exportColumns;  // absent = nothing chosen yet
  // Has no absent state, unlike exportColumns: toMap writes it even when empty, and a stored value
  // that is no array leaves it empty.
  QStringList exportCustomCols;
  QIRVANE_PDF_BOOL_KEYS_2(QIRVANE_B)
  QIRVANE_PDF_TEXT_KEYS_2(QIRVANE_T)
  QIRVANE_PDF_BOOL_KEYS_3(QIRVANE_B)
  QIRVANE_PDF_MIXED_KEYS_4(QIRVANE_B, QIRVANE_T)
  QList<QPair<QString, QString>> extraTableRows;
  // paperSize and accentColor stay plain text, interpreted by paperFormat and accent() on use, so
  // a value those do not know is still kept and written back unchanged.
  QIRVANE_PDF_MIXED_KEYS_5(QIRVANE_B, QIRVANE_T)
#undef QIRVANE_B
#undef QIRVANE_T

  // The stored form, keys always in one order.
  Json toMap() const;
  // An id it does not know still gets a complete object, with a4 paper and no signature.
  static PdfDocConfig defaultsFor(const QString& docType);
  // Expects the entry of a single type, not the whole settings object. Values that are missing or
  // of the wrong type come from defaultsFor(docType), and a map that is no object gives those
  // defaults alone.
  static PdfDocConfig fromMap(const Json& map, const QString& docType);
  // A copy with the changes made by edit (members the editors may change).
  PdfDocConfig copyWith(const std::function<void(PdfDocConfig&)>& edit) const;
  // Reads accentColor as six hex digits, with or without "#": "#FF8000" gives 255, 128, 0. Other
  // text gives a fixed blue, so the result is a valid colour either way.
  QColor accent() const;
  bool operator==(const PdfDocConfig&) const = default;
};

namespace PdfDocType {
// Lists the ids to try, in order, when docType has no entry of its own; empty for types without
// any. Some of them, such as "statement_khata", are current types too.
QStringList legacyOf(const QString& docType);
// Covers "roll80" as well, which paperFormat treats as "80mm". A new roll size has to be added in
// both functions, as paperFormat would otherwise give it the a4 size.
bool isRollSize(const QString& paperSize);
// True for the khata and person statements only; the wallet, supplier, loan and investor ones give
// false although defaultsFor puts all six in one group.
bool isStatement(const QString& docType);
}  // namespace PdfDocType

// The layout of a document type for a business's settings text (defaults when empty).
PdfDocConfig pdfDocConfig(const QString& settingsJson, const QString& docType);
// The whole settings object with the type's entry replaced; other keys kept.
Json pdfDocsSettingsMerged(const QString& settingsJson, const QString& docType, const PdfDocConfig& config);
// The settings without "pdf_docs"; none when there is nothing to reset.
std::optional<Json> pdfDocsSettingsCleared(const QString& settingsJson);

PageFormat paperFormat(const QString& paperSize);

}  // namespace qirvane::pdf
