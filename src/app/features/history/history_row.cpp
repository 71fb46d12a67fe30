/*
 * Draws edit log rows in the history list and answers what can be done with one: open its record,
 * show its details, or undo a guarantor removal. The log's before and after JSON is decoded on
 * demand, while the customer, khata number and item come from the database through a memo that the
 * painted row and the detail sheet share. In the delegate, sizeHint, paint and hitAt use the same
 * widths for the trailing controls and the same footer height, so a change to one must be carried
 * to the others. Opening a record tries a route first and falls back to the detail sheet.
 */
#include "features/history/history_row.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHelpEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/logs/history_wording.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/text/text_direction.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

// The dot's rectangle runs from 14 to 22 across and 0 to 8 down, the top right corner of a 22 wide
// icon. The painter lives inside the if block so that it has finished with the pixmap before the
// QIcon takes it.
QIcon historyFilterIcon(bool dot, qreal dpr) {
  QPixmap icon = IconRegistry::pixmap(QStringLiteral("round/tune"), 22, sky().ink, dpr);
  if (dot) {
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(sky().accent);
    p.drawEllipse(QRectF(14, 0, 8, 8));
  }
  return QIcon(icon);
}

using history::HistoryTone;

// Held as a shared_ptr, so paint and showHistoryDetail work on one memo per container rather than
// on copies of it.
const Provider<HistoryContextMemo> historyContextMemoProvider{
    QStringLiteral("historyContextMemoProvider"), [](Ref&) { return std::make_shared<HistoryContextMemo>(); }};

