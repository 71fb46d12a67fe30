// Product folders and variations on the benchmark business with its catalogue
// (10,000 products in 150 folders four levels deep), offscreen:
// - Folders/Reroll: one stock change of a product in a folder, until the folder counts
//   and the worth rolled up through the tree have both been read again and delivered;
//   the time and the longest UI-thread turn meanwhile (the commit a turn of its own);
// - FolderPicker/Search: a keystroke into the folder picker's search over the 150
//   folders until the list is painted again;
// - IconPicker/Search: a keystroke into the icon picker's search until its grid is
//   painted again;
// - VariationPicker/Regenerate200: a tap on a value in "Choose variations" that brings
//   the stage to 200 combinations (20 colours by 10 sizes), until the sheet is painted
//   again, and the tap that takes them back to 180; VariationStage/Regenerate200, the
//   same two taps on the stage alone;
// - Variations/Commit200: 200 staged combinations written to an existing product with
//   the barcode section on, so each gets an automatic in-store code.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "business/business_gen.h"
#include "business/catalogue_gen.h"
#include "business/ui_turns.h"
#include "screen_bench.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase5_queries.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/folder_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/variant_repo.h"
#include "features/products/product_folder_icon_picker_screen.h"
#include "features/common/stock/product_folder_picker.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_form_settings.h"
#include "features/common/stock/variant_providers.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/common/stock/variation_stage.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Opened in main() before any benchmark runs and shared by them all. What one benchmark writes,
// such as stock, option kinds, variants or the barcode preference, is still there for the next.
bench::ScreenBenchShop g_shop;

using bench::putTurns;
using bench::turnUntil;

const QString& biz() { return g_shop.biz.businessId; }

// Two subscriptions count the values delivered for folder counts and folder worth. Each pass
// commits one stock change and then turns the event loop until the worth counter has moved and no
// background read is pending.
void foldersReroll(benchmark::State& state) {
  ProviderContainer& c = *g_shop.container;
  // The callbacks capture these counters by reference, so they are declared before the scope and
  // the subscriptions and are destroyed after them.
  int countDeliveries = 0, worthDeliveries = 0;
  QObject scope;
  auto counts = c.listen(productFolderCountsProvider(biz()), &scope,
                         [&](AsyncCell<QHash<QString, qint64>>& cell) {
                           // Cells that hold no value yet are passed over, so the counter stands
                           // for answers and not for state changes.
                           if (cell.value().hasValue()) ++countDeliveries;
                         },
                         true);
  auto worth = c.listen(productFolderWorthProvider(biz()), &scope,
                        [&](AsyncCell<QHash<QString, FolderWorthRecord>>& cell) {
                          if (cell.value().hasValue()) ++worthDeliveries;
                        },
                        true);
  bench::TurnTimer ignored, turns, commit;
  // The first load of both providers goes to the ignored timer. Without this wait the first pass
  // could take a delivery of the initial load for the answer to its own change.
  turnUntil([&] { return countDeliveries > 0 && worthDeliveries > 0; }, &ignored);
  bench::settleReads();
  // The product has to sit in a folder for its stock to reach the folder worth, and have no
  // variants, so that the adjustment can name the product alone. The inner query does not look at
  // deleted_at, so a product whose variants are all deleted is passed over too.
  const QString product = query::scalar<QString>(
      g_shop.db->connection(),
      QStringLiteral("SELECT p.id FROM products p WHERE p.business_id = ? AND p.deleted_at IS NULL AND p.folder_id IS NOT NULL "
                     "AND NOT EXISTS (SELECT 1 FROM product_variants v WHERE v.product_id = p.id) ORDER BY p.id LIMIT 1"),
      biz());
  ProductRepo& products = c.read(productRepoProvider);
  qint64 worst = 0;
  int n = 0;
  for (auto _ : state) {
    // Read before the commit, so that a delivery made while adjustStock() is still running counts
    // as well.
    const int worthBefore = worthDeliveries;
    QElapsedTimer all;
    all.start();
    commit.start();
    StockAdjustment a;
    a.actorUserId = QStringLiteral("owner");
    a.businessId = biz();
    a.productId = product;
    a.reason = QStringLiteral("opening");
    // The quantity cycles through 2, 3 and 1, with cost values of 2000, 3000 and 1000 paisa. Stock
    // is added in every pass and never taken back, so the worth has a reason to change each time.
    a.qty = 1 + (++n % 3);
    a.unitCostPaisa = 1000;
    a.costValuePaisa = qint64(a.qty * 1000);
    products.adjustStock(a);
    commit.stop();
    // Counts do not change with stock, so their answer may be the same value: wait for
    // the worth to be delivered and every read the change started to finish.
    turnUntil([&] { return worthDeliveries != worthBefore && BackgroundWatchBase::runsPending() == 0; }, &turns);
    // Covers the commit and the wait together, whereas the turn timer leaves out the commit, which
    // has a timer of its own.
    worst = std::max(worst, all.nsecsElapsed());
  }
  // The worth's read alone, on the UI connection, for the break-down.
  QElapsedTimer read;
  read.start();
  for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(FolderRepo::folderWorthOn(g_shop.db->connection(), biz()));
  // Five reads, and a million nanoseconds to the millisecond: 20,000,000 ns in total is 20,000,000
  // / 5e6 = 4 ms a read.
  state.counters["worth_read_ms"] = double(read.nsecsElapsed()) / 5e6;
  state.counters["count_deliveries"] = countDeliveries;
  state.counters["worst_ms"] = double(worst) / 1e6;
  state.counters["commit_ms"] = commit.wallMs();
  putTurns(state, turns);
}

