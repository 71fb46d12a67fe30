// The benchmark business's investors: partners and their ledger lines, written with
// prepared inserts in one transaction, the same every time for the same seed.
#include "business/investor_gen.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <random>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/tools/investor_math.h"
#include "core/util/time_util.h"

namespace qirvane::bench {

namespace {
// Names are drawn with fixed bounds: pick(0, 15) here, pick(0, 9) and pick(0, 5) for the two
// arrays below. Shortening an array without lowering its bound reads past its end, and entries
// added to one are not drawn until the bound is raised.
const char* kInvFirst[] = {"Asad", "Bilal", "Chaudhry", "Danish", "Ehsan", "Farhan", "Ghulam", "Haris", "Iqbal", "Junaid",
                           "Khalid", "Latif", "Majid", "Nasir", "Omar", "Pervez"};
const char* kInvLast[] = {"Mehmood", "Nadeem", "Rafiq", "Saleem", "Tahir", "Usmani", "Waheed", "Yousaf", "Zafar", "Akram"};
const char* kInvNotes[] = {"Eid season", "Through the bank", "Cash at the counter", "For the new stock", "March profit",
                           "Agreed at the meeting"};

// Padded to five digits so that ids sort as text in the order of their numbers: 7 gives inv-00007.
// Ledger lines and the investor row both build the id from the index, so they match without a
// lookup.
QString investorId(int i) { return QStringLiteral("inv-%1").arg(i, 5, 10, QLatin1Char('0')); }
}  // namespace

QString benchInvestorStatementInvestor() { return investorId(0); }

// Each investor's lines are made first, with capital and unpaid profit summed on the way. The
// investor row follows because it stores the final capital. A foreign key checked at each insert
// would refuse that order.
qint64 generateInvestorBook(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape) {
  if (shape.investors <= 0) return 0;
  // One generator feeds every random choice, so adding, dropping or moving a draw changes the rows
  // after it for the same seed.
  std::mt19937 rng(shape.seed + 37);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  const QDate last = shape.asOf.date();
  const int days = std::max(1, shape.years * 365);
  const QString wallets[] = {QStringLiteral("wallet-cash"), QStringLiteral("wallet-bank"),
                             QStringLiteral("wallet-easypaisa")};
  qint64 rows = 0;
  db.transaction([&] {
    auto person = db.connection().prepare(QStringLiteral(
        "INSERT INTO investors (id, business_id, name, phone, whatsapp, shop_name, kind, work_share_kind, work_share_value, "
        "amount_paisa, note, extra_json, position, created_by, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '[]', 0, 'owner', ?, ?)"));
    auto line = db.connection().prepare(QStringLiteral(
        "INSERT INTO investor_txns (id, business_id, investor_id, kind, amount_paisa, tx_date, wallet_id, note, created_by, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"));
    // Lines per investor: the first holds the statement's lines, the rest share what is left.
    const int people = shape.investors;
    const int others = std::max(0, shape.investorLines - kInvestorStatementLines);
    int written = 0;
    for (int p = 0; p < people; ++p) {
      const int count = p == 0 ? std::min(kInvestorStatementLines, shape.investorLines)
                               : others / std::max(1, people - 1) + (p - 1 < others % std::max(1, people - 1) ? 1 : 0);
      QDate day = last.addDays(-days + pick(0, 60));
      // Gaps average about one step, since each is drawn from 0 to 2 * step. Over 3 years with 100
      // lines the step is (1095 - 60) / 100 = 10 days, so gaps run from 0 to 20.
      const int step = std::max(1, (days - 60) / std::max(1, count));
      qint64 capital = 0, due = 0;
      for (int n = 0; n < count; ++n) {
        // Dates never go back within a ledger, and once they reach the last day the remaining
        // lines all fall on it.
        day = std::min(last, day.addDays(pick(0, 2 * step)));
        QString kind;
        qint64 amount = qint64(pick(10, 2000)) * 10000;
        const int roll = pick(0, 99);
        // A kind with nothing to draw on falls through to a later test: roll 35 with no capital
        // becomes profit_add, and roll 80 with no profit due becomes adjust. Money taken out is at
        // most a third of the capital. A negative adjust is a twentieth of the smaller of capital
        // and amount, so 5,000,000 and 8,000,000 give -250,000.
        if (n == 0) kind = QStringLiteral("opening");
        else if (roll < 30) kind = QStringLiteral("invest_in");
        else if (roll < 40 && capital > 0) kind = QStringLiteral("invest_out"), amount = std::min(amount, capital / 3);
        else if (roll < 72) kind = QStringLiteral("profit_add"), amount /= 4;
        else if (roll < 88 && due > 0) kind = QStringLiteral("profit_pay"), amount = std::min(amount, due);
        else if (roll < 94 && due > 0) kind = QStringLiteral("profit_to_invest"), amount = std::min(amount, due);
        else kind = QStringLiteral("adjust"), amount = chance(0.5) || capital <= 0 ? amount / 20 : -std::min(capital, amount) / 20;
        // A very small capital can round to zero in the divisions above. The line is dropped
        // before it takes an id, so ids stay without gaps and the investor ends with fewer lines
        // than count.
        if (amount == 0) continue;
        const InvestorEffect e = effectOf(kind, amount);
        capital += e.capitalPaisa;
        due += e.profitPaisa;
        const bool moves = kind == u"invest_in" || kind == u"invest_out" || kind == u"profit_pay";
        const QVariant wallet = moves && chance(0.9) ? QVariant(wallets[pick(0, 2)]) : QVariant();
        const QVariant note = chance(0.3) ? QVariant(QString::fromUtf8(kInvNotes[pick(0, 5)])) : QVariant();
        const qint64 at = toUnixSeconds(QDateTime(day, QTime(0, 0))) + pick(9, 20) * 3600;
        line->bindAll(QStringLiteral("invt-%1").arg(written++, 7, 10, QLatin1Char('0')), biz.businessId, investorId(p), kind,
                      amount, at, wallet, note, at, at);
        line->run();
        ++rows;
      }
      const bool working = chance(0.25);
      const QString name = QStringLiteral("%1 %2 %3")
                               .arg(QString::fromUtf8(kInvFirst[pick(0, 15)]), QString::fromUtf8(kInvLast[pick(0, 9)]))
                               .arg(p);
      const QVariant phone = chance(0.8) ? QVariant(QStringLiteral("03%1").arg(pick(0, 999999999), 9, 10, QLatin1Char('0'))) : QVariant();
      const QVariant whatsapp = chance(0.3) ? phone : QVariant();
      const QVariant shop = chance(0.3) ? QVariant(QStringLiteral("%1 Traders").arg(QString::fromUtf8(kInvLast[pick(0, 9)]))) : QVariant();
      const QString shareKind = !working ? QStringLiteral("none") : chance(0.5) ? QStringLiteral("percent") : QStringLiteral("amount");
      // A percent is stored times 100, so 12 percent becomes 1200; an amount runs from 500,000 to
      // 5,000,000. Sleeping partners have the kind none and a value of 0.
      const qint64 shareValue = shareKind == u"percent" ? pick(5, 30) * 100 : shareKind == u"amount" ? qint64(pick(5, 50)) * 100000 : 0;
      const QVariant note = chance(0.2) ? QVariant(QStringLiteral("Old friend of the family")) : QVariant();
      const qint64 made = toUnixSeconds(QDateTime(last.addDays(-days), QTime(10, 0))) + p;
      person->bindAll(investorId(p), biz.businessId, name, phone, whatsapp, shop,
                      working ? QStringLiteral("working") : QStringLiteral("sleeping"), shareKind, shareValue, capital, note,
                      made, made);
      person->run();
      ++rows;
    }
    return 0;
  });
  return rows;
}

}  // namespace qirvane::bench
