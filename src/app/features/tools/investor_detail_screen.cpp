/*
 * Shows one investor's page: who he is, his capital and profit figures, buttons for money moves,
 * and two tabs with his lines and his details. follow() opens two background watches; their
 * listeners fill investor_, the totals, allLines_ and the two list models, then schedule render(),
 * which clears the top column and builds it again. Filters work on allLines_ in memory, so the
 * totals stay those of all lines. Writes go through the repo or helper pages, and the watch brings
 * their result back. Tasks and menu actions that may outlast the page reach it through a QPointer.
 */
#include "features/tools/investor_detail_screen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/money_directions.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/tools/investor_math.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/tab_slide.h"
#include "features/common/kit/user_write.h"
#include "core/pdf/pdf_present.h"
#include "features/common/kit/action_sheet.h"
#include "features/tools/investor_filter_pages.h"
#include "features/tools/investor_line_delete.h"
#include "features/tools/investor_statement.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/tools/investor_money_screen.h"
#include "features/tools/investor_details_tab.h"
#include "features/tools/investor_kind_words.h"
#include "features/tools/investor_txn_detail_screen.h"
#include "features/common/money/tools_support.h"
#include "features/common/money/money_screen_kit.h"
#include "features/tools/tools_hub_screen.h"
#include "core/util/clock.h"

namespace qirvane {

using controls::drawText;
using controls::fontPx;

// An unknown kind comes back as its raw text, so a line with a kind this table lacks still shows
// something. The table is built once, on first use, and holds keys with English fallbacks rather
// than finished words, so the language can change later.
QString investorTxnLabel(const Strings& s, const QString& kind) {
  static const QHash<QString, std::pair<const char*, const char*>> labels = {
      {QStringLiteral("opening"), {"invKindOpening", "Starting money"}},
      {QStringLiteral("invest_in"), {"invKindInvestIn", "Money added"}},
      {QStringLiteral("invest_out"), {"invKindInvestOut", "Money returned"}},
      {QStringLiteral("profit_add"), {"invKindProfitAdd", "Profit added"}},
      {QStringLiteral("profit_pay"), {"invKindProfitPay", "Profit paid"}},
      {QStringLiteral("profit_to_invest"), {"invKindProfitToInvest", "Profit kept as investment"}},
      {QStringLiteral("adjust"), {"invKindAdjust", "Correction"}},
  };
  const auto it = labels.constFind(kind);
  return it == labels.constEnd() ? kind : keyedText(s, it->first, it->second);
}

// Stored capital minus what the lines add up to, in paisa and with its sign. Stored 5,000,000
// against lines of 3,000,000 gives 2,000,000, the amount writeMissingLine() would add. An investor
// without lines counts as matching, as there is no ledger to compare with.
qint64 investorCapitalMismatch(const db::Investor& investor, const InvestorTotals& totals) {
  return totals.lines > 0 ? investor.amountPaisa() - totals.capitalPaisa : 0;
}

// Joins what is there, the date first, with a middle dot. rowHeight() measures this same string
// and paint() draws it, so text added here can turn one-line rows into two-line ones.
QString investorLineSubtitle(const Strings& s, const db::InvestorTxn& line) {
  QStringList parts{formatDate(line.txDate())};
  if (const QString note = line.note().value_or(QString()).trimmed(); !note.isEmpty()) parts << note;
  if (line.splitShareId()) parts << keyedText(s, "invFromCalc", "From a calculation");
  // A line without a wallet is marked when its kind has a wallet direction; other kinds have no
  // account to miss.
  if (!line.walletId() && investorWalletDirectionOf(line.kind())) parts << keyedText(s, "invNoAccount", "No account");
  return parts.join(QStringLiteral(" \u00B7 "));
}

// Holds plain pointers to the page's currency text and model, both of which must outlive the
// delegate's use. Reading the currency through the pointer lets render() change it without making
// a new delegate.
InvestorLineDelegate::InvestorLineDelegate(const QString* currency, const WatchedListModel<db::InvestorTxn>* model,
                                           QObject* parent)
    : QStyledItemDelegate(parent), currency_(currency), model_(model) {}

namespace {
// A line card's pieces in a row of the given rect.
constexpr qreal kLineIcon = 36;
// Heights include the 3 px gap above and below the card. 58 leaves a 52 px card for 22 of title
// and 18 of subtitle, 74 leaves 68 for 22 and 34; both keep 6 px above and below the text.
constexpr int kLineRowOne = 58;
constexpr int kLineRowTwo = 74;
// Measuring and painting share these fonts; if they differed, a row could get the wrong height for
// its text.
QFont lineAmountFont() { return fontPx(14.5, 800); }
QFont lineSubFont() { return fontPx(11.5); }
// A long amount is held to 45 percent of the card so the title keeps some room: on a 336 px card
// that is at most about 151 px. The 4 px are slack over the measured text.
qreal lineAmountWidth(const QString& amount, qreal cardWidth) {
  return std::min<qreal>(controls::textWidth(amount, lineAmountFont()) + 4, cardWidth * 0.45);
}
// The room the title and subtitle have: after the icon, before the amount.
qreal lineTextWidth(qreal cardWidth, qreal amountWidth) { return cardWidth - 12 - kLineIcon - 10 - 14 - amountWidth - 10; }
}  // namespace

// Repeats the geometry of paint(): 12 px off each side, then the room between icon and amount. At
// width 360 the card is 336, and an amount 80 px wide leaves 336 - 12 - 36 - 10 - 14 - 80 - 10 =
// 174 px; a wider subtitle gets the taller row.
int InvestorLineDelegate::rowHeight(const db::InvestorTxn& line, int width) const {
  const qreal card = width - 24;
  const qreal aw = lineAmountWidth(formatPaisa(qAbs(line.amountPaisa()), *currency_), card);
  const QString sub = investorLineSubtitle(currentStrings(), line);
  return controls::textWidth(sub, lineSubFont()) > lineTextWidth(card, aw) ? kLineRowTwo : kLineRowOne;
}

QSize InvestorLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The viewport's width is what fitLists() uses too, so the rows add up to the height the list
  // was given. Without a view the option's own width serves.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int width = view ? view->viewport()->width() : option.rect.width();
  return {width, rowHeight(model_->rowAt(index.row()), width)};
}

void InvestorLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const db::InvestorTxn& line = model_->rowAt(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Taking 3 px off the top and bottom makes a 6 px gap between neighbouring cards. These margins
  // are part of the sums in rowHeight() and of the two row heights.
  const QRect card = option.rect.adjusted(12, 3, -12, -3);
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  p->fillPath(path, t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
  const QColor ink = investorKindColor(line.kind(), line.amountPaisa());
  const QRectF tile(card.left() + 12, card.center().y() - kLineIcon / 2, kLineIcon, kLineIcon);
  QPainterPath tilePath;
  tilePath.addRoundedRect(tile, 10, 10);
  p->fillPath(tilePath, controls::withAlpha(ink, 0.12));
  const QRect icon = QRectF(tile.center() - QPointF(10, 10), QSizeF(20, 20)).toRect();
  p->drawPixmap(icon, IconRegistry::pixmap(investorKindIcon(line.kind()), 20, ink, 2.0));
  const QString amount = formatPaisa(qAbs(line.amountPaisa()), *currency_);
  const qreal aw = lineAmountWidth(amount, card.width());
  drawText(p, QRectF(card.right() - 14 - aw, card.top(), aw, card.height()), amount, lineAmountFont(), ink, 1,
           Qt::AlignRight);
  const qreal x = tile.right() + 10;
  const qreal w = lineTextWidth(card.width(), aw);
  // The number of lines is read from the row's height instead of measured again, so painting can't
  // disagree with the size hint.
  const bool two = option.rect.height() >= kLineRowTwo;
  const qreal top = card.top() + (card.height() - 22 - (two ? 34 : 18)) / 2;
  drawText(p, QRectF(x, top, w, 22), investorKindLabel(s, line.kind()), fontPx(14, 700), t.ink);
  drawText(p, QRectF(x, top + 22, w, two ? 34 : 18), investorLineSubtitle(s, line), lineSubFont(), t.muted, 2);
  p->restore();
}

InvestorCalcDelegate::InvestorCalcDelegate(const QString* currency, const WatchedListModel<InvestorHistoryEntry>* model,
                                           QObject* parent)
    : QStyledItemDelegate(parent), currency_(currency), model_(model) {}

// A constant height; fitLists() multiplies the row count by the same 60, so the two numbers have
// to change together.
QSize InvestorCalcDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), 60};
}

void InvestorCalcDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& t = sky();
  const InvestorHistoryEntry& e = model_->rowAt(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect card = option.rect.adjusted(12, 3, -12, -3);
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  p->fillPath(path, t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
  const QRectF icon(card.left() + 12, card.center().y() - 11, 22, 22);
  p->drawPixmap(icon.toRect(), IconRegistry::pixmap(QStringLiteral("outlined/pie_chart"), 22, t.accent, 2.0));
  const qint64 paisa = e.share.sharePaisa();
  const QString amount = formatPaisa(paisa, *currency_);
  const QFont af = fontPx(14.5, 800);
  const qreal aw = std::min<qreal>(controls::textWidth(amount, af) + 4, card.width() * 0.45);
  drawText(p, QRectF(card.right() - 14 - aw, card.top(), aw, card.height()), amount, af,
           paisa < 0 ? money().negative : money().positive, 1, Qt::AlignRight);
  const qreal x = icon.right() + 10;
  const qreal w = card.right() - 14 - aw - 10 - x;
  drawText(p, QRectF(x, card.top() + 9, w, 22), investorCalcTitle(e), fontPx(14, 700), t.ink);
  drawText(p, QRectF(x, card.top() + 31, w, 18), investorCalcSub(e), fontPx(11.5), t.muted);
  p->restore();
}

// The note names the calculation; a blank or missing one falls back to its date. The list's
// accessible text comes from here as well.
QString investorCalcTitle(const InvestorHistoryEntry& e) {
  const QString note = e.split.note().value_or(QString()).trimmed();
  return note.isEmpty() ? formatDate(e.split.calculatedAt()) : note;
}

QString investorCalcSub(const InvestorHistoryEntry& e) {
  return formatDate(e.split.calculatedAt()) + QStringLiteral(" \u00B7 ") + percentText(e.share.shareBp()) +
         QLatin1Char('%');
}

// Builds the frame that stays for the page's life; render() refills its columns and shows or hides
// its parts. The data watches start at the end, when the models and lists their listeners touch
// exist.
InvestorDetailScreen::InvestorDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)) {
  setObjectName(QStringLiteral("InvestorDetailScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  filterButton_ = new WalletFilterButton(0, [this] { openFilter(); }, bar_);
  filterButton_->setObjectName(QStringLiteral("invLineFilterButton"));
  bar_->actions()->addWidget(filterButton_);
  QToolButton* edit = bar_->addAction(QStringLiteral("invEdit"), QStringLiteral("round/edit"), QString());
  connect(edit, &QToolButton::clicked, this, [this] {
    AppRouter::instance().pushLocation(QStringLiteral("/tools/investor/") + id_ + QStringLiteral("/edit"));
  });
  QToolButton* more = bar_->addAction(QStringLiteral("invMore"), QStringLiteral("round/more_vert"), QString());
  connect(more, &QToolButton::clicked, this, &InvestorDetailScreen::openMenu);
  // One scrolling column: the figures, buttons and tab bar, then the tab's body.
  auto* column = new QWidget;
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(0);
  top_ = new QWidget(column);
  topColumn_ = new QVBoxLayout(top_);
  topColumn_->setContentsMargins(12, 4, 12, 6);
  topColumn_->setSpacing(0);
  body_ = new QWidget(column);
  body_->setObjectName(QStringLiteral("invTabBody"));
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(0, 0, 0, 16);
  bl->setSpacing(0);
  khataTop_ = new QWidget(body_);
  khataColumn_ = new QVBoxLayout(khataTop_);
  khataColumn_->setContentsMargins(12, 0, 12, 0);
  khataColumn_->setSpacing(0);
  list_ = newPaintedList(body_, false, true);
  list_->setObjectName(QStringLiteral("invLines"));
  // The list does not scroll by itself: fitLists() makes it as tall as its rows, and the outer
  // scroll area moves everything together.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  model_ = new WatchedListModel<db::InvestorTxn>(
      nullptr, [](const db::InvestorTxn& t) { return t.id(); },
      [](const db::InvestorTxn& t, int role) { return role == Qt::AccessibleTextRole ? QVariant(t.kind()) : QVariant(); },
      this);
  list_->setModel(model_);
  lineDelegate_ = new InvestorLineDelegate(&currency_, model_, list_);
  list_->setItemDelegate(lineDelegate_);
  // Needed for the viewport's resize, on which the row heights depend. watchSwipes() installs the
  // same filter again further down; Qt keeps one entry per filter object, so events don't arrive
  // twice.
  list_->viewport()->installEventFilter(this);
  // A tap opens the line on its own page; a long press (or a right click) its menu.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) openLine(model_->rowAt(i.row()).id());
  });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A press outside the rows gives an invalid index and opens no menu.
    const QModelIndex i = list_->indexAt(at);
    if (i.isValid()) openLineMenu(model_->rowAt(i.row()));
  });
  calcHead_ = new QLabel(body_);
  calcHead_->setObjectName(QStringLiteral("invCalcHeAppears"));
  calcHead_->setContentsMargins(16, 8, 16, 2);
  calcHead_->hide();
  calcs_ = newPaintedList(body_, true, true);
  calcs_->setObjectName(QStringLiteral("invCalcs"));
  calcs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  calcModel_ = new WatchedListModel<InvestorHistoryEntry>(
      nullptr, [](const InvestorHistoryEntry& e) { return e.share.id(); },
      [](const InvestorHistoryEntry& e, int role) {
        return role == Qt::AccessibleTextRole ? QVariant(investorCalcTitle(e)) : QVariant();
      },
      this);
  calcs_->setModel(calcModel_);
  calcs_->setItemDelegate(new InvestorCalcDelegate(&currency_, calcModel_, calcs_));
  calcs_->hide();
  connect(calcs_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (!i.isValid()) return;
    // Rows are keyed by the share's id, but the page to open belongs to the split, so the split's
    // id goes into the route.
    AppRouter::instance().pushLocation(QStringLiteral("/tools/profit-split/") + calcModel_->rowAt(i.row()).split.id());
  });
  details_ = new QWidget(body_);
  details_->setObjectName(QStringLiteral("invDetailsHost"));
  auto* dl = new QVBoxLayout(details_);
  dl->setContentsMargins(0, 0, 0, 0);
  details_->hide();
  bl->addWidget(khataTop_);
  bl->addWidget(list_);
  bl->addWidget(calcHead_);
  bl->addWidget(calcs_);
  bl->addWidget(details_);
  cl->addWidget(top_);
  cl->addWidget(body_);
  cl->addStretch(1);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("invScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(column);
  scroll_->viewport()->setAutoFillBackground(false);
  column->setAutoFillBackground(false);
  // A sideways fling over the body changes the tab; the press under it is no tap.
  swipe_.setHooks({.width = [this] { return double(body_->width()); },
                   .took = [this] { letGoOfPress(); },
                   .fling = [this](double v) {
                     // The body under the finger is replaced: change once this event is done.
                     QMetaObject::invokeMethod(this, [this, v] { fling(v); }, Qt::QueuedConnection);
                   }});
  // Runs once the body's children exist, as it walks the present tree; widgets that come later are
  // picked up through ChildAdded in eventFilter().
  watchSwipes(body_);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  redrawOnToolsInputs(this, container);
  follow();
  scheduleRender();
}

