// The list sheets a row is picked from, by keys alone: the sheet opens with a current row
// drawn, Down moves it, Enter picks it; a search typed starts on its first match and
// Enter in the search picks that, and one that matches nothing picks nothing. A sheet
// that closes gives the keys back to the control that opened it.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/query.h"
#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "core/providers/shared_providers.h"
#include "features/common/account/business_switcher.h"
#include "features/common/documents/signature_manager.h"
#include "features/common/khata/khata_picker.h"
#include "features/common/khata/khata_reminders.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/khata/khata_board_logic.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/people/any_person_picker.h"
#include "features/common/people/party_picker.h"
#include "features/common/stock/product_folder_picker.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/common/stock/variant_picker.h"
#include "features/expenses/expense_controls.h"
#include "features/expenses/expense_template_screens.h"
#include "features/khatas/khata_templates_sheet.h"
#include "features/khatas/khatas_screen.h"
#include "features/more/docs_hub_screen.h"
#include "features/settings/doc_catalogue.h"
#include "features/settings/doc_picker.h"
#include "features/settings/settings_screen.h"
#include "folders/folder_rows.h"
#include "stock_screens/stock_shop.h"
#include "support/live_animations.h"

namespace qirvane {
namespace {

using test::StockShop;

// What a sheet answered: "" while it has not, else the picked row's key.
using Answer = std::shared_ptr<QString>;

// One row of the table the tests run through. The members are functions because the sheet doesn't
// exist until open has run: the test opens it, finds it with shown, reads its keys and rows, and
// then compares the answer. They are filled by position, so a new member belongs at the end with a
// default.
struct Sheet {
  const char* name;
  std::function<Answer(StockShop&)> open;  // opens the sheet over the shop's page
  std::function<QWidget*()> shown;         // the open sheet
  std::function<ListSheetKeys*(QWidget*)> keys;
  // The test expects the key at the current position of this list, so the order must be the one on
  // the screen.
  std::function<QStringList(QWidget*)> rows;  // the keys of the rows shown, in order
  // Left null for a sheet without a search, and the cases that type are then skipped.
  const char* search;    // typed into the sheet's search (none: the sheet has none)
  const char* searched;  // the key Enter in that search picks
  // A pick that leaves the sheet open (a folder opened, a product put on a line): what
  // it did, read off the sheet. None: every pick closes the sheet with its answer.
  std::function<QString(QWidget*)> did = {};
  int starts = 0;  // the row current when the sheet opens
  bool keysBack = true;  // the keys go back to the opener the test puts on the page
  // The answer read off what opened the sheet once it has closed (none: the answer given).
  std::function<QString()> answered = {};
};

// Returns the first visible widget of the type, or null. The test relies on null to tell that a
// sheet has closed, so a hidden one that still exists must not count.
template <typename T>
T* shownSheet() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// The rows of a sheet named `prefix` and their key, in order.
QStringList namedRows(QWidget* sheet, const char* prefix) {
  // The rows are told by their object names, and the prefix is cut off to leave the key:
  // "sort:oldestOpened" with the prefix "sort:" gives "oldestOpened".
  QStringList out;
  for (QWidget* w : sheet->findChildren<QWidget*>())
    if (w->objectName().startsWith(QLatin1String(prefix))) out << w->objectName().mid(int(qstrlen(prefix)));
  return out;
}

// Opens the content as a picker sheet over the shop's page; the answer is the text it
// closed with.
Answer sheetAnswer(StockShop& shop, SheetBuilder build) {
  // Shared, because the coroutine writes the answer after this function has returned. Its own copy
  // of the pointer keeps the string alive.
  auto out = std::make_shared<QString>();
  // The lambda captures nothing on purpose. It is a temporary that dies at the end of this
  // statement while its coroutine runs on, so captures would dangle at the first suspension.
  // Parameters are copied into the coroutine's frame and survive. The other openers in the table
  // follow the same pattern.
  spawn([](QPointer<QWidget> at, SheetBuilder b, Answer a) -> QCoro::Task<> {
    SheetOptions options;
    options.intent = SheetIntent::picker;
    auto showing = showAppSheet(at, b, options);
    // A sheet closed without a pick carries no value and answers "none". That keeps it apart from
    // the empty string, which means no answer so far.
    const NavResult r = co_await showing;
    *a = r.value ? r.value->toString() : QStringLiteral("none");
  }(shop.base, std::move(build), out), shop.base);
  return out;
}

// The table is built anew on each call, with closures that hold no state of a shop. An entry's
// open may also put into the shop what its own sheet needs, on top of what seed writes for them
// all.
QList<Sheet> sheets() {
  return {
      {"supplier picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c, Answer a) -> QCoro::Task<> {
           // Two levels of absence: no result means the sheet was closed, and a result without a
           // party id means the open market. The rows expected are the market first and then Dairy
           // (s2) before Mill (s1).
           const auto got = co_await showStockSupplierPicker(at, *c);
           *a = got ? got->partyId.value_or(QStringLiteral("market")) : QStringLiteral("none");
         }(shop.base, shop.container.get(), out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<StockSupplierPicker>()); },
       [](QWidget* w) { return static_cast<StockSupplierPicker*>(w)->keys(); },
       [](QWidget*) { return QStringList{QStringLiteral("market"), QStringLiteral("s2"), QStringLiteral("s1")}; },
       "mill",
       "s1"},
      {"khata picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c, Answer a) -> QCoro::Task<> {
           // The khata is found by its customer: the search is "bilal", while the khata itself is
           // named "Khata 2".
           const auto got = co_await showKhataPicker(at, *c, QStringLiteral("biz"));
           *a = got ? got->khata.id() : QStringLiteral("none");
         }(shop.base, shop.container.get(), out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<KhataPicker>()); },
       [](QWidget* w) { return static_cast<KhataPicker*>(w)->keys(); },
       [](QWidget* w) { return static_cast<KhataPicker*>(w)->shownIds(); },
       "bilal",
       "k2"},
      {"anybody picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c, Answer a) -> QCoro::Task<> {
           const auto got = co_await showAnyPersonPicker(at, *c, QStringLiteral("biz"), {});
           *a = got ? got->id : QStringLiteral("none");
         }(shop.base, shop.container.get(), out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<AnyPersonPicker>()); },
       [](QWidget* w) { return static_cast<AnyPersonPicker*>(w)->keys(); },
       [](QWidget* w) {
         QStringList ids;
         for (const AnyPersonRow& r : static_cast<AnyPersonPicker*>(w)->rows()) ids << r.pick.id;
         return ids;
       },
       "zahid",
       "c1"},
      {"business switcher",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c, Answer a) -> QCoro::Task<> {
           // The switcher gives nothing back, so the answer is the business that is active once it
           // has closed. Read any earlier, it would be the one from before the pick.
           co_await showBusinessSwitcher(at, *c);
           *a = c->read(activeBusinessIdProvider).value().value_or(QStringLiteral("none"));
         }(shop.base, shop.container.get(), out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<BusinessSwitcherSheet>()); },
       [](QWidget* w) { return static_cast<BusinessSwitcherSheet*>(w)->keys(); },
       [](QWidget* w) {
         QStringList ids;
         for (const QPushButton* b : static_cast<BusinessSwitcherSheet*>(w)->rows())
           ids << b->objectName().remove(QStringLiteral("bizRow_"));
         return ids;
       },
       nullptr,
       nullptr},
      {"document sheet",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, Answer a) -> QCoro::Task<> {
           const auto got = co_await showDocPaperSheet(at, QString());
           *a = got.value_or(QStringLiteral("none"));
         }(shop.base, out), shop.base);
         return out;
       },
       [] {
         // Sheets without a widget type the test can ask for are found by their object name, again
         // only if visible. Their key handler is then looked up among the children.
         for (QWidget* w : QApplication::allWidgets())
           if (w->objectName() == QLatin1String("DocPaperSheet") && w->isVisible()) return w;
         return static_cast<QWidget*>(nullptr);
       },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget*) {
         QStringList ids;
         // The papers of all groups are put in one run, so a position counts papers and skips the
         // groups' titles.
         for (const DocPaperGroup& g : docPaperCatalogue())
           for (const DocPaper& p : g.papers) ids << p.id;
         return ids;
       },
       nullptr,
       nullptr},
      {"item picker",
       [](StockShop& shop) {
         spawn([](QPointer<QWidget> at, ProviderContainer* c) -> QCoro::Task<> {
           auto picking = openItemPicker(at, *c, ItemPickConfig{.businessId = QStringLiteral("biz")});
           co_await picking;
         }(shop.base, shop.container.get()), shop.base);
         // Stays empty for good, since picking doesn't close this page. The test then falls back
         // on what the pick did to the page.
         return std::make_shared<QString>();
       },
       [] { return static_cast<QWidget*>(shownSheet<ItemPickerPage>()); },
       [](QWidget* w) { return static_cast<ItemPickerPage*>(w)->keys(); },
       [](QWidget* w) {
         QStringList ids;
         const QAbstractItemModel* m = static_cast<ItemPickerPage*>(w)->list()->model();
         for (int i = 0; i < m->rowCount(); ++i) ids << m->index(i, 0).data(Qt::UserRole).toString();
         return ids;
       },
       "oil",
       "p3",
       // A pick puts the product on a line and the page stays for the next.
       [](QWidget* w) {
         // All lines are joined, so a second product put on by the same key press would show up as
         // "p1,p2" and fail the comparison.
         QStringList ids;
         for (const PickLine& l : static_cast<ItemPickerPage*>(w)->logic().lines()) ids << l.product.id();
         return ids.join(u',');
       }},
      {"folder picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         FolderPickerInput in;
         // Three folders at the top level and one inside Grains. The nested one must not be among
         // the first rows, and with it f1 has a level to open.
         in.folders = {test::folderRow(QStringLiteral("f1"), std::nullopt, QStringLiteral("Grains")),
                       test::folderRow(QStringLiteral("f2"), std::nullopt, QStringLiteral("Dairy")),
                       test::folderRow(QStringLiteral("f3"), std::nullopt, QStringLiteral("Oils")),
                       test::folderRow(QStringLiteral("f11"), QStringLiteral("f1"), QStringLiteral("Rice"))};
         spawn([](QPointer<QWidget> at, FolderPickerInput input, Answer a) -> QCoro::Task<> {
           // The result is an optional within an optional: the outer one is empty when the sheet
           // was closed, the inner one when "no folder" was chosen. Each gets its own word so the
           // two can't be mixed up.
           const auto got = co_await showProductFolderPicker(at, input);
           *a = got ? got->value_or(QStringLiteral("no folder")) : QStringLiteral("none");
         }(shop.base, in, out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<ProductFolderPicker>()); },
       [](QWidget* w) { return static_cast<ProductFolderPicker*>(w)->keys(); },
       [](QWidget* w) { return static_cast<ProductFolderPicker*>(w)->rowIds(); },
       "oil",
       "f3",
       // A folder of the tree opens its level; a search's hit closes the sheet with it.
       [](QWidget* w) { return static_cast<ProductFolderPicker*>(w)->logic().shownLevel().value_or(QString()); }},
      {"export templates",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         shop.db->setCursor(QStringLiteral("user_settings"), QDateTime::currentDateTime());
         auto* board = new KhatasScreen(*shop.container, {}, shop.base);
         QList<KbExportTemplate> saved;
         for (const char* id : {"t1", "t2", "t3"}) {
           KbExportTemplate t;
           t.id = QString::fromLatin1(id);
           t.name = QStringLiteral("Setup ") + t.id;
           t.cols = QStringList{QStringLiteral("customer"), QStringLiteral("balance")};
           // The sheet answers with a format, which doesn't tell the templates apart. Each one
           // therefore carries its own id as the list title, and the title found in the board's
           // setup after the pick shows which template was applied.
           t.listTitle = t.id;
           saved << t;
         }
         // Saved before the sheet is opened, so that it finds three templates to list.
         saveKbTemplates(*board->prefs(), saved);
         board->setGeometry(0, 0, 420, 600);
         board->show();
         shop.settle();
         spawn([](QPointer<KhatasScreen> b, Answer a) -> QCoro::Task<> {
           auto picking = showKhataTemplatesSheet(b);
           const std::optional<QString> format = co_await picking;
           *a = format && b ? b->exportSetup().listTitle : QStringLiteral("none");
         }(board, out), board);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<KhataTemplatesSheet>()); },
       [](QWidget* w) { return static_cast<KhataTemplatesSheet*>(w)->keys(); },
       [](QWidget*) { return QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}; },
       nullptr,
       nullptr,
       {},
       0,
       // Opened for the board: the keys go back to the board, not to a control put on it.
       false},
      {"type picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         // Positions 0, 1 and 2 go to Small, Medium and Large. The keys are made from the names in
         // lower case, so "v-large" is the last row and also the one the search finds.
         int position = 0;
         for (const char* name : {"Small", "Medium", "Large"})
           shop.run("INSERT INTO product_variants (id, business_id, product_id, name, options_json, stock_cached, position, "
                    "created_at, updated_at) VALUES (?, 'biz', 'p2', ?, ?, 5, ?, 0, 0)",
                    QStringLiteral("v-") + QString::fromLatin1(name).toLower(), QString::fromLatin1(name),
                    QStringLiteral(R"({"Size":"%1"})").arg(QString::fromLatin1(name)), position++);
         const db::Product eggs = *Phase5Queries(*shop.db).getProduct(QStringLiteral("p2"));
         spawn([](QPointer<QWidget> at, ProviderContainer* c, db::Product p, Answer a) -> QCoro::Task<> {
           const auto got = co_await showVariantPicker(at, *c, p);
           *a = got ? got->id() : QStringLiteral("none");
         }(shop.base, shop.container.get(), eggs, out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<VariantPicker>()); },
       [](QWidget* w) { return static_cast<VariantPicker*>(w)->keys(); },
       [](QWidget* w) { return static_cast<VariantPicker*>(w)->rowIds(); },
       "large",
       "v-large"},
      {"currency sheet",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, Answer a) -> QCoro::Task<> {
           const auto got = co_await currencySheet(at, QString());
           *a = got.value_or(QStringLiteral("none"));
         }(shop.base, out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<CurrencySheet>()); },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget* w) { return static_cast<CurrencySheet*>(w)->shownCodes(); },
       "usd",
       "USD"},
      {"expense category picker",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         QList<db::ExpenseCategory> cats;
         const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
         // These categories are handed to the picker directly and are not written to the shop. The
         // id is the name in lower case, so the word searched for and the key expected are both
         // "rent".
         for (const char* name : {"Bijli", "Rent", "Tea"})
           cats << db::ExpenseCategory(QString::fromLatin1(name).toLower(), at, std::nullopt, at, std::nullopt, std::nullopt,
                                       std::nullopt, QStringLiteral("biz"), std::nullopt, std::nullopt,
                                       QString::fromLatin1(name), std::nullopt, std::nullopt, false, false, 0);
         spawn([](QPointer<QWidget> at, QList<db::ExpenseCategory> offered, Answer a) -> QCoro::Task<> {
           auto picking = showExpenseCategoryPicker(at, true, offered, std::nullopt, false, QString());
           const auto got = co_await picking;
           *a = got.value_or(QStringLiteral("none"));
         }(shop.base, cats, out), shop.base);
         return out;
       },
       [] { return static_cast<QWidget*>(shownSheet<ExpenseCategoryPickerSheet>()); },
       [](QWidget* w) { return static_cast<ExpenseCategoryPickerSheet*>(w)->keys(); },
       [](QWidget* w) {
         QStringList ids;
         for (const CategoryPickerRow& r : static_cast<ExpenseCategoryPickerSheet*>(w)->rows()) ids << r.category.id();
         return ids;
       },
       "rent",
       "rent"},
      // Sheets of a few rows opened the way their pages open them: the answer is the row's word.
      {"document format",
       [](StockShop& shop) { return sheetAnswer(shop, [] { return static_cast<QWidget*>(new DocsFormatSheet); }); },
       [] { return static_cast<QWidget*>(shownSheet<DocsFormatSheet>()); },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget*) { return QStringList{QStringLiteral("pdf"), QStringLiteral("xlsx")}; },
       nullptr,
       nullptr},
      {"khata entry",
       [](StockShop& shop) {
         int n = 0;
         for (const char* id : {"en1", "en2", "en3"}) {
           // The dates fall from 3000 over 2000 to 1000, so en1 is the newest entry. A list that
           // shows the newest first then has the ids in their natural order.
           const int at = 3000 - 1000 * n++;
           shop.run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, "
                    "created_at, updated_at) VALUES (?, 'biz', 'k1', 'credit', 100, ?, ?, ?, 0)",
                    QString::fromLatin1(id), at, at, at);
         }
         ProviderContainer* c = shop.container.get();
         // The sheet is built later, when the builder is called. It holds a plain pointer to the
         // container, which the shop owns and keeps for the length of the test.
         return sheetAnswer(shop, [c] {
           return static_cast<QWidget*>(new DocsEntrySheet(*c, QStringLiteral("k1"), QStringLiteral("PKR")));
         });
       },
       [] { return static_cast<QWidget*>(shownSheet<DocsEntrySheet>()); },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget* w) {
         QStringList ids;
         for (const db::Entry& e : static_cast<DocsEntrySheet*>(w)->entries()) ids << e.id();
         return ids;
       },
       nullptr,
       nullptr},
      {"signature",
       [](StockShop& shop) {
         ProviderContainer* c = shop.container.get();
         return sheetAnswer(shop, [c] { return static_cast<QWidget*>(new SignatureChoiceSheet(*c, QStringLiteral("sig.png"))); });
       },
       [] { return static_cast<QWidget*>(shownSheet<SignatureChoiceSheet>()); },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget* w) { return static_cast<SignatureChoiceSheet*>(w)->choices(); },
       nullptr,
       nullptr},
      {"remind who",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         QList<RemindCandidate> who;
         const db::Party zahid = *Phase1Queries(*shop.db).getParty(QStringLiteral("c1"));
         // The same customer stands in all three buckets, because only the bucket's key is
         // compared. The sheet puts a row for everybody ahead of them, which makes four rows.
         for (const char* bucket : {"late", "today", "soon"}) who << RemindCandidate{QString::fromLatin1(bucket), zahid, 0};
         spawn([](QPointer<QWidget> at, QList<RemindCandidate> candidates, Answer a) -> QCoro::Task<> {
           auto picking = pickAudience(at, candidates);
           const auto got = co_await picking;
           *a = got.value_or(QStringLiteral("none"));
         }(shop.base, who, out), shop.base);
         return out;
       },
       [] {
         for (QWidget* w : QApplication::allWidgets())
           if (w->objectName() == QLatin1String("remindAudience") && w->isVisible()) return w;
         return static_cast<QWidget*>(nullptr);
       },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget*) { return QStringList{QStringLiteral("all"), QStringLiteral("late"), QStringLiteral("today"), QStringLiteral("soon")}; },
       nullptr,
       nullptr},
      {"expense templates",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         QList<ExpenseTemplate> saved;
         for (const char* id : {"e1", "e2", "e3"}) saved << ExpenseTemplate{QString::fromLatin1(id), QString::fromLatin1(id), 5000};
         spawn([](QPointer<QWidget> at, QList<ExpenseTemplate> list, Answer a) -> QCoro::Task<> {
           auto picking = showExpenseTemplatePicker(at, QStringLiteral("PKR"), list);
           const auto got = co_await picking;
           *a = got ? got->id : QStringLiteral("none");
         }(shop.base, saved, out), shop.base);
         return out;
       },
       [] {
         for (QWidget* w : QApplication::allWidgets())
           if (w->objectName() == QLatin1String("expenseTemplatePicker") && w->isVisible()) return w;
         return static_cast<QWidget*>(nullptr);
       },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget*) { return QStringList{QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3")}; },
       nullptr,
       nullptr},
      {"khata sort",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, Answer a) -> QCoro::Task<> {
           auto picking = pickKbSort(at, QString());
           const auto got = co_await picking;
           *a = got.value_or(QStringLiteral("none"));
         }(shop.base, out), shop.base);
         return out;
       },
       [] {
         for (QWidget* w : QApplication::allWidgets())
           if (w->objectName() == QLatin1String("sortSheet") && w->isVisible()) return w;
         return static_cast<QWidget*>(nullptr);
       },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget* w) { return namedRows(w, "sort:"); },
       nullptr,
       nullptr},
      {"khata group",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         shop.run("INSERT INTO khata_groups (id, business_id, name, created_at, updated_at) VALUES "
                  "('g1', 'biz', 'Market', 0, 0), ('g2', 'biz', 'Family', 0, 0)");
         QList<std::pair<db::KhataGroup, qint64>> groups;
         // Read back in order of id so that g1 comes before g2, as the expected rows have it. The
         // first row, "__new__", is the one for making a group and comes from the sheet.
         for (const db::KhataGroup& g : query::queryList<db::KhataGroupsTable>(
                  shop.db->connection(), QStringLiteral("SELECT * FROM khata_groups ORDER BY id")))
           groups.append({g, 1});
         spawn([](QPointer<QWidget> at, QList<std::pair<db::KhataGroup, qint64>> offered, Answer a) -> QCoro::Task<> {
           auto picking = pickKhataGroup(at, offered);
           const auto got = co_await picking;
           *a = got.value_or(QStringLiteral("none"));
         }(shop.base, groups, out), shop.base);
         return out;
       },
       [] {
         for (QWidget* w : QApplication::allWidgets())
           if (w->objectName() == QLatin1String("groupPicker") && w->isVisible()) return w;
         return static_cast<QWidget*>(nullptr);
       },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget*) { return QStringList{QStringLiteral("__new__"), QStringLiteral("g1"), QStringLiteral("g2")}; },
       nullptr,
       nullptr},
      // The customer picker's order sheet, opened from the picker as its chip opens it.
      {"customer order",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         spawn([](QPointer<QWidget> at, ProviderContainer* c) -> QCoro::Task<> {
           auto picking = showRichPartyPickerSingle(at, *c, QStringLiteral("biz"), QStringLiteral("customer"));
           co_await picking;
         }(shop.base, shop.container.get()), shop.base);
         // The customer picker has to be up before its sort sheet can be opened over it. If it
         // isn't, no sort sheet appears and the test stops where it asks for the open sheet.
         shop.settle();
         RichPartyPicker* picker = shownSheet<RichPartyPicker>();
         if (picker) picker->pickSort();
         return out;
       },
       [] {
         for (QWidget* w : QApplication::allWidgets())
           if (w->objectName() == QLatin1String("partySortSheet") && w->isVisible()) return w;
         return static_cast<QWidget*>(nullptr);
       },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget* w) { return namedRows(w, "sort_"); },
       nullptr,
       nullptr,
       {},
       0,
       // Opened from the picker: the keys go back into it, not to the page's control.
       false,
       // The order chosen is the picker's once its sheet has closed.
       [] {
         // The customer picker is still open under the closed sort sheet, and its sort key is the
         // answer. If the picker has gone as well, the empty string makes the comparison fail.
         RichPartyPicker* picker = shownSheet<RichPartyPicker>();
         return picker ? picker->sortKey() : QString();
       }},
      // Every list offered as an action sheet (a period, a menu of an employee or a
      // reminder) starts on the current choice of a picker.
      {"action sheet",
       [](StockShop& shop) {
         auto out = std::make_shared<QString>();
         QList<SheetAction> rows;
         for (const char* key : {"today", "week", "month"}) {
           SheetAction a;
           a.key = QString::fromLatin1(key);
           a.label = a.key;
           // "week" is marked as the current choice, so the sheet has to open on position 1. The
           // entry's starts says the same, and the two must be changed together.
           a.current = a.key == u"week";
           // The action sheet answers through the row's callback. It holds its own copies of the
           // pointer and the key, because the row it was made from is gone by the time it is
           // called.
           a.onSelect = [out, k = a.key] { *out = k; };
           rows << a;
         }
         spawn(showActionSheet(shop.base, rows), shop.base);
         return out;
       },
       [] {
         for (QWidget* w : QApplication::allWidgets())
           if (w->objectName() == QLatin1String("actionSheet") && w->isVisible()) return w;
         return static_cast<QWidget*>(nullptr);
       },
       [](QWidget* w) { return w->findChild<ListSheetKeys*>(); },
       [](QWidget*) { return QStringList{QStringLiteral("today"), QStringLiteral("week"), QStringLiteral("month")}; },
       nullptr,
       nullptr,
       {},
       1},
  };
}

