/*
 * Turns edit-log rows into a PDF table and then shows or shares it, for a business's whole history
 * or for one khata. Each export passes an approval gate, builds its bytes under a progress dialog
 * and ends in a presentation step or a snack. Rows become a table report first, and both exports
 * hand that report to the same drawing step. The screen and container are held as QPointers
 * because either can disappear while a coroutine is suspended, so they are tested again after
 * waits. Between the steps, no value means nothing to print and an empty byte array means a
 * failure already reported.
 */
#include "features/history/history_export.h"
#include "core/l10n/count_text.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/logs/history_wording.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_present.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/util/payload.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/history/logs_logic.h"
#include "features/common/documents/ledger_docs.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

// Between the figures of a subtitle.
const QString kSubtitleGap = QStringLiteral("   ·   ");

// The amount of a row: after's "amount_paisa", else before's, when it is a number.
std::optional<qint64> exportAmount(const db::EditLog& log) {
  // An amount of 0 in the after state still counts as found. The before state is read only when
  // the after state gives no number, as for a log that carries just a before state.
  if (const auto a = history::paisaAt(history::decode(log.afterJson()), "amount_paisa")) return a;
  return history::paisaAt(history::decode(log.beforeJson()), "amount_paisa");
}

// One khata's number and owner as read for the single-khata export, which needs them once and so
// goes without the memo below.
struct KhataNoParty {
  qint64 no = 0;
  QString partyId;
};

// Per-export memo of the rows looked up by id; a missing row is remembered as missing.
class ExportLookups {
 public:
  // Keeps a reference, so the connection must outlive this object, and the lookups run on
  // whichever thread builds the table.
  explicit ExportLookups(sqlite::Connection& c) : c_(c) {}

  // The outer find tells "never asked" from "asked and missing": a stored nullopt is a hit and
  // runs no second query. Forty logs of one entry cost one SELECT.
  std::optional<QString> khataOfEntry(const QString& entryId) {
    auto it = entries_.find(entryId);
    if (it == entries_.end())
      it = entries_.insert(entryId, query::scalarOpt<QString>(c_, QStringLiteral("SELECT khata_id FROM entries WHERE id = ?"), entryId));
    return *it;
  }
  struct Khata {
    qint64 no = 0;
    QString partyId;
  };
  // Returned by value, so a later insert that rehashes the table can't invalidate what the caller
  // holds.
  std::optional<Khata> khata(const QString& id) {
    auto it = khatas_.find(id);
    if (it == khatas_.end()) {
      const QList<Khata> found = query::queryMapped<Khata>(
          c_, QStringLiteral("SELECT khata_no, party_id FROM khatas WHERE id = ?"),
          [](const sqlite::Statement& s) { return Khata{s.i64(0), s.text(1)}; }, id);
      it = khatas_.insert(id, found.isEmpty() ? std::nullopt : std::optional<Khata>(found.first()));
    }
    return *it;
  }
  QString partyName(const QString& id) {
    auto it = parties_.find(id);
    if (it == parties_.end())
      it = parties_.insert(id, query::scalarOpt<QString>(c_, QStringLiteral("SELECT name FROM parties WHERE id = ?"), id));
    // An unknown party reads as an empty name, which leaves the customer cell blank instead of
    // dropping the row.
    return it->value_or(QString());
  }

 private:
  sqlite::Connection& c_;
  QHash<QString, std::optional<QString>> entries_;
  QHash<QString, std::optional<Khata>> khatas_;
  QHash<QString, std::optional<QString>> parties_;
};

}  // namespace

// Gives local time as dd/MM/yyyy and a 12-hour clock, with a space or a line break between them. 5
// March 2024 at 00:07 becomes "05/03/2024 12:07 AM".
QString historyExportStamp(const QDateTime& at, bool lineBreak) {
  const QDateTime t = at.toLocalTime();
  const QDate d = t.date();
  const int h = t.time().hour();
  // Hours 0 and 12 both leave remainder 0 and must print as 12; 13 gives 1. AM or PM is then
  // chosen from the 24-hour value, not from this one.
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  return QStringLiteral("%1/%2/%3%4%5:%6 %7")
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.year())
      .arg(lineBreak ? QStringLiteral("\n") : QStringLiteral(" "))
      .arg(h12, 2, 10, QLatin1Char('0'))
      .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
      .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// Makes one table row per log, in the order given. The connection serves only the khata and party
