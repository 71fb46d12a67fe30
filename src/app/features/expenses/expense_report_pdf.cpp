/*
 * Builds the printable expense report and brings it to the user. Settings, names and texts are
 * gathered first; then readExpenseReportData and renderExpenseReport run together on a background
 * read connection with copies of them. The printed total comes from its own query and is not added
 * up from the listed rows. Two routes lead here: the screen's download, which passes the approval
 * gate and leaves a history line, and the ready-documents maker, which starts from a request and
 * does neither. The page and the container can disappear during a wait, so both are held in
 * QPointers.
 */
#include "features/expenses/expense_report_pdf.h"

#include <algorithm>
#include <memory>

#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/auth/permission_providers.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_text.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/expense_repo.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "db/tables/expense_categories.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_report_logic.h"
#include "core/hooks/ready_doc_makers.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {
const QColor kExpPdfGrey(0x62, 0x70, 0x77);
const QColor kExpPdfRed(0xDC, 0x26, 0x26);
const QColor kExpPdfZebra(0xEB, 0xF3, 0xF7);
const QColor kExpPdfTrack(0xF0, 0xF4, 0xF7);

// The sign as a plain hyphen: the document's font has no minus sign.
QString expPdfMoney(qint64 paisa, const QString& currency) {
  QString t = formatPaisa(paisa, currency, true);
  t.replace(QChar(0x2212), QLatin1Char('-'));
  return t;
}

// With no parts the result is an empty block instead of a column, so the space of 6 above the line
// goes away with it.
pdf::BlockPtr expInfoLine(const QStringList& parts) {
  using namespace pdf;
  if (parts.isEmpty()) return empty();
  return column({vspace(6), std::make_shared<TextBlock>(expenseInfoLineText(parts), TextStyle{8.5, false, kExpPdfGrey})});
}

// The title takes the free width and the figure keeps a fixed 170, so a long amount cannot push
// the title aside. The label is put in capitals here; callers pass it in normal case.
pdf::BlockPtr expPaperHeading(const QColor& accent, const QString& currency, const QString& label, qint64 amountPaisa) {
  using namespace pdf;
  const BlockPtr title = column({pdf::text(QStringLiteral("Expense Report"), 15, true, accent), vspace(4),
                                 sized(box(empty(), BoxStyle{accent}), 70, 2.6)},
                                Align::Start);
  const BlockPtr figure =
      column({std::make_shared<TextBlock>(label.toUpper(), TextStyle{6.5, false, kExpPdfGrey, 0.4}, Qt::AlignRight), vspace(2),
              std::make_shared<TextBlock>(pdfSafeText(formatPaisaAscii(amountPaisa, currency)), TextStyle{13, true, kExpPdfRed}, Qt::AlignRight)});
  return column({row({flexed(title), sized(figure, 170, std::nullopt)}, Align::Start), vspace(10)});
}

// groupTotal must be the sum of all groups, including those folded into the last bar; with a
// smaller total the percents would refer to a part of the spending only.
pdf::BlockPtr expBars(const QList<std::pair<QString, qint64>>& bars, qint64 groupTotal, const QColor& accent, const QString& currency) {
  using namespace pdf;
  QList<BlockPtr> lines;
  for (const auto& bar : bars) {
    // The pair holds layout weights that share the track's width. 2500 out of 10000 gives 25 and
    // 75; 10 out of 10000 would round to 0 but is lifted to 2, so a tiny category still shows a
    // sliver.
    const std::pair<int, int> flex = expenseBarFlex(bar.second, groupTotal);
    BoxStyle filled{accent};
    filled.height = 9;
    BoxStyle open;
    open.height = 9;
    QList<BlockPtr> parts{flexed(box(empty(), filled), flex.first)};
    // A full bar has a rest of 0. The second box is then left out and the filled one takes the
    // whole track.
    if (flex.second > 0) parts << flexed(box(empty(), open), flex.second);
    const QString figure =
        pdfSafeText(expPdfMoney(bar.second, currency) + QStringLiteral("  ") + QString::number(expensePercentOf(bar.second, groupTotal)) + QLatin1Char('%'));
    lines << row({sized(std::make_shared<TextBlock>(bar.first, TextStyle{8.5}, Qt::AlignLeft, 1, true), 110, std::nullopt), hspace(6),
                  flexed(box(row(parts), BoxStyle{kExpPdfTrack})), hspace(6),
                  sized(std::make_shared<TextBlock>(figure, TextStyle{8.5}, Qt::AlignRight, 1, true), 92, std::nullopt)},
                 Align::Center)
          << vspace(4);
  }
  return column(lines);
}

