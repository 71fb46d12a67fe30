/*
 * Turns stored JSON into layout settings and back, filling gaps from per-type defaults. A read
 * starts in pdfDocConfig, which parses the settings text, looks under "pdf_docs" for the type's
 * own entry and then for entries of older ids, and hands the one it finds to fromMap. There the
 * stored values are laid over the result of defaultsFor. A write goes through toMap into
 * pdfDocsSettingsMerged. Both directions expand the key lists of the header, so a listed key is
 * spelled in one place.
 */
#include "core/pdf/pdf_doc_config.h"

#include <QRegularExpression>

namespace qirvane::pdf {

namespace {
// Integers are tested before other numbers because QString::number on a double keeps six
// significant digits: 12345678 stays as it is here but would become "1.23457e+07". Null gives
// empty text, and an array or object gives its JSON text.
QString jsonText(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  if (v.is_number()) return QString::number(v.get<double>());
  return QString::fromStdString(v.dump());
}
std::string s(const QString& q) { return q.toStdString(); }

// A missing key or another JSON type leaves out as it was, so the caller's default survives; 1 or
// "true" does not count as true.
void readBool(const Json& map, const char* key, bool& out) {
  auto it = map.find(key);
  if (it != map.end() && it->is_boolean()) out = it->get<bool>();
}
void readText(const Json& map, const char* key, QString& out) {
  auto it = map.find(key);
  if (it != map.end() && it->is_string()) out = QString::fromStdString(it->get<std::string>());
}
}  // namespace

Json PdfHeaderConfig::toMap() const {
  Json j = Json::object();
  j["show_logo"] = showLogo;
  j["show_phones"] = showPhones;
  j["show_address"] = showAddress;
  j["show_email"] = showEmail;
  j["show_type"] = showType;
  j["show_tax"] = showTax;
  return j;
}

PdfHeaderConfig PdfHeaderConfig::fromMap(const Json& map) {
  PdfHeaderConfig h;  // fixed fallbacks, not the type's defaults
  readBool(map, "show_logo", h.showLogo);
  readBool(map, "show_phones", h.showPhones);
  readBool(map, "show_address", h.showAddress);
  readBool(map, "show_email", h.showEmail);
  readBool(map, "show_type", h.showType);
  readBool(map, "show_tax", h.showTax);
  return h;
}

Json PdfDocConfig::toMap() const {
  Json j = Json::object();
  j["header"] = header.toMap();
#define QIRVANE_B(m, k, d) j[k] = m;
#define QIRVANE_T(m, k, d) j[k] = s(m);
  QIRVANE_PDF_BOOL_KEYS(QIRVANE_B)
  if (exportColumns) {
    // An empty choice is still written as an empty array, so it reads back as a choice and not as
    // absent.
    Json a = Json::array();
    for (const QString& c : *exportColumns) a.push_back(s(c));
    j["export_columns"] = a;
  }
  {
    Json a = Json::array();
    for (const QString& c : exportCustomCols) a.push_back(s(c));
    j["export_custom_cols"] = a;
  }
  QIRVANE_PDF_BOOL_KEYS_2(QIRVANE_B)
  QIRVANE_PDF_TEXT_KEYS_2(QIRVANE_T)
  QIRVANE_PDF_BOOL_KEYS_3(QIRVANE_B)
  QIRVANE_PDF_MIXED_KEYS_4(QIRVANE_B, QIRVANE_T)
  {
    Json a = Json::array();
    for (const auto& [l, v] : extraTableRows) a.push_back(Json::array({s(l), s(v)}));
    j["extra_table_rows"] = a;
  }
  QIRVANE_PDF_MIXED_KEYS_5(QIRVANE_B, QIRVANE_T)
#undef QIRVANE_B
#undef QIRVANE_T
  return j;
}

PdfDocConfig PdfDocConfig::defaultsFor(const QString& t) {
  PdfDocConfig c;
  // Ids in one group share their defaults. A "statement_" id outside the six named ones lands in
  // F, like an unknown id.
  enum Group { A, B, C, D, E, F } g = F;
  if (t == u"sale_invoice") g = A;
  else if (t == u"entry_invoice") g = B;
  else if (t.startsWith(u"statement_")) g = (t == u"statement_khata" || t == u"statement_person" || t == u"statement_wallet" ||
                                             t == u"statement_supplier" || t == u"statement_loan" || t == u"statement_investor")
                                                ? C
                                                : F;
  else if (t == u"khatas_export") g = D;
  else if (t == u"expense_report" || t == u"stock_report" || t == u"roznamcha" || t == u"wallet_details") g = E;
  // These assignments overwrite the member initialisers, so changing the default in a key list has
  // no effect on the members set here. For "entry_invoice" (group B) they give 80mm paper, a
  // "digital" signature, the khata number shown and the note hidden.
  c.header.showAddress = g == D || g == F;
  c.header.showType = g == A;
  c.header.showTax = g == A;
  c.detailAddress = g == D || g == E || g == F;
  c.colBalance = g != A && g != B;
  c.invoiceShowTerms = g != A;
  c.entryShowKhataNo = g == B;
  c.entryShowNote = g != B;
  c.exportRepeatHeaders = g != D;
  c.footerShowSignature = g == A || g == B;
  c.signatureMode = (g == A || g == B) ? QStringLiteral("digital") : QStringLiteral("none");
  c.paperSize = g == B ? QStringLiteral("80mm") : QStringLiteral("a4");
  return c;
}

PdfDocConfig PdfDocConfig::fromMap(const Json& map, const QString& docType) {
  PdfDocConfig c = defaultsFor(docType);
  if (!map.is_object()) return c;
  // The stored header replaces the type's header as a whole. The defaults of "sale_invoice" hide
  // the address, yet a stored header without "show_address" shows it, since PdfHeaderConfig starts
  // with it on.
  if (auto it = map.find("header"); it != map.end() && it->is_object()) c.header = PdfHeaderConfig::fromMap(*it);
  const QString defaultMode = c.signatureMode;
#define QIRVANE_B(m, k, d) readBool(map, k, c.m);
#define QIRVANE_T(m, k, d) readText(map, k, c.m);
  QIRVANE_PDF_BOOL_KEYS(QIRVANE_B)
  QIRVANE_PDF_BOOL_KEYS_2(QIRVANE_B)
  QIRVANE_PDF_TEXT_KEYS_2(QIRVANE_T)
  QIRVANE_PDF_BOOL_KEYS_3(QIRVANE_B)
  QIRVANE_PDF_MIXED_KEYS_4(QIRVANE_B, QIRVANE_T)
  QIRVANE_PDF_MIXED_KEYS_5(QIRVANE_B, QIRVANE_T)
#undef QIRVANE_B
#undef QIRVANE_T
  if (auto it = map.find("export_columns"); it != map.end() && it->is_array()) {
    QStringList l;
    for (const auto& v : *it) l << jsonText(v);
    c.exportColumns = l;
  } else {
    c.exportColumns.reset();
  }
  if (auto it = map.find("export_custom_cols"); it != map.end() && it->is_array()) {
    c.exportCustomCols.clear();
    for (const auto& v : *it) c.exportCustomCols << jsonText(v);
  }
  // Has to follow the key reads, because it looks at footerShowSignature. An entry with no text
  // mode but the signature switched on gets "digital", even for a statement whose default is
  // "none"; with the switch off the type's default mode stays.
  auto mode = map.find("signature_mode");
  if (mode == map.end() || !mode->is_string()) c.signatureMode = c.footerShowSignature ? QStringLiteral("digital") : defaultMode;
  if (auto it = map.find("extra_table_rows"); it != map.end() && it->is_array()) {
    c.extraTableRows.clear();
    // Entries that are not arrays, or hold fewer than two values, are skipped; values after the
    // second are ignored.
    for (const auto& e : *it)
      if (e.is_array() && e.size() >= 2) c.extraTableRows << qMakePair(jsonText(e[0]), jsonText(e[1]));
  }
  return c;
}

PdfDocConfig PdfDocConfig::copyWith(const std::function<void(PdfDocConfig&)>& edit) const {
  PdfDocConfig c = *this;
  if (edit) edit(c);
  return c;
}

QColor PdfDocConfig::accent() const {
  QString t = accentColor;
  t.remove(QLatin1Char('#'));
  t = t.trimmed();
  bool ok = false;
  const uint v = t.toUInt(&ok, 16);
  // toUInt also accepts a 0x prefix, and "0x1234" has six characters, so it takes the pattern to
  // insist on six plain digits.
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
  if (t.size() != 6 || !ok || !hex.match(t).hasMatch()) return QColor(0x03, 0x69, 0xA1);
  return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

namespace PdfDocType {
// Order matters: pdfDocConfig takes the first id that has a stored object. It does not go on to
// the older ids of an id named here.
QStringList legacyOf(const QString& t) {
  if (t == u"sale_invoice") return {"invoice_detailed", "invoice"};
  if (t == u"entry_invoice") return {"invoice_short", "invoice"};
  if (t == u"statement_khata" || t == u"statement_person") return {"statement"};
  if (t == u"statement_wallet" || t == u"wallet_details") return {"statement_khata", "statement"};
  if (t == u"statement_supplier" || t == u"statement_loan" || t == u"statement_investor") return {"statement_person", "statement"};
  if (t == u"khatas_export") return {"khatas"};
  return {};
}
bool isRollSize(const QString& p) { return p == u"58mm" || p == u"80mm" || p == u"roll80"; }
bool isStatement(const QString& t) { return t == u"statement_khata" || t == u"statement_person"; }
}  // namespace PdfDocType

namespace {
// With exceptions switched off, bad text parses to a discarded value, which ends up as none just
// like empty text or a top-level array.
std::optional<Json> parseConfigObject(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  Json j = Json::parse(text.toStdString(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}
}  // namespace

PdfDocConfig pdfDocConfig(const QString& settingsJson, const QString& docType) {
  try {
    const auto settings = parseConfigObject(settingsJson);
    if (!settings) return PdfDocConfig::defaultsFor(docType);
    auto docs = settings->find("pdf_docs");
    if (docs == settings->end() || !docs->is_object()) return PdfDocConfig::defaultsFor(docType);
    if (auto own = docs->find(s(docType)); own != docs->end() && own->is_object()) return PdfDocConfig::fromMap(*own, docType);
    for (const QString& old : PdfDocType::legacyOf(docType)) {
      auto e = docs->find(s(old));
      if (e == docs->end() || !e->is_object()) continue;
      // The copy is edited so that the erased keys fall back to the defaults of docType instead of
      // the older entry's values. A "statement_loan" read from "statement_person" keeps the stored
      // paper size but loses five column switches and detail_dates.
      Json copy = *e;
      const bool dropCols = docType == u"statement_wallet" || docType == u"statement_supplier" ||
                            docType == u"statement_investor" || docType == u"statement_loan";
      if (dropCols)
        for (const char* k : {"col_note", "col_gave", "col_received", "col_balance", "col_payment_type"}) copy.erase(k);
      if (docType == u"statement_loan") copy.erase("detail_dates");
      return PdfDocConfig::fromMap(copy, docType);
    }
  } catch (...) {
  }
  return PdfDocConfig::defaultsFor(docType);
}

Json pdfDocsSettingsMerged(const QString& settingsJson, const QString& docType, const PdfDocConfig& config) {
  // Text that is no JSON object counts as an empty one. The entry goes under docType itself, so
  // later reads find it before an older id's entry.
  Json settings = parseConfigObject(settingsJson).value_or(Json::object());
  Json docs = Json::object();
  if (auto it = settings.find("pdf_docs"); it != settings.end() && it->is_object()) docs = *it;
  docs[s(docType)] = config.toMap();
  settings["pdf_docs"] = docs;
  return settings;
}

std::optional<Json> pdfDocsSettingsCleared(const QString& settingsJson) {
  auto settings = parseConfigObject(settingsJson);
  if (!settings || !settings->contains("pdf_docs")) return std::nullopt;
  settings->erase("pdf_docs");
  return settings;
}

PageFormat paperFormat(const QString& p) {
  // There are 72 points to an inch of 25.4 mm, so 210 mm comes to about 595.3 points. The bare 22
  // and 24 are points already. A name not matched below gets the a4 size.
  constexpr double mm = 72.0 / 25.4;
  if (p == u"58mm") return {58 * mm, 240 * mm, 5 * mm};
  if (p == u"80mm" || p == u"roll80") return {80 * mm, 297 * mm, 6 * mm};
  if (p == u"a5") return {148 * mm, 210 * mm, 22};
  if (p == u"letter") return {216 * mm, 279 * mm, 24};
  return {210 * mm, 297 * mm, 24};
}

}  // namespace qirvane::pdf