// lookups; the totals must already be in the input, as readHistoryExport arranges.
pdf::TableReport historyExportTable(sqlite::Connection& c, const QList<db::EditLog>& visible, const HistoryExportInput& in,
                                    const Strings& s) {
  ExportLookups look(c);
  pdf::TableReport t;
  t.headings = {s[Txt::dateTime], s[Txt::addedBy], s[Txt::colActivity], s[Txt::expCustomer], QStringLiteral("Khata No"),
                s[Txt::details], s[Txt::colAmount]};
  t.landscape = true;
  // Column indexes count from 0, so 6 is the amount, the last of seven headings. Adding or moving
  // a heading means changing this and the cell order in the loop together.
  t.rightAligned = {6};
  t.headerFont = 9;  // the history tables' headings are as small as their cells
  t.title = s[Txt::history];
  t.rows.reserve(visible.size());
  for (const db::EditLog& log : visible) {
    // What the log's row id refers to depends on its table: a khata, a party, or an entry that
    // leads to its khata. A party's own log gets a customer but no khata number.
    const QString table = log.targetTable();
    std::optional<QString> khataId, partyId;
    if (table == u"khatas") {
      khataId = log.rowId();
    } else if (table == u"parties") {
      partyId = log.rowId();
    } else if (table == u"entries") {
      khataId = look.khataOfEntry(log.rowId());
    } else {
      // Other tables name their khata and party inside the logged JSON. Each key falls back to the
      // before state on its own, so one may come from after and the other from before.
      const auto after = history::decode(log.afterJson());
      const auto before = history::decode(log.beforeJson());
      khataId = history::textAt(after, "khata_id");
      if (!khataId) khataId = history::textAt(before, "khata_id");
      partyId = history::textAt(after, "party_id");
      if (!partyId) partyId = history::textAt(before, "party_id");
    }
    QString khataNo;
    if (khataId) {
      if (const auto k = look.khata(*khataId)) {
        if (k->no != 0) khataNo = QStringLiteral("#") + QString::number(k->no);
        // The khata's owner fills in only when the log named no party itself. This is how khata
        // and entry logs get their customer; a khata numbered 0 still supplies it, though its
        // number cell stays blank.
        if (!partyId) partyId = k->partyId;
      }
    }
    const QString customer = partyId ? look.partyName(*partyId) : QString();
    // Applies to expense tables only, for a reader who may not view totals. The flag also goes to
    // historyChange below, because the details text is built separately from the amount cell.
    const bool hideAmount = !in.mayViewTotals && history::isExpenseTable(table);
    QString amount;
    if (!hideAmount)
      if (const auto a = exportAmount(log)) amount = formatPaisaAscii(*a, in.currency);
    t.rows << QStringList{historyExportStamp(log.at()),
                          history::historyWho(log, in.me, in.names.value(log.actorUserId()), s),
                          history::historyTitle(log, s),
                          customer,
                          khataNo,
                          history::historyChange(log, s, hideAmount, true),
                          amount};
  }
  // These figures come from the totals query and are not a sum of the amount column; only the
  // action count is taken from the printed rows.
  const DayCloseTotals& tot = in.totals;
  t.subtitle = s[Txt::totalReceived] + QStringLiteral(": ") + formatPaisaAscii(tot.receivedPaisa, in.currency) + kSubtitleGap +
               s[Txt::totalSales] + QStringLiteral(": ") + formatPaisaAscii(tot.givenPaisa, in.currency) + kSubtitleGap + s[Txt::net] +
               QStringLiteral(": ") + formatPaisaAscii(tot.netPaisa(), in.currency) + kSubtitleGap +
               countText(visible.size(), QStringLiteral("{n} ") + keyedText(s, "actionOne", "action"),
                         QStringLiteral("{n} ") + s[Txt::actions]);
  return t;
}

// Filters out the expense logs the reader may not see before testing for emptiness, so a period
// holding nothing but hidden logs returns nullopt and skips the totals query. All reads use the
// connection passed in, which lets the whole function run on a background reader.
std::optional<pdf::TableReport> readHistoryExport(sqlite::Connection& c, const HistoryExportInput& in, const Strings& s) {
  const QList<db::EditLog> rows = editLogsFeedOn(c, in.businessId, in.feed);
  const QList<db::EditLog> visible = history::visibleExpenseLogs(rows, in.mayViewExpenses, in.hiddenExpenseIds);
  if (visible.isEmpty()) return std::nullopt;
  // The input is const, so the totals go into a copy; whatever totals the caller had set are
  // replaced.
  HistoryExportInput withTotals = in;
  withTotals.totals = entryLogTotalsOn(c, in.businessId, in.totalsActor, in.totalsEntryIds, in.totalsFrom, in.totalsTo);
  return historyExportTable(c, visible, withTotals, s);
}