InvestorDetailScreen::~InvestorDetailScreen() = default;

// Zero while no investor is loaded, so neither the banner nor the mending line can come up.
qint64 InvestorDetailScreen::mismatch() const { return investor_ ? investorCapitalMismatch(*investor_, totals_) : 0; }

// The business's investors and lines come in one read (the share needs every capital).
void InvestorDetailScreen::follow() {
  if (!container_) return;
  const auto biz = toolsBusinessOf(*container_);
  // Without an active business no watch starts and loaded_ stays false, so render() doesn't report
  // a deleted investor.
  if (!biz) return;
  watch_ = container_->read(dbProvider).watchInBackground<InvestorBook>(investorBookQuery(*biz));
  historyWatch_ = container_->read(dbProvider).watchInBackground<QList<InvestorHistoryEntry>>(investorHistoryQuery(id_));
  // Calculations arrive apart from the lines. fitLists() must follow setRows(), since the list's
  // fixed height comes from the row count, and the render decides whether the heading shows.
  historyWatch_->listen(this, [this](const QList<InvestorHistoryEntry>& rows) {
    calcModel_->setRows(rows);
    fitLists();
    scheduleRender();
  });
  watch_->listen(this, [this](const InvestorBook& book) {
    // Cleared first, so an investor missing from the new book leaves it empty and the page turns
    // to its deleted state.
    investor_.reset();
    for (const auto& i : book.investors)
      if (i.id() == id_) investor_ = i;
    totals_ = totalsFor(book.lines, id_);
    totalCapital_ = totalCapitalOf(book.lines, book.investors);
    QList<db::InvestorTxn> lines = book.lines.value(id_);
    // Newest day first; lines with equal dates go by id, larger first, so their order stays the
    // same from one read to the next.
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
      return a.txDate() != b.txDate() ? a.txDate() > b.txDate() : a.id() > b.id();
    });
    allLines_ = investor_ ? lines : QList<db::InvestorTxn>{};
    refreshLines();
    // From here on an empty investor_ means he is gone, not that the data is still on its way.
    loaded_ = true;
    scheduleRender();
  });
}

// Applies filter_ to allLines_, which itself stays whole: clearing the filter needs no new read,
// and the page can tell how many lines are hidden. New rows change the list's height, so
// fitLists() comes after setRows().
void InvestorDetailScreen::refreshLines() {
  model_->setRows(applyInvestorTxnFilter<db::InvestorTxn>(allLines_, filter_, [](const db::InvestorTxn& t) {
    return InvestorFilterLine{t.kind(), t.amountPaisa(), t.txDate(), t.note()};
  }));
  fitLists();
  list_->viewport()->update();
}

void InvestorDetailScreen::setFilter(const InvestorTxnFilter& filter) {
  // An unchanged filter costs nothing, which matters because the filter page reports while it is
  // still open.
  if (filter == filter_) return;
  filter_ = filter;
  refreshLines();
  scheduleRender();
}

