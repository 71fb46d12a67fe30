/*
 * Fills a database with a made-up shop whose names, amounts and dates come from one seeded random
 * generator. Gen writes the core rows inside a single transaction: parties, groups, products and
 * wallets first, then each khata with its entries, stock, wallet legs, installments and calls.
 * Rows refer to each other through ids worked out from running numbers, so nothing is read back.
 * generateBusiness then hands the resulting ids to the other book generators and recomputes the
 * balances last. Every draw moves the shared generator on, so adding, dropping or reordering one
 * changes the rows after it.
 */
#include "business/business_gen.h"
#include "business/catalogue_gen.h"
#include "business/expense_gen.h"
#include "business/investor_gen.h"
#include "business/loan_gen.h"
#include "business/staff_gen.h"
#include "business/supplier_gen.h"

#include <QDate>
#include <QVariant>
#include <QtGlobal>

#include <algorithm>
#include <random>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/util/time_util.h"

namespace qirvane::bench {

namespace {

// Twenty names, picked with the literal range 0 to 19; a change in length must be carried to that
// call.
const char* kFirst[] = {"Ali", "Ahmed", "Bilal", "Fatima", "Ayesha", "Usman", "Hamza", "Zainab", "Imran", "Sana",
                        "Kashif", "Nadia", "Tariq", "Rabia", "Faisal", "Hina", "Asad", "Maria", "Junaid", "Saima"};
// Fifteen names, picked with the literal range 0 to 14.
const char* kLast[] = {"Khan", "Malik", "Butt", "Qureshi", "Sheikh", "Chaudhry", "Raza", "Iqbal", "Hussain", "Siddiqui",
                       "Mirza", "Baig", "Abbasi", "Awan", "Javed"};
// Fourteen items. Both the product loop (i % 14) and the sale note (0 to 13) have this length
// written in.
const char* kItems[] = {"Mobile phone", "LED TV", "Fridge", "Washing machine", "Motorcycle", "Air conditioner", "Laptop",
                        "Sofa set", "Gold ring", "Water dispenser", "Microwave", "Sewing machine", "Bicycle", "Iron"};

// Keeps references to the database and the shape, so both must outlive it. Its numbering starts at
// zero, so a second run on the same database would produce the same ids again.
class Gen {
 public:
  Gen(AppDb& db, const BusinessShape& shape) : db_(db), shape_(shape), rng_(shape.seed) {}

  // Both ends are included, and lo must not be above hi. The shape therefore needs at least one
  // customer and one product where those are picked from.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  // Values are bound in the order of the question marks in the SQL. Each call adds one to the row
  // count, so a statement should insert a single row.
  template <typename... A>
  void insert(const QString& sql, const A&... values) {
    auto s = db_.connection().prepare(sql);
    s->bindAll(values...);
    s->run();
    ++rows_;
  }

  BenchBusiness run();

 private:
  AppDb& db_;
  const BusinessShape& shape_;
  std::mt19937 rng_;
  qint64 rows_ = 0;
};

// Pads the number to six digits, so ids of one kind sort as text in number order up to 999999:
// khata 7 becomes khata-000007. The same kind and number give the same id again, which is how
// later rows point at earlier ones.
QString idOf(const char* kind, int n) { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n, 6, 10, QLatin1Char('0')); }

BenchBusiness Gen::run() {
  BenchBusiness out;
  out.businessId = QStringLiteral("bench-biz");
  out.memberUserId = QStringLiteral("member-1");
  out.asOf = shape_.asOf;
  const QString biz = out.businessId;
  // The shop's clock is the shape's date, not the machine's, and the history is laid out back from
  // it in years of 365 days.
  const qint64 now = toUnixSeconds(shape_.asOf);
  const qint64 day = 86400;
  const qint64 start = now - qint64(shape_.years) * 365 * day;

  insert(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?, 'owner', 'Bench Traders', ?, ?)"),
         biz, start, start);

