/*
 * Holds a fixed table of document types in coloured groups and answers lookups by document id with
 * a linear search through it. The lookups share that one table, so adding an entry there is enough
 * for its title and colour to be found. Ids must stay unique across all groups, because the first
 * match wins.
 */
#include "features/settings/doc_catalogue.h"

namespace qirvane {

const QList<DocPaperGroup>& docPaperCatalogue() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const QList<DocPaperGroup> groups{
      {QStringLiteral("Customers & khatas"),
       QColor(0x03, 0x69, 0xA1),
       {{"statement_khata", "Khata statement", "One khata, every entry with its balance", "outlined/description"},
        {"statement_person", "Person statement", "One customer, all his khatas together", "outlined/person_outline"},
        {"sale_invoice", "Sale invoice", QStringLiteral("The bill for a sale — full, udhaar or qist"), "outlined/shopping_bag"},
        {"entry_invoice", "Entry receipt", "A small slip for one entry", "outlined/receipt_long"},
        {"khatas_export", "Khatas export", "Your khata list as a table", "outlined/table_chart"}}},
      {QStringLiteral("Cash & bank"),
       QColor(0x15, 0x80, 0x3D),
       {{"wallet_details", "Account details", "The card you send so people can pay you", "outlined/credit_card"},
        {"statement_wallet", "Account statement", QStringLiteral("One account or all — money in and out"), "outlined/account_balance"},
        {"roznamcha", "Day Book", "Your whole day's money on one page", "outlined/today"},
        {"expense_report", "Expense Report", "Kharcha by category, with the chart", "outlined/pie_chart"}}},
      {QStringLiteral("Suppliers & stock"),
       QColor(0xB4, 0x53, 0x09),
       {{"statement_supplier", "Supplier statement", QStringLiteral("One supplier — bills, payments, balance"), "outlined/local_shipping"},
        {"stock_report", "Stock Report", "What you hold, and what it is worth", "outlined/inventory_2"},
        {"buy_list", "What to buy", "The buying list you send to a supplier", "outlined/shopping_cart"}}},
      {QStringLiteral("Partners"),
       QColor(0x63, 0x66, 0xF1),
       {{"statement_investor", "Investor statement", QStringLiteral("One investor or all — money and profit"), "outlined/handshake"},
        {"statement_loan", "Loan statement", QStringLiteral("One loan person — given, received, balance"), "filled/currency_exchange"}}},
  };
  return groups;
}

// Returns a copy of the entry, so the caller may change it without touching the table.
std::optional<DocPaper> docPaperFor(const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const DocPaperGroup& g : docPaperCatalogue())
    for (const DocPaper& p : g.papers)
      if (p.id == *id) return p;
  return std::nullopt;
}

// Papers carry no colour of their own, so the search returns that of the enclosing group:
// "stock_report" gives the colour of "Suppliers & stock". The fallback needs the table to have at
// least one group.
QColor docPaperColor(const QString& id) {
  for (const DocPaperGroup& g : docPaperCatalogue())
    for (const DocPaper& p : g.papers)
      if (p.id == id) return g.color;
  return docPaperCatalogue().first().color;
}

// An id found in no group gets the general title, so a heading built from this is never blank for
// an unknown type.
QString docPaperLabel(const QString& id) {
  const auto p = docPaperFor(id);
  return p ? p->title : QStringLiteral("Documents customization");
}

}  // namespace qirvane