// Builds the picker's input straight from the database, once, outside the timed loop. The counts
// cover products directly in a folder, without those in its subfolders, and a folder with none has
// no entry in the map instead of a zero.
FolderPickerInput pickerInput() {
  FolderPickerInput in;
  in.folders = FolderRepo(*g_shop.db).liveFolders(biz());
  auto st = g_shop.db->connection().prepare(QStringLiteral(
      "SELECT folder_id, COUNT(*) FROM products WHERE business_id = ? AND deleted_at IS NULL AND folder_id IS NOT NULL GROUP BY folder_id"));
  st->bind(1, biz());
  while (st->step()) in.counts.insert(st->text(0), st->i64(1));
  return in;
}

void folderPickerSearch(benchmark::State& state) {
  // The texts grow as if typed, and the empty ones bring back the unfiltered list, so widening is
  // measured as well as narrowing. Neighbouring texts differ, also where the list wraps round, so
  // no pass repeats the search before it.
  const QStringList texts{QStringLiteral("g"), QStringLiteral("gr"), QStringLiteral("gro"), QStringLiteral("groc"),
                          QStringLiteral("grocery 1"), QStringLiteral("grocery 12"), QString(), QStringLiteral("ki"),
                          QStringLiteral("kitchen 7"), QString()};
  ProductFolderPicker picker(pickerInput());
  picker.resize(390, 760);
  picker.show();
  bench::settleReads();
  bench::TurnTimer turns;
  int i = 0, rows = 0;
  for (auto _ : state) {
    turns.start();
    picker.setSearch(texts[i++ % texts.size()]);
    // repaint() paints at once, where update() would leave the painting to a later turn of the
    // event loop and outside this timer.
    picker.repaint();
    turns.stop();
    // The texts match different numbers of folders, so the largest is kept. The last one would
    // depend on the number of passes.
    rows = std::max(rows, int(picker.rowIds().size()));
  }
  state.counters["folders"] = double(picker.logic().all().size());
  state.counters["rows_most"] = rows;
  putTurns(state, turns);
}

void iconPickerSearch(benchmark::State& state) {
  const QStringList texts{QStringLiteral("c"), QStringLiteral("ch"), QStringLiteral("cha"), QStringLiteral("chawal"), QString(),
                          QStringLiteral("k"), QStringLiteral("kapre"), QStringLiteral("fon"), QStringLiteral("zzz"), QString()};
  ProductFolderIconPickerScreen screen(*g_shop.container, QStringLiteral("category"), QStringLiteral("#3F51B5"));
  screen.resize(390, 844);
  screen.show();
  bench::settleReads();
  // The reads have settled by now. Rendering here keeps the first build of the grid out of the
  // first timed keystroke.
  screen.renderNow();
  bench::TurnTimer turns;
  int i = 0, groupsMost = 0;
  for (auto _ : state) {
    turns.start();
    // QLineEdit reports a change only when the text differs from what it holds. No two neighbours
    // in the list are equal, the last and the first included, so each pass causes a search.
    screen.search()->setText(texts[i++ % texts.size()]);
    screen.repaint();
    turns.stop();
    groupsMost = std::max(groupsMost, int(screen.groups().size()));
  }
  state.counters["groups_most"] = groupsMost;
  putTurns(state, turns);
}