  // Parties: customers first, then guarantors and suppliers.
  const int suppliers = shape_.parties / 25, guarantors = shape_.parties / 25;
  // The two small shares round down: 100 parties give 4 suppliers, 4 guarantors and 92 customers,
  // with customers at indexes 0 to 91. Keeping customers first lets the khatas and snoozes below
  // pick one by index alone.
  const int customers = shape_.parties - suppliers - guarantors;
  for (int i = 0; i < shape_.parties; ++i) {
    const QString id = idOf("party", i);
    const QString kind = i < customers ? QStringLiteral("customer") : i < customers + guarantors ? QStringLiteral("guarantor")
                                                                                                 : QStringLiteral("supplier");
    const QString name = QStringLiteral("%1 %2 %3").arg(QLatin1String(kFirst[pick(0, 19)]), QLatin1String(kLast[pick(0, 14)])).arg(i);
    const qint64 created = start + qint64(pick(0, shape_.years * 365 - 1)) * day;
    // Nine digits with leading zeros keep each number at eleven characters: a draw of 42 gives
    // 03000000042.
    const QString phone = QStringLiteral("03%1").arg(pick(0, 999999999), 9, 10, QLatin1Char('0'));
    insert(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, whatsapp, address, created_at, updated_at) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
           id, biz, kind, name, phone, QStringLiteral("Street %1, Lahore").arg(pick(1, 400)), created, created + pick(0, 300) * day);
    insert(QStringLiteral("INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) "
                          "VALUES (?, ?, ?, ?, 0, ?, ?)"),
           idOf("phone", i), biz, id, phone, created, created);
    // The chance is drawn for customers only, as the kind is tested first; about one in ten is
    // assigned to the member.
    if (kind == QLatin1String("customer") && chance(0.1))
      insert(QStringLiteral("INSERT INTO party_assignments (id, business_id, party_id, assigned_user_id, created_at, updated_at) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             idOf("assign", i), biz, id, out.memberUserId, created, created);
    out.partyIds << id;
  }

  // Groups: one hidden, one plain.
  insert(QStringLiteral("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES "
                        "('group-hidden', ?, 'Family', 1, ?, ?)"),
         biz, start, start);
  insert(QStringLiteral("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES "
                        "('group-market', ?, 'Market', 0, ?, ?)"),
         biz, start, start);

  // Products with purchases in.
  for (int i = 0; i < shape_.products; ++i) {
    const qint64 created = start + qint64(pick(0, 200)) * day;
    insert(QStringLiteral("INSERT INTO products (id, business_id, name, unit, price_paisa, created_at, updated_at) VALUES (?, ?, ?, 'pcs', ?, ?, ?)"),
           idOf("product", i), biz, QStringLiteral("%1 model %2").arg(QLatin1String(kItems[i % 14])).arg(i), qint64(pick(500, 50000)) * 100,
           created, created);
    insert(QStringLiteral("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, created_at, updated_at) "
                          "VALUES (?, ?, ?, ?, 'purchase', ?, ?)"),
           idOf("move-in", i), biz, idOf("product", i), double(pick(20, 200)), created, created);
  }

  // Wallets.
  for (const char* w : {"cash", "bank", "easypaisa"})
    insert(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, opening_paisa, created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?)"),
           QStringLiteral("wallet-%1").arg(QLatin1String(w)), biz, QString::fromLatin1(w), QString::fromLatin1(w), start, start);

