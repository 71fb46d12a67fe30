// The document catalogue and the settings form as data: the groups and lookups, which
// cards each document type shows, and, for every switch of every type, that its default
// is the type's stored default and that it writes its own stored key and nothing else.
#include <QSet>
#include <gtest/gtest.h>

#include "core/theme/icons.h"
#include "features/settings/doc_catalogue.h"
#include "features/settings/doc_settings_table.h"

namespace qirvane {
namespace {

using pdf::PdfDocConfig;

// Flattens the catalogue in group order, then paper order. Repeats are kept, so a doubled id still
// shows in the uniqueness check, and the switch walk follows whatever the catalogue holds.
QStringList allTypes() {
  QStringList ids;
  for (const DocPaperGroup& g : docPaperCatalogue())
    for (const DocPaper& p : g.papers) ids << p.id;
  return ids;
}

TEST(DocCatalogue, GroupsLookupsAndLabels) {
  QStringList names;
  QList<int> sizes;
  for (const DocPaperGroup& g : docPaperCatalogue()) {
    names << g.name;
    sizes << int(g.papers.size());
    for (const DocPaper& p : g.papers) EXPECT_TRUE(IconRegistry::has(p.icon)) << p.icon.toStdString();
  }
  EXPECT_EQ(names, (QStringList{"Customers & khatas", "Cash & bank", "Suppliers & stock", "Partners"}));
  // The group sizes add up to the 14 ids counted below (5 + 4 + 3 + 2), so adding a type changes
  // its group's size and both totals.
  EXPECT_EQ(sizes, (QList<int>{5, 4, 3, 2}));
  const QStringList ids = allTypes();
  EXPECT_EQ(ids.size(), 14);
  // The set drops repeats: one doubled id would leave 14 in the list but 13 here.
  EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 14);
  // Asserted, not just expected, because the next line dereferences the result.
  ASSERT_TRUE(docPaperFor(QStringLiteral("roznamcha")));
  EXPECT_EQ(docPaperFor(QStringLiteral("roznamcha"))->title, "Day Book");
  EXPECT_EQ(docPaperColor(QStringLiteral("roznamcha")), QColor(0x15, 0x80, 0x3D));
  // Lookup is exact. Another case, a leading space and the bare prefix "statement" all miss, and
  // so do an empty string and an optional that holds nothing, which are two separate inputs here.
  for (const std::optional<QString>& miss : {std::optional<QString>("Roznamcha"), std::optional<QString>(""),
                                             std::optional<QString>("statement"), std::optional<QString>(" roznamcha"),
                                             std::optional<QString>()})
    EXPECT_FALSE(docPaperFor(miss)) << miss.value_or("<none>").toStdString();
  // An id the lookup misses still gets a label, the general title, while a catalogue id gets its
  // own.
  EXPECT_EQ(docPaperLabel(QStringLiteral("statement")), "Documents customization");
  EXPECT_EQ(docPaperLabel(QStringLiteral("buy_list")), "What to buy");
}

TEST(DocSettingsCards, EachTypeShowsItsCardsInFormOrder) {
  const QStringList common{"Signature", "Business stamp", "Footer & credit", "Style (colour & size)"};
  // Puts the type's own cards after the business header, then any signing cards, then the four
  // common ones. For entry_invoice that gives Business header, Entry slip, Stamps, Signature,
  // Business stamp, Footer & credit and Style.
  const auto with = [&common](QStringList first, QStringList signing = {}) {
    QStringList l = QStringList{"Business header"} + first + signing + common;
    return l;
  };
  // khatas_export is spelled out in full because it has no Business stamp card, which the helper
  // would add. wallet_details puts its design card ahead of the header, so that title is prepended
  // to the helper's list.
  const QList<QPair<QString, QStringList>> cases{
      {"sale_invoice", with({"Customer & khata info", "Invoice sections", "Extra info table"}, {"Stamps"})},
      {"entry_invoice", with({"Entry slip"}, {"Stamps"})},
      {"statement_khata", with({"Customer & khata info", "Summary totals", "Table columns"})},
      {"statement_person", with({"Customer & khata info", "Summary totals", "Table columns", "Per-khata grouping"})},
      {"statement_wallet", with({"Balance cards", "Table columns"})},
      {"statement_supplier", with({"Closing cards", "Table columns"})},
      {"statement_loan", with({"Summary cards", "Table columns"})},
      {"statement_investor", with({"The figure cards", "One investor's khata", "All investors sheet"})},
      {"khatas_export", QStringList{"Business header", "Export options", "Signature", "Footer & credit", "Style (colour & size)"}},
      {"expense_report", with({"Expense Report"})},
      {"stock_report", with({"Stock Report"})},
      {"buy_list", with({"What to buy list"})},
      {"roznamcha", with({"The day book"})},
      {"wallet_details", QStringList{"Choose design"} + with({"Account details"})},
  };
  // Matches the catalogue size checked in the first test; the two numbers change together when a
  // type is added.
  ASSERT_EQ(cases.size(), 14);
  for (const auto& [type, titles] : cases) {
    QStringList got;
    for (const DocCard& c : docSettingsCardsFor(type)) got << c.title;
    EXPECT_EQ(got, titles) << type.toStdString();
  }
  // Cards that hold only notes, and the type-only rows.
  const auto controls = [](const QString& type, const QString& title) {
    for (const DocCard& c : docSettingsCardsFor(type))
      if (c.title == title) return c.controls;
    // A title that no card carries gives an empty list, so a caller that takes first() must name a
    // card the type really has.
    return QList<DocControl>{};
  };
  for (const DocControl& c : controls("stock_report", "Stock Report")) EXPECT_EQ(c.kind, DocCtl::note);
  int switches = 0;
  // Each comparison adds 0 or 1, so the sum counts switches and leaves out notes and other kinds
  // of control.
  for (const DocControl& c : controls("sale_invoice", "Customer & khata info")) switches += c.kind == DocCtl::toggle;
  EXPECT_EQ(switches, 4);
  switches = 0;
  for (const DocControl& c : controls("statement_khata", "Customer & khata info")) switches += c.kind == DocCtl::toggle;
  // Same card title, two more switches than on the sale invoice: a card's controls depend on the
  // type as well as on its title.
  EXPECT_EQ(switches, 6);
  EXPECT_EQ(controls("statement_khata", "Table columns").first().label, "Date is always shown.");
  bool paper = false;
  for (const DocControl& c : controls("wallet_details", "Style (colour & size)")) paper = paper || c.kind == DocCtl::paperChips;
  EXPECT_FALSE(paper);
}

// Every switch of every type: shown with the type's stored default, and writing only
// its own key in the stored form.
TEST(DocSettingsCards, EverySwitchHasTheTypesDefaultAndWritesItsOwnKey) {
  // Counts the switches visited, so that a catalogue or card list without any switch cannot pass
  // just because the loops had nothing to check.
  int walked = 0;
  for (const QString& type : allTypes()) {
    const PdfDocConfig defaults = PdfDocConfig::defaultsFor(type);
    // The stored form before any change. Each switch is tried against the same untouched defaults,
    // so one flip never carries over into the next switch's comparison.
    const pdf::Json before = defaults.toMap();
    for (const DocCard& card : docSettingsCardsFor(type)) {
      for (const DocControl& c : card.controls) {
        if (c.kind != DocCtl::toggle) continue;
        ++walked;
        const std::string where = type.toStdString() + " / " + card.title.toStdString() + " / " + c.label.toStdString();
        EXPECT_EQ(c.value(defaults), c.defaultFor(type)) << where;
        // Writes the opposite of the default, so a switch whose write does nothing leaves the
        // stored form unchanged and fails the comparison.
        const pdf::Json after = c.with(defaults, !c.value(defaults)).toMap();
        // A key may be a path into nested objects: "a/b" becomes the parts a and b, followed one
        // level at a time.
        const QStringList path = c.key.split(QLatin1Char('/'));
        pdf::Json expected = before;
        pdf::Json* slot = &expected;
        // The pointer moves through expected itself, so the flip below edits that copy in place
        // and leaves the snapshot alone.
        for (const QString& part : path) slot = &(*slot)[part.toStdString()];
        // Stops here if the key does not lead to a stored boolean, since reading it as one is only
        // valid for a boolean.
        ASSERT_TRUE(slot->is_boolean()) << where;
        *slot = !slot->get<bool>();
        // Compares the whole stored form, not just the one slot, so a switch that also touches a
        // neighbouring key fails too.
        EXPECT_EQ(after, expected) << where;
      }
    }
  }
  EXPECT_GT(walked, 0);
}

TEST(DocSettingsCards, ChoiceRows) {
  struct PaperCase {
    const char* type;
    const char* stored;
    const char* shown;
  };
  // A stored size the type cannot use falls back to that type's own default. "roll80" becomes
  // "80mm" for the entry slip but "a4" for a khata statement, while "58mm" and "a5" are kept where
  // they fit.
  for (const PaperCase& c : {PaperCase{"entry_invoice", "roll80", "80mm"}, PaperCase{"entry_invoice", "58mm", "58mm"},
                             PaperCase{"entry_invoice", "a4", "80mm"}, PaperCase{"statement_khata", "letter", "a4"},
                             PaperCase{"statement_khata", "a5", "a5"}, PaperCase{"statement_khata", "roll80", "a4"}})
    EXPECT_EQ(docNormPaper(c.type, c.stored), c.shown) << c.type << " " << c.stored;

  const PdfDocConfig base = PdfDocConfig::defaultsFor(QStringLiteral("sale_invoice"));
  // The mode and the footer's signature flag must move together: "none" turns the flag off, while
  // "line" and "digital" turn it on.
  for (const auto& [mode, signs] : {std::pair{"none", false}, std::pair{"line", true}, std::pair{"digital", true}}) {
    const PdfDocConfig c = withSignatureMode(base, QString::fromLatin1(mode));
    EXPECT_EQ(c.signatureMode, mode);
    EXPECT_EQ(c.footerShowSignature, signs) << mode;
  }
  EXPECT_EQ(docSignatureNote("line"), "Prints a blank line to sign with a pen after printing.");
  // A mode the form does not know reads as no signature.
  EXPECT_EQ(docSignatureNote("oddity"), "No signature on this document.");

  // Empty or malformed hex gives the fallback colour. Valid input is six digits without a leading
  // #, read as red, green and blue: 9D174D is 157, 23, 77.
  EXPECT_EQ(docHexColor(""), QColor(0x03, 0x69, 0xA1));
  EXPECT_EQ(docHexColor("zz0000"), QColor(0x03, 0x69, 0xA1));
  EXPECT_EQ(docHexColor("9D174D"), QColor(0x9D, 0x17, 0x4D));
  EXPECT_EQ(docAccentChoices().size(), 7);
  EXPECT_EQ(docDesignKey("rows"), "rows");
  EXPECT_EQ(docDesignKey("grid"), "cards");
}

}  // namespace
}  // namespace qirvane