// A colour kind of 20 values and a size kind of 10 in the shop's library.
struct BenchKinds {
  // The ids of the two option types, while the lists below hold the value texts. The lists are
  // used by index: sizes[9] is the value that the regeneration benchmarks switch on and off.
  QString colour, size;
  QStringList colours, sizes;
};

const BenchKinds& benchKinds() {
  // The static local creates the kinds on the first call and hands the same ones to later callers,
  // so the types are not added to the library a second time. Callers fetch them before their
  // loops, which keeps the writes out of the timing.
  static const BenchKinds kinds = [] {
    BenchKinds k;
    OptionLibraryRepo lib(*g_shop.db);
    k.colour = *lib.createType(QStringLiteral("owner"), biz(), QStringLiteral("Bench colour"));
    k.size = *lib.createType(QStringLiteral("owner"), biz(), QStringLiteral("Bench size"));
    for (int i = 0; i < 20; ++i) k.colours << QStringLiteral("Colour %1").arg(i);
    for (int i = 0; i < 10; ++i) k.sizes << QStringLiteral("Size %1").arg(i);
    for (const QString& v : k.colours) lib.addValue(QStringLiteral("owner"), k.colour, v);
    for (const QString& v : k.sizes) lib.addValue(QStringLiteral("owner"), k.size, v);
    return k;
  }();
  return kinds;
}

void variationRegenerate(benchmark::State& state) {
  const BenchKinds& k = benchKinds();
  // The sheet keeps a pointer to this stage, so the stage is declared first and outlives it.
  VariationStage stage;
  VariationPickerSheet sheet(*g_shop.container, biz(), &stage, VariationPickerOptions{});
  sheet.resize(390, 844);
  sheet.show();
  bench::TurnTimer ignored, on, off;
  // The value chips arrive from a read after the sheet is shown. Tapping before all of them are
  // there could miss values and leave fewer than 180 combinations.
  turnUntil([&] { return sheet.chipTexts(k.colour).size() >= 20 && sheet.chipTexts(k.size).size() >= 10; }, &ignored);
  bench::settleReads();
  for (const QString& v : k.colours) sheet.tapValue(k.colour, v);
  // Nine sizes by 20 colours gives 180 combinations before timing starts. In each pass the first
  // tap on the tenth size makes 200 and the second goes back to 180, so all passes begin from the
  // same state.
  for (int i = 0; i < 9; ++i) sheet.tapValue(k.size, k.sizes[i]);
  QApplication::processEvents();
  int most = 0;
  for (auto _ : state) {
    on.start();
    sheet.tapValue(k.size, k.sizes[9]);
    sheet.repaint();
    on.stop();
    // Taken between the two timers, so it adds to neither. It is reported as "combos" and shows
    // whether the stage really reached 200.
    most = std::max(most, int(stage.staged().size()));
    off.start();
    sheet.tapValue(k.size, k.sizes[9]);
    sheet.repaint();
    off.stop();
  }
  state.counters["combos"] = most;
  // Read after the last tap back, so it describes the sheet at 180 combinations and not at 200.
  state.counters["combo_chips"] = double(sheet.comboTexts().size());
  // The turn figures come from the tap that grows the stage. The tap back has a counter of its
  // own, while the benchmark's own time for a pass includes both.
  putTurns(state, on);
  state.counters["back_to_180_ms"] = off.wallMs();
}

// The same tap on a stage alone: the regeneration without the sheet.
void stageRegenerate(benchmark::State& state) {
  const BenchKinds& k = benchKinds();
  OptionLibraryRepo lib(*g_shop.db);
  VariationStage stage;
  // The axes are addressed by position below, colour as 0 and size as 1, so these two calls must
  // stay in this order.
  stage.addType(QStringLiteral("Bench colour"), *lib.getType(k.colour));
  stage.addType(QStringLiteral("Bench size"), *lib.getType(k.size));
  for (const QString& v : k.colours) stage.toggleValue(stage.axes()[0], v);
  for (int i = 0; i < 9; ++i) stage.toggleValue(stage.axes()[1], k.sizes[i]);
  int most = 0;
  for (auto _ : state) {
    stage.toggleValue(stage.axes()[1], k.sizes[9]);
    most = std::max(most, int(stage.staged().size()));
    stage.toggleValue(stage.axes()[1], k.sizes[9]);
  }
  state.counters["combos"] = most;
}