  // Khatas with their entries, plans, calls.
  const int perKhata = std::max(1, shape_.entries / std::max(1, shape_.khatas));
  // These run across the whole shop rather than restarting per khata, because the ids built from
  // them must be unique. The entries per khata are rounded down: 10,000 entries over 300 khatas
  // give 33 each, so the total only comes near the shape's figure.
  int entryNo = 0, moveNo = 0, legNo = 0, callNo = 0, instNo = 0;
  for (int k = 0; k < shape_.khatas; ++k) {
    const QString id = idOf("khata", k);
    const QString party = idOf("party", pick(0, customers - 1));
    // The latest opening is a little over 19 days before the shop's clock, which leaves room for a
    // history after it. The hours are added to the time of day that start already has.
    const qint64 opened = start + qint64(pick(0, shape_.years * 365 - 20)) * day + pick(9, 19) * 3600;
    const bool closed = chance(0.1);
    // A due date is a day: the local midnight the app writes and the wire carries.
    const auto midnightOf = [](qint64 at) { return toUnixSeconds(QDateTime::fromSecsSinceEpoch(at).toLocalTime().date().startOfDay()); };
    // About six khatas in ten have a due date, 15 to 180 days after opening, so it can lie on
    // either side of the shop's clock.
    const std::optional<qint64> due = chance(0.6) ? std::optional<qint64>(midnightOf(opened + pick(15, 180) * day)) : std::nullopt;
    // Prefixed khatas have remainder 0 by seven and khatas on a plan have remainder 3, so no khata
    // is both.
    const QString prefix = k % 7 == 0 ? QStringLiteral("A-") : QString();
    insert(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, name, khata_no, khata_no_prefix, status, opened_at, due_date, "
                          "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"),
           id, biz, party, QStringLiteral("Khata"), qint64(k + 1), prefix.isEmpty() ? QVariant() : QVariant(prefix),
           closed ? QStringLiteral("closed") : QStringLiteral("active"), opened, due, opened, opened + pick(0, 400) * day);
    out.khataIds << id;
    // The hidden group is tested first, so a khata that fits both rules, such as 0 or 650, joins
    // only that one. The member id is built from k, which allows one membership per khata.
    if (k % 50 == 0)
      insert(QStringLiteral("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) "
                            "VALUES (?, ?, 'group-hidden', ?, ?, ?)"),
             idOf("member", k), biz, id, opened, opened);
    else if (k % 13 == 0)
      insert(QStringLiteral("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) "
                            "VALUES (?, ?, 'group-market', ?, ?, ?)"),
             idOf("member", k), biz, id, opened, opened);

