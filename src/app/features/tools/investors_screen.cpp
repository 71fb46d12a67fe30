/*
 * Lists a business's investors under a totals card, with search, a filter and a statement menu.
 * follow watches the current business in the background and stores each delivered book;
 * refreshRows turns book, search text and filter into model rows, and render draws the card, count
 * and empty state. The row delegate draws straight from the model and from ctx_, a small context
 * shared by pointer with the screen. After a change of book, search or filter, refreshRows has to
 * run before the render, because render takes the row count from the model.
 */
#include "features/tools/investors_screen.h"
#include "core/l10n/count_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/pdf/pdf_present.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/avatar_paint.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/account/reveal_gate.h"
#include "features/tools/investor_filter_pages.h"
#include "features/tools/investor_statement.h"
#include "features/common/money/tools_support.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/money_screen_kit.h"
#include "features/tools/tools_hub_screen.h"

namespace qirvane {

namespace {
constexpr int kInvestorRowHeight = 78;
// Extra height for the last row only, so that its card can be scrolled clear of the add button
// lying over the foot of the list. sizeHint adds it and paint takes it off again.
constexpr int kFootRoom = 84;
}  // namespace

// Both pointers are borrowed. The screen changes the context in place, so the delegate sees new
// values at the next paint without being told.
InvestorRowDelegate::InvestorRowDelegate(const InvestorRowContext* ctx,
                                         const WatchedListModel<InvestorListRow>* model, QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {}

// A middle row without a shop name is 78 high; a last row with one is 78 + 16 + 84 = 178.
QSize InvestorRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto& r = model_->rowAt(index.row());
  const int h = kInvestorRowHeight + (r.shopName.isEmpty() ? 0 : 16);
  return {option.rect.width(), h + (index.row() == model_->rowCount() - 1 ? kFootRoom : 0)};
}

// The order matters: a working investor is called shopkeeper even when profit is due to him. paint
// repeats this choice to decide the ink, so the two must change together.
QString InvestorRowDelegate::subLine(const Strings& s, const InvestorListRow& r, const QString& currency) {
  if (r.working) return s[Txt::shopkeeper];
  if (r.profitToPayPaisa != 0)
    return keyedText(s, "invProfitToPay", "Profit to pay") + QStringLiteral(": ") + formatPaisa(r.profitToPayPaisa, currency);
  return s[Txt::sleepingPartner];
}

// Gives a line only to figures that are not zero. The last value of an entry is its index into the
// inks in paint: money in 5000, money out 0 and profit 200 give two lines, with roles 0 and 2.
QList<InvestorRowDelegate::PeriodLine> InvestorRowDelegate::periodLines(const Strings& s, const InvestorListRow& r) {
  QList<PeriodLine> out;
  const InvestorPeriod& p = r.period;
  // An empty answer makes paint draw a dash. Lines may exist and still sum to zero in the three
  // figures, hence the second test.
  if (p.lineCount == 0 || (p.moneyInPaisa == 0 && p.moneyOutPaisa == 0 && p.profitAddedPaisa == 0)) return out;
  if (p.moneyInPaisa != 0) out.append({keyedText(s, "invPeriodMoneyIn", "In"), p.moneyInPaisa, 0});
  if (p.moneyOutPaisa != 0) out.append({keyedText(s, "invPeriodMoneyOut", "Out"), p.moneyOutPaisa, 1});
  if (p.profitAddedPaisa != 0) out.append({keyedText(s, "invCatProfit", "Profit"), p.profitAddedPaisa, 2});
  return out;
}

void InvestorRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  using controls::drawText;
  using controls::fontPx;
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const auto& r = model_->rowAt(index.row());
  // The view hands the same painter to row after row, so the pen and hints set here are undone by
  // the restore at the end.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const int foot = index.row() == model_->rowCount() - 1 ? kFootRoom : 0;
  // Taking the foot off keeps the last card as tall as the others: a plain last row is 78 + 84 =
  // 162 high and its card 162 - 4 - 4 - 84 = 70, the same as 78 - 8 in a middle row.
  const QRect card = option.rect.adjusted(12, 4, -12, -4 - foot);
  QPainterPath path;
  path.addRoundedRect(card, 16, 16);
  p->fillPath(path, (option.state & QStyle::State_MouseOver) ? t.selected : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
  const QRectF avatar(card.left() + 14, card.center().y() - 21, 42, 42);
  paintAvatarCircle(p, avatar, r.name);

  // The figures at the end: capital and share, or what moved within the filter's dates.
  const qreal right = card.right() - 14;
  // The figures are measured and drawn first because the name column gets the width they leave.
  qreal rightW = 0;
  if (ctx_->windowed) {
    const auto lines = periodLines(s, r);
    const QFont labelFont = fontPx(10.5, 500);
    const QFont valueFont = fontPx(12.5, 800);
    if (lines.isEmpty()) {
      rightW = 30;
      drawText(p, QRectF(right - rightW, card.top(), rightW, card.height()), QStringLiteral("\u2014"), fontPx(15, 700),
               t.muted, 1, Qt::AlignRight);
    } else {
      // The column is as wide as its widest line, counted as label, a gap of 6, value and 4 spare.
      // A label of 20 and a value of 60 need 90.
      for (const auto& [label, amount, role] : lines)
        rightW = std::max(rightW, controls::textWidth(label, labelFont) + 6 +
                                      controls::textWidth(formatPaisa(amount, ctx_->currency), valueFont) + 4);
      // Capped at half the card so that long amounts leave room for the name.
      rightW = std::min<qreal>(rightW, card.width() * 0.5);
      const qreal lineH = 19;
      // Centres the stack on the card: three lines are 57 high and start 28.5 above the middle.
      qreal y0 = card.center().y() - lines.size() * lineH / 2;
      // In the order of the roles set by periodLines: in, out, profit.
      const QColor inks[] = {money().positive, money().negative, t.accent};
      for (const auto& [label, amount, role] : lines) {
        const QString value = formatPaisa(amount, ctx_->currency);
        const QColor ink = inks[role];
        const qreal vw = controls::textWidth(value, valueFont) + 4;
        drawText(p, QRectF(right - vw, y0, vw, lineH), value, valueFont, ink, 1, Qt::AlignRight);
        // The label ends 6 before its own value, so labels follow the width of their values and do
        // not form a straight column.
        drawText(p, QRectF(right - rightW, y0, rightW - vw - 6, lineH), label, labelFont, t.muted, 1, Qt::AlignRight);
        y0 += lineH;
      }
    }
  } else {
    const QString amount = formatPaisa(r.capitalPaisa, ctx_->currency);
    // A share needs a total to be a share of; when the book's total capital is not above zero, a
    // plain caption stands in its place.
    const QString share = ctx_->anyCapital ? fill(keyedText(s, "invShareOfAll", "{p}% share"),
                                                  {{QStringLiteral("{p}"), percentText(r.shareBp)}})
                                           : s[Txt::investmentAmount];
    const QFont amountFont = fontPx(15, 800);
    const QFont shareFont = fontPx(11.5, 500);
    rightW = std::min<qreal>(card.width() * 0.42, std::max(controls::textWidth(amount, amountFont),
                                                           controls::textWidth(share, shareFont)) + 4);
    drawText(p, QRectF(right - rightW, card.center().y() - 22, rightW, 24), amount, amountFont, t.ink, 1, Qt::AlignRight);
    drawText(p, QRectF(right - rightW, card.center().y() + 2, rightW, 20), share, shareFont, t.muted, 1, Qt::AlignRight);
  }

  // Name, shop name and the line under them.
  const qreal x = avatar.right() + 12;
  // For a row 360 wide starting at 0, right is 333 and x is 80; with figures 100 wide the name
  // gets 333 - 100 - 12 - 80 = 141.
  const qreal w = right - rightW - 12 - x;
  qreal y = card.top() + 14;
  drawText(p, QRectF(x, y, w, 22), r.name, fontPx(15, 800), t.ink);
  y += 22;
  if (!r.shopName.isEmpty()) {
    drawText(p, QRectF(x, y, w, 18), r.shopName, fontPx(12), t.muted);
    y += 17;
  }
  // True in exactly the case where subLine answers with the profit to pay, so only that text is
  // bold and in the negative colour.
  const bool owed = !r.working && r.profitToPayPaisa != 0;
  drawText(p, QRectF(x, y, w, 20), subLine(s, r, ctx_->currency), fontPx(12, owed ? 700 : 500),
           owed ? money().negative : t.muted);
  p->restore();
}

InvestorsScreen::InvestorsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("InvestorsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  filterButton_ = new WalletFilterButton(0, [this] { openFilter(); }, bar_);
  filterButton_->setObjectName(QStringLiteral("invFilterButton"));
  bar_->actions()->addWidget(filterButton_);
  QToolButton* paper = bar_->addAction(QStringLiteral("invStatementButton"), QStringLiteral("round/download"), QString());
  connect(paper, &QToolButton::clicked, this, &InvestorsScreen::openPaperMenu);
  QToolButton* split = bar_->addAction(QStringLiteral("invSplitButton"), QStringLiteral("outlined/pie_chart"), QString());
  connect(split, &QToolButton::clicked, this,
          [] { AppRouter::instance().pushLocation(QStringLiteral("/tools/investor-profit")); });
  // The locked body and the content are both built once and share the screen's layout; render
  // shows one and hides the other.
  lockedBody_ = new QWidget(this);
  auto* ll = new QVBoxLayout(lockedBody_);
  ll->addStretch(1);
  ll->addWidget(toolsNotAllowedBody(*container.read(stringsProvider), lockedBody_));
  ll->addStretch(1);

  content_ = new QWidget(this);
  card_ = new BalanceHeroCard({}, content_);
  card_->setObjectName(QStringLiteral("invTotalsCard"));
  search_ = new QLineEdit(content_);
  search_->setObjectName(QStringLiteral("invSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 18, sky().muted, 2)),
                     QLineEdit::LeadingPosition);
  // Rows first, then the render, which reads the new row count for the count label and the empty
  // box.
  connect(search_, &QLineEdit::textChanged, this, [this] {
    refreshRows();
    scheduleRender();
  });
  count_ = new QLabel(content_);
  count_->setObjectName(QStringLiteral("invCount"));
  count_->setTextFormat(Qt::PlainText);
  // Elided text must not hold the label narrow: it takes the row's free width.
  count_->setMinimumWidth(1);
  count_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The label's width comes from the layout, so its text has to be cut again whenever it is
  // resized; eventFilter does that.
  count_->installEventFilter(this);
  clear_ = new QPushButton(content_);
  clear_->setObjectName(QStringLiteral("invFilterReset"));
  clear_->setProperty("qirvaneButton", QStringLiteral("text"));
  clear_->setCursor(Qt::PointingHandCursor);
  // Puts back only the filter; the search text stays as typed.
  connect(clear_, &QPushButton::clicked, this, [this] { setFilter(InvestorListFilter{}); });
  // The empty list's box: a large grey handshake over the text.
  empty_ = new QWidget(content_);
  empty_->setObjectName(QStringLiteral("invEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(16, 0, 16, 0);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setObjectName(QStringLiteral("invEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignCenter);
  message_ = new QLabel(empty_);
  message_->setObjectName(QStringLiteral("invMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(emptyIcon_);
  emptyColumn->addWidget(message_);
  emptyColumn->addStretch(1);
  list_ = newPaintedList(content_, false, true);
  list_->setObjectName(QStringLiteral("invList"));
  // No source is passed in: refreshRows hands over the rows. The model itself answers only the
  // accessible text, since the delegate reads whole rows through rowAt.
  model_ = new WatchedListModel<InvestorListRow>(
      nullptr, [](const InvestorListRow& r) { return r.id; },
      [](const InvestorListRow& r, int role) { return role == Qt::AccessibleTextRole ? QVariant(r.name) : QVariant(); },
      this);
  list_->setModel(model_);
  list_->setItemDelegate(new InvestorRowDelegate(&ctx_, model_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) AppRouter::instance().pushLocation(QStringLiteral("/tools/investor/") + model_->rowAt(i.row()).id);
  });

  // The list, the empty box and the button column share one grid cell and so lie on top of one
  // another.
  auto* listHost = new QWidget(content_);
  auto* grid = new QGridLayout(listHost);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(list_, 0, 0);
  grid->addWidget(empty_, 0, 0);
  auto* bottom = new QWidget(listHost);
  auto* column = new QVBoxLayout(bottom);
  column->setContentsMargins(16, 0, 16, 16);
  auto* fab = new ScrollTopFab(list_->verticalScrollBar(), QStringLiteral("inv-top"), bottom);
  column->addWidget(fab, 0, Qt::AlignRight);
  add_ = new QPushButton(bottom);
  add_->setObjectName(QStringLiteral("invAddButton"));
  add_->setProperty("qirvaneButton", QStringLiteral("filled"));
  add_->setMinimumHeight(48);
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this,
          [] { AppRouter::instance().pushLocation(QStringLiteral("/tools/investor/new")); });
  column->addWidget(add_, 0, Qt::AlignRight);
  // Bottom alignment gives the overlay just its own height, leaving the list above it open to
  // clicks, and raise keeps it in front of the list.
  grid->addWidget(bottom, 0, 0, Qt::AlignBottom);
  bottom->raise();

  auto* top = new QVBoxLayout;
  top->setContentsMargins(12, 4, 12, 6);
  top->setSpacing(8);
  top->addWidget(card_);
  top->addWidget(search_);
  auto* countRow = new QHBoxLayout;
  countRow->setContentsMargins(0, 0, 0, 0);
  countRow->addWidget(count_, 1);
  countRow->addWidget(clear_);
  top->addLayout(countRow);
  auto* cl = new QVBoxLayout(content_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(0);
  cl->addLayout(top);
  cl->addWidget(listHost, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(lockedBody_, 1);
  l->addWidget(content_, 1);

  redrawOnToolsInputs(this, container);
  // Another active business needs a new watch, while hiding balances below only changes how the
  // same data is drawn.
  container.listen(activeBusinessIdProvider, this, [this](auto&) {
    follow();
    scheduleRender();
  });
  container.listen(balancesHiddenProvider, this, [this](auto&) { scheduleRender(); });
  // Has to wait until the search field, model and list exist, because follow calls refreshRows,
  // which uses all three.
  follow();
  scheduleRender();
}

InvestorsScreen::~InvestorsScreen() = default;

// Can be called repeatedly: with the same business and a running watch it does nothing. Otherwise
// it starts again from an empty book.
void InvestorsScreen::follow() {
  if (!container_) return;
  const auto biz = toolsBusinessOf(*container_);
  if (biz == biz_ && watch_) return;
  biz_ = biz;
  // The old watch, book and rows are dropped before the new watch starts, so the former business's
  // investors do not stay on screen while the new book is being read.
  watch_.reset();
  book_ = {};
  loaded_ = false;
  refreshRows();
  // Without a business there is nothing to watch; the list stays empty until follow finds one.
  if (!biz) return;
  watch_ = container_->read(dbProvider).watchInBackground<InvestorListBook>(investorListBookQuery(*biz));
  watch_->listen(this, [this](const InvestorListBook& book) {
    book_ = book;
    loaded_ = true;
    refreshRows();
    scheduleRender();
  });
}

// Sets the context together with the rows, as the delegate draws from both.
void InvestorsScreen::refreshRows() {
  ctx_.anyCapital = book_.totalCapitalPaisa > 0;
  // One bound is enough: a filter with only a start date already switches the rows and the card to
  // period figures.
  ctx_.windowed = filter_.from || filter_.to;
  model_->setRows(investorListRows(book_, search_->text(), filter_));
  // The context lies outside the model, so a row whose data did not change still needs repainting
  // when the context did.
  list_->viewport()->update();
}

void InvestorsScreen::setFilter(const InvestorListFilter& filter) {
  // An unchanged filter stops here, which saves rebuilding the rows for nothing.
  if (filter == filter_) return;
  filter_ = filter;
  refreshRows();
  scheduleRender();
}

// Takes the same book, search text and filter as refreshRows, so the statement follows what the
// user has narrowed the list to.
QList<db::Investor> InvestorsScreen::shownInvestors() const { return investorsShown(book_, search_->text(), filter_); }

void InvestorsScreen::openFilter() {
  // The filter page can outlast this call, so the coroutine gets a weak pointer and its own copy
  // of the filter, and the callback checks the pointer before each use.
  QPointer<InvestorsScreen> self(this);
  // Every change applies at once; the sheet's answer is not used.
  spawn([](QPointer<InvestorsScreen> self, InvestorListFilter filter) -> QCoro::Task<> {
    auto shown = showInvestorListFilterPage(self, filter, [self](const InvestorListFilter& f) {
      if (self) self->setFilter(f);
    });
    co_await shown;
  }(self, filter_), this, QStringLiteral("investor list filter"));
}

void InvestorsScreen::openPaperMenu() {
  if (!container_ || locked_) return;
  const Strings& s = *container_->read(stringsProvider);
  QPointer<InvestorsScreen> self(this);
  // Shared by the menu's actions and captured by value, as they run after this function has
  // returned. The investors and the filter are read at the tap, not when the menu opens.
  const auto run = [self](bool asPng) {
    if (!self || !self->container_) return;
    spawn(shareAllInvestorsStatement(self.data(), self->container_, self->shownInvestors(), self->filter_, asPng),
          self, QStringLiteral("all investors statement"));
  };
  SheetAction all{QStringLiteral("outlined/description"), keyedText(s, "invEveryone", "All investors"), std::nullopt,
                  [run] { run(false); }, {}, false, QStringLiteral("invPaperAll")};
  if (toolsAllowed(*container_))
    all.trailing << SheetTrailing{QStringLiteral("round/tune"), [] {
      AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=statement_investor"));
    }, s[Txt::customize]};
  // Does the same as tapping the row itself: both send the PDF. The image choice below is added
  // only where PNG output is supported.
  all.trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"), [run] { run(false); }, s[Txt::sendAsPdf]};
  if (pdf::docPngSupported())
    all.trailing << SheetTrailing{QStringLiteral("outlined/photo_library"), [run] { run(true); }, s[Txt::sendAsImage]};
  spawn(showActionSheet(this, {all}), this, QStringLiteral("investors paper menu"));
}

void InvestorsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  // Stored for openPaperMenu, which does nothing while the screen is locked.
  locked_ = !toolsAllowed(*container_);
  lockToolsBar(bar_, locked_, QStringLiteral("Investors"));
  // The bar's buttons were made with empty tooltips. They are found by object name and given their
  // text here, so it follows the current language.
  if (auto* b = bar_->findChild<QToolButton*>(QStringLiteral("invSplitButton")))
    b->setToolTip(textOr(s.extraTexts(), QStringLiteral("invProfitSplitTool"), s[Txt::investorProfit]));
  lockedBody_->setVisible(locked_);
  content_->setVisible(!locked_);
  // While locked, the card and the list are left as they were, since their parent is hidden.
  if (locked_) return;
  // The currency enters the context here and not in refreshRows, so the rows need the repaint at
  // the end of render to show a new one.
  ctx_.currency = toolsCurrency(*container_);

  // The search text is not passed in, so typing in the search field narrows the list but leaves
  // the card's totals alone.
  const InvestorListTotals totals = investorListTotals(book_, filter_);
  const bool windowed = filter_.from || filter_.to;
  // The two small figures are shown as sizes, so -1500 becomes 1500. The main amount keeps its
  // sign.
  const auto size = [](qint64 v) { return v < 0 ? -v : v; };
  BalanceHeroCard::Options o;
  o.icon = QStringLiteral("outlined/handshake");
  o.currency = ctx_.currency;
  // With dates set, the card changes to what moved between them. The stats keep their keys in both
  // modes, so invTotalProfitToPay holds money out here and profit to pay otherwise.
  if (windowed) {
    o.title = keyedText(s, "invPeriodMoneyIn", "Money in");
    o.amountPaisa = totals.period.moneyInPaisa;
    o.stats = {BalanceHeroStat{QStringLiteral("round/north_east"), keyedText(s, "invPeriodProfitGiven", "Total profit given"),
                               size(totals.period.profitAddedPaisa), QStringLiteral("invTotalProfitGiven"), QString()},
               BalanceHeroStat{QStringLiteral("round/south_west"), keyedText(s, "invPeriodMoneyOut", "Money out"),
                               size(totals.period.moneyOutPaisa), QStringLiteral("invTotalProfitToPay"), QString()}};
    o.footText = keyedText(s, "invPeriodOnly", "Only what moved in these dates") + QStringLiteral(" \u00b7 ") +
                 investorDateSummary(s, filter_.from, filter_.to);
    o.footIcon = QStringLiteral("outlined/event");
  } else {
    o.title = textOr(s.extraTexts(), QStringLiteral("invTotalCapitalCard"), QStringLiteral("Total investment"));
    o.amountPaisa = totals.capitalPaisa;
    o.stats = {BalanceHeroStat{QStringLiteral("round/north_east"), s[Txt::totalProfitGiven], size(totals.profitAddedPaisa),
                               QStringLiteral("invTotalProfitGiven"), QString()},
               BalanceHeroStat{QStringLiteral("round/south_west"), keyedText(s, "invProfitToPay", "Profit to pay"),
                               size(totals.profitToPayPaisa), QStringLiteral("invTotalProfitToPay"), QString()}};
  }
  o.hidden = container_->read(balancesHiddenProvider).value();
  QPointer<InvestorsScreen> self(this);
  // The card keeps this callback, so it holds the screen weakly and checks the container as well
  // before starting the task.
  o.onToggleHidden = [self] {
    if (self && self->container_)
      spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("investors eye"));
  };
  o.eyeKey = QStringLiteral("invTotalsEye");
  card_->setOptions(o);

  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, sky().onBrand, devicePixelRatioF())));
  add_->setText(s[Txt::addInvestor]);
  const int rows = model_->rowCount();
  count_->setFont(controls::fontPx(13, 600));
  QPalette cp = count_->palette();
  cp.setColor(QPalette::WindowText, t.muted);
  count_->setPalette(cp);
  message_->setPalette(cp);
  count_->setVisible(rows > 0);
  QString countText = countKeyed(s, rows, "invCount", "{n} investor", "{n} investors");
  if (windowed) countText += QStringLiteral(" \u00b7 ") + investorDateSummary(s, filter_.from, filter_.to);
  // The tooltip also serves as the store of the uncut text, so it must be set, along with the
  // font, before elideCount runs.
  count_->setToolTip(countText);
  elideCount();
  clear_->setText(keyedText(s, "invClear", "Clear"));
  clear_->setVisible(rows > 0 && filter_.active());
  filterButton_->setCount(filter_.activeCount());
  if (auto* b = bar_->findChild<QToolButton*>(QStringLiteral("invStatementButton")))
    b->setToolTip(keyedText(s, "invStatement", "Statement"));
  empty_->setVisible(rows == 0);
  message_->setVisible(rows == 0);
  if (rows == 0) {
    emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/handshake"), 64, sky().muted, devicePixelRatioF()));
    message_->setFont(controls::fontPx(14, 500));
    // The two texts are escaped because the tags around them make the label read the whole string
    // as rich text.
    message_->setText(search_->text().trimmed().isEmpty()
                          ? QStringLiteral("<b>") + s[Txt::noInvestorsYet].toHtmlEscaped() + QStringLiteral("</b><br><br>") +
                                s[Txt::investorsEmptyHelp].toHtmlEscaped()
                          : s[Txt::noResults]);
  }
  // Redraws the rows even when the model is unchanged, for a new currency, language or theme.
  list_->viewport()->update();
}

// Cuts from the full text in the tooltip and not from what the label shows, so a label that grows
// wider gets its words back. The width is kept at 1 or more for the time before layout.
void InvestorsScreen::elideCount() {
  const QString full = count_->toolTip();
  count_->setText(count_->fontMetrics().elidedText(full, Qt::ElideRight, std::max(1, count_->width())));
}

bool InvestorsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == count_ && event->type() == QEvent::Resize) elideCount();
  // The event is passed on, so the label still handles its own resize.
  return Screen::eventFilter(watched, event);
}

// Ties the screen's name to a factory; the route's match is not used, and the parent passed in
// owns the new screen.
void registerInvestorsScreen(ProviderContainer& container) {
  registerOwnerToolScreen(container, QStringLiteral("InvestorsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new InvestorsScreen(c, parent);
                 });
}

}  // namespace qirvane