// Takes the dates from the filter but looks at all of the lines, so the filter's other conditions
// don't change the period's figures.
InvestorPeriod InvestorDetailScreen::period() const { return investorPeriodFor(allLines_, filter_.from, filter_.to); }

void InvestorDetailScreen::openFilter() {
  if (!container_ || !investor_ || locked_) return;
  // Every change applies at once; "Done" only closes the sheet.
  spawn([](QPointer<InvestorDetailScreen> self, QString currency, InvestorTxnFilter filter) -> QCoro::Task<> {
    // The inputs are parameters of this coroutine lambda, not captures. The closure is a temporary
    // that dies with the statement, whereas parameters are copied into the coroutine's frame and
    // last until it ends.
    auto shown = showInvestorTxnFilterPage(self, currency, filter, [self](const InvestorTxnFilter& f) {
      if (self) self->setFilter(f);
    });
    co_await shown;
  }(this, currency_, filter_), this, QStringLiteral("investor line filter"));
}

void InvestorDetailScreen::statement(bool asPng) {
  if (!container_ || !investor_ || locked_) return;
  // The statement asks for its own copy of the filter; the khata's stays.
  spawn(shareInvestorStatement(this, container_, *investor_, allLines_, filter_, totalCapital_, asPng), this,
        QStringLiteral("investor statement"));
}

void InvestorDetailScreen::openMenu() {
  if (!container_ || !investor_ || locked_ || busy_) return;
  const Strings& s = *container_->read(stringsProvider);
  QPointer<InvestorDetailScreen> self(this);
  // One statement, two forms: a tap on the row and the PDF icon both send it as PDF, while the
  // picture icon sends an image.
  SheetAction st{QStringLiteral("outlined/description"), keyedText(s, "invStatement", "Statement"), std::nullopt,
                 [self] { if (self) self->statement(false); }, {}, false, QStringLiteral("invMenuStatement")};
  if (toolsAllowed(*container_))
    st.trailing << SheetTrailing{QStringLiteral("round/tune"), [] {
      AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=statement_investor"));
    }, s[Txt::customize]};
  st.trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"), [self] { if (self) self->statement(false); },
                               s[Txt::sendAsPdf]};
  if (pdf::docPngSupported())
    st.trailing << SheetTrailing{QStringLiteral("outlined/photo_library"), [self] { if (self) self->statement(true); },
                                 s[Txt::sendAsImage]};
  const QString edit = QStringLiteral("/tools/investor/") + id_ + QStringLiteral("/edit");
  QList<SheetAction> actions{
      st,
      SheetAction{QStringLiteral("outlined/flag"), investorTxnLabel(s, QStringLiteral("opening")), std::nullopt,
                  [self] { if (self) self->openMoney(InvestorTxnKind::opening); }, {}, false,
                  QStringLiteral("invMenuOpening")},
      SheetAction{QStringLiteral("round/edit"), s[Txt::editInvestor], std::nullopt,
                  [edit] { AppRouter::instance().pushLocation(edit); }, {}, false, QStringLiteral("invMenuEdit")},
      SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt,
                  [self] { if (self) spawn(self->deleteInvestor(), self, QStringLiteral("delete investor")); }, {}, true,
                  QStringLiteral("invMenuDelete")}};
  spawn(showActionSheet(this, actions), this, QStringLiteral("investor menu"));
}

void InvestorDetailScreen::setTab(int tab) {
  // The range test lets fling() ask for the tab beside the present one without knowing which is
  // the first or last.
  if (tab == tab_ || tab < 0 || tab > 1) return;
  slideFromRight_ = tab > tab_;
  // Has to happen while body_ still shows the old tab; the content changes later, in the scheduled
  // render. A hidden page has nothing to slide.
  if (isVisible()) TabSlide::begin(scroll_->viewport(), body_, slideFromRight_);
  tab_ = tab;
  scheduleRender();
}

// Slow moves are ignored: the speed must pass 250 either way. At -400 the first tab gives way to
// the second; the same fling on the second asks for tab 2, which setTab() refuses.
void InvestorDetailScreen::fling(double velocityX) {
  if (!investor_ || locked_) return;
  if (velocityX < -250) setTab(tab_ + 1);
  else if (velocityX > 250) setTab(tab_ - 1);
}

// Mouse events go to the deepest widget under the pointer, so a filter on the body alone would
// miss those its children accept. The whole tree below w is covered.
void InvestorDetailScreen::watchSwipes(QWidget* w) {
  w->installEventFilter(this);
  for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
}

// Called when a sideways move is taken as a swipe, so the widget pressed at its start doesn't
// count it as a click. While letGo_ is set, eventFilter() keeps events away from the swipe
// tracker, and a release sent from here isn't read as part of the swipe.
void InvestorDetailScreen::letGoOfPress() { SwipeTurn::releaseAway(pressTarget_, letGo_); }

// Does two separate jobs: refits the list when its width changes, and feeds the body's mouse
// events to the swipe tracker. The width test matters, because fitLists() itself changes the
// list's height, which resizes the viewport again.
bool InvestorDetailScreen::eventFilter(QObject* watched, QEvent* e) {
  // A card's height follows the width (a subtitle may take a second line).
  if (watched == list_->viewport() && e->type() == QEvent::Resize && list_->viewport()->width() != fittedWidth_)
    fitLists();
  auto* w = qobject_cast<QWidget*>(watched);
  if (w && !letGo_ && (w == body_ || body_->isAncestorOf(w))) {
    // A new block of the body is watched from its start.
    if (e->type() == QEvent::ChildAdded) {
      // The filter now sits on the new child as well, so children it gets later announce
      // themselves in the same way.
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) watchSwipes(child);
    }
    // A press that a child ignores is passed on to its parents and shows up here again; the
    // ancestor test below keeps the child as the holder.
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      // The first (deepest) widget to see the press is the one that holds it.
      if (!(pressTarget_ && w->isAncestorOf(pressTarget_))) pressTarget_ = w;
    }
    if (e->type() == QEvent::MouseButtonRelease && swipe_.pressed()) pressTarget_ = nullptr;
    // A claimed event stops here, so the widget under the pointer doesn't act on it as well.
    if (swipe_.handle(e, layoutDirection() == Qt::RightToLeft)) return true;
  }
  return Screen::eventFilter(watched, e);
}

