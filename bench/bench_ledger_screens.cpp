// The ledger page over a khata of 5,000 entries: the first painted frame (the chain of
// watched reads, the newest 50 rows in the painted list, the cards), a scroll step of
// the page, a write while 500 rows are shown, and saving a payment split over three
// accounts through the entry form up to the repainted ledger. Each beside the same reads
// or writes on raw SQLite with the same settings (the newest 50 entries and the khata's
// totals; one entry's note written and the newest 500 read; the entry, its three legs
// and the balance updates in one transaction).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/util/uuid.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/ledger_screen.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Has to stay well above the 500 rows that the later-page benchmarks show and read.
constexpr int kEntries = 5000;

// The data and providers shared by the benchmarks. Members are destroyed in reverse order, so the
// container goes before the database it uses, and the database before the directory that holds its
// file.
struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  QString appPath, rawPath;

  Shop() {
    appPath = dir.path() + QStringLiteral("/app.sqlite");
    rawPath = dir.path() + QStringLiteral("/raw.sqlite");
    db = AppDb::openFile(appPath, QStringLiteral("bench"));
    auto& c = db->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', "
                         "'owner', 'Shop', 'PKR', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', "
                         "'customer', 'Ali Raza', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, "
                         "created_at, updated_at) VALUES ('k1', 'biz', 'p1', 7, 1, 0, 0, 0)"));
    for (const char* w : {"bank", "mobile"})
      c.run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, created_at, updated_at) VALUES (?, 'biz', "
                           "'bank', ?, 0, 0)"),
            QString::fromLatin1(w), QString::fromLatin1(w));
    db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
    db->transaction([&] {
      const qint64 day0 = QDateTime(QDate(2023, 1, 1), QTime(10, 0)).toSecsSinceEpoch();
      for (int i = 0; i < kEntries; ++i)
        c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, "
                             "client_created_at, created_at, updated_at) VALUES (?, 'biz', 'k1', ?, ?, ?, ?, ?, ?, ?)"),
              uuidV7(), QString::fromLatin1(i % 3 ? "gave" : "received"), qint64(1000 + i), day0 + qint64(i) * 3600,
              QStringLiteral("Line %1").arg(i), day0 + i, day0 + i, day0 + i);
    });
    // The database is closed before the copy because recent commits may still sit in SQLite's
    // write-ahead file, and QFile::copy takes only the main file. Closing the last connection
    // folds them in, so both sides start from the same rows.
    db->close();
    QFile::copy(appPath, rawPath);
    db = AppDb::openFile(appPath, QStringLiteral("bench"));
    db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
    std::vector<Override> overrides{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([](Ref&, const QString&) { return std::make_shared<bool>(true); })};
    container = std::make_unique<ProviderContainer>(overrides);
  }
};

// Built on first use and then kept for the whole run. That first use has to come after
// QApplication exists, and rows written by one benchmark are still there for the next.
Shop& shop() {
  static Shop s;
  return s;
}