// Unlike the whole-history table, this one has no customer or khata columns, since every row
// shares them and the subtitle carries them. It needs no connection: the caller supplies the name
// and number.
pdf::TableReport khataHistoryExportTable(const QList<db::EditLog>& rows, const KhataHistoryExportInput& in, const Strings& s) {
  pdf::TableReport t;
  t.headings = {s[Txt::dateTime], s[Txt::addedBy], s[Txt::colActivity], s[Txt::details], QStringLiteral("Note"), s[Txt::colAmount]};
  t.rightAligned = {5};
  t.headerFont = 9;
  t.title = QStringLiteral("Khata ") + s[Txt::history];
  // Column 0 holds the stamp broken over two lines, the longer being a 10-character date such as
  // "05/03/2024", which fits its 11.
  t.maxCharsByColumn = {{0, 11}, {1, 10}, {2, 12}, {3, 22}, {4, 28}};
  t.rows.reserve(rows.size());
  for (const db::EditLog& log : rows) {
    const auto a = exportAmount(log);
    t.rows << QStringList{historyExportStamp(log.at(), true),
                          history::historyWho(log, in.me, in.names.value(log.actorUserId()), s),
                          history::historyTitle(log, s),
                          history::historyChange(log, s, false, false),
                          history::historyNote(log),
                          a ? formatPaisaAscii(*a, in.currency) : QString()};
  }
  QStringList parts;
  if (!in.customerName.isEmpty()) parts << in.customerName;
  if (in.khataNo && *in.khataNo != 0) parts << QStringLiteral("#") + QString::number(*in.khataNo);
  parts << countText(rows.size(), QStringLiteral("{n} ") + keyedText(s, "actionOne", "action"),
                     QStringLiteral("{n} ") + s[Txt::actions]);
  // One open end prints as dots: from 1 March 2024 with no end gives "01/03/2024 to ...". With
  // neither bound the range is left out.
  if (in.from || in.to) {
    const auto day = [](const std::optional<QDate>& d) {
      return d ? d->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("...");
    };
    parts << day(in.from) + QStringLiteral(" to ") + day(in.to);
  }
  t.subtitle = parts.join(kSubtitleGap);
  return t;
}

namespace {

// Completes the business chrome here, then draws the table on a worker thread.
QCoro::Task<QByteArray> drawHistoryTable(QPointer<ProviderContainer> container, QString businessId, pdf::TableReport table) {
  // Checked here because callers may have been suspended since their own check. Throwing keeps a
  // vanished container apart from the "nothing to print" result.
  if (!container) throw std::runtime_error("cancelled");
  AppDb& db = container->read(dbProvider);
  const pdf::DocEnv env = ledgerDocEnv(db, businessId, db.businessCurrency(businessId));
  auto completing = pdf::completeChrome(env.chrome);
  const pdf::ChromeInputs chrome = co_await completing;
  // The worker captures its own copies of chrome and table, so it depends on nothing in this
  // coroutine's frame.
  QFuture<QByteArray> drawing = QtConcurrent::run([chrome, table] { return pdf::buildTablePdfBytes(chrome, table); });
  co_return co_await drawing;
}

// With the screen gone there is no widget to present on, so the finished bytes are shared instead
// of being lost.
QCoro::Task<> presentHistoryPdf(QPointer<QWidget> screen, QByteArray bytes, QString fileName) {
  if (!screen) {
    auto shared = pdf::shareDocBytes(bytes, fileName);
    co_await shared;
    co_return;
  }
  auto shown = pdf::presentPdf(ledgerPresentContext(screen), bytes, fileName, false);
  co_await shown;
}

// The progress dialog around one export's task; none when there was nothing to print.
QCoro::Task<std::optional<QByteArray>> runExportTask(QPointer<QWidget> screen, std::function<QCoro::Task<std::optional<QByteArray>>()> task) {
  // The await belongs inside the try: a coroutine's exception surfaces where its task is awaited,
  // not where the task is created.
  try {
    auto running = runWithProgress<std::optional<QByteArray>>(screen, std::move(task), currentStrings()[Txt::exportPdf], true,
                                                             historyExportSteps(currentStrings()));
    co_return co_await running;
  } catch (const std::exception& e) {
    // An error ends the export without a PDF, and the error snack says so.
    if (screen) showFailure(screen, e, QStringLiteral("history export"));
    // Empty rather than nullopt, so that the callers stop quietly and don't add the "no activity"
    // snack to the error one.
    co_return QByteArray();
  }
}

}  // namespace

QStringList historyExportSteps(const Strings& s) {
  return {keyedText(s, "histStepGather", "Gathering history"), keyedText(s, "histStepBuild", "Building the PDF"),
          keyedText(s, "histStepAlmost", "Almost ready")};
}

QCoro::Task<std::optional<QByteArray>> buildHistoryPdf(QPointer<ProviderContainer> container, HistoryExportInput in, Strings s) {
  if (!container) throw std::runtime_error("cancelled");
  // The rows, their khatas and customers are read on a read connection's own thread.
  auto table = std::make_shared<std::optional<pdf::TableReport>>();
  // The lambda shares ownership of the result slot, so the worker's write has valid storage
  // whatever happens to this frame. The slot is read only after the await, when the worker has
  // finished with it.
  auto reading = container->read(dbProvider).runBackgroundRead(
      [table, in, s](sqlite::Connection& c, const LongJobControl&) { *table = readHistoryExport(c, in, s); });
  co_await reading;
  if (!*table) co_return std::nullopt;
  auto drawing = drawHistoryTable(container, in.businessId, std::move(**table));
  co_return co_await drawing;
}