// Gives both lists the height of all their rows, as the outer area does the scrolling. Three lines
// of 58, 74 and 58 px make the list 190 tall; five calculations make 5 * 60 + 4 = 304. It must run
// after each change of rows or width, or the last rows can be cut off.
void InvestorDetailScreen::fitLists() {
  fittedWidth_ = list_->viewport()->width();
  int lines = 0;
  for (int i = 0; i < model_->rowCount(); ++i) lines += lineDelegate_->rowHeight(model_->rowAt(i), fittedWidth_);
  list_->setFixedHeight(lines);
  list_->doItemsLayout();
  calcs_->setFixedHeight(int(calcModel_->rowCount()) * 60 + 4);
}

void InvestorDetailScreen::openLine(const QString& lineId) {
  if (!container_ || !investor_ || locked_) return;
  spawn(openInvestorTxnDetail(this, *investor_, lineId), this, QStringLiteral("investor line"));
}

void InvestorDetailScreen::openLineMenu(const db::InvestorTxn& line) {
  if (!container_ || !investor_ || locked_ || busy_) return;
  const Strings& s = *container_->read(stringsProvider);
  QPointer<InvestorDetailScreen> self(this);
  // A kind that isn't recognised is edited as a correction, so such a line can still be opened.
  const InvestorTxnKind kind = investorTxnKindOf(line.kind()).value_or(InvestorTxnKind::adjust);
  // The handlers copy the line: the reference points into the model, whose rows may be replaced
  // while the menu is open.
  QList<SheetAction> actions{
      SheetAction{QStringLiteral("round/edit"), keyedText(s, "invEditLine", "Edit this line"), std::nullopt,
                  [self, kind, line] { if (self) self->openMoney(kind, line); }, {}, false, QStringLiteral("invLineEdit")},
      SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt,
                  [self, line] {
                    if (!self) return;
                    spawn([](QPointer<InvestorDetailScreen> self, db::InvestorTxn line) -> QCoro::Task<> {
                      const Strings& s = currentStrings();
                      auto asking = confirmDialog(self,
                                                  keyedText(s, "invDeleteLineBody",
                                                            "What it added or removed goes back \u2014 Cash & Bank too."),
                                                  keyedText(s, "invDeleteLineQ", "Delete this line?"), s[Txt::deleteAction]);
                      const bool ok = co_await asking;
                      // The page may have closed while the question stood open, so self is tested
                      // before it is used again.
                      if (!ok || !self) co_return;
                      // A refusal or a failure has shown its error snack already.
                      if (self->deleteLine(line).isEmpty()) showSnack(self, s[Txt::apDeleted]);
                    }(self, line), self, QStringLiteral("delete investor line"));
                  },
                  {}, true, QStringLiteral("invLineDelete")}};
  spawn(showActionSheet(this, actions), this, QStringLiteral("investor line menu"));
}

QString InvestorDetailScreen::deleteLine(const db::InvestorTxn& line) {
  if (!container_ || !investor_) return {};
  return deleteInvestorLine(this, *container_, line, *investor_);
}

// Asks first, then deletes. After the wait nothing goes through this, since the page may be gone;
// self, its container and its investor are tested again, and member access runs through self.
QCoro::Task<> InvestorDetailScreen::deleteInvestor() {
  if (!container_ || !investor_) co_return;
  const Strings& s = *container_->read(stringsProvider);
  QPointer<InvestorDetailScreen> self(this);
  auto asking = confirmDialog(this,
                              s[Txt::pastCalcsKeepName] + QStringLiteral("\n\n") +
                                  keyedText(s, "invDeleteWarnLines",
                                            "His khata goes to Trash with him, and the money it moved in Cash & Bank goes back."),
                              s[Txt::deleteInvestorQ], s[Txt::deleteAction]);
  const bool ok = co_await asking;
  if (!ok || !self || !self->container_ || !self->investor_) co_return;
  ProviderContainer& c = *self->container_;
  // Refused, the page stays as it was; the detail goes to the log. Trashed meanwhile, the
  // page turns at once to what it shows for a gone investor.
  bool gone = false;
  if (!runUserWrite(self,
                    [&] {
                      InvestorRepo& repo = c.read(investorRepoProvider);
                      try {
                        // Reads the row again, so the deletion starts from what is stored now and
                        // not from the watched copy; that copy serves if no row is found.
                        repo.deleteInvestor(repo.getInvestor(self->id_).value_or(*self->investor_), toolsActor());
                      } catch (const RowGone&) {
                        // Caught inside the write, so a row already gone isn't handled as a failed
                        // write and the code after it can react.
                        gone = true;
                      }
                    },
                    QStringLiteral("delete investor")))
    co_return;
  if (gone) {
    self->investor_.reset();
    self->scheduleRender();
    co_return;
  }
  // Closing comes last: the sync request and the note are still given the page.
  requestSync(c, self);
  showSnack(self, s[Txt::apDeleted]);
  closeWalletPage(self);
}

