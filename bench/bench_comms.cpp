// The shop's conversations on the benchmark business, offscreen, each reporting its
// time and the longest turn of the UI thread meanwhile (`ui_turn_worst_ms`, and by
// the thread's own processor time `ui_turn_cpu_worst_ms`):
// - Group/Open2000: a group of 2,000 members with balances opened until its members
//   (read off the UI thread) are in and painted;
// - Group/SearchKeystroke: one keystroke in the group's search to the repainted list;
// - Group/Scroll: the member list scrolled from top to bottom a page at a time, each
//   page painted (the worst page is the turn figure);
// - Chat/Open5000: a chat of 5,000 messages opened until its newest bubbles are in, laid
//   out, shown at the bottom and painted (`whole_chat_ms`: until every bubble is laid out,
//   the older ones measured on a worker meanwhile);
// - Chat/Scroll: that chat scrolled from the newest message to the oldest a page at a time;
// - Complaints/Open2000: the complaints list of 2,000 opened until its rows are painted;
// - Complaints/SearchKeystroke: one keystroke in its search to the repainted list;
// - Broadcast/Notify5000: a notice to 5,000 customers with a portal login through
//   `BroadcastRepo::send`, beside Broadcast/Notify5000Raw: raw SQLite running the same
//   statements (the broadcast row, then a notice and its outbox row per customer, each
//   in its own transaction, WAL with synchronous FULL).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

#include "business/ui_turns.h"
#include "core/db/query.h"
#include "core/db/tables/portal_rules.h"
#include "core/repos/social_repos.h"
#include "core/util/uuid.h"
#include "features/comms/chat_screen.h"
#include "features/comms/complaint_list_screen.h"
#include "features/comms/group_detail_screen.h"
#include "raw_sqlite.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Shared by every benchmark below and open only between open() and close() in main, so no screen
// or repository made from it may outlive that span. Rows written in one benchmark stay for the
// next ones.
bench::ScreenBenchShop g_shop;
// Both the number seeded and the number groupIn waits for. Seeding stops early when the shop has
// fewer parties, so the shop must hold at least this many or the wait for the group cannot end.
constexpr int kMembers = 2000;
constexpr int kMessages = 5000;
constexpr int kComplaints = 2000;
constexpr int kRecipients = 5000;
const QString kGroup = QStringLiteral("bench-group");
// Empty until seedComms picks the shop's first party; openChat needs it set.
QString g_chatParty;