// Does nothing without a screen, container or business. Parameters are taken by value because a
// coroutine outlives the call that started it, and references to the caller's variables could
// dangle.
QCoro::Task<> exportHistoryPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, HistoryExportInput in) {
  if (!screen || !container || in.businessId.isEmpty()) co_return;
  auto gate = docGenApprovalOk(screen, *container, QStringLiteral("history"), QStringLiteral("History"), in.businessId);
  const bool ok = co_await gate;
  // The gate can stay open for a while, so both pointers are tested again before use; a refusal
  // ends the export here without a message.
  if (!ok || !screen || !container) co_return;
  const Strings s = currentStrings();
  // This lambda is not a coroutine itself: it copies its captures into buildHistoryPdf's
  // parameters, so the running task doesn't depend on the lambda staying alive.
  std::function<QCoro::Task<std::optional<QByteArray>>()> task = [container, in, s] { return buildHistoryPdf(container, in, s); };
  auto running = runExportTask(screen, std::move(task));
  const std::optional<QByteArray> bytes = co_await running;
  if (!bytes) {
    if (screen) showSnack(screen, currentStrings()[Txt::noActivityInPeriod]);
    co_return;
  }
  if (bytes->isEmpty()) co_return;
  auto presenting = presentHistoryPdf(screen, *bytes, QStringLiteral("history.pdf"));
  co_await presenting;
}

namespace {

// Queries the main connection directly, all before the first await, and only the drawing goes to a
// worker. At most kHistoryExportLimit rows are read.
QCoro::Task<std::optional<QByteArray>> buildKhataHistoryPdf(QPointer<ProviderContainer> container, QString businessId, QString khataId,
                                                            std::optional<QString> action, std::optional<QDateTime> fromBound,
                                                            std::optional<QDateTime> toBound, KhataHistoryExportInput in, Strings s) {
  if (!container) throw std::runtime_error("cancelled");
  AppDb& db = container->read(dbProvider);
  const QList<db::EditLog> rows = Phase4Queries(db).khataHistory(khataId, action, fromBound, toBound, kHistoryExportLimit);
  if (rows.isEmpty()) co_return std::nullopt;
  const QList<KhataNoParty> found = query::queryMapped<KhataNoParty>(
      db.connection(), QStringLiteral("SELECT khata_no, party_id FROM khatas WHERE id = ?"),
      [](const sqlite::Statement& st) { return KhataNoParty{st.i64(0), st.text(1)}; }, khataId);
  // When the khata row is missing, the number and name passed in by the caller stay as they are. A
  // missing party gives an empty name, which the subtitle then skips.
  if (!found.isEmpty()) {
    in.khataNo = found.first().no;
    in.customerName =
        query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT name FROM parties WHERE id = ?"), found.first().partyId)
            .value_or(QString());
  }
  const pdf::TableReport table = khataHistoryExportTable(rows, in, s);
  auto drawing = drawHistoryTable(container, businessId, table);
  co_return co_await drawing;
}

}  // namespace

// Follows the same steps as exportHistoryPdf, but the gate receives the khata's id in place of the
// business's. The bounds limit the rows read, while the dates printed in the subtitle come from
// the input, so the caller must keep the two in agreement.
QCoro::Task<> exportKhataHistoryPdf(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString businessId,
                                    QString khataId, std::optional<QString> action, std::optional<QDateTime> fromBound,
                                    std::optional<QDateTime> toBound, KhataHistoryExportInput in) {
  if (!screen || !container || businessId.isEmpty()) co_return;
  auto gate = docGenApprovalOk(screen, *container, QStringLiteral("history"), QStringLiteral("Khata history"), khataId);
  const bool ok = co_await gate;
  if (!ok || !screen || !container) co_return;
  const Strings s = currentStrings();
  std::function<QCoro::Task<std::optional<QByteArray>>()> task = [container, businessId, khataId, action, fromBound, toBound, in, s] {
    return buildKhataHistoryPdf(container, businessId, khataId, action, fromBound, toBound, in, s);
  };
  auto running = runExportTask(screen, std::move(task));
  const std::optional<QByteArray> bytes = co_await running;
  if (!bytes) {
    if (screen) showSnack(screen, currentStrings()[Txt::noActivityInPeriod]);
    co_return;
  }
  if (bytes->isEmpty()) co_return;
  auto presenting = presentHistoryPdf(screen, *bytes, QStringLiteral("khata-history.pdf"));
  co_await presenting;
}

}  // namespace qirvane