// Sums up the days chosen in the filter. render() adds it when at least one end of the range is
// set and the lines tab is open. The band starts without a parent and is handed to the card at the
// end.
QWidget* InvestorDetailScreen::periodBand(const Strings& s) {
  auto* band = new QWidget;
  auto* bl = new QVBoxLayout(band);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(6);
  {
    // The window's days, behind a calendar mark.
    auto* days = new QWidget(band);
    auto* dl = new QHBoxLayout(days);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(8);
    auto* mark = new QLabel(days);
    mark->setObjectName(QStringLiteral("invPeriodMark"));
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/calendar_month"), 16, sky().accent, devicePixelRatioF()));
    mark->setFixedSize(18, 18);
    dl->addWidget(mark, 0, Qt::AlignVCenter);
    auto* summary = new AutoText(
        controls::labelContent(investorDateSummary(s, filter_.from, filter_.to), fontPx(13, 700), sky().ink, 1), days);
    summary->setObjectName(QStringLiteral("invPeriodDays"));
    dl->addWidget(summary, 1);
    bl->addWidget(days);
  }
  const InvestorPeriod p = period();
  // An empty period says so in words instead of showing three zeros. The count ignores the
  // filter's other conditions, so the band can show figures while those leave the list empty.
  if (p.lineCount == 0) {
    bl->addWidget(new AutoText(controls::labelContent(keyedText(s, "invPeriodNothing", "Nothing moved in these dates"),
                                                      fontPx(12.5), sky().muted, 2),
                               band));
  } else {
    auto* row = new QWidget(band);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    const auto figure = [&](const char* key, const char* fallback, qint64 v, const QColor& ink) {
      auto* col = new QWidget(row);
      auto* cl = new QVBoxLayout(col);
      cl->setContentsMargins(0, 0, 0, 0);
      cl->setSpacing(2);
      cl->addWidget(new AutoText(controls::labelContent(keyedText(s, key, fallback), fontPx(11), sky().muted, 1), col));
      cl->addWidget(new AutoText(controls::labelContent(formatPaisa(v, currency_), fontPx(14, 800), ink, 1), col));
      rl->addWidget(col, 1);
    };
    figure("invPeriodMoneyIn", "Money in", p.moneyInPaisa, money().positive);
    figure("invPeriodProfitGiven", "Profit given", p.profitAddedPaisa, sky().ink);
    figure("invPeriodMoneyOut", "Money out", p.moneyOutPaisa, money().negative);
    bl->addWidget(row);
  }
  auto* card = new CalcCard(band, QMargins(14, 10, 14, 10), {}, QMargins(0, 0, 0, 10), top_);
  card->setObjectName(QStringLiteral("invPeriodBand"));
  return card;
}

// Writes the difference as one signed line. Stored 5,000,000 against lines of 3,000,000 adds a
// correction of 2,000,000; if the lines' capital is zero the same difference goes in as starting
// money. The difference is worked out anew at the click, because the watch may have brought lines
// since the banner was drawn.
void InvestorDetailScreen::writeMissingLine() {
  if (!container_ || !investor_ || busy_) return;
  const qint64 diff = mismatch();
  const auto biz = toolsBusinessOf(*container_);
  if (!biz || diff == 0) return;
  // Blocks the menus and a second write until the end. The catch below doesn't rethrow, so the
  // reset is reached after a failed write too.
  busy_ = true;
  try {
    InvestorRepo& repo = container_->read(investorRepoProvider);
    const db::Investor row = repo.getInvestor(id_).value_or(*investor_);
    repo.addTxn(toolsActor(), diff, *biz, row,
                totals_.capitalPaisa != 0 ? InvestorTxnKind::adjust : InvestorTxnKind::opening, now());
    requestSync(*container_, this);
  } catch (const std::exception& e) {
    showRefusalOrFailure(this, e, QStringLiteral("investor mending line"));
  }
  busy_ = false;
  scheduleRender();
}