// The group, the chat, the complaints and the customers' portal logins.
void seedComms() {
  AppDb& db = *g_shop.db;
  auto& c = db.connection();
  const QString biz = g_shop.biz.businessId;
  const qint64 at = g_shop.biz.asOf.toSecsSinceEpoch();
  g_chatParty = g_shop.biz.partyIds.first();
  // One transaction around all the seeding, so that some 9,000 inserts cost one commit rather than
  // one each.
  db.transaction([&] {
    c.run(QStringLiteral("INSERT INTO tags (id, business_id, name, position, created_at, updated_at) VALUES (?, ?, 'Wholesale', 0, ?, ?)"),
          kGroup, biz, at, at);
    // Prepared once and bound again for each row; the same goes for the message and complaint
    // statements below.
    auto member = c.prepare(QStringLiteral(
        "INSERT INTO party_tags (id, business_id, tag_id, party_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kMembers && i < g_shop.biz.partyIds.size(); ++i) {
      member->bindAll(QStringLiteral("bench-pt-%1").arg(i), biz, kGroup, g_shop.biz.partyIds[i], at, at);
      member->run();
    }
    // Every customer has a portal login, so a broadcast reaches them all.
    c.run(QStringLiteral("UPDATE parties SET linked_user_id = 'cust-' || id WHERE business_id = ? AND kind = 'customer'"), biz);
    const QString conv = conversationIdFor(biz, g_chatParty);
    c.run(QStringLiteral("INSERT INTO conversations (id, business_id, party_id, last_message_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
          conv, biz, g_chatParty, at, at, at);
    auto message = c.prepare(QStringLiteral(
        "INSERT INTO messages (id, business_id, conversation_id, sender_user_id, body, read_at, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kMessages; ++i) {
      // Messages lie ten minutes apart and a higher number is newer: message 0 is 3,000,000
      // seconds before the shop's date, message 4999 only 600. chatIn relies on this when it looks
      // for number 4999 at the end.
      const qint64 when = at - qint64(kMessages - i) * 600;
      // Of every three messages the first comes from the customer and the next two from the owner,
      // so both kinds of bubble are drawn. The customer's sender id has the same 'cust-' form as
      // the portal login set above.
      const bool mine = i % 3 != 0;
      // The time is bound three times, as read_at, created_at and updated_at, so the chat opens
      // with no unread message.
      message->bindAll(QStringLiteral("bench-msg-%1").arg(i), biz, conv, mine ? QStringLiteral("owner") : QStringLiteral("cust-") + g_chatParty,
                       QStringLiteral("Message %1 about the order of rice and flour for the week").arg(i), when, when, when);
      message->run();
    }
    auto complaint = c.prepare(QStringLiteral(
        "INSERT INTO complaints (id, business_id, party_id, title, body, status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QStringList statuses{QStringLiteral("pending"), QStringLiteral("in_progress"), QStringLiteral("resolved")};
    for (int i = 0; i < kComplaints; ++i) {
      // Here a higher number is older: complaint 0 carries the shop's date and complaint 1999 lies
      // 1,999 hours before it.
      const qint64 when = at - qint64(i) * 3600;
      // Steps of seven through the parties, wrapping at the end: complaint 0 goes to party 0,
      // complaint 1 to party 7. The status cycles separately by i % 3.
      complaint->bindAll(QStringLiteral("bench-cmp-%1").arg(i), biz, g_shop.biz.partyIds[(i * 7) % g_shop.biz.partyIds.size()],
                         QStringLiteral("Complaint %1").arg(i), QStringLiteral("The delivery of order %1 came late").arg(i),
                         statuses[i % 3], when, when);
      complaint->run();
    }
    return 0;
  });
  // The rows were written with plain SQL on the connection, so the changed tables are named here
  // by hand. This comes after the transaction, when a read started by it can find the rows.
  db.announce({QStringLiteral("tags"), QStringLiteral("party_tags"), QStringLiteral("parties"), QStringLiteral("conversations"),
               QStringLiteral("messages"), QStringLiteral("complaints")});
}

// Takes the screen over, shows it and hands it back to the caller. The fixed size gives each
// screen the same viewport from run to run, which decides how many rows a repaint or a scroll page
// covers.
template <typename S>
std::unique_ptr<S> shown(std::unique_ptr<S> screen) {
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

std::unique_ptr<GroupDetailScreen> openGroup() {
  return shown(std::make_unique<GroupDetailScreen>(*g_shop.container, kGroup, std::nullopt));
}
// Rows alone are not enough: a background read still running could change the list again after the
// clock has stopped. runsPending is not tied to this screen, so reads left over from an earlier
// one hold this back too.
bool groupIn(GroupDetailScreen& s) { return s.shownMembers().size() >= kMembers && BackgroundWatchBase::runsPending() == 0; }

void groupOpen(benchmark::State& state) {
  bench::TurnTimer turns;
  int rows = 0;
  for (auto _ : state) {
    std::unique_ptr<GroupDetailScreen> screen;
    // Building and showing the screen runs here and not in the event loop, so it is timed by hand
    // as one turn; turnUntil is given the same timer for the turns that follow.
    turns.start();
    screen = openGroup();
    turns.stop();
    bench::turnUntil([&] { return groupIn(*screen); }, &turns);
    turns.start();
    // repaint() paints before it returns, where update() would only queue the work and leave it
    // outside the measured turn.
    screen->list()->viewport()->repaint();
    turns.stop();
    rows = int(screen->shownMembers().size());
    // Tearing the screen down is not part of opening it. Its reads are settled here as well, since
    // the next round's groupIn waits for the pending count to reach zero.
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["members"] = rows;
  bench::putTurns(state, turns);
}

void groupSearch(benchmark::State& state) {
  auto screen = openGroup();
  // A timer of its own for the opening, which is thrown away; otherwise the turns of the first
  // load would show up as the worst keystroke.
  bench::TurnTimer warm;
  bench::turnUntil([&] { return groupIn(*screen); }, &warm);
  bench::settleReads();
  // Three keystrokes that narrow the list, then an empty text that brings all members back, so the
  // rounds repeat in steps of four.
  const QStringList texts{QStringLiteral("a"), QStringLiteral("al"), QStringLiteral("ali"), QString()};
  bench::TurnTimer turns;
  int i = 0;
  for (auto _ : state) {
    const QString text = texts[i++ % texts.size()];
    turns.start();
    screen->searchField()->setText(text);
    turns.stop();
    // The wait comes before the repaint, so that what is painted is the list after the reads the
    // keystroke started.
    bench::turnUntil([&] { return BackgroundWatchBase::runsPending() == 0; }, &turns);
    turns.start();
    QApplication::processEvents();
    screen->list()->viewport()->repaint();
    turns.stop();
  }
  bench::putTurns(state, turns);
}

// Scrolls the list from its top to its end a page at a time, painting each page.
template <typename Ready>
void scrollThrough(benchmark::State& state, QListView* list, bool fromEnd, bench::TurnTimer& turns) {
  // With fromEnd set the same walk runs backwards, from the maximum to the minimum.
  int pages = 0;
  for (auto _ : state) {
    QScrollBar* bar = list->verticalScrollBar();
    // Going back to the starting end happens outside the turns, though inside the round's time.
    bar->setValue(fromEnd ? bar->maximum() : 0);
    QApplication::processEvents();
    pages = 0;
    // The scroll bar clamps its value, so the last step lands exactly on the end and the loop
    // stops. With a maximum of 1000 and a page of 300 the values are 300, 600, 900 and 1000: four
    // pages. A list that fits its viewport gives none.
    while (fromEnd ? bar->value() > bar->minimum() : bar->value() < bar->maximum()) {
      // Each page is a turn of its own, so the worst turn is the slowest single page and not the
      // whole walk.
      turns.start();
      bar->setValue(bar->value() + (fromEnd ? -1 : 1) * bar->pageStep());
      list->viewport()->repaint();
      QApplication::processEvents();
      turns.stop();
      ++pages;
    }
  }
  state.counters["pages"] = pages;
}

void groupScroll(benchmark::State& state) {
  auto screen = openGroup();
  bench::TurnTimer warm;
  bench::turnUntil([&] { return groupIn(*screen); }, &warm);
  bench::settleReads();
  bench::TurnTimer turns;
  scrollThrough<int>(state, screen->list(), false, turns);
  bench::putTurns(state, turns);
}

std::unique_ptr<ChatScreen> openChat() {
  return shown(std::make_unique<ChatScreen>(*g_shop.container, g_shop.biz.businessId, g_chatParty));
}
// The newest message laid out and shown at the bottom; with `whole`, every bubble too.
bool chatIn(ChatScreen& s, bool whole = true) {
  // Must come first: last() below may not be called on an empty list.
  if (!s.loaded() || s.items().isEmpty() || BackgroundWatchBase::runsPending() != 0) return false;
  if (whole && s.items().size() < kMessages) return false;
  if (s.items().last().message.id() != QStringLiteral("bench-msg-%1").arg(kMessages - 1)) return false;
  QListView* list = s.list();
  const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
  // The rectangle is valid only once the row has been laid out. The bar must stand at its maximum,
  // and the bubble's lower edge may pass the viewport's by at most 8 pixels.
  return list->visualRect(last).isValid() && list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum() &&
         list->visualRect(last).bottom() <= list->viewport()->height() + 8;
}

void chatOpen(benchmark::State& state) {
  bench::TurnTimer turns;
  int items = 0;
  double wholeMs = 0;
  for (auto _ : state) {
    std::unique_ptr<ChatScreen> screen;
    QElapsedTimer whole;
    // Runs on through PauseTiming, which stops only the benchmark's own clock, so it covers the
    // whole chat while the reported time ends with the newest bubbles.
    whole.start();
    turns.start();
    screen = openChat();
    turns.stop();
    // Waits only for the newest message at the bottom; older ones may still be missing.
    bench::turnUntil([&] { return chatIn(*screen, false); }, &turns);
    turns.start();
    screen->list()->viewport()->repaint();
    turns.stop();
    // The older bubbles are measured on a worker and laid out after the newest show.
    state.PauseTiming();
    // Left out of the reported time but not out of the turns: a long turn while the older bubbles
    // are laid out still counts as the worst one.
    bench::turnUntil([&] { return chatIn(*screen); }, &turns);
    wholeMs += double(whole.nsecsElapsed()) / 1e6;
    items = int(screen->items().size());
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
  // The sum over all rounds, brought back to a mean per opening.
  state.counters["whole_chat_ms"] = wholeMs / double(state.iterations());
  bench::putTurns(state, turns);
}

void chatScroll(benchmark::State& state) {
  auto screen = openChat();
  bench::TurnTimer warm;
  bench::turnUntil([&] { return chatIn(*screen); }, &warm);
  bench::settleReads();
  bench::TurnTimer turns;
  scrollThrough<int>(state, screen->list(), true, turns);
  bench::putTurns(state, turns);
}

std::unique_ptr<ComplaintsScreen> openComplaints() { return shown(std::make_unique<ComplaintsScreen>(*g_shop.container)); }
bool complaintsIn(ComplaintsScreen& s) { return s.loaded() && s.shown().size() >= kComplaints && BackgroundWatchBase::runsPending() == 0; }

void complaintsOpen(benchmark::State& state) {
  bench::TurnTimer turns;
  int rows = 0;
  for (auto _ : state) {
    std::unique_ptr<ComplaintsScreen> screen;
    turns.start();
    screen = openComplaints();
    turns.stop();
    bench::turnUntil([&] { return complaintsIn(*screen); }, &turns);
    turns.start();
    screen->list()->viewport()->repaint();
    turns.stop();
    rows = int(screen->shown().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["complaints"] = rows;
  bench::putTurns(state, turns);
}

void complaintsSearch(benchmark::State& state) {
  auto screen = openComplaints();
  bench::TurnTimer warm;
  bench::turnUntil([&] { return complaintsIn(*screen); }, &warm);
  bench::settleReads();
  const QStringList texts{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123"), QString()};
  bench::TurnTimer turns;
  int i = 0, last = 0;
  for (auto _ : state) {
    turns.start();
    // Unlike the group's search, the repaint follows in the same turn as the keystroke, and only
    // then are any reads waited for.
    screen->searchField()->setText(texts[i++ % texts.size()]);
    screen->list()->viewport()->repaint();
    turns.stop();
    bench::turnUntil([&] { return BackgroundWatchBase::runsPending() == 0; }, &turns);
    last = int(screen->shown().size());
  }
  // Belongs to whichever text the last round typed, so it changes with the number of rounds.
  state.counters["rows_last"] = last;
  bench::putTurns(state, turns);
}

void broadcastNotify(benchmark::State& state) {
  BroadcastRepo repo(*g_shop.db);
  int sent = 0;
  for (auto _ : state) {
    // Each round sends a new broadcast, so the tables grow from round to round.
    sent = repo.send(QStringLiteral("owner"), std::nullopt, Payload().set("type", "all"), QStringLiteral("Eid sale from Monday"),
                     g_shop.biz.businessId, QStringLiteral("notification"), nullptr, std::nullopt, std::nullopt, QStringLiteral("Eid sale"));
  }
  state.counters["recipients"] = sent;
}

void broadcastNotifyRaw(benchmark::State& state) {
  // The same recipients as the repository's: the live customers with a login.
  QStringList users;
  {
    auto st = g_shop.db->connection().prepareUncached(QStringLiteral(
        "SELECT linked_user_id FROM parties WHERE business_id = ? AND kind = 'customer' AND deleted_at IS NULL "
        "AND linked_user_id IS NOT NULL AND linked_user_id != ''"));
    st.bind(1, g_shop.biz.businessId);
    while (st.step()) users << st.text(0);
  }
  // Writes to the shop's own database file, so both variants meet the same tables and indexes. The
  // braces above end the reading statement before this writer starts.
  benchutil::RawWriterBase raw(g_shop.db->path(), true);
  sqlite3_stmt* begin = raw.prep("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = raw.prep("COMMIT");
  sqlite3_stmt* cast = raw.prep(
      "INSERT INTO shop_broadcasts (id, business_id, title, body, audience_json, sent_count, created_at, updated_at, created_by) "
      "VALUES (?, ?, 'Eid sale', 'Eid sale from Monday', '{\"type\":\"all\",\"channel\":\"notification\"}', ?, ?, ?, 'owner')");
  sqlite3_stmt* castOut = raw.prep("INSERT INTO outbox (table_name, row_id, op, payload_json, queued_at) VALUES ('shop_broadcasts', ?, 'upsert', ?, ?)");
  sqlite3_stmt* note = raw.prep(
      "INSERT INTO notifications (id, user_id, business_id, kind, title, body, data_json, created_at) "
      "VALUES (?, ?, ?, 'broadcast', 'Eid sale', 'Eid sale from Monday', ?, ?)");
  sqlite3_stmt* noteOut = raw.prep("INSERT INTO outbox (table_name, row_id, op, payload_json, queued_at) VALUES ('notifications', ?, 'upsert', ?, ?)");
  const QByteArray biz = g_shop.biz.businessId.toUtf8();
  const qint64 at = g_shop.biz.asOf.toSecsSinceEpoch();
  int sent = 0;
  for (auto _ : state) {
    // A new id for every round and every notice; a repeated one would clash with the row already
    // stored.
    const QByteArray id = uuidV7().toUtf8();
    raw.run(begin);
    benchutil::RawWriterBase::text(cast, 1, id);
    benchutil::RawWriterBase::text(cast, 2, biz);
    // The count is stored up front, from the list of users, before any notice is written.
    sqlite3_bind_int64(cast, 3, qint64(users.size()));
    sqlite3_bind_int64(cast, 4, at);
    sqlite3_bind_int64(cast, 5, at);
    raw.run(cast);
    benchutil::RawWriterBase::text(castOut, 1, id);
    benchutil::RawWriterBase::text(castOut, 2, "{\"id\":\"" + id + "\",\"business_id\":\"" + biz + "\"}");
    sqlite3_bind_int64(castOut, 3, at);
    raw.run(castOut);
    raw.run(commit);
    sent = 0;
    for (const QString& user : users) {
      const QByteArray nid = uuidV7().toUtf8();
      // Used twice: as the text of data_json and, unquoted, as a nested object in the outbox
      // payload.
      const QByteArray data = "{\"broadcast_id\":\"" + id + "\"}";
      // One transaction per customer holds the notice and its outbox row, so neither is stored
      // without the other. For 5,000 customers a round makes 5,001 commits and 10,002 rows, and
      // the commits are a large part of what is compared.
      raw.run(begin);
      benchutil::RawWriterBase::text(note, 1, nid);
      benchutil::RawWriterBase::text(note, 2, user.toUtf8());
      benchutil::RawWriterBase::text(note, 3, biz);
      benchutil::RawWriterBase::text(note, 4, data);
      sqlite3_bind_int64(note, 5, at);
      raw.run(note);
      benchutil::RawWriterBase::text(noteOut, 1, nid);
      benchutil::RawWriterBase::text(noteOut, 2, "{\"id\":\"" + nid + "\",\"user_id\":\"" + user.toUtf8() + "\",\"data\":" + data + "}");
      sqlite3_bind_int64(noteOut, 3, at);
      raw.run(noteOut);
      raw.run(commit);
      ++sent;
    }
  }
  state.counters["recipients"] = sent;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before the QApplication is built, which is when Qt chooses its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("comms"));
  // Must follow open() and precede the benchmarks, whose waits count on the seeded rows.
  seedComms();

  benchmark::RegisterBenchmark("Group/Open2000", groupOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Group/SearchKeystroke", groupSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Group/Scroll", groupScroll)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Chat/Open5000", chatOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Chat/Scroll", chatScroll)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Complaints/Open2000", complaintsOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Complaints/SearchKeystroke", complaintsSearch)->Unit(benchmark::kMillisecond);
  // Registered last, so in the usual order the screens are measured before the broadcasts add
  // their rows. The count is fixed at three rounds because each one writes thousands of rows that
  // stay.
  benchmark::RegisterBenchmark("Broadcast/Notify5000", broadcastNotify)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Broadcast/Notify5000Raw", broadcastNotifyRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Closed by hand while the application still exists; as a global, the shop itself is destroyed
  // only after main has returned.
  g_shop.close();
  return 0;
}