// Tries the current path by id, then the text stored on the expense, then "Other", so an expense
// whose category is not in the list still prints its stored name. The paths went through
// pdfSafeText in expenseReportLabels, which is why only the fallback text is treated here.
QString expPdfCategory(const db::Expense& e, const ExpenseReportLabels& labels) {
  if (e.categoryId() && labels.path.contains(*e.categoryId())) return labels.path.value(*e.categoryId());
  const QString stored = e.category().value_or(QString()).trimmed();
  return pdf::pdfSafeText(stored.isEmpty() ? QStringLiteral("Other") : stored);
}
}  // namespace

ExpenseReportData readExpenseReportData(sqlite::Connection& connection, const ExpenseReportInput& in) {
  ExpenseReportData d;
  d.totals = ExpenseRepo::expenseTotalsQuery(in.businessId, in.filter, in.personalIds, in.hideIds, in.scope)(connection);
  d.groups = ExpenseRepo::expenseGroupTotalsQuery(in.businessId, in.filter, QStringLiteral("category"), in.personalIds, in.hideIds,
                                                  in.scope)(connection);
  // The order is changed on a copy, because only the row list needs it; the two sums above use the
  // filter as it came.
  ExpenseFilter oldest = in.filter;
  oldest.sort = QStringLiteral("oldest");
  // This call takes the hidden set before the personal one, the two calls above the other way
  // round. Both are QSet<QString>, so the compiler would not notice a mix-up.
  const QList<db::Expense> rows = ExpenseRepo::expensesQuery(in.businessId, oldest, 100000, in.hideIds, in.personalIds, in.scope)(connection);
  // The query leaves the hidden categories out; this keeps them out whatever it did.
  for (const db::Expense& e : rows)
    if (!e.categoryId() || !in.hideIds.contains(*e.categoryId())) d.rows << e;
  return d;
}

// Two passes are needed because a child may stand before its parent in the list: the first
// collects the plain labels, the second joins them. "Tea" under "Food" gets the label "Tea" and
// the path "Food > Tea". Only one level up is looked at, and a parent that is not in the list
// leaves the bare label. plain keeps the raw texts, so pdfSafeText runs once over the finished
// path.
ExpenseReportLabels expenseReportLabels(const Strings& strings, const QList<db::ExpenseCategory>& categories) {
  ExpenseReportLabels out;
  QHash<QString, QString> plain;
  for (const auto& c : categories) plain.insert(c.id(), expCatLabel(strings, c));
  for (const auto& c : categories) {
    out.label.insert(c.id(), pdf::pdfSafeText(plain.value(c.id())));
    const QString parent = c.parentId().value_or(QString());
    const QString path = plain.contains(parent) ? plain.value(parent) + QStringLiteral(" > ") + plain.value(c.id()) : plain.value(c.id());
    out.path.insert(c.id(), pdf::pdfSafeText(path));
  }
  out.rest = pdf::pdfSafeText(strings[Txt::efOther]);
  return out;
}