// Probes by reading: a std::exception thrown while dbProvider is read means false, and any other
// kind of throw passes through to the caller.
bool historyHasDb(ProviderContainer& container) {
  try {
    container.read(dbProvider);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Follows the ids from the log to the customer. An entry log, for example, goes entry, then its
// khata (which gives the number), then that khata's party (which gives the name). A record that
// isn't found leaves its fields empty and isn't an error.
HistoryContext lookupHistoryContext(AppDb& db, const db::EditLog& log) {
  Phase1Queries q(db);
  const auto before = history::decode(log.beforeJson());
  const auto after = history::decode(log.afterJson());
  std::optional<QString> khataId, partyId;
  HistoryContext ctx;
  const QString& t = log.targetTable();
  if (t == u"khatas") {
    khataId = log.rowId();
  } else if (t == u"parties") {
    partyId = log.rowId();
  } else if (t == u"entries") {
    if (const auto entry = q.getEntry(log.rowId())) {
      khataId = entry->khataId();
      const QString note = entry->note().value_or(QString()).trimmed();
      // The entry's current note becomes the item only for a "gave" entry, and only when neither
      // snapshot of the log carries a note of its own.
      if (entry->type() == u"gave" && !history::textAt(after, "note") && !history::textAt(before, "note") &&
          !note.isEmpty())
        ctx.item = note;
    }
  } else {
    // The after snapshot wins, and before fills in when after lacks the id, so a log that holds
    // only a before snapshot still finds its khata and customer.
    khataId = history::textAt(after, "khata_id");
    if (!khataId) khataId = history::textAt(before, "khata_id");
    partyId = history::textAt(after, "party_id");
    if (!partyId) partyId = history::textAt(before, "party_id");
  }
  if (khataId) {
    if (const auto khata = q.getKhata(*khataId)) {
      ctx.khataNo = khata->khataNo();
      // A party named by the log itself is kept; the khata's party only fills the gap.
      if (!partyId) partyId = khata->partyId();
    }
  }
  if (partyId)
    if (const auto party = q.getParty(*partyId)) ctx.customer = party->name();
  return ctx;
}

// Keyed by log id and returned by value, so a later clear cannot pull the result from under a
// caller. The size is tested before the insert, so the memo may hold kLimit + 1 contexts until the
// next call empties it whole. A hit costs no query and gives the context as it was first read.
HistoryContext HistoryContextMemo::lookup(AppDb& db, const db::EditLog& log) {
  if (memo_.size() > kLimit) memo_.clear();
  const auto it = memo_.constFind(log.id());
  if (it != memo_.constEnd()) return *it;
  const HistoryContext ctx = lookupHistoryContext(db, log);
  memo_.insert(log.id(), ctx);
  return ctx;
}

// Picks the page by table name, and the order of the tests matters: the named tables come before
// the general khata and party fallbacks at the end. nullopt means the log leads to no page, and
// openHistoryRecord then shows the detail sheet.
std::optional<QString> historyRoute(const db::EditLog& log,
                                    const std::function<std::optional<QString>(const QString&)>& khataOfEntry) {
  const auto before = history::decode(log.beforeJson());
  const auto after = history::decode(log.afterJson());
  const auto either = [&](const char* key) -> std::optional<QString> {
    if (auto v = history::textAt(after, key)) return v;
    return history::textAt(before, key);
  };
  const QString& t = log.targetTable();
  const QString& id = log.rowId();
  // For rows that live on a khata's page: focuses the row itself there, under the given kind. With
  // no khata id in either snapshot it goes to the customer's page and focuses the party instead,
  // since the row's id is used only with the khata page.
  const auto refRoute = [&](const char* kind) -> std::optional<QString> {
    if (const auto k = either("khata_id")) return focusLocation(QStringLiteral("/ledger/") + *k, id, QString::fromLatin1(kind));
    if (const auto p = either("party_id")) return focusLocation(QStringLiteral("/customer/") + *p, *p, QStringLiteral("party"));
    return std::nullopt;
  };
  if (t == u"khatas") return focusLocation(QStringLiteral("/ledger/") + id, id, QStringLiteral("khata"));
  if (t == u"parties") return focusLocation(QStringLiteral("/customer/") + id, id, QStringLiteral("party"));
  if (t == u"products") return focusLocation(QStringLiteral("/product/") + id, id, QStringLiteral("product"));
  if (t == u"entries") {
    // The live entry is asked first, if the caller passed a lookup at all; the snapshots' khata_id
    // serves when that gives nothing. Without a khata there is no page to focus the entry on.
    std::optional<QString> k = khataOfEntry ? khataOfEntry(id) : std::nullopt;
    if (!k) k = either("khata_id");
    if (!k) return std::nullopt;
    return focusLocation(QStringLiteral("/ledger/") + *k, id, QStringLiteral("entry"));
  }
  if (t == u"business_members") return focusLocation(QStringLiteral("/team"), id, QStringLiteral("member"));
  if (t == u"reminders") return QStringLiteral("/reminder/") + id;
  if (t == u"khata_guarantors") return refRoute("guarantor");
  if (t == u"installments" || t == u"installment_plans") return refRoute("installment");
  // Other tables go by the ids in their snapshots, khata before customer: a log with both khata_id
  // K and party_id P opens /ledger/K.
  if (const auto k = either("khata_id")) return focusLocation(QStringLiteral("/ledger/") + *k, *k, QStringLiteral("khata"));
  if (const auto p = either("party_id")) return focusLocation(QStringLiteral("/customer/") + *p, *p, QStringLiteral("party"));
  return std::nullopt;
}

// The permission is read last, so a log of another table or action is turned down without touching
// the container.
bool historyMayUndo(ProviderContainer& container, const db::EditLog& log) {
  return log.targetTable() == u"khata_guarantors" && log.action() == u"delete" &&
         container.read(hasPermProvider(QStringLiteral("manage_guarantors")));
}

// Puts the guarantor back by writing the khata's list again with the removed one added. With A and
// B linked now and C in the log's before snapshot, the list passed is A, B, C. Returns true only
// when the write went through; the permission is tested here again, not just where the button is
// drawn.
bool undoGuarantorRemoval(ProviderContainer& container, const db::EditLog& log) {
  if (!historyMayUndo(container, log)) return false;
  const std::optional<QString> me = currentUserId();
  const auto before = history::decode(log.beforeJson());
  const auto khataId = history::textAt(before, "khata_id");
  const auto guarantor = history::textAt(before, "guarantor_party_id");
  // Without a signed-in user, or when the before snapshot lacks either id, nothing is written.
  if (!me || !khataId || !guarantor) return false;
  AppDb& db = container.read(dbProvider);
  QStringList ids;
  // Reads the links as they stand now, not as they stood at the removal, so guarantors added since
  // then stay in the list. Repeated ids are dropped and the present order is kept.
  for (const auto& link : Phase1Queries(db).guarantorLinksOfKhata(*khataId))
    if (!ids.contains(link.guarantorPartyId())) ids << link.guarantorPartyId();
  // If the guarantor has been linked again in the meantime, the list simply stays as it is.
  if (!ids.contains(*guarantor)) ids << *guarantor;
  // A refused write shows its snack on the window in front; the row stays as it was.
  if (!runUserWrite(nullptr, [&] { container.read(partyRepoProvider).setKhataGuarantors(*me, log.businessId(), ids, *khataId); },
                    QStringLiteral("undo guarantor removal")))
    return false;
  // Reached only after a successful write; a refused one has already returned.
  requestSync(container);
  return true;
}

// The entry lookup captures db by reference, which holds because historyRoute calls it before
// returning. context and name matter only when no route is found and the sheet opens.
void openHistoryRecord(QWidget* context, ProviderContainer& container, const db::EditLog& log, const QString& name) {
  AppDb& db = container.read(dbProvider);
  const auto route = historyRoute(log, [&db](const QString& entryId) -> std::optional<QString> {
    const auto e = Phase1Queries(db).getEntry(entryId);
    return e ? std::optional<QString>(e->khataId()) : std::nullopt;
  });
  if (route) AppRouter::instance().pushLocation(*route);
  else showHistoryDetail(context, container, log, name);
}

namespace {

QLabel* historySheetText(QWidget* parent, const QString& text, qreal px, int weight, const QColor& colour, bool wrap = true) {
  auto* l = new QLabel(text, parent);
  l->setFont(walletFont(px, weight));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colour);
  l->setPalette(pal);
  l->setWordWrap(wrap);
  return l;
}

// The row number is taken before either widget is added, so label and value share a row. The fixed
// label width of 120 keeps the value columns of the sheet's two separate grids in line.
void historyAddKv(QGridLayout* grid, QWidget* parent, const QString& label, QWidget* value) {
  const int row = grid->rowCount();
  auto* l = historySheetText(parent, label, 13, 500, sky().muted);
  l->setFixedWidth(120);
  grid->addWidget(l, row, 0, Qt::AlignTop);
  grid->addWidget(value, row, 1);
}

// Both values are escaped because the label shows this as rich text. One arg() call with four
// strings substitutes in a single pass, so a value that itself contains "%4" is left as it is.
QString historyChangeHtml(const QString& was, const QString& now) {
  return QStringLiteral("<span style=\"color:%1;text-decoration:line-through\">%2</span>&nbsp;&nbsp;→&nbsp;&nbsp;"
                        "<b style=\"color:%3\">%4</b>")
      .arg(money().negative.name(), was.toHtmlEscaped(), money().positive.name(), now.toHtmlEscaped());
}

}  // namespace

// Works out every text up front, so the sheet's builder holds copies and needs neither the log nor
// the container when it runs later.
void showHistoryDetail(QWidget* context, ProviderContainer& container, const db::EditLog& log, const QString& name) {
  const Strings& s = currentStrings();
  // Passed on to historyFieldLines for expense logs when the viewer lacks view_expense_totals;
  // paint applies the same condition to the row's amounts.
  const bool hide = history::isExpenseTable(log.targetTable()) &&
                    !container.read(hasPermProvider(QStringLiteral("view_expense_totals")));
  const HistoryContext ctx = container.read(historyContextMemoProvider).lookup(container.read(dbProvider), log);
  const QString who = history::historyWho(log, currentUserId(), name, s);
  const QString title = history::historyTitle(log, s);
  const QList<history::HistoryFieldLine> lines = history::historyFieldLines(log, s, hide);
  const QString byLabel = history::historyByLabel(log.targetTable(), log.action(), s);
  const QString stamp = history::historyStamp(log.at());
  SheetOptions options;
  options.showDragHandle = true;
  // The coroutine lambda takes its values as parameters and captures nothing: parameters are
  // copied into the coroutine's frame, while captures would die with the temporary lambda at the
  // first suspension.
  spawn(
      [](QWidget* ctxWidget, SheetBuilder builder, SheetOptions o) -> QCoro::Task<> {
        co_await showAppSheet(ctxWidget, std::move(builder), o);
      }(context,
        [=]() -> QWidget* {
          auto* page = new QWidget;
          page->setObjectName(QStringLiteral("historyDetail"));
          auto* col = new QVBoxLayout(page);
          col->setContentsMargins(20, 16, 20, 24);
          col->setSpacing(10);
          auto* head = historySheetText(page, title, 19, 800, sky().ink);
          head->setObjectName(QStringLiteral("historyDetailTitle"));
          col->addWidget(head);
          auto* grid = new QGridLayout;
          grid->setHorizontalSpacing(10);
          grid->setVerticalSpacing(8);
          historyAddKv(grid, page, byLabel, historySheetText(page, who, 13.5, 600, sky().ink));
          historyAddKv(grid, page, s[Txt::dateTime], historySheetText(page, stamp, 13.5, 600, sky().ink));
          if (ctx.customer && !ctx.customer->isEmpty())
            historyAddKv(grid, page, s[Txt::expCustomer], historySheetText(page, *ctx.customer, 13.5, 600, sky().ink));
          // A khata number of 0 counts as none and gets no row, like an empty customer name.
          if (ctx.khataNo && *ctx.khataNo != 0)
            historyAddKv(grid, page, QStringLiteral("Khata No"),
                  historySheetText(page, QStringLiteral("#") + QString::number(*ctx.khataNo), 13.5, 600, sky().ink));
          if (ctx.item) historyAddKv(grid, page, s[Txt::expItemName], historySheetText(page, *ctx.item, 13.5, 600, sky().ink));
          col->addLayout(grid);
          auto* rule = new QFrame(page);
          rule->setFrameShape(QFrame::HLine);
          col->addWidget(rule);
          auto* fields = new QGridLayout;
          fields->setHorizontalSpacing(10);
          fields->setVerticalSpacing(8);
          if (lines.isEmpty()) {
            auto* none = historySheetText(page, s[Txt::noData], 13.5, 500, sky().muted);
            none->setObjectName(QStringLiteral("historyDetailNoData"));
            col->addWidget(none);
          }
          for (const auto& line : lines) {
            QLabel* value = line.changed ? historySheetText(page, historyChangeHtml(line.oldText, line.newText), 13.5, 500, sky().ink)
                                         : historySheetText(page, line.newText, 13.5, 600, sky().ink);
            value->setObjectName(QStringLiteral("historyField"));
            // Only a changed line carries markup, built by historyChangeHtml. Other values are set
            // to plain text, so a stored "<b>" shows as those characters.
            value->setTextFormat(line.changed ? Qt::RichText : Qt::PlainText);
            historyAddKv(fields, page, line.label, value);
          }
          col->addLayout(fields);
          col->addStretch(1);
          return page;
        },
        options),
      context, QStringLiteral("history detail"));
}

// ---- the painted row ----

QColor historyToneColor(int tone) {
  const bool dark = sky().brightness == Brightness::dark;
  switch (HistoryTone(tone)) {
    case HistoryTone::red: return dark ? QColor(0xFF838B) : QColor(0xDC2626);
    case HistoryTone::green: return dark ? QColor(0x3BD89C) : QColor(0x15803D);
    case HistoryTone::amber: return dark ? QColor(0xFBBF24) : QColor(0xB45309);
    case HistoryTone::blue: return QColor(0x0369A1);
  }
  // The tone arrives as an int, so a value outside the enumerators gets past the switch and is
  // drawn as blue.
  return QColor(0x0369A1);
}

// ctx and model are read again at each size, hit and paint, without a null test, so they must
// outlive the delegate's use. container may be null; paint then leaves the customer out of the
// last text line.
HistoryRowDelegate::HistoryRowDelegate(ProviderContainer* container, const HistoryRowContext* ctx,
                                       const WatchedListModel<db::EditLog>* model, QObject* parent)
    : QStyledItemDelegate(parent), container_(container), ctx_(ctx), model_(model) {}

// Lays out "lead was → now" in at most two lines. If the full text needs more, a binary search
// finds the longest start that fits with its ellipsis. sizeHint takes the row's height from the
// result and paint draws it, so both must pass the same width.
HistoryAccountLines historyAccountLines(const QString& lead, const QString& was, const QString& now, int width,
                                        Qt::LayoutDirection rowDirection) {
  const SkyTokens& t = sky();
  const QFont base = walletFont(13, 500);
  HistoryAccountLines out;
  out.lineStep = QFontMetrics(base).height();
  // The account names decide the direction, not the translated lead; when they give none, the
  // row's own direction is used.
  out.direction = autoTextDirection(QString(was + u' ' + now)).value_or(rowDirection);
  width = std::max(width, 40);
  // One run of text with its own look. The runs joined in order form the full line, and the format
  // ranges below are counted from their lengths.
  struct Piece {
    QString text;
    QColor colour;
    bool struck;
    int weight;
  };
  const QList<Piece> pieces{{lead, t.muted, false, 500},
                            {was, money().negative, true, 500},
                            {QStringLiteral("  →  "), t.muted, false, 500},
                            {now, money().positive, false, 700}};
  QString full;
  for (const Piece& piece : pieces) full += piece.text;
  const auto format = [](const QColor& colour, bool struck, int weight) {
    QTextCharFormat f;
    f.setForeground(colour);
    f.setFontStrikeOut(struck);
    f.setFontWeight(weight);
    return f;
  };
  // The first `keep` characters, with an ellipsis when that is not all of them.
  const auto build = [&](qsizetype keep) {
    // keep counts characters of the joined text, so a cut may fall inside a run; the ellipsis then
    // sits at index keep.
    const bool cut = keep < full.size();
    auto layout = std::make_shared<QTextLayout>(cut ? full.left(keep) + QChar(0x2026) : full, base);
    QTextOption option;
    option.setTextDirection(out.direction);
    option.setAlignment(Qt::AlignLeft);  // the leading side of the line's own direction
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    QList<QTextLayout::FormatRange> ranges;
    qsizetype at = 0;
    for (const Piece& piece : pieces) {
      // Goes to zero or below for runs past the cut, which then get no range. With runs of 9, 4, 5
      // and 4 characters and keep 11, the lengths are 9, 2, -2 and -7, so only the first two are
      // formatted.
      const qsizetype length = std::min(piece.text.size(), keep - at);
      if (length > 0) ranges.append({int(at), int(length), format(piece.colour, piece.struck, piece.weight)});
      at += piece.text.size();
    }
    if (cut) ranges.append({int(keep), 1, format(t.muted, false, 500)});
    layout->setFormats(ranges);
    int lines = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setLineWidth(width);
      // Lines step by the base font's height, not by their own, so a bold run or a substituted
      // font does not change the spacing.
      line.setPosition(QPointF(0, lines * out.lineStep));
      ++lines;
    }
    layout->endLayout();
    return std::pair{layout, lines};
  };
  auto [layout, lines] = build(full.size());
  if (lines > 2) {
    // The longest start of the line that still fits two lines with its ellipsis.
    qsizetype lo = 0, hi = full.size() - 1;
    while (lo < hi) {
      // Rounds up so that lo = mid makes progress: with lo 3 and hi 4, mid is 4, whereas rounding
      // down would give 3 again and loop for good.
      const qsizetype mid = (lo + hi + 1) / 2;
      if (build(mid).second <= 2) lo = mid;
      else hi = mid - 1;
    }
    // Built once more because the last probe need not have been the length that won.
    std::tie(layout, lines) = build(lo);
    out.elided = true;
  }
  out.layout = layout;
  out.lines = std::min(lines, 2);
  return out;
}