// Starts from the default create layout, changes the barcode entry alone and stores the whole list
// as a JSON array of objects with "id" and "on". The preference belongs to this business and stays
// set after the benchmark ends.
void barcodeSection(bool on) {
  ProductFormLayout layout = defaultProductFormCreateLayout();
  for (auto& e : layout)
    if (e.id == u"barcode") e.on = on;
  QJsonArray a;
  for (const auto& e : layout) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), e.id);
    o.insert(QStringLiteral("on"), e.on);
    a.append(o);
  }
  g_shop.container->read(userPrefsProvider)
      .set(productFormCreateLayoutKey(biz()), QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
}

// Each pass stages 20 colours by 10 sizes on another product and times the commit alone. The
// variants written stay in the database, so a product cannot serve twice.
void variationsCommit200(benchmark::State& state) {
  const BenchKinds& k = benchKinds();
  barcodeSection(true);
  OptionLibraryRepo lib(*g_shop.db);
  // Taken from the high end of the ids, while foldersReroll() takes the lowest id that suits it.
  // The list is read afresh on each call, so products that got variants in an earlier run drop
  // out.
  const QStringList plain = [] {
    QStringList out;
    auto st = g_shop.db->connection().prepare(QStringLiteral(
        "SELECT p.id FROM products p WHERE p.business_id = ? AND p.deleted_at IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM product_variants v WHERE v.product_id = p.id) ORDER BY p.id DESC LIMIT 20"));
    st->bind(1, biz());
    while (st->step()) out << st->text(0);
    return out;
  }();
  Phase5Queries products(*g_shop.db);
  int n = 0, written = 0, coded = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    if (n >= plain.size()) {
      state.SkipWithError("no product left without variants");
      // After SkipWithError() the loop has to be left explicitly, and there is no product to go on
      // with.
      break;
    }
    const QString id = plain[n++];
    const std::optional<db::Product> product = products.getProduct(id);
    VariationStage stage;
    stage.addType(QStringLiteral("Bench colour"), *lib.getType(k.colour));
    stage.addType(QStringLiteral("Bench size"), *lib.getType(k.size));
    for (const QString& v : k.colours) stage.toggleValue(stage.axes()[0], v);
    for (const QString& v : k.sizes) stage.toggleValue(stage.axes()[1], v);
    // The rate is given as text, through the same field setter a form would use, on each of the
    // 200 combinations before the clock resumes.
    for (StagedVariant* v : stage.staged()) v->setText(StagedVariant::Field::rate, QStringLiteral("450"));
    state.ResumeTiming();
    // The commit stands before "&& ok", so it still runs after an earlier failure, and one failure
    // keeps ok false to the end. A product that could not be loaded counts as a failure without a
    // commit.
    ok = product && commitStagedVariations(*g_shop.container, biz(), *product, stage) && ok;
    state.PauseTiming();
    written = int(query::scalar<qint64>(g_shop.db->connection(),
                                        QStringLiteral("SELECT COUNT(*) FROM product_variants WHERE product_id = ? AND deleted_at IS NULL"), id));
    coded = int(query::scalar<qint64>(
        g_shop.db->connection(),
        QStringLiteral("SELECT COUNT(*) FROM product_variants WHERE product_id = ? AND deleted_at IS NULL AND barcode IS NOT NULL"), id));
    // Reads set off by this commit finish while the clock is paused. Otherwise they could run into
    // the next pass.
    bench::settleReads();
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("a commit failed");
  // Both counters describe the last product written. Equal values mean that each of its variants
  // got a barcode.
  state.counters["written"] = written;
  state.counters["with_barcode"] = coded;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform plugin when the application object is constructed, so the variable has
  // to be set before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // The callback sets the catalogue's size before the shop is generated. Generation happens here,
  // ahead of all benchmarks, and is in none of their times.
  g_shop.open(QStringLiteral("folders"), [](bench::BusinessShape& s) {
    s.catalogueProducts = 10000;
    s.catalogueFolders = 150;
  });

  benchmark::RegisterBenchmark("Folders/Reroll", foldersReroll)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FolderPicker/Search", folderPickerSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("IconPicker/Search", iconPickerSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("VariationPicker/Regenerate200", variationRegenerate)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("VariationStage/Regenerate200", stageRegenerate)->Unit(benchmark::kMillisecond);
  // The fixed count matters: the list holds at most 20 products and a pass uses one up. Left to
  // choose for itself, the library could ask for more passes than there are products.
  benchmark::RegisterBenchmark("Variations/Commit200", variationsCommit200)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Closed explicitly while the QApplication still exists. The shop is a global and would
  // otherwise last until after main() has returned.
  g_shop.close();
  return 0;
}