// Headers, expense rows and the total row need the same number of cells: four, or five with the
// added-by column. A new column therefore has to go into all three. The amount must stay last,
// because renderExpenseReport right-aligns the column at headers.size() - 1.
ExpenseReportTable expenseReportTable(const ExpenseReportData& data, const ExpenseReportLabels& labels, const QString& currency,
                                      bool addedBy, const QHash<QString, QString>& names) {
  ExpenseReportTable t;
  t.headers << QStringLiteral("Date") << QStringLiteral("Category") << QStringLiteral("Note");
  if (addedBy) t.headers << QStringLiteral("Added by");
  t.headers << QStringLiteral("Amount");
  for (const db::Expense& e : data.rows) {
    QStringList row{e.expenseDate().toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy")), expPdfCategory(e, labels),
                    e.note().value_or(QString()).trimmed()};
    if (addedBy) {
      // A creator without an entry in names, or with a blank one, prints as a hyphen.
      const QString name = names.value(e.createdBy().value_or(QString())).trimmed();
      row << (name.isEmpty() ? QStringLiteral("-") : pdf::pdfSafeText(name));
    }
    row << expPdfMoney(e.amountPaisa(), currency);
    t.rows << row;
  }
  // Without expenses there is no total row either, so empty rows tell renderExpenseReport to leave
  // out the whole table.
  if (!t.rows.isEmpty()) {
    QStringList total{QString(), QStringLiteral("Total"), QString()};
    if (addedBy) total << QString();
    total << formatPaisaAscii(data.totals.paidPaisa, currency);
    t.rows << total;
  }
  return t;
}

QList<std::pair<QString, qint64>> expenseReportBars(const QHash<QString, qint64>& groups, const ExpenseReportLabels& labels) {
  QList<std::pair<QString, qint64>> entries;
  for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) entries.append({it.key(), it.value()});
  // Equal amounts are ordered by category id, because QHash iterates in no fixed order and two
  // equal bars could otherwise change places from one print to the next.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  QList<std::pair<QString, qint64>> bars;
  for (const auto& entry : entries) {
    // Spending without a category id arrives under the empty key and gets a name of its own; an id
    // that has no label falls back to "Other".
    const QString label = entry.first.isEmpty()                 ? QStringLiteral("Old categories")
                          : labels.label.contains(entry.first) ? labels.label.value(entry.first)
                                                                : QStringLiteral("Other");
    bars.append({label, entry.second});
  }
  // Folding comes after sorting, so the ten bars kept are the largest. Twelve groups give eleven
  // bars, the last one holding the sum of the two smallest.
  return expCatBars(bars, labels.rest);
}

QByteArray renderExpenseReport(const pdf::PdfChrome& chrome, const ExpenseReportInput& in, const ExpenseReportData& data,
                               const ExpenseReportLabels& labels, const QHash<QString, QString>& names, const QDate& today) {
  using namespace pdf;
  const PdfDocConfig& c = chrome.config;
  const bool hidden = !in.hideIds.isEmpty();
  const QStringList narrow = expenseNarrowParts(in.filter, hidden);
  const QStringList info = expenseInfoParts(data.totals.count, in.currency, in.filter, hidden, narrow,
                                            expenseReportPeriodText(in.filter, today), data.totals.personalPaisa);
  const ExpenseReportTable t = expenseReportTable(data, labels, in.currency, c.expColAddedBy, names);
  const PageFormat fmt = paperFormat(c.paperSize);
  // 48 is the margin of 24 in doc.format, taken off on both sides. The two have to change
  // together, or the tables no longer fit between the margins.
  const double width = fmt.width - 48;
  const QSet<int> right{int(t.headers.size()) - 1};
  UrduTableOptions options;
  // The widths are measured once over the headers and all rows and then shared by the repeated
  // header and the real table, which keeps the columns in line on later pages.
  options.columnWidths = pdfAutoColumnWidths(t.headers, t.rows);
  UrduTableOptions zebra = options;
  zebra.zebra = kExpPdfZebra;
  BlockPtr repeated;
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  // Column heads without rows, for the pages after the first. The pointer stays null when there
  // are no expenses, and the header function below tests for that.
  if (!t.rows.isEmpty()) repeated = pdfUrduTable(c.accent(), t.headers, right, {}, width, options);
  doc.header = [chrome, repeated](const PageContext& p) {
    BlockPtr head = chrome.headerFor(p);
    // On the first page the content table brings its own column heads, so repeating them here
    // would print them twice.
    if (p.index == 0 || !repeated) return head;
    return column({head, repeated, vspace(6)});
  };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  doc.content << expPaperHeading(c.accent(), in.currency, narrow.isEmpty() ? QStringLiteral("Total expenses") : QStringLiteral("Net of shown expenses"),
                                 data.totals.paidPaisa);
  doc.content << expInfoLine(info);
  if (c.expShowDonut && !data.groups.isEmpty()) {
    // Summed over the raw groups before expenseReportBars folds the small ones, so each percent
    // refers to all grouped spending.
    qint64 groupTotal = 0;
    for (const qint64 v : data.groups) groupTotal += v;
    doc.content << vspace(12) << pdf::text(QStringLiteral("By category"), 10.5, true) << vspace(6)
                << expBars(expenseReportBars(data.groups, labels), groupTotal, c.accent(), in.currency);
  }
  if (!t.rows.isEmpty()) doc.content << vspace(12) << pdfUrduTable(c.accent(), t.headers, right, t.rows, width, zebra);
  if (chrome.signature) doc.content << vspace(26) << aligned(chrome.signature, Qt::AlignRight);
  return renderPdf(doc, QStringLiteral("Expense Report"));
}