// Rebuilds the top column and the khata column from the current state, while the lists, their
// models and the scroll area stay. It returns early twice: when the page is locked or has no
// investor, and on the details tab, which has no use for the filter bar and the empty-list
// messages.
void InvestorDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  // Set before the lists repaint, because both delegates read this member through a pointer.
  currency_ = toolsCurrency(*container_);
  paintCanvas(this);
  bar_->retheme();
  clearColumn(topColumn_);
  locked_ = !toolsAllowed(*container_);
  if (locked_ || !investor_) {
    bar_->setTitle(s[Txt::investor]);
    list_->hide();
    details_->hide();
    khataTop_->hide();
    calcHead_->hide();
    calcs_->hide();
    topColumn_->addSpacing(80);
    if (locked_) {
      topColumn_->addWidget(toolsNotAllowedBody(s, top_));
    } else if (loaded_) {
      // Reached once the first read is in. Before that the page stays empty, so a slow load isn't
      // taken for a deletion.
      auto c = controls::labelContent(s[Txt::apDeleted], fontPx(15, 600), sky().muted, 2);
      c.align = Qt::AlignCenter;
      auto* t = new AutoText(c, top_);
      t->setObjectName(QStringLiteral("invDetailDeleted"));
      topColumn_->addWidget(t);
    }
    return;
  }
  list_->setVisible(tab_ == 0);
  details_->setVisible(tab_ == 1);
  khataTop_->setVisible(tab_ == 0);
  clearColumn(khataColumn_);
  // Below his lines, in the same scroll: the saved calculations he was in.
  const int calcCount = calcModel_->rowCount();
  // Shown on the lines tab alone, and not without rows, so no heading stands over an empty list.
  calcHead_->setVisible(tab_ == 0 && calcCount > 0);
  calcs_->setVisible(tab_ == 0 && calcCount > 0);
  calcHead_->setText(keyedText(s, "invCalcHeAppears", "Calculations he was in"));
  calcHead_->setFont(fontPx(13.5, 800));
  {
    QPalette hp = calcHead_->palette();
    hp.setColor(QPalette::WindowText, sky().ink);
    calcHead_->setPalette(hp);
  }
  calcs_->viewport()->update();
  const db::Investor& inv = *investor_;
  bar_->setTitle(inv.name());
  // The same rule as in investorCapitalMismatch(): the ledger counts once it has a line, and until
  // then the stored amount does.
  const qint64 capital = totals_.lines > 0 ? totals_.capitalPaisa : inv.amountPaisa();

  // Who he is: his avatar and name, the shop name and the phone (a tap dials it), with
  // the WhatsApp and call doors.
  const QString shop = inv.shopName().value_or(QString()).trimmed();
  const QString phone = inv.phone().value_or(QString()).trimmed();
  // A blank WhatsApp number falls back to the phone, so the chat button is missing just when both
  // are blank.
  const QString wa = inv.whatsapp().value_or(QString()).trimmed().isEmpty() ? phone : inv.whatsapp()->trimmed();
  {
    auto* row = new QWidget(top_);
    row->setObjectName(QStringLiteral("invHero"));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(4, 0, 4, 8);
    rl->setSpacing(12);
    auto* avatar = new AvatarCircle(inv.name(), 24, std::nullopt, row);
    avatar->setObjectName(QStringLiteral("invHeroAvatar"));
    rl->addWidget(avatar, 0, Qt::AlignTop);
    auto* who = new QWidget(row);
    auto* wl = new QVBoxLayout(who);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->setSpacing(2);
    auto* name = new AutoText(controls::labelContent(inv.name(), fontPx(16, 800), sky().ink, 2), who);
    name->setObjectName(QStringLiteral("invHeroName"));
    wl->addWidget(name);
    if (!shop.isEmpty()) {
      auto* shopText = new AutoText(controls::labelContent(shop, fontPx(13), sky().muted, 2), who);
      shopText->setObjectName(QStringLiteral("invHeroShop"));
      wl->addWidget(shopText);
    }
    QPointer<InvestorDetailScreen> self(this);
    if (!phone.isEmpty()) {
      auto* phoneBtn = new QPushButton(phone, who);
      phoneBtn->setObjectName(QStringLiteral("invHeroPhone"));
      phoneBtn->setFlat(true);
      phoneBtn->setCursor(Qt::PointingHandCursor);
      phoneBtn->setFont(fontPx(13, 600));
      phoneBtn->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; background: transparent; }")
                                  .arg(sky().primary.name()));
      connect(phoneBtn, &QPushButton::clicked, this, [self, phone] {
        if (self) spawn(dialPhone(phone), self, QStringLiteral("investor call"));
      });
      wl->addWidget(phoneBtn, 0, Qt::AlignLeft);
    }
    rl->addWidget(who, 1);
    // Round icon doors, named for screen readers: a worded button would push the row
    // past a phone-wide window.
    const auto roundDoor = [row](const QString& objectName, const QString& icon, const QColor& ink, const QString& name) {
      auto* b = new QPushButton(row);
      b->setObjectName(objectName);
      b->setFixedSize(40, 40);
      b->setCursor(Qt::PointingHandCursor);
      b->setIcon(QIcon(IconRegistry::pixmap(icon, 20, ink, 2.0)));
      b->setIconSize(QSize(20, 20));
      b->setAccessibleName(name);
      b->setToolTip(name);
      QColor tint = ink;
      tint.setAlphaF(0.14f);
      b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 20px; }")
                           .arg(tint.name(QColor::HexArgb)));
      return b;
    };
    if (!wa.isEmpty()) {
      auto* b = roundDoor(QStringLiteral("invHeroWhatsapp"), QStringLiteral("round/chat"), QColor(0x25, 0xD3, 0x66),
                          QStringLiteral("WhatsApp"));
      connect(b, &QPushButton::clicked, this, [self, wa] {
        if (self) spawn(openWhatsApp(wa), self, QStringLiteral("investor whatsapp"));
      });
      rl->addWidget(b, 0, Qt::AlignTop);
    }
    if (!phone.isEmpty()) {
      auto* b = roundDoor(QStringLiteral("invHeroCall"), QStringLiteral("round/phone"), sky().primary, s[Txt::call]);
      connect(b, &QPushButton::clicked, this, [self, phone] {
        if (self) spawn(dialPhone(phone), self, QStringLiteral("investor call"));
      });
      rl->addWidget(b, 0, Qt::AlignTop);
    }
    topColumn_->addWidget(row);
  }

  // The stored capital and the ledger disagree: offer the one line that mends it.
  if (mismatch() != 0) {
    // mismatch() is zero without lines, so an investor with just a stored amount doesn't get this
    // banner.
    auto* banner = new QWidget;
    auto* bl = new QVBoxLayout(banner);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(6);
    bl->addWidget(new AutoText(controls::labelContent(keyedText(s, "invOpeningMissing", "Starting money is not in his khata"),
                                                      fontPx(14, 800), sky().warn, 2),
                               banner));
    bl->addWidget(new AutoText(
        controls::labelContent(fill(keyedText(s, "invOpeningMissingSub",
                                              "His khata adds up to {a}, but his investment says {b}. Write the difference as one line?"),
                                    {{QStringLiteral("{a}"), formatPaisa(totals_.capitalPaisa, currency_)},
                                     {QStringLiteral("{b}"), formatPaisa(inv.amountPaisa(), currency_)}}),
                               fontPx(12.5), sky().ink, 4),
        banner));
    auto* fix = new QPushButton(keyedText(s, "invWriteOpening", "Write it now"), banner);
    fix->setObjectName(QStringLiteral("invWriteOpening"));
    fix->setProperty("qirvaneButton", QStringLiteral("filled"));
    fix->setEnabled(!busy_);
    connect(fix, &QPushButton::clicked, this, [this] { writeMissingLine(); });
    bl->addWidget(fix, 0, Qt::AlignLeft);
    auto* card = new CalcCard(banner, QMargins(14, 12, 14, 12), {}, QMargins(0, 0, 0, 10), top_);
    card->setObjectName(QStringLiteral("invDriftBanner"));
    topColumn_->addWidget(card);
  }

  // Capital, share and the profit figures.
  QList<HeroStat> stats = {{keyedText(s, "invProfitAdded", "Profit added"), formatPaisa(totals_.profitAddedPaisa, currency_)},
                           {keyedText(s, "invProfitPaid", "Profit paid"), formatPaisa(totals_.profitPaidPaisa, currency_)},
                           {keyedText(s, "invProfitToPay", "Profit to pay"), formatPaisa(profitToPayOf(totals_), currency_),
                            profitToPayOf(totals_) != 0 ? money().negative : sky().muted}};
  // Left out when the business has no capital, as a share of nothing has no meaning. With 30,000
  // of 120,000 he holds a quarter, so the text speaks of 25 percent.
  const QString share =
      totalCapital_ > 0
          ? fill(keyedText(s, "invShareOfAll", "{p}% share"),
                 {{QStringLiteral("{p}"), percentText(capitalShareBp(capital, totalCapital_))}})
          : QString();
  auto* hero = new CalcHero(s[Txt::investmentAmount], capital, nullptr, currency_, stats, share, false, top_);
  hero->setObjectName(QStringLiteral("invBalanceCard"));
  hero->setTinted(capital != 0);
  topColumn_->addWidget(hero);
  topColumn_->addSpacing(10);
  if (tab_ == 0 && (filter_.from || filter_.to)) topColumn_->addWidget(periodBand(s));
  topColumn_->addWidget(moneyButtons(s));
  topColumn_->addSpacing(6);
  auto* tabs = new CalcSegmented({SegmentOption{QString(), keyedText(s, "invTabKhata", "Khata"), 0},
                                  SegmentOption{QString(), s[Txt::details], 1}},
                                 tab_, [this](const QVariant& v) { setTab(v.toInt()); }, top_);
  tabs->setObjectName(QStringLiteral("invTabs"));
  topColumn_->addWidget(tabs);
  topColumn_->addSpacing(8);
  filterButton_->setCount(filter_.activeCount());
  // The cast rests on the constructor, which gives details_ a QVBoxLayout.
  auto* detailsColumn = static_cast<QVBoxLayout*>(details_->layout());
  clearColumn(detailsColumn);
  if (tab_ == 1) {
    QWidget* tab = investorDetailsTab(*container_, s, inv, currency_, details_);
    detailsColumn->addWidget(tab);
    // The tab is built just while it is open and cleared by the next render. A widget added under
    // a parent already on screen stays hidden until shown, so this makes it appear at once.
    tab->show();
    return;
  }
  // Tells how much the filter hides, such as 3 of 12, and offers the way back. With no lines at
  // all there is nothing to hide, and the message further down covers that.
  if (!allLines_.isEmpty() && filter_.active()) {
    auto* bar = new QWidget(khataTop_);
    bar->setObjectName(QStringLiteral("invShowingBar"));
    auto* sl = new QHBoxLayout(bar);
    sl->setContentsMargins(4, 0, 0, 4);
    auto* showing = new AutoText(
        controls::labelContent(fill(keyedText(s, "invShowingLines", "Showing {n} of {m}"),
                                    {{QStringLiteral("{n}"), QString::number(model_->rowCount())},
                                     {QStringLiteral("{m}"), QString::number(allLines_.size())}}),
                               fontPx(12.5, 600), sky().muted, 1),
        bar);
    showing->setObjectName(QStringLiteral("invShowingText"));
    sl->addWidget(showing, 1);
    auto* clear = new QPushButton(s[Txt::clear], bar);
    clear->setObjectName(QStringLiteral("invLineFilterClear"));
    clear->setProperty("qirvaneButton", QStringLiteral("text"));
    connect(clear, &QPushButton::clicked, this, [this] { setFilter(InvestorTxnFilter{}); });
    sl->addWidget(clear);
    khataColumn_->addWidget(bar);
    if (model_->rowCount() == 0) {
      auto c = controls::labelContent(keyedText(s, "invNoLinesMatch", "No entries match these filters"), fontPx(13),
                                      sky().muted, 2);
      c.align = Qt::AlignCenter;
      auto* none = new AutoText(c, khataTop_);
      none->setObjectName(QStringLiteral("invNoLinesMatch"));
      khataColumn_->addSpacing(12);
      khataColumn_->addWidget(none);
    }
  }
  if (allLines_.isEmpty()) {
    auto c = controls::labelContent(keyedText(s, "invNoLines", "Nothing yet") + QStringLiteral("\n") +
                                        keyedText(s, "invNoLinesSub", "Write his starting money, or what he gave and took."),
                                    fontPx(13), sky().muted, 4);
    c.align = Qt::AlignCenter;
    khataColumn_->addSpacing(20);
    khataColumn_->addWidget(new AutoText(c, khataTop_));
  }
  list_->viewport()->update();
}