    // The sale on the opening day, sometimes with cash paid at once.
    const qint64 principal = qint64(pick(50, 3000)) * 1000;
    qint64 receivedAll = 0;  // every payment of the khata, discounts too, as the installment reconcile counts them
    // Writes one entry, using the given time for its date and all its stamps, and returns its id
    // so that a stock movement or wallet leg can point at it. It also adds up the payments that
    // later fill the installments, so payments must go through here.
    auto addEntry = [&](const QString& type, qint64 amount, qint64 when, const QVariant& settlement, const QVariant& note) {
      if (type == QLatin1String("received")) receivedAll += amount;
      // With ids by time, the padded seconds come first, so text order is time order and the
      // number settles ties: entry-01700000000-0000042. Otherwise ids follow the order of writing,
      // khata by khata.
      const QString eid = shape_.entryIdsByTime ? QStringLiteral("entry-%1-%2").arg(when, 11, 10, QLatin1Char('0')).arg(entryNo++, 7, 10, QLatin1Char('0'))
                                                : idOf("entry", entryNo++);
      // Stamped with the one device that wrote them, as the app does: two alike entries
      // of one device are not the cross-device duplicates a sync flags.
      insert(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, settlement, note, "
                            "client_created_at, created_at, updated_at, source_device_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'bench-device')"),
             eid, biz, id, type, amount, when, settlement, note, when, when, when);
      return eid;
    };
    const QString sale = addEntry(QStringLiteral("gave"), principal, opened, QVariant(), QVariant(QLatin1String(kItems[pick(0, 13)])));
    if (chance(0.3)) {
      const int product = pick(0, shape_.products - 1);
      insert(QStringLiteral("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, created_at, updated_at) "
                            "VALUES (?, ?, ?, -1, 'sale', ?, ?, ?)"),
             idOf("move", moveNo++), biz, idOf("product", product), sale, opened, opened);
    }
    // A fifth of the sale, paid ten minutes after it. This is the same amount the plan below takes
    // as its down payment.
    if (chance(0.2)) addEntry(QStringLiteral("received"), principal / 5, opened + 600, QVariant(), QVariant());

    // An installment plan on about one khata in seven. Its schedule is written after the
    // khata's history, paid and status as the app works them out from the payments.
    const bool onPlan = k % 7 == 3;
    qint64 received = 0;
    int planCount = 0;
    if (onPlan) {
      // The profit is a tenth of the sale, so the two entries together equal the plan's total. It
      // takes one place from the khata's share of entries.
      addEntry(QStringLiteral("gave"), principal / 10, opened, QVariant(), QVariant(QStringLiteral("Installment profit")));
      planCount = pick(6, 12);
      // The result is thrown away, but the draw still moves the generator on; without it every
      // later row would change.
      for (int i = 0; i < planCount; ++i)
        if (opened + qint64(i + 1) * 30 * day < now) (void)chance(0.7);  // keeps the rest of the shop as it was
    }

    // The rest of the history: payments, more goods, a few discounts.
    const int more = perKhata - 1 - (onPlan ? 1 : 0);
    // Spread over the khata's life so far: older khatas have sparser histories.
    const qint64 span = std::max<qint64>(day, now - 3600 - opened);
    const qint64 step = std::max<qint64>(120, span / (more + 1));
    qint64 t = opened;
    for (int i = 0; i < more; ++i) {
      // Each move is between half a step and one and a half, so it averages one: a step of 100,000
      // seconds moves 50,000 to 150,000. Times never go back, and they stop one hour before the
      // shop's clock, where several entries may share a time.
      t = std::min(now - 3600, t + step / 2 + qint64(std::uniform_int_distribution<qint64>(0, step)(rng_)));
      // Of the hundred values, 0 to 59 are payments, 60 to 94 more goods and 95 to 99 discounts.
      const int roll = pick(0, 99);
      if (roll < 60) {
        const qint64 amount = qint64(pick(5, 200)) * 1000;
        received += amount;
        const QString e = addEntry(QStringLiteral("received"), amount, t, QVariant(), QVariant());
        // The limit is for the whole shop, so the legs go to the first khatas written until it is
        // used up. Legs 0, 3, 6 and so on go to the bank, the others to cash.
        if (legNo < shape_.walletLegs) {
          insert(QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, "
                                "source_id, created_at, updated_at) VALUES (?, ?, ?, 'in', ?, ?, 'entry', ?, ?, ?)"),
                 idOf("leg", legNo), biz, legNo % 3 == 0 ? QStringLiteral("wallet-bank") : QStringLiteral("wallet-cash"), amount, t, e, t, t);
          ++legNo;
        }
      } else if (roll < 95) {
        addEntry(QStringLiteral("gave"), qint64(pick(5, 300)) * 1000, t, QVariant(), QVariant());
      } else {
        // A discount is a received entry with a settlement mark. It gets no wallet leg, yet it
        // counts towards the installments.
        addEntry(QStringLiteral("received"), qint64(pick(1, 20)) * 1000, t, QVariant(QStringLiteral("discount")), QVariant());
      }
    }
    (void)received;

    if (onPlan) {
      const QString plan = idOf("plan", k);
      const qint64 down = principal / 5;
      insert(QStringLiteral("INSERT INTO installment_plans (id, business_id, khata_id, total_paisa, down_payment_paisa, frequency, status, "
                            "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'monthly', 'active', ?, ?)"),
             plan, biz, id, principal + principal / 10, down, opened, opened);
      // What the app's reconcile gives on the day of the shop's clock: every payment
      // of the khata (less the down payment) fills the installments in order; a due
      // date is the local midnight of its day, as the app writes and the wire carries it.
      qint64 pool = std::max<qint64>(0, receivedAll - down);
      const QDate today = shape_.asOf.toLocalTime().date();
      // Rounded down to a whole paisa. A sale of 1,000,000 has a total of 1,100,000 and 200,000
      // down, so twelve installments are 75,000 each.
      const qint64 each = (principal + principal / 10 - down) / planCount;
      for (int i = 0; i < planCount; ++i) {
        const QDate dueDay = QDateTime::fromSecsSinceEpoch(opened + qint64(i + 1) * 30 * day).toLocalTime().date();
        // Earlier installments take from the pool first. With 200,000 in the pool and 75,000 each,
        // two are filled, the third gets 50,000 and the rest nothing.
        const qint64 paid = std::min(each, pool);
        pool -= paid;
        // The order of the tests matters: a full installment is paid even when its day has passed,
        // and a part-paid one past its day is overdue, not partial. One due today is not yet
        // overdue.
        const QString status = paid >= each         ? QStringLiteral("paid")
                               : dueDay < today     ? QStringLiteral("overdue")
                               : paid == 0          ? QStringLiteral("pending")
                                                    : QStringLiteral("partial");
        insert(QStringLiteral("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, status, "
                              "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               idOf("inst", instNo++), biz, plan, qint64(i + 1), toUnixSeconds(dueDay.startOfDay()), each, paid, status, opened, opened);
      }
    }

    if (chance(0.25)) {
      // Capped one hour before the shop's clock, so a young khata has no call in the future. The
      // next call may fall up to ten days either side of that clock, giving both missed and coming
      // ones.
      const qint64 called = std::min(now - 3600, opened + qint64(pick(5, 300)) * day);
      const std::optional<qint64> next = chance(0.5) ? std::optional<qint64>(now + qint64(pick(-10, 10)) * day) : std::nullopt;
      insert(QStringLiteral("INSERT INTO call_logs (id, business_id, party_id, khata_id, outcome, called_at, next_call_at, created_at, "
                            "updated_at) VALUES (?, ?, ?, ?, 'promised', ?, ?, ?, ?)"),
             idOf("call", callNo++), biz, party, id, called, next, called, called);
    }
  }
  // Fifty draws can name the same customer twice, and OR IGNORE lets a row that clashes with an
  // earlier one be skipped instead of failing. Some snoozes have already run out by the shop's
  // clock.
  for (int i = 0; i < 50; ++i)
    insert(QStringLiteral("INSERT OR IGNORE INTO home_snoozes (business_id, party_id, until) VALUES (?, ?, ?)"), biz,
           idOf("party", pick(0, customers - 1)), now + pick(-3, 5) * day);
  out.rows = rows_;
  return out;
}

}  // namespace