// A container that is gone ends the build with an exception, so the caller does not go on to
// present an empty document. The test is repeated after the chrome is completed, because the
// container can vanish during that wait. After the background read it is no longer used, so no
// third test follows.
QCoro::Task<ExpenseReportPdf> buildExpenseReportPdfBytes(QPointer<ProviderContainer> container, ExpenseReportInput in,
                                                         std::optional<pdf::PdfDocConfig> configOverride) {
  if (!container) throw std::runtime_error("cancelled");
  auto completing = pdf::completeChrome(walletChromeInputs(*container));
  const pdf::ChromeInputs inputs = co_await completing;
  if (!container) throw std::runtime_error("cancelled");
  pdf::ChromeOptions options;
  options.configOverride = std::move(configOverride);
  const pdf::PdfChrome chrome = pdf::loadPdfChrome(inputs, QStringLiteral("expense_report"), options);
  AppDb& db = container->read(dbProvider);
  // The names are queried only when the column is switched on; expenseReportTable does not look at
  // the map otherwise.
  const QHash<QString, QString> names =
      chrome.config.expColAddedBy ? Phase4ReportQueries(db).walletActorNames(in.businessId) : QHash<QString, QString>{};
  const ExpenseReportLabels labels = expenseReportLabels(currentStrings(), in.categories);
  const QDate today = Clock::current().now().toLocalTime().date();
  // Read and drawn on a read connection's own thread: a year of expenses never stalls the page.
  auto out = std::make_shared<QByteArray>();
  // The lambda owns copies because it runs on another thread while this coroutine is suspended. It
  // writes the shared buffer, which is read only after the co_await, so no lock is needed. in is
  // copied and not moved, since its dates are still wanted for the file name.
  auto reading = db.runBackgroundRead([out, chrome, in, labels, names, today](sqlite::Connection& c, const LongJobControl&) {
    *out = renderExpenseReport(chrome, in, readExpenseReportData(c, in), labels, names, today);
  });
  co_await reading;
  co_return ExpenseReportPdf{*out, expenseReportFileName(in.filter.from, in.filter.to)};
}