// Handling one event can post others, such as a repaint after a read, so several passes let such
// chains run out. It does not wait for work that has not been posted yet.
void settle() {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// A window of fixed size, so that each benchmark lays out and paints the same area. The stack and
// the screens pushed on it are children of the window and are deleted with it; the plain pointers
// are valid only while the Page lives.
struct Page {
  QWidget window;
  NavStack* stack;
  Page() {
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(&window);
    l->addWidget(stack);
    // An empty page at the bottom lets the ledger open on top of another page instead of as the
    // root.
    stack->pushPage(new QWidget(stack), QStringLiteral("base"));
    window.resize(1200, 800);
    window.show();
    settle();
  }
};

void BM_LedgerFirstPaint(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    Page page;
    QElapsedTimer t;
    // The window is already built and shown, so the clock covers only the ledger: its
    // construction, the reads and the painting. Tearing the page down at the end of the iteration
    // is not counted either.
    t.start();
    auto* ledger = new LedgerScreen(*s.container, QStringLiteral("k1"), std::nullopt, std::nullopt, page.stack);
    page.stack->pushPage(ledger, QStringLiteral("LedgerScreen"));
    settle();
    // Grabbing the window renders it into a pixmap at once, which makes the painting part of the
    // measured time.
    const QPixmap frame = page.window.grab();
    benchmark::DoNotOptimize(frame);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_LedgerFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LedgerScrollStep(benchmark::State& state) {
  Shop& s = shop();
  Page page;
  auto* ledger = new LedgerScreen(*s.container, QStringLiteral("k1"), std::nullopt, std::nullopt, page.stack);
  page.stack->pushPage(ledger, QStringLiteral("LedgerScreen"));
  settle();
  auto* bar = ledger->findChild<QScrollArea*>(QStringLiteral("ledgerScroll"))->verticalScrollBar();
  double longest = 0, longestPaging = 0;
  for (auto _ : state) {
    // Taken before the step, so that a changed limit afterwards shows that this step loaded
    // another page.
    const int limit = ledger->entriesLimit();
    QElapsedTimer t;
    t.start();
    // Scrolls down by 120 pixels and jumps back to the top when that would pass the end: with a
    // maximum of 1000, 900 goes to 0, because 1020 is too far.
    bar->setValue(bar->value() + 120 > bar->maximum() ? 0 : bar->value() + 120);
    settle();
    ledger->repaint();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    longest = std::max(longest, ms);
    // The steps that read a later page.
    if (ledger->entriesLimit() != limit) longestPaging = std::max(longestPaging, ms);
    state.SetIterationTime(ms / 1e3);
  }
  // The mean over 300 steps hides single slow ones, so the longest step is reported, and
  // separately the longest among those that loaded a page.
  state.counters["longest_ms"] = longest;
  state.counters["longest_paging_ms"] = longestPaging;
  state.counters["limit"] = ledger->entriesLimit();
}
BENCHMARK(BM_LedgerScrollStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// A write while 500 rows are shown: the watched read re-reads every shown row in the
// ledger's order and the list repaints.
void BM_LedgerWriteOnLaterPage(benchmark::State& state) {
  Shop& s = shop();
  Page page;
  auto* ledger = new LedgerScreen(*s.container, QStringLiteral("k1"), std::nullopt, std::nullopt, page.stack);
  page.stack->pushPage(ledger, QStringLiteral("LedgerScreen"));
  settle();
  auto* bar = ledger->findChild<QScrollArea*>(QStringLiteral("ledgerScroll"))->verticalScrollBar();
  // Going to the bottom makes the page raise its limit, and the loop repeats until 500 rows are
  // asked for. It relies on the limit growing with each visit; if it stopped growing, the loop
  // would not end.
  while (ledger->entriesLimit() < 500) {
    bar->setValue(bar->maximum());
    settle();
  }
  // A row in the middle of the 500 shown. The id is taken once, before the writes refresh the
  // model.
  const QString id = ledger->entriesModel()->rowAt(300).id();
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    // Written on the app's own connection, so the ledger's watched read notices it. The counter
    // changes the text each time, so each write alters the row.
    s.db->connection().run(QStringLiteral("UPDATE entries SET note = ? WHERE id = ?"), QStringLiteral("Line %1").arg(++n), id);
    settle();
    ledger->repaint();
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
  }
  state.counters["shown"] = ledger->shownCount();
}
BENCHMARK(BM_LedgerWriteOnLaterPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_SplitSaveToRepaint(benchmark::State& state) {
  Shop& s = shop();
  Page page;
  auto* ledger = new LedgerScreen(*s.container, QStringLiteral("k1"), std::nullopt, std::nullopt, page.stack);
  page.stack->pushPage(ledger, QStringLiteral("LedgerScreen"));
  settle();
  WalletRepo& wallets = s.container->read(walletRepoProvider);
  // Both wallets are dereferenced without a check, which holds because Shop inserts them under
  // these ids.
  const db::Wallet bank = *wallets.getWallet(QStringLiteral("bank"));
  const db::Wallet mobile = *wallets.getWallet(QStringLiteral("mobile"));
  for (auto _ : state) {
    state.PauseTiming();
    EntryScreenArgs a;
    a.businessId = QStringLiteral("biz");
    a.khataId = QStringLiteral("k1");
    a.type = QStringLiteral("received");
    pushEntryScreen(ledger, *s.container, a);
    settle();
    // The form is looked up on the top page, so this has to follow the push and the settle above.
    auto* form = page.stack->top()->findChild<EntryScreen*>();
    form->findChild<QLineEdit*>(QStringLiteral("entryAmount"))->setText(QStringLiteral("900"));
    // The legs are in paisa and the amount field in whole units: 20000 + 30000 + 40000 = 90000,
    // which is the 900 typed above. The first leg names no wallet.
    form->setSplit(PaymentSplit{{PaymentLeg{std::nullopt, 20000}, PaymentLeg{bank, 30000}, PaymentLeg{mobile, 40000}}});
    settle();
    state.ResumeTiming();
    QElapsedTimer t;
    // Starts only once the form is filled in, so opening it is not counted. Each iteration adds
    // one more entry to the same khata.
    t.start();
    form->save();
    settle();
    ledger->repaint();
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_SplitSaveToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// ---- raw SQLite ----

sqlite3* openRaw(const QString& path) {
  sqlite3* h = nullptr;
  sqlite3_open(path.toUtf8().constData(), &h);
  sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  return h;
}

// The statements are prepared inside the loop, so parsing and planning count in each iteration.
void BM_RawNewest50AndTotals(benchmark::State& state) {
  sqlite3* h = openRaw(shop().rawPath);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT * FROM entries WHERE khata_id = 'k1' AND deleted_at IS NULL ORDER BY entry_date DESC, "
                       "client_created_at DESC LIMIT 50",
                       -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    // A CASE without ELSE gives NULL, which SUM skips, so each total counts only its own rows. The
    // first three seeded entries, 1000 received and then 1001 and 1002 gave, would give 2003 and
    // 1000.
    sqlite3_prepare_v2(h,
                       "SELECT COALESCE(SUM(CASE WHEN type <> 'received' THEN amount_paisa END), 0), "
                       "COALESCE(SUM(CASE WHEN type = 'received' AND settlement IS NULL THEN amount_paisa END), 0) "
                       "FROM entries WHERE khata_id = 'k1' AND deleted_at IS NULL",
                       -1, &st, nullptr);
    sqlite3_step(st);
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 0) + rows);
    // Each statement is finalized before the variable is used again; one left open would also make
    // sqlite3_close refuse to close the connection.
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
}
BENCHMARK(BM_RawNewest50AndTotals)->Unit(benchmark::kMillisecond);

void BM_RawWriteAndNewest500(benchmark::State& state) {
  sqlite3* h = openRaw(shop().rawPath);
  int n = 0;
  for (auto _ : state) {
    const QByteArray note = QStringLiteral("Line %1").arg(++n).toUtf8();
    sqlite3_stmt* st = nullptr;
    // With no explicit transaction the update commits by itself, so the flush to disk is part of
    // the measured time. The inner select settles on one row of the khata.
    sqlite3_prepare_v2(h, "UPDATE entries SET note = ? WHERE id = (SELECT id FROM entries WHERE khata_id = 'k1' LIMIT 1)", -1,
                       &st, nullptr);
    sqlite3_bind_text(st, 1, note.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(h,
                       "SELECT * FROM entries WHERE khata_id = 'k1' AND deleted_at IS NULL ORDER BY entry_date DESC, "
                       "client_created_at DESC LIMIT 500",
                       -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_close(h);
}
BENCHMARK(BM_RawWriteAndNewest500)->Unit(benchmark::kMillisecond);

void BM_RawThreeLegWrite(benchmark::State& state) {
  sqlite3* h = openRaw(shop().rawPath);
  for (auto _ : state) {
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const QByteArray id = uuidV7().toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, "
                       "created_at, updated_at) VALUES (?, 'biz', 'k1', 'received', 90000, 0, 0, 0, 0)",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    // Three legs of 30000 make up the 90000 of the entry.
    for (const char* w : {"cash", "bank", "mobile"}) {
      const QByteArray leg = uuidV7().toUtf8();
      sqlite3_prepare_v2(h,
                         "INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, "
                         "source, source_id, created_at, updated_at) VALUES (?, 'biz', ?, 'in', 30000, 0, 'entry', ?, 0, 0)",
                         -1, &st, nullptr);
      sqlite3_bind_text(st, 1, leg.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, w, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 3, id.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_finalize(st);
      // The sum has no term for the direction, which fits here because the legs are written as
      // 'in'. It runs after the insert so that the new leg is counted.
      sqlite3_prepare_v2(h,
                         "UPDATE wallets SET balance_paisa = (SELECT COALESCE(SUM(amount_paisa), 0) FROM wallet_transactions "
                         "WHERE wallet_id = ? AND deleted_at IS NULL) WHERE id = ?",
                         -1, &st, nullptr);
      sqlite3_bind_text(st, 1, w, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, w, -1, SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_finalize(st);
    }
    // A received entry lowers what the khata owes, so the balance is adjusted by -90000 rather
    // than summed again over the entries.
    sqlite3_exec(h, "UPDATE khatas SET balance_paisa = balance_paisa - 90000 WHERE id = 'k1'", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_close(h);
}
// Registered last, so in the default order its new entries do not add to the rows that the two raw
// read benchmarks go through.
BENCHMARK(BM_RawThreeLegWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is being constructed, so the variable has to
  // be set before that. The offscreen plugin lets the widgets paint without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