namespace {
// Room for the 24 wide check icon and a gap of 20 before the circle.
constexpr int kHistoryCheckWidth = 44;
// The cell of one trailing icon: the 20 wide picture with 10 on each side, the whole cell being
// clickable.
constexpr int kHistoryTrailButton = 40;

// The changed account of a row, laid out for its text column; none when it did not change.
std::optional<HistoryAccountLines> accountLinesOf(const db::EditLog& log, int width, Qt::LayoutDirection direction) {
  const auto diff = history::historyDiff(history::decode(log.beforeJson()), history::decode(log.afterJson()));
  if (!diff.accountChange) return std::nullopt;
  return historyAccountLines(currentStrings()[Txt::account] + QStringLiteral(": "), diff.accountChange->first,
                             diff.accountChange->second, width, direction);
}
}  // namespace

// What is left for text once paint's margins (14 + 10), the circle with its gap (38 + 12) and the
// trailing controls are taken off. A 400 wide ordinary row gives 400 - 24 - 50 - 88 - 6 = 232;
// while selecting, the check adds 44 and the controls go, giving 276. The result is at least 40.
int HistoryRowDelegate::textWidth(const db::EditLog& log, int rowWidth) const {
  const int lead = (ctx_->selecting ? kHistoryCheckWidth : 0) + 50;
  int trail = 0;
  if (!ctx_->selecting) {
    if (log.targetTable() == u"khata_guarantors" && log.action() == u"delete") trail = ctx_->mayUndoGuarantors ? 84 : 0;
    else trail = 8 + 2 * kHistoryTrailButton;
  }
  return std::max(40, rowWidth - 24 - lead - trail - 6);
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const db::EditLog& log = model_->rowAt(index.row());
  // The rows span the viewport, which the view's own rect exceeds by its scroll bar.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int width = view ? view->viewport()->width() : option.rect.width();
  // Measured at the width paint will use, so the wrapping, and with it the row's height, comes out
  // the same in both.
  const auto account = accountLinesOf(log, textWidth(log, width), option.direction);
  return {width, kRowHeight + (account ? account->height() + 2 : 0) + footerHeight(index.row())};
}