// Has to run before a sheet is opened. The khatas are named by number, so a search for a customer
// can only match through the party, and the two further businesses give the switcher at least two
// rows. The suppliers' names run against their ids, which shows whether a list goes by name.
void seed(StockShop& shop) {
  shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
           "('s1', 'biz', 'supplier', 'Mill', 0, 0), ('s2', 'biz', 'supplier', 'Dairy', 0, 0), "
           "('c1', 'biz', 'customer', 'Zahid Khan', 0, 0), ('c2', 'biz', 'customer', 'Bilal Ahmed', 0, 0)");
  shop.run("INSERT INTO khatas (id, business_id, party_id, name, balance_paisa, opened_at, khata_no, created_at, updated_at) "
           "VALUES ('k1', 'biz', 'c1', 'Khata 1', 0, 1000, 1, 1000, 0), ('k2', 'biz', 'c2', 'Khata 2', 0, 2000, 2, 2000, 0), "
           "('k3', 'biz', 'c1', 'Khata 3', 0, 3000, 3, 3000, 0)");
  shop.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES "
           "('biz2', 'owner', 'Sadar shop', 'PKR', 5000, 0), ('biz3', 'owner', 'Saddar mill', 'PKR', 6000, 0)");
}

// Runs each sheet through each case in a shop of its own, so a pick or a changed setting can't
// carry over. The expected answer is worked out beside the keys: the test moves its own position
// as the sheet should move and then looks up the key there.
TEST(ListSheetKeys, EverySheetPicksByKeys) {
  // The sheet's search typed first, then a pause or none.
  enum Typed { none, paused, atOnce, unmatched };
  const struct {
    const char* name;
    QList<Qt::Key> keys;
    Typed typed;
  } cases[] = {{"enter", {Qt::Key_Return}, none},
               {"down, enter", {Qt::Key_Down, Qt::Key_Enter}, none},
               {"down, down, up, enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, none},
               {"search, enter", {Qt::Key_Return}, paused},
               // Enter before the search's pause ends (and before its rows are read).
               {"search, enter at once", {Qt::Key_Return}, atOnce},
               // Nothing matches: Enter picks nothing and the sheet stays.
               {"search matching nothing, enter", {Qt::Key_Return}, unmatched}};
  for (const Sheet& sheet : sheets())
    for (const auto& c : cases) {
      // After this line a case that types always has a search word, so the pointer can be read
      // further down without another check.
      if (!sheet.search && c.typed != none) continue;
      SCOPED_TRACE(std::string(sheet.name) + ": " + c.name);
      StockShop shop;
      seed(shop);
      shop.window->activateWindow();
      // Qt gives a focus widget only in the active window. Without the wait the keys would have
      // nowhere to go.
      ASSERT_TRUE(QTest::qWaitForWindowActive(shop.window.get()));
      // The control of the page that opens the sheet has the keys.
      auto* opener = new QPushButton(QStringLiteral("Open"), shop.base);
      opener->setObjectName(QStringLiteral("opener"));
      opener->show();
      opener->setFocus();
      const Answer answer = sheet.open(shop);
      shop.settle();
      // A guarded pointer, because a pick may delete the sheet while keys are still being sent. It
      // reads as null from then on and is checked before the sheet is asked what a pick did.
      QPointer<QWidget> open = sheet.shown();
      ASSERT_TRUE(open);
      ListSheetKeys* keys = sheet.keys(open);
      ASSERT_TRUE(keys);
      EXPECT_EQ(keys->current(), sheet.starts);
      const QStringList rows = sheet.rows(open);
      ASSERT_GE(rows.size(), 2);
      QWidget* ring = open->findChild<QWidget*>(QStringLiteral("listSheetCurrent"));
      EXPECT_TRUE(ring && ring->isVisible()) << "no current row shown";
      auto* search = open->findChild<QLineEdit*>();
      ASSERT_TRUE(search || !sheet.search);
      // Keys are sent to whatever has the focus, as from a real keyboard, and not to the sheet by
      // name. This makes sure first that the focus lies in the sheet, and in its search if it has
      // one.
      QWidget* typedInto = QApplication::focusWidget();
      ASSERT_TRUE(typedInto && (typedInto == open || open->isAncestorOf(typedInto)))
          << "the keys do not reach the sheet: they are on " << (typedInto ? typedInto->objectName().toStdString() : "none");
      ASSERT_TRUE(!search || typedInto == search) << "the search does not have the keys: "
                                                  << typedInto->objectName().toStdString();
      if (c.typed != none) QTest::keyClicks(typedInto, QString::fromLatin1(c.typed == unmatched ? "qqqq" : sheet.search));
      // Only these two cases let the search's pause run out. In the "at once" case the clock
      // stands still, so Enter comes while the old rows are still shown and must nevertheless pick
      // the match of the typed word.
      if (c.typed == paused || c.typed == unmatched) {
        shop.clock.advance(1000);
        shop.settle();
      }
      int at = sheet.starts;
      for (const Qt::Key key : c.keys) {
        // The position stops at both ends. For "down, down, up" a sheet of three rows goes 0, 1,
        // 2, 1, one of two rows goes 0, 1, 1, 0, and the action sheet, which starts on 1, goes 1,
        // 2, 2, 1.
        if (key == Qt::Key_Down) at = std::min(at + 1, int(rows.size()) - 1);
        if (key == Qt::Key_Up) at = std::max(at - 1, 0);
        // The focus is asked for again at each key, since the one before may have moved it.
        QTest::keyClick(QApplication::focusWidget(), key);
        shop.settle();
      }
      // A search without a match expects no answer, a search with one expects the entry's searched
      // key whatever the position, and the rest expect the key at the position reached.
      const QString want = c.typed == unmatched ? QString()
                           : c.typed != none    ? QString::fromLatin1(sheet.searched)
                                                : rows.value(at);
      // Asked for only once the sheet has closed. While it is open the value may still be the old
      // one, and reading it would pass for an answer.
      if (sheet.answered && !sheet.shown()) *answer = sheet.answered();
      // The sheet's own answer comes first, then what the pick did to a sheet that is still open,
      // and otherwise nothing. The folder picker uses both: a folder of the tree opens its level,
      // while a search's match closes the sheet with "f3".
      const QString got = !answer->isEmpty() ? *answer : sheet.did && open ? sheet.did(open) : QString();
      EXPECT_EQ(got.toStdString(), want.toStdString());
      if (c.typed == unmatched) {
        EXPECT_TRUE(sheet.shown()) << "the sheet closed";
      } else if (!answer->isEmpty()) {
        // Reached only when the sheet gave an answer. A pick that leaves its sheet open by design
        // is judged by the comparison alone, and its focus isn't checked.
        EXPECT_FALSE(sheet.shown()) << "the sheet stayed open";
        QWidget* back = QApplication::focusWidget();
        if (sheet.keysBack) {
          EXPECT_TRUE(back && back->objectName() == QLatin1String("opener"))
              << "the keys went to " << (back ? back->objectName().toStdString() : "none");
        }
      }
    }
}

// The item picker's list is a stop of the Tab walk from its search: there Up and Down
// move the current row and Enter, keypad Enter and Space put it on a line as a click does,
// while Space in the search types a space and picks nothing.
TEST(ListSheetKeys, TheItemPickersListTakesTheKeysByTabAndPicksItsCurrentRow) {
  const Sheet* picker = nullptr;
  // Kept in a variable because picker points into it. A pointer into the list returned by sheets()
  // would dangle after the loop.
  const QList<Sheet> all = sheets();
  for (const Sheet& s : all)
    if (std::string(s.name) == "item picker") picker = &s;
  ASSERT_TRUE(picker);
  const struct {
    const char* name;
    QList<Qt::Key> moves;
    Qt::Key key;
    // The keypad's Enter comes with the keypad modifier on a real keyboard. A handler that accepts
    // Enter only without modifiers would miss it, so the case sends both.
    Qt::KeyboardModifiers mods;
  } cases[] = {{"enter", {}, Qt::Key_Return, {}},
               {"keypad enter", {}, Qt::Key_Enter, Qt::KeypadModifier},
               {"space", {}, Qt::Key_Space, {}},
               {"down, space", {Qt::Key_Down}, Qt::Key_Space, {}},
               {"down, down, up, enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, Qt::Key_Return, {}}};
  // Gives back null if the window doesn't become active. gtest's ASSERT macros can't be used in a
  // function that returns a value, so the callers assert on the result.
  const auto openPicker = [&](StockShop& shop) -> QPointer<QWidget> {
    shop.window->activateWindow();
    if (!QTest::qWaitForWindowActive(shop.window.get())) return nullptr;
    picker->open(shop);
    shop.settle();
    return picker->shown();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StockShop shop;
    seed(shop);
    QPointer<QWidget> open = openPicker(shop);
    ASSERT_TRUE(open);
    auto* page = static_cast<ItemPickerPage*>(open.data());
    const QStringList rows = picker->rows(open);
    // The longest case goes down to position 2 and back to 1, which takes three rows to be told
    // from stopping at the end.
    ASSERT_GE(rows.size(), 3);
    // Presses Tab until the list has the focus. How many stops lie between isn't fixed, and the
    // limit of 12 keeps a list that can't be reached from turning into an endless loop.
    for (int i = 0; i < 12 && QApplication::focusWidget() != page->list(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      shop.settle();
    }
    ASSERT_EQ(QApplication::focusWidget(), page->list()) << "Tab from the search never reached the list";
    int at = 0;
    for (const Qt::Key move : c.moves) {
      at = std::clamp(at + (move == Qt::Key_Down ? 1 : -1), 0, int(rows.size()) - 1);
      QTest::keyClick(page->list(), move);
      shop.settle();
      // Checked after each move, so a wrong step shows up where it happens and not only in the
      // product picked at the end.
      EXPECT_EQ(page->keys()->current(), at);
    }
    QTest::keyClick(page->list(), c.key, c.mods);
    shop.settle();
    // What the pick did is read off the page, so the page has to be there still. The pointer is
    // guarded and would be null if it had closed.
    ASSERT_TRUE(open) << "the page closed";
    EXPECT_EQ(picker->did(open).toStdString(), rows.value(at).toStdString());
  }
  // Space in the search is a space of the search.
  StockShop shop;
  seed(shop);
  QPointer<QWidget> open = openPicker(shop);
  ASSERT_TRUE(open);
  auto* search = open->findChild<QLineEdit*>();
  ASSERT_EQ(QApplication::focusWidget(), search);
  // "oi" already matches the oil, so there is a row that Space could pick by mistake. Typing the
  // space into the search has to win.
  QTest::keyClicks(search, QStringLiteral("oi"));
  QTest::keyClick(search, Qt::Key_Space);
  shop.settle();
  EXPECT_EQ(search->text(), QStringLiteral("oi "));
  EXPECT_EQ(picker->did(open).toStdString(), "");
}

// The khata sort sheet: the light tint under the pointer eases in over 200 ms when the
// pointer comes onto a row and back out when it leaves.
TEST(ListSheetKeys, TheSortSheetsRowTintEasesInAndOut) {
  StockShop shop;
  seed(shop);
  // Opened with "latestEntry" as the current order, while the row tried is "oldestOpened". The
  // tint seen is then the pointer's and has nothing to do with the current choice.
  spawn([](QPointer<QWidget> at) -> QCoro::Task<> { co_await pickKbSort(at, QStringLiteral("latestEntry")); }(shop.base), shop.base);
  shop.settle();
  QWidget* row = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String("sort:oldestOpened") && w->isVisible()) row = w;
  ASSERT_TRUE(row);
  auto* tint = row->findChild<QVariantAnimation*>(QStringLiteral("rowTint"));
  ASSERT_TRUE(tint);
  // Has to stay in scope for both steps, since they need to catch the animation while it is
  // running.
  test::LiveAnimations live;
  const struct {
    QEvent::Type type;
    double end;
  } steps[] = {{QEvent::Enter, 1.0}, {QEvent::Leave, 0.0}};
  // The order counts: leaving starts from the full tint that entering left behind. Begun at 0, the
  // second step would already be at its end and the check for a value short of it would fail.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.end);
    if (step.type == QEvent::Enter) {
      // The events go straight to the row, so the result doesn't hang on where the real pointer
      // is. An enter event needs positions, a leave event has none.
      QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(row, &e);
    } else {
      QEvent e(QEvent::Leave);
      QApplication::sendEvent(row, &e);
    }
    ASSERT_EQ(tint->state(), QAbstractAnimation::Running);
    EXPECT_EQ(tint->duration(), 200);
    EXPECT_NE(tint->currentValue().toReal(), step.end);
    // Jumps to the end instead of waiting out the 200 ms. The check before it has shown that the
    // value didn't get there in one leap.
    tint->setCurrentTime(tint->duration());
    EXPECT_DOUBLE_EQ(tint->currentValue().toReal(), step.end);
  }
}

// The ring is drawn in the theme's accent over the current row, light and dark, on a
// row one widget paints (the folders) and on a row of its own (a period); a theme changed
// while the sheet is open recolours it.
TEST(ListSheetKeys, TheRingIsDrawnInTheAccentLightAndDark) {
  for (const Sheet& sheet : sheets()) {
    if (QByteArray(sheet.name) != "folder picker" && QByteArray(sheet.name) != "action sheet") continue;
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::string(sheet.name) + (dark ? " dark" : " light"));
      StockShop shop(std::nullopt, QSize(1280, 800));
      seed(shop);
      // The sheet is opened in the light theme in both turns and the wanted theme is set
      // afterwards. The dark turn therefore proves that an open sheet is recoloured, not just that
      // a new one is drawn dark.
      ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
      sheet.open(shop);
      shop.settle();
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
      shop.settle();
      QWidget* open = sheet.shown();
      ASSERT_TRUE(open);
      QWidget* ring = open->findChild<QWidget*>(QStringLiteral("listSheetCurrent"));
      ASSERT_TRUE(ring && ring->isVisible());
      const QImage shot = shop.window->grab().toImage();
      // The middle of the ring's left edge, taken into the window's coordinates because the window
      // is what was grabbed. The point is then scaled by the pixel ratio to find its place in the
      // picture.
      const QPoint edge = ring->mapTo(shop.window.get(), QPoint(0, ring->height() / 2));
      const QColor seen = shot.pixelColor(edge * shot.devicePixelRatio());
      // Read after the theme was set, so it is the accent of the theme now in use.
      const QColor accent = sky().accent;
      // The differences of red, green and blue are added up and must stay below 60, which leaves
      // room for a softened edge: 20, 20 and 19 make 59 and pass. The light accent left on a dark
      // sheet is what this is meant to catch.
      EXPECT_LT(std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
                    std::abs(seen.blue() - accent.blue()),
                60)
          << "the ring's edge is " << seen.name().toStdString() << ", the accent " << accent.name().toStdString();
      test::savePng(shop.window.get(), QStringLiteral("list_sheet_ring_%1_%2")
                                           .arg(QString::fromLatin1(sheet.name).replace(u' ', u'_'), dark ? u"dark" : u"light"));
    }
  }
  // The theme belongs to one controller for the whole program. The last turn leaves it dark, so it
  // is set back to light for the tests that run after this one.
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

}  // namespace
}  // namespace qirvane