// Business and currency are filled in here from the active business, so whatever the caller put
// there is replaced. The user is read before the first wait, so the history line names the one who
// started the download. Page and container are tested again after each wait.
QCoro::Task<> shareExpenseReportDoc(QPointer<QWidget> context, QPointer<ProviderContainer> container, bool asPng, ExpenseReportInput in) {
  if (!context || !container) co_return;
  const Strings& s = currentStrings();
  const auto biz = container->read(activeBusinessIdProvider).value();
  const auto user = currentUserId();
  if (!biz) co_return;
  in.businessId = *biz;
  auto gate = docGenApprovalOk(context, *container, QStringLiteral("expense_report"), s[Txt::expenseReport], *biz);
  const bool ok = co_await gate;
  if (!ok || !context || !container) co_return;
  in.currency = walletCurrencyOf(container->read(dbProvider), biz);
  try {
    // work holds its own container pointer and input, since runWithProgress decides when to call
    // it.
    std::function<QCoro::Task<ExpenseReportPdf>()> work = [container, in] { return buildExpenseReportPdfBytes(container, in); };
    auto building = runWithProgress<ExpenseReportPdf>(context, work, s[Txt::expenseReport]);
    const ExpenseReportPdf pdfOut = co_await building;
    if (!context || !container) co_return;
    auto presenting = pdf::presentPdf(walletPresentContext(context), pdfOut.bytes, pdfOut.fileName, asPng);
    co_await presenting;
    if (!context || !container) co_return;
    AppDb& db = container->read(dbProvider);
    Payload after;
    after.set("kharcha_report", true);
    const QString bizId = *biz;
    // Reached only when presenting ended without an exception and page and container still exist.
    // Without a current user the line carries "offline".
    writeHistoryLineAfterDocument(db,
                                  {QStringLiteral("create"), user.value_or(QStringLiteral("offline")), bizId, bizId, QStringLiteral("report"),
                                   std::nullopt, after},
                                  QStringLiteral("expense report"));
    requestSync(*container, context);
  } catch (const std::exception& e) {
    if (context) showRefusalOrFailure(context, e, QStringLiteral("expense report"));
  }
}

// Business and currency must already be set in the input. Nothing is caught here: an exception
// from the build passes on to the awaiting caller, unlike in shareExpenseReportDoc.
QCoro::Task<> shareExpenseReportPdf(QPointer<ProviderContainer> container, QPointer<QWidget> context, ExpenseReportInput in) {
  if (!container || !context) co_return;
  auto building = buildExpenseReportPdfBytes(container, std::move(in));
  const ExpenseReportPdf pdfOut = co_await building;
  if (!context) co_return;
  auto presenting = pdf::presentPdf(walletPresentContext(context), pdfOut.bytes, pdfOut.fileName, false);
  co_await presenting;
}

// The kind string is the one shareExpenseReportDoc gives to the approval gate, so both must change
// together. The lambda captures nothing, which matters because a coroutine does not keep its
// lambda's captures alive.
void bindExpenseReportMaker(ProviderContainer& container) {
  container.read(readyDocMakersProvider).byKind.insert(
      QStringLiteral("expense_report"),
      [](QWidget* context, ProviderContainer& c, db::ActionApproval request) -> QCoro::Task<bool> {
        // Wrapped before the first wait, since a raw pointer or reference could dangle after it; c
        // is read only up to that point.
        QPointer<QWidget> page = context;
        QPointer<ProviderContainer> cp = &c;
        // The whole book of the request's business; personal expenses only for those who may see them.
        ExpenseReportInput in;
        // The filter keeps its default without dates, so the file is named "expense-report.pdf"
        // and the period reads "All time".
        in.businessId = request.businessId();
        AppDb& db = c.read(dbProvider);
        in.categories = query::queryList<db::ExpenseCategoriesTable>(
            db.connection(), QStringLiteral("SELECT * FROM expense_categories WHERE business_id = ? ORDER BY position, created_at, id"),
            in.businessId);
        in.currency = walletCurrencyOf(db, in.businessId);
        in.personalIds = personalCategoryIds(in.categories);
        if (!c.read(hasPermProvider(QStringLiteral("view_personal_expenses")))) in.hideIds = in.personalIds;
        auto sharing = shareExpenseReportPdf(cp, page, in);
        co_await sharing;
        // True says that the page still exists after sharing, not that the user kept the document.
        co_return bool(page);
      });
}

}  // namespace qirvane