// The footer belongs to the last row's own rectangle, so the callers that paint or give tips cut
// it off first. Every other row gets 0.
int HistoryRowDelegate::footerHeight(int row) const {
  if (row != model_->rowCount() - 1) return 0;
  switch (ctx_->footer) {
    case HistoryRowContext::Footer::none: return 0;
    case HistoryRowContext::Footer::end: return 1 + 24;  // the divider, then the gap
    // Divider, gap, ring, gap: 59 in all. paint places the ring by the same 18 and 22.
    case HistoryRowContext::Footer::more: return 1 + 18 + 22 + 18;
    case HistoryRowContext::Footer::gap: return 24;
  }
  return 0;
}

// Distances run from the trailing edge, so one set of limits serves both directions. In a
// left-to-right row from 0 to 399, x 380 is 19 from the end and hits open, x 330 is 69 and hits
// details, x 300 is 99 and hits the row. The height is not tested here. While selecting, the whole
// row is the check.
HistoryRowDelegate::Hit HistoryRowDelegate::hitAt(const db::EditLog& log, const QRect& rect, const QPoint& pos,
                                                  bool rtl) const {
  if (ctx_->selecting) return Hit::check;
  const int fromEnd = rtl ? pos.x() - rect.left() : rect.right() - pos.x();
  // The 84 is the painted undo button, 76 wide and 8 from the edge. Without the permission the
  // whole row is a plain row hit, since no button is drawn.
  if (log.targetTable() == u"khata_guarantors" && log.action() == u"delete")
    return ctx_->mayUndoGuarantors && fromEnd < 84 ? Hit::undo : Hit::row;
  if (fromEnd < 8 + kHistoryTrailButton) return Hit::open;
  if (fromEnd < 8 + 2 * kHistoryTrailButton) return Hit::details;
  return Hit::row;
}