// The variable reads as 0 when unset or not a number, so that, 1 and negative values all give the
// default shape; 4 gives it scaled by four.
BusinessShape BusinessShape::fromEnvironment() {
  const int factor = qEnvironmentVariableIntValue("QIRVANE_BENCH_SIZE");
  return factor > 1 ? BusinessShape().scaled(factor) : BusinessShape();
}

// Gen has to run first, since the later generators receive the business it returns. Several of
// them report how many rows they added, which joins the total.
BenchBusiness generateBusiness(AppDb& db, const BusinessShape& shape) {
  Gen gen(db, shape);
  BenchBusiness out = db.transaction([&] { return gen.run(); });
  generateSupplierBook(db, shape, out);
  generateLabelCodes(db, shape, out);
  if (shape.reminders > 0) out.rows += generateReminders(db, out, shape);
  out.rows += generateExpenseBook(db, shape, out);
  out.rows += generateLoanBook(db, out, shape);
  out.rows += generateStaff(db, out, shape);
  out.rows += generateInvestorBook(db, out, shape);
  out.rows += generateCatalogue(db, out, shape);
  Phase1Queries q(db);
  // Gen's rows go in as plain SQL with no balance worked out along the way, so this must stay
  // after the last generator.
  q.recomputeAllBalances();
  q.recomputeWalletBalances();
  return out;
}

}  // namespace qirvane::bench