QWidget* InvestorDetailScreen::moneyButtons(const Strings& s) {
  auto* box = new QWidget(top_);
  box->setObjectName(QStringLiteral("invMoneyButtons"));
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 4);
  grid->setSpacing(8);
  struct Door {
    const char* name;
    const char* key;
    const char* fallback;
    const char* icon;
    InvestorTxnKind kind;
    int filled;  // 1 money in, -1 money out, 0 outlined
  };
  static const Door doors[] = {
      {"invBtnReceived", "invBtnReceived", "Received", "round/south_west", InvestorTxnKind::investIn, 1},
      {"invBtnGave", "invBtnGave", "Gave", "round/north_east", InvestorTxnKind::profitPay, -1},
      {"invBtnAddProfit", "invBtnAddProfit", "Add profit", "round/trending_up", InvestorTxnKind::profitAdd, 0},
      {"invBtnKeepProfit", "invBtnKeepProfit", "Profit → Investment", "round/refresh", InvestorTxnKind::profitToInvest, 0},
  };
  int i = 0;
  for (const Door& d : doors) {
    auto* b = new QPushButton(keyedText(s, d.key, d.fallback), box);
    b->setObjectName(QString::fromLatin1(d.name));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    const QColor ink = d.filled > 0 ? money().positive : d.filled < 0 ? money().negative : sky().ink;
    // On a filled button the ink is the background, so the icon must be white to be seen.
    b->setIcon(QIcon(IconRegistry::pixmap(QString::fromLatin1(d.icon), 18, d.filled ? QColor(Qt::white) : ink, 2.0)));
    b->setStyleSheet(d.filled ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; "
                                               "font-weight: 700; padding: 6px 10px; }")
                                    .arg(ink.name())
                              : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                               "border-radius: 12px; font-weight: 700; padding: 6px 10px; }")
                                    .arg(sky().card.name(), ink.name(), sky().line.name()));
    const InvestorTxnKind kind = d.kind;
    connect(b, &QPushButton::clicked, this, [this, kind] { openMoney(kind); });
    // Two to a row: doors 0 and 1 land in row 0, doors 2 and 3 in row 1.
    grid->addWidget(b, i / 2, i % 2);
    ++i;
  }
  return box;
}

// Opens the money page for a new line, or for editing when existing is given; the line's menu uses
// the second way.
void InvestorDetailScreen::openMoney(InvestorTxnKind kind, std::optional<db::InvestorTxn> existing) {
  if (!container_ || !investor_ || locked_) return;
  // The watched lines redraw the page after a save; the answer is not needed.
  spawn([](QPointer<QWidget> self, db::Investor who, InvestorTxnKind k,
           std::optional<db::InvestorTxn> line) -> QCoro::Task<> {
    auto run = openInvestorMoney(self, std::move(who), k, std::move(line));
    co_await run;
  }(this, *investor_, kind, std::move(existing)), this, QStringLiteral("investor money"));
}

// The page gets just the investor's id from the route and loads the rest through its own watches,
// so a path is enough to open it.
void registerInvestorDetailScreen(ProviderContainer& container) {
  registerOwnerToolScreen(container, QStringLiteral("InvestorDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new InvestorDetailScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