QString HistoryRowDelegate::tipAt(const db::EditLog& log, const QRect& rect, const QPoint& pos, bool rtl) const {
  if (!rect.contains(pos)) return {};
  switch (hitAt(log, rect, pos, rtl)) {
    case Hit::details: return currentStrings()[Txt::details];
    case Hit::open: return QStringLiteral("Open");
    default: return {};
  }
}

bool HistoryRowDelegate::helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (!e || e->type() != QEvent::ToolTip || !index.isValid() || index.row() >= model_->rowCount())
    return QStyledItemDelegate::helpEvent(e, view, option, index);
  // Without the footer, so hovering the room under the last row gives no tip.
  const QRect row = option.rect.adjusted(0, 0, 0, -footerHeight(index.row()));
  const QString tip = tipAt(model_->rowAt(index.row()), row, e->pos(), option.direction == Qt::RightToLeft);
  // Hides a tip left over from a neighbouring icon and reports the event as handled.
  if (tip.isEmpty()) {
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(e->globalPos(), tip, view);
  return true;
}

// Paints from top to bottom with y as a running cursor: each text line moves it down by its
// height. sizeHint allows extra height only for the account lines, so the other lines have to fit
// within kRowHeight.
void HistoryRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const db::EditLog& log = model_->rowAt(index.row());
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const bool rtl = option.direction == Qt::RightToLeft;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const int footer = footerHeight(index.row());
  const QRect r = option.rect.adjusted(0, 0, 0, -footer);
  if (option.state & QStyle::State_MouseOver) p->fillRect(r, t.fill);
  QColor divider = t.line;  // the border colour at half opacity
  divider.setAlphaF(divider.alphaF() * 0.5);
  p->setPen(QPen(divider, 1));
  // The last row gets a divider only when an end mark or the loading ring follows; rows above it
  // get one regardless.
  const bool dividerUnder = index.row() < model_->rowCount() - 1 ||
                            (footer > 0 && ctx_->footer != HistoryRowContext::Footer::gap);
  if (dividerUnder) p->drawLine(r.bottomLeft(), r.bottomRight());
  if (ctx_->footer == HistoryRowContext::Footer::more && footer > 0) {
    // The ring, 22 across with a stroke of 2, in the middle of the room under the last row.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The rectangle is inset by 1 on each side because the stroke of 2 is centred on its edge: 20
    // across plus the stroke gives 22.
    const QRectF ring(r.center().x() - 11 + 1, r.bottom() + 1 + 18 + 1, 20, 20);
    if (view) paintTurningArc(*p, view->viewport(), ring, 2, t.primary);
  }

  // Clamping comes before the key, the visual and the diff are worked out, so everything drawn
  // from the snapshots below sees the clamped values.
  const bool hide = history::isExpenseTable(log.targetTable()) && !ctx_->mayViewExpenseTotals;
  const auto before = history::clampAmount(history::decode(log.beforeJson()), hide);
  const auto after = history::clampAmount(history::decode(log.afterJson()), hide);
  const QString key = history::historyKey(log, before, after);
  const history::HistoryVisual visual = history::historyVisual(key, log.action());
  const QColor tone = historyToneColor(int(visual.tone));

  int start = r.left() + 14;
  int end = r.right() - 10;
  if (rtl) std::swap(start, end);
  // Turns an offset from the leading edge into a left x. In a row from 0 to 399, text 232 wide at
  // offset 50 starts at 64 left to right and at 389 - 50 - 232 = 107 right to left.
  const auto xFrom = [&](int offset, int width) { return rtl ? start - offset - width : start + offset; };
  int offset = 0;
  if (ctx_->selecting) {
    const bool on = ctx_->selected.contains(log.id());
    const QString icon = on ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked");
    const QPixmap pm = IconRegistry::pixmap(icon, 24, on ? t.primary : t.muted, p->device()->devicePixelRatioF());
    p->drawPixmap(QPointF(xFrom(offset, 24), r.top() + 20), pm);
    offset += kHistoryCheckWidth;
  }
  const QRectF circle(xFrom(offset, 38), r.top() + 12, 38, 38);
  QColor tint = tone;
  tint.setAlphaF(0.12);
  p->setPen(Qt::NoPen);
  p->setBrush(tint);
  p->drawEllipse(circle);
  const QPixmap icon = IconRegistry::pixmap(visual.icon, 20, tone, p->device()->devicePixelRatioF());
  p->drawPixmap(QPointF(circle.center().x() - 10, circle.center().y() - 10), icon);
  offset += 50;

  // Trailing controls.
  const bool guarantorRemoval = log.targetTable() == u"khata_guarantors" && log.action() == u"delete";
  if (!ctx_->selecting) {
    if (guarantorRemoval) {
      if (ctx_->mayUndoGuarantors) {
        p->setFont(walletFont(13.5, 700));
        p->setPen(t.primary);
        // Its 76 width and the 8 beside it make up the 84 that hitAt and textWidth reckon with.
        const QRect undo(rtl ? r.left() + 8 : r.right() - 8 - 76, r.top(), 76, r.height());
        p->drawText(undo, Qt::AlignCenter, s[Txt::undo]);
      }
    } else {
      const qreal dpr = p->device()->devicePixelRatioF();
      const int cy = r.top() + (r.height() - 20) / 2;
      // Centres the 20 wide icon in its 40 wide cell, 8 from the trailing edge. The eye sits one
      // cell further in, matching the order hitAt tests.
      const int openX = rtl ? r.left() + 8 + (kHistoryTrailButton - 20) / 2 : r.right() - 8 - kHistoryTrailButton + (kHistoryTrailButton - 20) / 2;
      const int eyeX = rtl ? openX + kHistoryTrailButton : openX - kHistoryTrailButton;
      p->drawPixmap(QPointF(openX, cy), IconRegistry::pixmap(QStringLiteral("round/open_in_new"), 20, t.muted, dpr));
      p->drawPixmap(QPointF(eyeX, cy), IconRegistry::pixmap(QStringLiteral("outlined/visibility"), 20, t.muted, dpr));
    }
  }
  const int textWidth = this->textWidth(log, r.width());
  const auto textRect = [&](int y, int h) { return QRect(xFrom(offset, textWidth), y, textWidth, h); };
  const Qt::Alignment side = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;

  int y = r.top() + 9;
  QFont tf = walletFont(14.5, 700);
  p->setFont(tf);
  p->setPen(t.ink);
  const QFontMetrics tm(tf);
  p->drawText(textRect(y, tm.height()), side, tm.elidedText(history::historyTitle(log, s), Qt::ElideRight, textWidth));
  y += tm.height() + 1;

  // The amount line, and the payment account when it changed.
  QFont af = walletFont(13, 600);
  const QFontMetrics am(af);
  // Invoice and statement logs show the one amount from the after snapshot, and no amount or
  // account change is drawn for them.
  const bool document = log.targetTable() == u"invoice" || log.targetTable() == u"statement";
  const auto docAmount = document ? history::paisaAt(after, "amount_paisa") : std::nullopt;
  const history::HistoryDiff diff = history::historyDiff(before, after);
  // Places each run by its own measured width, from the right edge leftwards in a right-to-left
  // row, and moves y past the line when done.
  const auto drawChange = [&](const QString& lead, const QString& was, const QString& now) {
    qreal x = rtl ? textRect(y, am.height()).right() : textRect(y, am.height()).left();
    QList<std::tuple<QString, QColor, bool, int>> parts;
    if (!lead.isEmpty()) parts.append({lead, t.muted, false, 500});
    parts.append({was, money().negative, true, 500});
    parts.append({QStringLiteral("  →  "), t.muted, false, 500});
    parts.append({now, money().positive, false, 700});
    for (const auto& part : parts) {
      QFont f = walletFont(13, std::get<3>(part));
      f.setStrikeOut(std::get<2>(part));
      p->setFont(f);
      p->setPen(std::get<1>(part));
      const int w = QFontMetrics(f).horizontalAdvance(std::get<0>(part));
      const QRectF cell(rtl ? x - w : x, y, w, am.height());
      p->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, std::get<0>(part));
      x += rtl ? -w : w;
    }
    y += am.height() + 2;
  };
  if (docAmount) {
    p->setFont(walletFont(13, 700));
    p->setPen(t.ink);
    p->drawText(textRect(y, am.height()), side, formatPaisa(*docAmount, ctx_->currency.isEmpty() ? QStringView(u"Rs") : QStringView(ctx_->currency)));
    y += am.height() + 2;
  } else {
    // A changed amount takes the place of the plain one; the account change may follow either, or
    // stand alone.
    if (diff.amountChange) drawChange(QString(), diff.amountChange->first, diff.amountChange->second);
    else if (diff.plainAmount) {
      p->setFont(af);
      p->setPen(t.ink);
      p->drawText(textRect(y, am.height()), side, *diff.plainAmount);
      y += am.height() + 2;
    }
    if (diff.accountChange) {
      const HistoryAccountLines account = historyAccountLines(
          s[Txt::account] + QStringLiteral(": "), diff.accountChange->first, diff.accountChange->second, textWidth,
          option.direction);
      account.layout->draw(p, QPointF(textRect(y, account.height()).left(), y));
      y += account.height() + 2;
    }
  }

  // Who · when · customer.
  QString line = history::historyWho(log, ctx_->me, ctx_->names.value(log.actorUserId()), s) + QStringLiteral(" · ") +
                 history::historyStampShort(log.at());
  if (container_) {
    // Runs on each repaint of the row, so the memo is what keeps scrolling from querying the
    // database every time.
    const HistoryContext c = container_->read(historyContextMemoProvider).lookup(container_->read(dbProvider), log);
    if (c.customer && !c.customer->isEmpty()) line += QStringLiteral(" · ") + *c.customer;
  }
  QFont cf = walletFont(12, 500);
  p->setFont(cf);
  p->setPen(t.muted);
  const QFontMetrics cm(cf);
  p->drawText(textRect(y, cm.height()), side, cm.elidedText(line, Qt::ElideRight, textWidth));
  p->restore();
}

}  // namespace qirvane
