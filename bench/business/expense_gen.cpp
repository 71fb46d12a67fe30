// The benchmark business's expense book, written with prepared inserts in one
// transaction, the same every time for the same seed.
#include "business/expense_gen.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <random>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/wallet_legs.h"
#include "core/util/time_util.h"

namespace qirvane::bench {

namespace {

// What a shop spends on, as (category key, share in a thousand, smallest and largest
// amount in rupees, notes).
struct Kind {
  const char* key;
  // A weight against the sum of all the shares, which is 980 for the table below, so tea comes up
  // in 260 of 980 draws.
  int share;
  // Both limits are included in the draw, and are turned into paisa when the amount is made.
  int lo, hi;
  QStringList notes;
};

// The list is built on the first call and lives until the program ends, so a pointer to one of its
// entries stays valid. Rent is absent because it is written month by month. A key added here
// should be among the seeded categories, or its expenses will point at a category that is not
// written here.
const QList<Kind>& kinds() {
  static const QList<Kind> all{
      {"tea", 260, 30, 400, {"Chai for customers", "Tea and biscuits", "Doodh patti"}},
      {"transport", 170, 100, 2500, {"Rickshaw to godown", "Loader fare", "Petrol for the bike"}},
      {"supplies", 120, 200, 8000, {"Shopping bags", "Packing tape", "Receipt books"}},
      {"salary", 90, 800, 6000, {"Dihari for the helper", "Labour for unloading", "Bonus for Eid"}},
      {"utilities", 80, 1500, 25000, {"Electricity bill", "Gas bill", "Water bill"}},
      {"maintenance", 70, 300, 15000, {"Shutter repair", "Fan repair", "Paint for the shop"}},
      {"phone_internet", 60, 500, 3500, {"Mobile package", "Wifi bill"}},
      {"tax_fees", 40, 1000, 30000, {"Market committee fee", "Shop licence renewal"}},
      {"other", 40, 50, 5000, {"Donation", "Misc"}},
      {"personal", 50, 500, 20000, {"School fees", "Groceries for home", "Doctor visit"}},
  };
  return all;
}

// The order matters: the first is the wallet of an expense with no legs, a split takes them from
// the front, and the weighted choice below counts on these three places.
const char* kWallets[] = {"wallet-cash", "wallet-bank", "wallet-easypaisa"};

struct Recurring {
  const char* label;
  const char* key;
  int rupees;
  const char* frequency;
};
// A shape that asks for more than these ten goes round the table again with numbered labels.
const Recurring kRecurring[] = {
    {"Shop rent", "rent", 45000, "monthly"},           {"Godown rent", "rent", 18000, "monthly"},
    {"Electricity bill", "utilities", 12000, "monthly"}, {"Helper salary", "salary", 25000, "monthly"},
    {"Wifi bill", "phone_internet", 2500, "monthly"},  {"Guard", "salary", 8000, "monthly"},
    {"Cleaning", "supplies", 1500, "weekly"},          {"Tea account", "tea", 2000, "weekly"},
    {"Shop licence", "tax_fees", 15000, "yearly"},     {"Insurance", "tax_fees", 30000, "yearly"},
};

}  // namespace

// The number is the place in the order of writing: the rents take the first ids and the mixed
// expenses carry on from there.
QString benchExpenseId(int n) { return QStringLiteral("expense-%1").arg(n, 6, 10, QLatin1Char('0')); }

// Writes the categories, then the expenses with their wallet legs, then the repeating expenses.
// The two counts work separately: with only one of them above zero, the categories and that part
// are still written. The business must exist already, because its id and its member's id go into
// the rows.
qint64 generateExpenseBook(AppDb& db, const BusinessShape& shape, const BenchBusiness& biz) {
  if (shape.expenses <= 0 && shape.recurringExpenses <= 0) return 0;
  std::mt19937 rng(shape.seed + 34);
  // All draws advance the same engine, so a new draw, or one skipped by a condition, shifts the
  // values of every row after it.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  const qint64 day = 86400;
  const qint64 now = toUnixSeconds(shape.asOf);
  // Years are counted as 365 days, so three years before 15 June 2024 is 16 June 2021, as 2024 has
  // a leap day.
  const qint64 start = now - qint64(shape.years) * 365 * day;
  const QString& b = biz.businessId;
  // Category ids are computed from the business and the key, not looked up, so a parent or an
  // expense can refer to a category without a query.
  const auto cat = [&](const char* key) { return expCatIdFor(b, QString::fromLatin1(key)); };
  qint64 rows = 0;
  db.transaction([&] {
    auto& c = db.connection();
    // The ready-made categories, as their first use seeds them.
    auto category = c.prepare(QStringLiteral(
        "INSERT INTO expense_categories (id, business_id, key, parent_id, icon, is_personal, hidden, position, created_by, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, 'owner', ?, ?)"));
    const auto& seeds = expCatSeeds();
    for (int i = 0; i < seeds.size(); ++i) {
      const auto& s = seeds[i];
      // A seed without a parent key gets a null parent. The creation times are a second apart, in
      // the order of the seeds.
      category->bindAll(cat(s.key), b, QString::fromLatin1(s.key), s.parentKey ? QVariant(cat(s.parentKey)) : QVariant(),
                        QString::fromLatin1(s.icon), s.personal, qint64(i), start + i, start + i);
      category->run();
      ++rows;
    }

    auto expense = c.prepare(QStringLiteral(
        "INSERT INTO expenses (id, business_id, amount_paisa, expense_date, category_id, wallet_id, status, due_date, paid_at, paid_by, "
        "note, recurring_id, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    auto leg = c.prepare(QStringLiteral(
        "INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, source_id, note, "
        "created_by, created_at, updated_at) VALUES (?, ?, ?, 'out', ?, ?, 'expense', ?, ?, ?, ?, ?)"));
    // Writes one expense and, if it is paid, a wallet row for each leg. The amount is not checked
    // against the legs, so the caller must pass legs that add up to it, and none for a due
    // expense.
    auto write = [&](const QString& id, qint64 amount, qint64 at, const QString& categoryId, const QVariant& note,
                     const QString& by, bool due, const QList<WalletLeg>& legs, const QVariant& recurringId) {
      // A due expense has no legs and falls back to the cash wallet; a paid one takes the wallet
      // of its primary leg.
      const QString primary = legs.isEmpty() ? QString::fromLatin1(kWallets[0]) : primaryLegOf(legs).walletId;
      // The due date is a local midnight 3 to 30 days after the expense, and the random number is
      // drawn only for a due one.
      const QVariant dueDate = due ? QVariant(toUnixSeconds(localMidnight(QDateTime::fromSecsSinceEpoch(at + qint64(pick(3, 30)) * day))))
                                   : QVariant();
      expense->bindAll(id, b, amount, at, categoryId, primary, due ? QStringLiteral("due") : QStringLiteral("paid"), dueDate,
                       due ? QVariant() : QVariant(at), due ? QVariant() : QVariant(by), note, recurringId, by, at, at);
      expense->run();
      ++rows;
      // No money has left a wallet yet, so a due expense ends here without wallet rows.
      if (due) return;
      const QDateTime when = QDateTime::fromSecsSinceEpoch(at);
      // Legs of one expense share this value, and only the wallet tells their ids apart, so the
      // same wallet must not appear twice in one list.
      const QString gen = legGenFor(when, QStringLiteral("out"), legs);
      for (const WalletLeg& l : legs) {
        leg->bindAll(derivedLegId(QStringLiteral("expense"), id, gen, l.walletId), b, l.walletId, l.amountPaisa, at, id, note, by, at, at);
        leg->run();
        ++rows;
      }
    };

    // Rent on the first days of every month, then the rest spread over the years.
    int n = 0;
    const QDate first = QDateTime::fromSecsSinceEpoch(start).date();
    // Starts on the first of the month that holds the start date, so the first rent can fall
    // before that date. With the default dates it covers June 2021 to June 2024, 37 rents. The
    // count is a limit too: a shape with 10 expenses gets 10 rents and nothing else.
    for (QDate m(first.year(), first.month(), 1); n < shape.expenses && toUnixSeconds(QDateTime(m, QTime(11, 0))) < now; m = m.addMonths(1)) {
      const qint64 at = toUnixSeconds(QDateTime(m.addDays(pick(0, 4)), QTime(11, 0)));
      // This is 45,000 rupees in paisa, the same as the repeating shop rent, but these expenses
      // carry no recurring id.
      const qint64 amount = 4500000;
      write(benchExpenseId(n++), amount, at, cat("rent"), QStringLiteral("Shop rent %1").arg(m.toString(QStringLiteral("MMMM yyyy"))),
            QStringLiteral("owner"), false, {{QStringLiteral("wallet-bank"), amount}}, QVariant());
    }
    int total = 0;
    for (const Kind& k : kinds()) total += k.share;
    for (; n < shape.expenses; ++n) {
      // Walks the shares, taking each one off the roll until it fits. A roll of 300 passes tea,
      // which leaves 40, and 40 is below the 170 of transport. The roll is always below the total,
      // so some entry is always found.
      int roll = pick(0, total - 1);
      const Kind* k = &kinds().first();
      for (const Kind& each : kinds()) {
        if (roll < each.share) {
          k = &each;
          break;
        }
        roll -= each.share;
      }
      const qint64 at = std::min(now - 3600, start + qint64(pick(0, shape.years * 365 - 1)) * day + qint64(pick(8 * 60, 21 * 60)) * 60);
      const qint64 amount = qint64(pick(k->lo, k->hi)) * 100;
      const QVariant note = chance(0.8) ? QVariant(k->notes[pick(0, int(k->notes.size()) - 1)]) : QVariant();
      const QString by = chance(0.15) ? biz.memberUserId : QStringLiteral("owner");
      const bool due = chance(0.06);
      QList<WalletLeg> legs;
      if (!due && chance(0.12)) {
        // Split over two or three wallets.
        const int parts = chance(0.5) ? 3 : 2;
        // Each part but the last is rounded down to whole rupees and the last takes what is left,
        // so the legs add up exactly: 10000 paisa in three parts is 3300, 3300 and 3400.
        qint64 left = amount;
        for (int i = 0; i < parts; ++i) {
          const qint64 part = i == parts - 1 ? left : std::max<qint64>(100, amount / parts / 100 * 100);
          legs.append({QString::fromLatin1(kWallets[i]), part});
          left -= part;
        }
      } else if (!due) {
        // Ten equally likely values: 0 to 5 pay from cash, 6 to 8 from the bank and 9 from the
        // third wallet.
        const int w = pick(0, 9);
        legs.append({QString::fromLatin1(kWallets[w < 6 ? 0 : w < 9 ? 1 : 2]), amount});
      }
      write(benchExpenseId(n), amount, at, cat(k->key), note, by, due, legs, QVariant());
    }

    // The repeating ones, each next due within the coming weeks or months.
    auto recurring = c.prepare(QStringLiteral(
        "INSERT INTO recurring_expenses (id, business_id, label, amount_paisa, category_id, wallet_id, day_of_month, frequency, weekday, "
        "month_of_year, active, next_due_date, note, created_by, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"));
    const int variety = int(std::size(kRecurring));
    for (int i = 0; i < shape.recurringExpenses; ++i) {
      const Recurring& r = kRecurring[i % variety];
      const QString f = QString::fromLatin1(r.frequency);
      // Stopping at 28 makes the day valid in every month, February included.
      const int dayOfMonth = pick(1, 28);
      const QDate today = shape.asOf.date();
      // Every next date lies after the shape's own day: within a week, in the next calendar month
      // or in the next calendar year. From 15 June 2024, a monthly one with day 10 is next due on
      // 10 July 2024.
      QDate next = f == QLatin1String("weekly") ? today.addDays(pick(1, 7))
                   : f == QLatin1String("yearly") ? QDate(today.year() + 1, pick(1, 12), dayOfMonth)
                                                  : QDate(today.addMonths(1).year(), today.addMonths(1).month(), dayOfMonth);
      // The second time round the table starts at number 2: index 12 is the third entry again and
      // becomes Electricity bill 2.
      const QString label = i < variety ? QString::fromLatin1(r.label) : QStringLiteral("%1 %2").arg(QLatin1String(r.label)).arg(i / variety + 1);
      const qint64 made = start + qint64(pick(0, 300)) * day;
      // The weekday and the month are taken from the next date, so they cannot disagree with it,
      // and are null for the other frequencies. The day of the month is stored for weekly ones as
      // well, though their date does not use it. Every seventh row, from index 6, is inactive.
      recurring->bindAll(QStringLiteral("recurring-%1").arg(i, 4, 10, QLatin1Char('0')), b, label, qint64(r.rupees) * 100, cat(r.key),
                         QStringLiteral("wallet-cash"), qint64(dayOfMonth), f,
                         f == QLatin1String("weekly") ? QVariant(qint64(next.dayOfWeek())) : QVariant(),
                         f == QLatin1String("yearly") ? QVariant(qint64(next.month())) : QVariant(), i % 7 != 6,
                         toUnixSeconds(localMidnight(next)), QVariant(), made, made);
      recurring->run();
      ++rows;
    }
    return 0;
  });
  return rows;
}

}  // namespace qirvane::bench
