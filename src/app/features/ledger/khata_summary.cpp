/*
 * Turns one ledger entry into a ready-to-send text and offers the ways to send it. The composer
 * walks from the entry to its khata, then to the party and the business, works out what is late
 * and what comes next, and returns the finished lines with a phone number. The sender runs the
 * composer first, then checks that its widget still exists and that there is a number, and only
 * after that shows the sheet. Each row of the sheet starts its own asynchronous send.
 */
#include "features/ledger/khata_summary.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/app_config_repo.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

std::optional<KhataSummaryMessage> composeKhataSummary(AppDb& db, const Strings& s, const db::Entry& entry,
                                                       const QDate& today, const QString& webAddress) {
  Phase1Queries q(db);
  const auto khata = q.getKhata(entry.khataId());
  if (!khata) return std::nullopt;
  const auto party = q.getParty(khata->partyId());
  const auto business = q.getBusiness(khata->businessId());
  if (!party || !business) return std::nullopt;
  KhataSummaryMessage out;
  const auto phones = q.phonesOfParty(party->id());
  // The party's WhatsApp number is used only when the list of phones is empty. The trim below
  // turns a number of nothing but spaces into an empty one, which the sender treats as no number.
  out.phone = !phones.isEmpty() ? phones.first().phone() : party->whatsapp().value_or(QString());
  out.phone = out.phone.trimmed();

  const qint64 balance = khata->balancePaisa();
  const QString cur = business->currency();
  // nextAmount and nextDate are set together, so testing nextAmount is enough before nextDate is
  // read.
  qint64 late = 0;
  std::optional<qint64> nextAmount;
  std::optional<QDateTime> nextDate;
  Phase3Queries plans(db);
  const auto plan = plans.planForKhata(khata->id());
  if (!plan) {
    // Without a plan the whole balance becomes late once the due date lies before today. A khata
    // due today isn't late yet, and neither is one with a zero or negative balance.
    if (khata->dueDate() && khata->dueDate()->toLocalTime().date() < today && balance >= 1) late = balance;
  } else {
    QList<db::Installment> rows = plans.watchInstallments(plan->id())->value();
    // The loop takes the first unpaid row that isn't late as the next one, so the rows must be in
    // order of due date.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const db::Installment& a, const db::Installment& b) { return a.dueDate() < b.dueDate(); });
    for (const auto& i : rows) {
      // With today the 10th, rows of 500 due on the 1st (200 paid), the 10th and the 20th give
      // late = 300 and nextAmount = 500 for the 10th. A paid or overpaid row is skipped, so an
      // overpayment doesn't lower the late sum.
      const qint64 rest = i.amountPaisa() - i.paidPaisa();
      if (rest <= 0) continue;
      if (i.dueDate().toLocalTime().date() < today) {
        late += rest;
      } else if (!nextAmount) {
        nextAmount = rest;
        nextDate = i.dueDate();
      }
    }
  }
  const QString label = khata->khataNo() >= 1 ? QStringLiteral("#") + noLabel(*khata) : khata->name();
  QStringList lines;
  lines << QStringLiteral("Assalam o Alaikum ") + party->name() + QLatin1Char('!');
  const QString amount = formatPaisa(entry.amountPaisa(), cur);
  const QString date = formatDate(entry.entryDate());
  lines << fill(entry.type() == QStringLiteral("received") ? s[Txt::paymentReceivedMsg] : s[Txt::newEntryMsg],
                {{QStringLiteral("{amount}"), amount}, {QStringLiteral("{date}"), date}, {QStringLiteral("{khata}"), label}});
  lines << QString();
  QString remaining = s[Txt::remaining] + QStringLiteral(": ") + formatPaisa(balance, cur);
  if (late > 0) remaining += QStringLiteral(" \u00B7 ") + s[Txt::homeLate] + QStringLiteral(": ") + formatPaisa(late, cur);
  lines << remaining;
  // With 300 late and 500 next this line shows 800. With only one of the two, the sum would repeat
  // a figure that has its own place in the text.
  if (late >= 1 && nextAmount) lines << s[Txt::dueNowInclLate] + QStringLiteral(": ") + formatPaisa(late + *nextAmount, cur);
  if (nextAmount)
    lines << s[Txt::nextDue] + QStringLiteral(": ") + formatDate(*nextDate) + QStringLiteral(" \u2014 ") +
                 formatPaisa(*nextAmount, cur);
  if (khata->dueDate() && !plan) lines << s[Txt::date] + QStringLiteral(": ") + formatDate(*khata->dueDate());
  lines << QString();
  lines << fill(s[Txt::sentUsingQirvane], {{QStringLiteral("{link}"), webAddress}});
  out.text = lines.join(QLatin1Char('\n'));
  return out;
}

QCoro::Task<> sendKhataSummary(QWidget* context, ProviderContainer& container, db::Entry entry) {
  QPointer<QWidget> guard(context);
  const Strings& s = currentStrings();
  const auto message = composeKhataSummary(container.read(dbProvider), s, entry, now().toLocalTime().date(),
                                           QStringLiteral("https://") + QString::fromLatin1(AppConfigRepo::kProductSite));
  if (!message || !guard) co_return;
  if (message->phone.isEmpty()) {
    showSnack(guard, s[Txt::noPhoneSaved]);
    co_return;
  }
  // The callbacks keep their own copies of both strings, so they don't depend on this coroutine's
  // frame when a row is tapped.
  const QString phone = message->phone;
  const QString text = message->text;
  QList<SheetAction> rows;
  rows << SheetAction{QStringLiteral("outlined/chat_bubble"), QStringLiteral("WhatsApp"), phone,
                      [phone, text] { spawn(openWhatsApp(phone, text), qApp, QStringLiteral("whatsapp summary")); },
                      {}, false, QStringLiteral("sendViaWhatsApp")};
  rows << SheetAction{QStringLiteral("round/chat"), QStringLiteral("SMS"), phone,
                      [phone, text] { spawn(openSms(phone, text), qApp, QStringLiteral("sms summary")); },
                      {}, false, QStringLiteral("sendViaSms")};
  auto sheet = showActionSheet(guard, rows, SheetHeading{QStringLiteral("round/send"), s[Txt::sendVia]});
  co_await sheet;
}

}  // namespace qirvane
