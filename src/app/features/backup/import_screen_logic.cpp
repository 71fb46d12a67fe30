/*
 * Supplies the fixed texts, permission key and sample file of each import kind, and turns rows
 * already read into a preview with its short messages. The functions are free and keep no state:
 * the route's query gives a kind, and the kind selects the info, the template and the row reader.
 * The result of importParseOf() then feeds importPreviewErrorLines() with its errors and
 * importPreviewSnack() as a whole.
 */
#include "features/backup/import_screen_logic.h"

#include "core/l10n/strings.h"

namespace qirvane {

namespace {

constexpr int kShownErrorLines = 20;

const QString& partyColumns() {
  static const QString c = QStringLiteral("Full Name,Phone 1,Phone 2,Phone 3,Phone 4,WhatsApp,CNIC,Profession,Email,Address");
  return c;
}

}  // namespace

// An empty optional compares unequal to both words, so a missing query falls through to customers.
// The match is exact and case-sensitive: "Products" also gives customers.
ImportKind importKindFromQuery(const std::optional<QString>& kind) {
  if (kind == QStringLiteral("products")) return ImportKind::products;
  if (kind == QStringLiteral("guarantors")) return ImportKind::guarantors;
  return ImportKind::customers;
}

// The returned structs are filled by position, so their values must keep the order in which
// ImportKindInfo declares its fields. Customers and guarantors share the permission, hint, columns
// and note; label, icon, party kind and template name differ.
ImportKindInfo importKindInfo(ImportKind kind, const Strings& s) {
  const QString partyNote = QStringLiteral(
      "Only \"Full Name\" is required. Add any other column (e.g. Father Name, Shop Type) and it becomes an extra field — "
      "text, or number when every value is a number. Photos are not imported.");
  const QString customerHint = QStringLiteral("Import needs the Add customer permission.");
  switch (kind) {
    case ImportKind::customers:
      return {s[Txt::customers], QStringLiteral("outlined/groups"), QStringLiteral("add_customer"), customerHint,
              QStringLiteral("customer"), partyColumns(), partyNote, QStringLiteral("qirvane-customers-template.csv")};
    case ImportKind::guarantors:
      return {s[Txt::guarantors], QStringLiteral("outlined/security"), QStringLiteral("add_customer"), customerHint,
              QStringLiteral("guarantor"), partyColumns(), partyNote, QStringLiteral("qirvane-guarantors-template.csv")};
    case ImportKind::products:
      break;
  }
  return {s[Txt::navProducts],
          QStringLiteral("outlined/inventory_2"),
          QStringLiteral("add_product"),
          QStringLiteral("Import needs the Add product permission."),
          QString(),
          QStringLiteral("name,price,buy_rate,unit,folder,barcode,product_no,opening_stock,low_stock_alert,pack_unit,pack_size,"
                         "description,showcase"),
          QStringLiteral("Only \"name\" is required. buy_rate also prices the opening stock. A folder that does not exist yet "
                         "is created. Add any other column (e.g. Company) and it becomes an extra field. Photos are not "
                         "imported — add them in the app."),
          QStringLiteral("qirvane-products-template.csv")};
}

// Every sample row has as many cells as its header, with empty cells kept as bare commas; a row
// that ends in a comma has an empty last cell. Cells that contain commas are quoted, or they would
// split and shift the columns after them.
QString importTemplateText(ImportKind kind) {
  switch (kind) {
    case ImportKind::customers:
      return QStringLiteral(
          "Full Name,Phone 1,Phone 2,Phone 3,Phone 4,WhatsApp,CNIC,Profession,Email,Address,Father Name,Shop Type\n"
          "\"Ahmed Raza\",03001234567,03219876543,,,03001234567,3520112345678,Shopkeeper,ahmed.raza@example.com,"
          "\"Shop 4, Main Bazaar, Lahore\",\"Muhammad Raza\",Electronics\n"
          "\"Sana Iqbal\",03331112233,,,,,,Teacher,,\"Gulberg, Lahore\",\"Iqbal Ahmed\",Cloth\n"
          "\"Khan Traders\",04212345678,03009998877,,,03009998877,,Trader,info@khantraders.example,\"Hall Road\",,Hardware\n");
    case ImportKind::guarantors:
      return QStringLiteral(
          "Full Name,Phone 1,Phone 2,Phone 3,Phone 4,WhatsApp,CNIC,Profession,Email,Address,Reference\n"
          "\"Bilal Ahmed\",03451239876,,,,03451239876,3520155556666,Businessman,bilal.ahmed@example.com,"
          "\"Model Town, Lahore\",\"Known 10 years\"\n"
          "\"Ayesha Khan\",03061234567,,,,,,Doctor,,\"DHA, Karachi\",\n");
    case ImportKind::products:
      break;
  }
  return QStringLiteral(
      "name,price,buy_rate,unit,folder,barcode,product_no,opening_stock,low_stock_alert,pack_unit,pack_size,description,"
      "showcase,Company\n"
      "\"Sparkle Washing Powder 1kg\",450,410,piece,Detergents,8901234567890,101,24,5,carton,12,\"Big pack washing powder\","
      "yes,Sparkle Industries\n"
      "\"Sugar\",140,132,kg,Grocery,,102,100,10,bori,50,,no,\n"
      "\"Mobile Charger\",950,700,piece,Electronics,,103,15,3,,,\"Fast charger\",yes,\n");
}

// Guarantors are read by the same function as customers and land in the same list, so only the
// kind tells them apart afterwards.
ImportParse importParseOf(ImportKind kind, const importing::RowGrid& rows) {
  ImportParse out;
  out.kind = kind;
  if (kind == ImportKind::products) {
    importing::ProductPreview p = importing::productsFromRows(rows);
    // Assigning even an empty list makes the optional engaged, and count() then reads products
    // instead of customers. For the other kinds it stays unset.
    out.products = std::move(p.products);
    out.errors = std::move(p.errors);
  } else {
    importing::ImportPreview p = importing::customersFromRows(rows);
    out.customers = std::move(p.customers);
    out.errors = std::move(p.errors);
  }
  return out;
}

QStringList importPreviewErrorLines(const QStringList& errors) {
  QStringList lines = errors.mid(0, kShownErrorLines);
  // With 23 errors the result is 20 lines and "+3…"; with exactly 20 there is no extra line.
  if (errors.size() > kShownErrorLines)
    lines << QStringLiteral("+") + QString::number(errors.size() - kShownErrorLines) + QStringLiteral("…");
  return lines;
}

// Readable rows win over errors: 12 rows and 3 errors still give the count. The first error is
// used only when no row could be read.
QString importPreviewSnack(const ImportParse& parse, const QString& kindLabel) {
  if (parse.count() > 0) return QString::number(parse.count()) + QLatin1Char(' ') + kindLabel;
  if (!parse.errors.isEmpty()) return parse.errors.first();
  return QStringLiteral("No rows found — check the column names.");
}

}  // namespace qirvane
