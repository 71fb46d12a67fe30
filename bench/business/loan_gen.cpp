// The benchmark business's loan book: people and their lines, written with prepared
// inserts in one transaction, the same every time for the same seed.
#include "business/loan_gen.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <random>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/loans/loan_ledger.h"
#include "core/util/time_util.h"

namespace qirvane::bench {

namespace {
const char* kLoanFirst[] = {"Bilal", "Sana", "Imran", "Ayesha", "Tariq", "Nadia", "Usman", "Hina", "Kamran", "Rabia",
                            "Faisal", "Saima", "Zubair", "Amna", "Naveed", "Farah"};
const char* kLoanLast[] = {"Ahmed", "Khan", "Qureshi", "Malik", "Butt", "Sheikh", "Chaudhry", "Raza", "Mirza", "Hashmi"};
const char* kLoanNotes[] = {"For the wedding", "School fees", "Hospital", "Shop rent", "Returned in part", "Eid"};

QString loanPersonId(int i) { return QStringLiteral("loanp-%1").arg(i, 6, 10, QLatin1Char('0')); }
}  // namespace

QString benchLoanStatementPerson() { return loanPersonId(0); }

// Works in two passes over the same people. The first writes the lines and leaves each person's
// final balance in a hash; the second writes the person rows, which store that balance, so it
// can't run earlier.
qint64 generateLoanBook(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape) {
  if (shape.loanPeople <= 0) return 0;
  // Each generator adds its own offset to the seed, so a change to the draws in one book leaves
  // the others as they were.
  std::mt19937 rng(shape.seed + 36);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  const QDate last = shape.asOf.date();
  const int days = std::max(1, shape.years * 365);
  qint64 rows = 0;
  db.transaction([&] {
    auto person = db.connection().prepare(QStringLiteral(
        "INSERT INTO loan_people (id, business_id, name, father_name, phone, address, party_id, note, balance_paisa, closed_at, "
        "position, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'owner', ?, ?)"));
    auto line = db.connection().prepare(QStringLiteral(
        "INSERT INTO loan_txns (id, business_id, loan_person_id, kind, amount_paisa, tx_date, due_date, images_json, note, "
        "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, '[]', ?, 'owner', ?, ?)"));
    // Lines per person: the first holds the statement's lines, the rest share what is left.
    const int others = std::max(0, shape.loanLines - kLoanStatementLines);
    const int people = shape.loanPeople;
    QHash<int, qint64> balances;
    int written = 0;
    for (int p = 0; p < people; ++p) {
      // With 10 people and 1,905 lines, 905 are left for 9 people: 100 each, and the remainder of
      // 5 gives one more to persons 1 to 5. A book of 1,000 lines or fewer goes wholly to person
      // 0.
      const int count = p == 0 ? std::min(kLoanStatementLines, shape.loanLines)
                               : others / std::max(1, people - 1) + (p - 1 < others % std::max(1, people - 1) ? 1 : 0);
      QDate day = last.addDays(-days + pick(0, 60));
      const int step = std::max(1, (days - 60) / std::max(1, count));
      qint64 balance = 0;
      for (int n = 0; n < count; ++n) {
        day = std::min(last, day.addDays(pick(0, 2 * step)));
        QString kind;
        // The kind follows the sign of the running balance: above zero the person owes the shop,
        // so money comes back or more is given; below zero the shop owes, and the mirror pair is
        // used. A settled balance starts again like a first line.
        if (n == 0) kind = chance(0.7) ? QStringLiteral("given") : QStringLiteral("taken");
        else if (chance(0.02)) kind = QStringLiteral("dead");
        else if (balance > 0) kind = chance(0.6) ? QStringLiteral("repaid_in") : QStringLiteral("given");
        else if (balance < 0) kind = chance(0.6) ? QStringLiteral("repaid_out") : QStringLiteral("taken");
        else kind = chance(0.7) ? QStringLiteral("given") : QStringLiteral("taken");
        qint64 amount = qint64(pick(5, 500)) * 10000;
        // A repayment is cut to what is still owed, whichever way: 3,000,000 drawn against a
        // balance of -1,200,000 becomes 1,200,000.
        if (kind == u"repaid_in" || kind == u"repaid_out") amount = std::min(amount, balance < 0 ? -balance : balance);
        // A write-off carries its own sign, opposite to the balance, and covers a quarter of it:
        // 1,000,000 gives -250,000 and -400,000 gives 100,000.
        if (kind == u"dead") amount = -balance / 4;
        // A write-off drawn on a settled balance comes to zero and is dropped here. It uses up one
        // of the count but no id.
        if (amount == 0) continue;
        const bool dues = (kind == u"given" || kind == u"taken") && chance(0.4);
        const qint64 at = toUnixSeconds(QDateTime(day, QTime(0, 0)));
        // The day to come back by is 7 to 120 days after the line, so for recent lines it can lie
        // past the shape's last day.
        const QVariant due = dues ? QVariant(toUnixSeconds(QDateTime(day.addDays(pick(7, 120)), QTime(0, 0)))) : QVariant();
        const QVariant note = chance(0.3) ? QVariant(QString::fromUtf8(kLoanNotes[pick(0, 5)])) : QVariant();
        const qint64 made = at + pick(9, 20) * 3600;
        line->bindAll(QStringLiteral("loant-%1").arg(written++, 7, 10, QLatin1Char('0')), biz.businessId, loanPersonId(p), kind,
                      amount, at, due, note, made, made);
        line->run();
        ++rows;
        // Summed with the ledger's own effect function, so the stored balance agrees with the
        // lines just written.
        balance += loanEffectOf(kind, amount);
      }
      balances.insert(p, balance);
    }
    for (int p = 0; p < people; ++p) {
      const QString name = QStringLiteral("%1 %2 %3")
                               .arg(QString::fromUtf8(kLoanFirst[pick(0, 15)]), QString::fromUtf8(kLoanLast[pick(0, 9)]))
                               .arg(p);
      const QVariant father = chance(0.3) ? QVariant(QString::fromUtf8(kLoanFirst[pick(0, 15)])) : QVariant();
      const QVariant phone = chance(0.8) ? QVariant(QStringLiteral("03%1").arg(pick(0, 999999999), 9, 10, QLatin1Char('0'))) : QVariant();
      const QVariant address = chance(0.4) ? QVariant(QStringLiteral("Street %1, Mohalla %2").arg(pick(1, 90)).arg(pick(1, 40))) : QVariant();
      // The empty test must come before the pick, which would otherwise be asked for a number from
      // 0 to -1, a range the distribution does not allow.
      const QVariant party = chance(0.1) && !biz.partyIds.isEmpty() ? QVariant(biz.partyIds[pick(0, int(biz.partyIds.size()) - 1)]) : QVariant();
      const QVariant note = chance(0.2) ? QVariant(QStringLiteral("Knows the family")) : QVariant();
      const qint64 made = toUnixSeconds(QDateTime(last.addDays(-days), QTime(10, 0))) + p;
      // The first person is kept open, since the statement is read from that ledger.
      const QVariant closed = p > 0 && chance(0.05) ? QVariant(made + 86400) : QVariant();
      person->bindAll(loanPersonId(p), biz.businessId, name, father, phone, address, party, note, balances.value(p), closed, made, made);
      person->run();
      ++rows;
    }
    return 0;
  });
  return rows;
}

}  // namespace qirvane::bench
