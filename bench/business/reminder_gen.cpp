// The benchmark business's reminders: the owner's own notes to self, written with one
// prepared insert in one transaction, the same every time for the same seed.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <random>

#include "business/business_gen.h"
#include "core/db/app_db.h"
#include "core/reminders/reminder_rules.h"
#include "core/util/time_util.h"

namespace qirvane::bench {

namespace {
// Ten topics, matched by the i % 10 that picks one; a shorter array needs a smaller divisor.
const char* kReminderTopics[] = {"Call about the payment", "Collect the cheque", "Order more stock", "Pay the electricity bill",
                                 "Visit the supplier",     "Send the statement", "Check the rate list", "Renew the shop licence",
                                 "Meet at the bank",       "Ask about the return"};
}  // namespace

qint64 generateReminders(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape) {
  std::mt19937 rng(shape.seed + 55);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  const qint64 now = toUnixSeconds(shape.asOf);
  // Undated reminders still get a value in due_at, this shared marker, and are told apart by the
  // no_due flag.
  const qint64 noDue = toUnixSeconds(kNoDueAt());
  const QStringList rules{QStringLiteral("daily"), QStringLiteral("weekly"), QStringLiteral("monthly"), QStringLiteral("yearly")};
  qint64 rows = 0;
  db.transaction([&] {
    auto s = db.connection().prepare(QStringLiteral(
        "INSERT INTO reminders (id, business_id, party_id, kind, due_at, note, status, title, no_due, repeat_rule, repeat_anchor_at, "
        "created_by, created_at, updated_at) VALUES (?, ?, ?, 'self', ?, ?, ?, ?, ?, ?, ?, 'owner', ?, ?)"));
    for (int i = 0; i < shape.reminders; ++i) {
      // About one in ten has no due time. These skip the draws for the date and the repeat, so
      // they use up fewer random numbers than dated ones.
      const bool dated = !chance(0.1);
      // Two months back to four ahead, at a quarter hour of the working day.
      const qint64 due = dated ? now + qint64(pick(-60, 120)) * 86400 + qint64(pick(-16, 24)) * 900 : noDue;
      // Repeating needs a date to count from, so undated reminders never repeat. The rule and its
      // anchor are set together or are both null, and the anchor is the due time itself.
      const bool repeats = dated && chance(0.15);
      const QVariant rule = repeats ? QVariant(rules[pick(0, 3)]) : QVariant();
      const QVariant anchor = repeats ? QVariant(due) : QVariant();
      const QVariant party = chance(0.25) && !biz.partyIds.isEmpty() ? QVariant(biz.partyIds[pick(0, int(biz.partyIds.size()) - 1)]) : QVariant();
      const QVariant note = chance(0.5) ? QVariant(QStringLiteral("Remember to bring the receipt book, number %1").arg(i)) : QVariant();
      // Drawn without looking at the due time, so some pending reminders are already overdue and
      // some done ones lie ahead.
      const QString status = chance(0.15) ? QStringLiteral("done") : QStringLiteral("pending");
      // Topics go round in turn and the index keeps titles distinct: 23 gives "Pay the electricity
      // bill 23".
      const QString title = QStringLiteral("%1 %2").arg(QLatin1String(kReminderTopics[i % 10])).arg(i);
      const qint64 made = now - qint64(pick(1, 120)) * 86400;
      s->bindAll(QStringLiteral("reminder-%1").arg(i, 6, 10, QLatin1Char('0')), biz.businessId, party, due, note, status, title, !dated, rule,
                 anchor, made, made);
      s->run();
      ++rows;
    }
    return 0;
  });
  return rows;
}

}  // namespace qirvane::bench
