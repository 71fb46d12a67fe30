/*
 * Builds the top products page once and then refills its cards from a single state whenever data,
 * language or filter changes. Filter changes enter through setFilter, which calls follow to listen
 * for the figures of the new filter; their arrival replaces the state and schedules render. Render
 * only reads that state and decides which cards show, but it calls follow first so that a change
 * of day is noticed. The key kept by follow stops this circle from running endlessly. Readers who
 * are not owners get a refusal and no figures are requested for them.
 */
#include "features/insights/top_products_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/home/home_charts.h"
#include "features/common/home/insight_providers.h"
#include "features/insights/top_products_cards.h"
#include "features/insights/top_products_filter_page.h"
#include "features/insights/top_products_logic.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

// The three small figures under the headline: profit, quantity and products.
class TopHeroStats : public QWidget {
 public:
  explicit TopHeroStats(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("topHeroStats")); }
  // Both lists are read by the same index when painting, so values must be at least as long as
  // captions. An emphasised index of -1 highlights no column.
  void set(QStringList captions, QStringList values, int emphasised) {
    captions_ = std::move(captions);
    values_ = std::move(values);
    emphasised_ = emphasised;
    update();
  }
  const QStringList& values() const { return values_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 34));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    const int n = int(captions_.size());
    // Guards the division below; before the first set call there are no captions.
    if (n == 0) return;
    const qreal w = qreal(width()) / n;
    for (int i = 0; i < n; ++i) {
      // Each column keeps 8 pixels free on either side: at a width of 300 with three captions, a
      // column is 100 wide and its text 84.
      const QRectF col(i * w + 8, 6, w - 16, height() - 12);
      const bool em = i == emphasised_;
      QFont cf = walletFont(10.5, 600);
      p.setFont(cf);
      p.setPen(QColor(255, 255, 255, 190));
      p.drawText(QRectF(col.left(), col.top(), col.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                 QFontMetricsF(cf).elidedText(captions_[i], Qt::ElideRight, col.width()));
      QFont vf = walletFont(em ? 15 : 13, em ? 800 : 700);
      p.setFont(vf);
      p.setPen(QColor(255, 255, 255, em ? 255 : 215));
      p.drawText(QRectF(col.left(), col.top() + 16, col.width(), col.height() - 16), Qt::AlignLeft | Qt::AlignVCenter,
                 QFontMetricsF(vf).elidedText(values_[i], Qt::ElideRight, col.width()));
    }
  }

 private:
  QStringList captions_, values_;
  int emphasised_ = -1;
};

// The strip that names a narrowed filter; a tap opens the filter page.
class TopFunnelBand : public QWidget {
 public:
  explicit TopFunnelBand(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topFunnelBand"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(42);
  }
  std::function<void()> onTap;
  void setText(const QString& text) {
    text_ = text;
    update();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release must fall inside the band, so pressing and then sliding off before letting go
    // does not open the filter.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = sky().primary;
    QColor tint = c;
    tint.setAlphaF(0.10);
    QColor edge = c;
    edge.setAlphaF(0.30);
    p.setPen(QPen(edge, 1));
    p.setBrush(tint);
    // The half-pixel inset puts the one-pixel outline fully inside the widget; on the bare
    // rectangle its outer half would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.drawPixmap(QPointF(12, (height() - 18) / 2.0), IconRegistry::pixmap(QStringLiteral("round/filter_list"), 18, c, devicePixelRatioF()));
    p.drawPixmap(QPointF(width() - 28, (height() - 18) / 2.0),
                 IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 18, c, devicePixelRatioF()));
    const QFont f = walletFont(12.5, 700);
    p.setFont(f);
    p.setPen(c);
    // Leaves 38 pixels for the filter icon and 34 for the chevron. The floor of 0 keeps the width
    // from going negative on a very narrow band.
    const qreal w = std::max(0, width() - 38 - 34);
    p.drawText(QRectF(38, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(text_, Qt::ElideRight, w));
  }

 private:
  QString text_;
};

// Returns a widget without a parent, so whoever calls this has to take ownership of it.
QWidget* topExplainerSheet(const Strings& s) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("topExplainer"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(20, 16, 20, 24);
  l->setSpacing(14);
  auto* title = new QLabel(QStringLiteral("Gross vs Net profit"), w);
  title->setFont(walletFont(18, 800));
  l->addWidget(title);
  // Adds one icon-and-text row to the layout. It captures the locals by reference, which holds
  // because it is called only inside this function.
  auto row = [&](const QString& icon, const QColor& color, const QString& head, const QString& body) {
    auto* r = new QHBoxLayout;
    r->setSpacing(12);
    auto* tile = new QLabel(w);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(IconRegistry::pixmap(icon, 20, color, w->devicePixelRatioF()));
    QColor tint = color;
    tint.setAlphaF(0.16);
    // HexArgb keeps the 16 percent alpha in the style sheet; the default colour name would drop it
    // and give a solid tile.
    tile->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(tint.name(QColor::HexArgb)));
    r->addWidget(tile, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    auto* h = new QLabel(head, w);
    h->setFont(walletFont(14, 800));
    auto* b = new QLabel(body, w);
    b->setWordWrap(true);
    b->setFont(walletFont(13));
    col->addWidget(h);
    col->addWidget(b);
    r->addLayout(col, 1);
    l->addLayout(r);
  };
  row(QStringLiteral("outlined/payments"), money().positive, keyedText(s, "tpRankMoney", ""), keyedText(s, "tpExplainMoney", ""));
  row(QStringLiteral("outlined/numbers"), sky().primary, keyedText(s, "tpRankQty", ""), keyedText(s, "tpExplainQty", ""));
  row(QStringLiteral("outlined/savings"), money().positive, keyedText(s, "tpRankProfit", ""), keyedText(s, "tpExplainProfit", ""));
  return w;
}

// The guarded pointers are taken by value because the coroutine outlives the call that started it,
// and the screen may be destroyed while it waits. Each pointer is therefore tested before use, and
// the screen's again after the wait. An empty answer leaves the filter as it was.
QCoro::Task<> topOpenFilter(QPointer<TopProductsScreen> self, QPointer<ProviderContainer> container) {
  if (!self || !container) co_return;
  auto ask = openTopProductsFilter(self, *container, self->filter());
  const std::optional<TopSalesFilter> r = co_await ask;
  if (!self || !r) co_return;  // an answer after the screen closed is dropped
  self->setFilter(*r);
}

QString topYmd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

// The widgets are built first, then the listeners are attached, then follow runs, since a render
// touches nearly every card. Without an initial filter the screen starts from the default one.
TopProductsScreen::TopProductsScreen(ProviderContainer& container, std::optional<TopSalesFilter> initial, QWidget* parent)
    : Screen(parent), container_(&container), f_(initial.value_or(TopSalesFilter{})) {
  setObjectName(QStringLiteral("TopProductsScreen"));
  page_ = buildInsightPage(this, QStringLiteral("top"));
  explainButton_ = page_.bar->addAction(QStringLiteral("topExplainDoor"), QStringLiteral("outlined/info"), QString());
  filterButton_ = page_.bar->addAction(QStringLiteral("topFilterDoor"), QStringLiteral("round/tune"), QString());
  // Marks both bar buttons with one shared property, so they can be told from other buttons.
  for (QToolButton* b : {explainButton_, filterButton_}) b->setProperty("insightAction", true);
  connect(explainButton_, &QToolButton::clicked, this, [this] {
    const Strings& s = currentStrings();
    SheetOptions o;
    o.intent = SheetIntent::menu;
    o.showDragHandle = true;
    openAppSheet(this, [&s] { return topExplainerSheet(s); }, o);
  });
  connect(filterButton_, &QToolButton::clicked, this, [this] { openFilter(); });

  hero_ = new InsightHeroCard(page_.body);
  hero_->setObjectName(QStringLiteral("topHero"));
  hero_->setCursor(Qt::ArrowCursor);
  stats_ = new TopHeroStats;
  hero_->setExtraWidget(stats_, 52);

  auto* band = new TopFunnelBand(page_.body);
  // The band and the bar button both lead to openFilter, so the two ways in cannot drift apart.
  band->onTap = [this] { openFilter(); };
  funnel_ = band;

  empty_ = new InsightCard(page_.body);
  empty_->setObjectName(QStringLiteral("topEmptyCard"));
  auto* emptyRow = new QHBoxLayout;
  auto* box = new QLabel(empty_);
  // Render finds this label again by its object name, so the two strings must stay equal. Its
  // picture is set there as well, which lets it take the current theme's muted colour.
  box->setObjectName(QStringLiteral("topEmptyIcon"));
  box->setFixedSize(40, 40);
  emptyRow->addWidget(box, 0, Qt::AlignTop);
  emptyBody_ = new QLabel(empty_);
  emptyBody_->setWordWrap(true);
  emptyBody_->setFont(walletFont(13));
  emptyRow->addWidget(emptyBody_, 1);
  empty_->content()->addLayout(emptyRow);

  earner_ = new TopEarnerCard(page_.body);
  earner_->onOpen = [this](const QString& id) { openProduct(id); };

  podiumCard_ = new InsightCard(page_.body);
  podiumCard_->setObjectName(QStringLiteral("topPodiumCard"));
  podium_ = new TopPodium(podiumCard_);
  podium_->onOpen = [this](const QString& id) { openProduct(id); };
  podiumCard_->content()->addWidget(podium_);

  shareCard_ = new InsightCard(page_.body);
  shareCard_->setObjectName(QStringLiteral("topShareCard"));
  donut_ = new InsightDonut(shareCard_);
  donut_->setFixedSize(196, 196);
  shareCard_->content()->addWidget(donut_, 0, Qt::AlignHCenter);
  legend_ = new TopShareLegend(shareCard_);
  shareCard_->content()->addWidget(legend_);

  // The day and month cards start without bars; the first render for an owner creates them.
  days_ = new InsightCard(page_.body);
  days_->setObjectName(QStringLiteral("topDays"));
  months_ = new InsightCard(page_.body);
  months_->setObjectName(QStringLiteral("topMonths"));

  all_ = new InsightCard(page_.body);
  all_->setObjectName(QStringLiteral("topAllCard"));
  list_ = new TopRankList(all_);
  list_->onOpen = [this](const QString& id) { openProduct(id); };
  all_->content()->addWidget(list_);

  uncosted_ = new InsightNote(page_.body);
  uncosted_->setObjectName(QStringLiteral("topUncosted"));

  // The order here is the order on the page. Cards without anything to show are hidden by render,
  // not removed.
  page_.column->addWidget(hero_);
  page_.column->addWidget(funnel_);
  page_.column->addWidget(empty_);
  page_.column->addWidget(earner_);
  page_.column->addWidget(podiumCard_);
  page_.column->addWidget(shareCard_);
  page_.column->addWidget(days_);
  page_.column->addWidget(months_);
  page_.column->addWidget(all_);
  page_.column->addWidget(uncosted_, 0, Qt::AlignHCenter);
  // The stretch takes up the spare height, so the remaining cards stay at the top when others are
  // hidden.
  page_.column->addStretch(1);
  enter_ = new StaggerIn(900, this);
  enter_->add(hero_, 0);
  enter_->add(funnel_, 0.08);
  enter_->add(earner_, 0.12);
  enter_->add(podiumCard_, 0.14);
  enter_->add(empty_, 0.16);
  enter_->add(shareCard_, 0.22);
  enter_->add(days_, 0.30);
  enter_->add(months_, 0.36);
  enter_->add(all_, 0.42);
  enter_->add(uncosted_, 0.48);

  // A new language changes words only, so it needs just a render. A change of owner rights or of
  // the business changes which figures apply, so those two go through follow.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(insightsOwnerProvider, this, [this](bool&) { follow(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { follow(); });
  // This receives the addresses of two fields in state_. Later code assigns into state_ and never
  // moves it, so the addresses stay valid as long as the screen does.
  followInsightBasics(this, container, &state_.owner, &state_.currency);
  // The followed key is still empty here and a built key contains separators, so this first call
  // always goes through.
  follow();
  enter_->start();
}

// Worked out anew from the current day on each call and not stored, so a window that depends on
// today moves along after midnight.
InsightRange TopProductsScreen::range() const {
  const auto [from, to] = topWindow(f_, insightToday());
  return InsightRange(from, f_.period, to);
}

// Derived from the same filter and day as range(), which keeps the two windows of the comparison
// in step.
InsightRange TopProductsScreen::prevRange() const {
  const auto [from, to] = topPrevWindow(topWindow(f_, insightToday()));
  return InsightRange(from, QStringLiteral("prev"), to);
}

QList<TopProduct> TopProductsScreen::profitLeaders() const {
  // When the screen already ranks by profit, its own first five rows serve as leaders. Under the
  // other measures the rows follow another order, so the separately read leaders are used.
  if (f_.rank == TopRank::profit) return state_.rows.mid(0, 5);
  return state_.leaders;
}

std::optional<InsightComparison> TopProductsScreen::growth() const {
  return topGrowth(f_.period, state_.now, state_.prev, prevRange(), state_.currency);
}

QStringList TopProductsScreen::funnelParts() const { return topFunnelParts(currentStrings(), f_); }

bool TopProductsScreen::filterDot() const { return f_.activeCount() > 0; }

// Follow schedules a render only when its key changed; the call after it covers a filter that
// leads to the same key.
void TopProductsScreen::setFilter(const TopSalesFilter& f) {
  f_ = f;
  follow();
  scheduleRender();
}

void TopProductsScreen::tapDay(const QDate& day) { setFilter(topFilterForDay(f_, day, insightToday())); }
void TopProductsScreen::tapMonth(const QDate& month) { setFilter(topFilterForMonth(f_, month, insightToday())); }

void TopProductsScreen::openProduct(const QString& productId) {
  // A row without a product id has no page to open, so its tap does nothing.
  if (!productId.isEmpty()) AppRouter::instance().pushLocation(QStringLiteral("/product/") + productId);
}

void TopProductsScreen::openFilter() {
  spawn(topOpenFilter(QPointer<TopProductsScreen>(this), container_), this, QStringLiteral("top filter"));
}

// Points the screen at the figures that fit the current owner, business, day and filter. It is
// cheap to call again: everything that decides the figures is folded into one text key, and an
// unchanged key ends the call early.
void TopProductsScreen::follow() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const bool owner = c.read(insightsOwnerProvider);
  const QString biz = c.read(activeBusinessIdProvider).value().value_or(QString());
  const InsightRange r = range();
  const QDate today = insightToday();
  // Today is part of the key because the seven-day and six-month windows move with it even when
  // custom dates stay fixed. The hash brings in the filter's other choices, such as rank or limit,
  // which the dates do not show.
  const QString key = QStringList{owner ? QStringLiteral("1") : QStringLiteral("0"), biz, topYmd(today),
                                  QString::number(qHash(TopSalesQuery{r, f_})), topYmd(r.from), topYmd(r.to), r.period}
                          .join(QLatin1Char('|'));
  // Render calls this method and this method schedules renders, so without this return the two
  // would keep triggering each other.
  if (key == followedKey_) return;
  followedKey_ = key;
  // The listener below is bound to this object. Deleting it ends the listening for the former key
  // before the state is reset, so a late answer for the old filter cannot fill the new state. On
  // the first call the pointer is null and the delete does nothing.
  delete watchContext_.data();
  watchContext_ = new QObject(this);
  QObject* ctx = watchContext_;
  // Clears the old figures at once, so they never stand under the new filter's dates while the new
  // ones load.
  state_ = State{};
  state_.owner = owner;
  // Someone who is not the owner gets no listener at all, so no figures are asked for. The key is
  // already stored, so this branch runs once per change and not on each render.
  if (!owner) {
    scheduleRender();
    return;
  }
  state_.currency = insightCurrency(c);
  // Stepping back from the first of the month avoids short-month trouble and gives six months
  // including the current one: in June it lands on 1 January.
  const QDate sixFirst = QDate(today.year(), today.month(), 1).addMonths(-5);
  // One read brings every figure of the screen (the window's rows, leaders, totals and
  // days, the earlier window's totals, the seven-day and six-month bars).
  const TopSalesViewKey viewKey{TopSalesQuery{r, f_}, prevRange(), InsightRange(today.addDays(-6), QStringLiteral("week7"), today),
                            InsightRange(sixFirst, QStringLiteral("six"), today)};
  c.listen(
      topSalesViewProvider(viewKey), ctx,
      [this](AsyncCell<TopSalesView>& cell) {
        // Only the owner flag and currency survive an update, and they are filled by position, so
        // they must remain the first two members of State. A cell without a value, while loading
        // or after a failure, thus leaves the figures empty instead of stale.
        const State kept{state_.owner, state_.currency};
        state_ = kept;
        if (cell.value().hasValue()) {
          const TopSalesView& v = cell.value().value();
          state_.rows = v.rows;
          state_.now = v.now;
          state_.prev = v.prev;
          state_.days = v.days;
          state_.week7 = v.week7;
          state_.six = v.six;
          state_.leaders = v.leaders;
        }
        scheduleRender();
      },
      true);
  // Shows the emptied or freshly filled state without waiting for the next update of the cell.
  scheduleRender();
}

// Writes the whole page from the state and filter, and can run any number of times. Missing totals
// are a normal case here: they mean the figures have not arrived, which differs from totals that
// say nothing was sold.
void TopProductsScreen::render() {
  if (!container_) return;
  follow();
  const Strings& s = *container_->read(stringsProvider);
  page_.bar->setTitle(s[Txt::topProducts]);
  explainButton_->setToolTip(QStringLiteral("Gross vs Net profit"));
  filterButton_->setToolTip(QStringLiteral("Filters"));
  showInsightRefusal(page_, state_.owner, s[Txt::noAccessToThis]);
  // Everything below needs figures that are loaded for the owner only.
  if (!state_.owner) return;
  const SkyTokens& t = sky();
  // The filter door carries a dot while anything differs from the default.
  const bool dot = filterDot();
  // The icon is drawn again only when the dot or the ink colour differs from what the button last
  // recorded.
  const QString look = QString::number(dot) + t.ink.name();
  if (filterButton_->property("look").toString() != look) {
    filterButton_->setProperty("look", look);
    QPixmap pm = IconRegistry::pixmap(QStringLiteral("round/tune"), 22, t.ink, devicePixelRatioF());
    if (dot) {
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(t.brand);
      // The pixmap's width is in device pixels while the painter works in logical ones. At a ratio
      // of 2, 44 pixels become 22, and the dot is centred at 18, 4, in the upper right corner.
      const qreal d = pm.width() / pm.devicePixelRatio();
      p.drawEllipse(QPointF(d - 4, 4), 3.5, 3.5);
    }
    filterButton_->setIcon(QIcon(pm));
  }

  const InsightRange r = range();
  const TopRank rank = f_.rank;
  // 1. The headline: sales value whatever the measure.
  hero_->setTitle(keyedText(s, "tpTotalSales", ""));
  hero_->setLabel(f_.period == u"all" ? keyedText(s, "insAllTime", "All time") : topRangeWord(r.from, r.to));
  hero_->setCurrency(state_.currency);
  // Shows 0 until the totals arrive.
  hero_->setAmount(state_.now ? state_.now->revenuePaisa : 0);
  hero_->setComparison(growth());
  const auto [wFrom, wTo] = topWindow(f_, insightToday());
  hero_->setSparkline(topHeroTrend(state_.days, wFrom, wTo), QColor(255, 255, 255, 217));
  const TopSalesTotals tot = state_.now.value_or(TopSalesTotals{});
  // The members are held by a general widget type because both painted classes are local to this
  // file, hence the casts here and for the band. The last argument follows the caption order:
  // profit is 0, quantity 1, and money gets -1 because the headline already shows it.
  static_cast<TopHeroStats*>(stats_)->set(
      {keyedText(s, "tpRankProfit", ""), keyedText(s, "tpSold", ""), keyedText(s, "tpItems", "")},
      {formatPaisa(tot.profitPaisa, state_.currency), formatQty(tot.qty), QString::number(tot.items)},
      rank == TopRank::profit ? 0 : rank == TopRank::qty ? 1 : -1);

  // 2. The band naming the narrowing.
  const QStringList parts = funnelParts();
  funnel_->setVisible(!parts.isEmpty());
  static_cast<TopFunnelBand*>(funnel_)->setText(parts.join(QStringLiteral(" \u00B7 ")));

  // 3. Nothing sold: the empty card in place of the highlights.
  const bool none = state_.now && state_.now->lines == 0;
  empty_->setVisible(none);
  empty_->setTitle(keyedText(s, "tpEmptyTitle", ""));
  emptyBody_->setText(keyedText(s, "tpEmptyBody", ""));
  setMutedText(emptyBody_);
  if (auto* icon = empty_->findChild<QLabel*>(QStringLiteral("topEmptyIcon")))
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/inventory_2"), 32, t.muted, devicePixelRatioF()));

  // 4.–6. The highlights.
  const QList<TopProduct> leaders = profitLeaders();
  // Leaders whose best profit is zero or a loss are not presented as earners.
  const bool showEarner = !none && !leaders.isEmpty() && leaders.first().profitPaisa > 0;
  earner_->setVisible(showEarner);
  if (showEarner) earner_->set(leaders, state_.now ? state_.now->profitPaisa : 0, state_.currency);
  const bool showPodium = !none && !state_.rows.isEmpty();
  podiumCard_->setVisible(showPodium);
  podiumCard_->setTitle(keyedText(s, "tpPodium", ""));
  podiumCard_->setTrailing(new TopMetricPill(topRankLabel(s, rank)));
  podium_->set(state_.rows, rank, state_.currency);
  // The share needs at least two products, and the test for totals is what allows *state_.now to
  // be read inside the block below.
  const bool showShare = !none && state_.rows.size() >= 2 && state_.now.has_value();
  shareCard_->setVisible(showShare);
  shareCard_->setTitle(keyedText(s, "tpShare", ""));
  shareCard_->setTrailing(new TopMetricPill(topRankLabel(s, rank)));
  if (showShare) {
    const QList<InsightSlice> slices = topShareSlices(s, rank, state_.rows, *state_.now, t.line);
    const qint64 total = topTotalValue(rank, *state_.now);
    // The centre writes quantity from the totals directly, while the legend gets it in hundredths,
    // the same scale as the slices.
    donut_->setSlices(slices, rank == TopRank::qty ? formatQty(state_.now->qty) : formatPaisa(total, state_.currency, false),
                      topRankLabel(s, rank));
    legend_->set(slices, total);
  }

  // 7.–8. The last seven days and six months, with the narrowing but their own windows.
  const QDate today = insightToday();
  QHash<QDate, qint64> byDay;
  // Amounts are summed by day, and value(d) gives 0 for a day without a row, so seven bars always
  // appear.
  for (const TopSalesDayRow& row : state_.week7) byDay[row.day] += topDayValue(rank, row);
  QList<MonthBar> dayBars;
  // Counting down from 6 puts the oldest day first and today last.
  for (int i = 6; i >= 0; --i) {
    const QDate d = today.addDays(-i);
    dayBars << MonthBar{QString::number(d.day()) + QLatin1Char('/') + QString::number(d.month()), d, byDay.value(d)};
  }
  QHash<int, qint64> byMonth;
  // Year times 12 plus month gives each month its own number across a year's end: December 2024 is
  // 24300 and January 2025 is 24301.
  for (const TopSalesDayRow& row : state_.six) byMonth[row.day.year() * 12 + row.day.month()] += topDayValue(rank, row);
  QList<MonthBar> monthBars;
  const QDate thisMonth(today.year(), today.month(), 1);
  for (int i = 5; i >= 0; --i) {
    const QDate m = thisMonth.addMonths(-i);
    monthBars << MonthBar{insightMonthAbbr(m.month()), m, byMonth.value(m.year() * 12 + m.month())};
  }
  // The bars come in by reference to the guarded member, so a chart made here is stored in
  // dayBars_ or monthBars_ and found again on the next render.
  auto place = [this, rank](InsightCard* card, QPointer<MonthBars>& bars, const QList<MonthBar>& list, bool byDayMode) {
    // A new rank or colour makes the bars anew; new amounts move the bars standing.
    const QString look = QStringList{topRankOrder(rank), sky().primary.name(), money().positive.name()}.join(u'|');
    QStringList sig;
    // Labels are part of the signature as well as amounts, so the chart is also updated when the
    // days move on but the values happen to be equal.
    for (const MonthBar& b : list) sig << b.label + QString::number(b.paisa);
    const QString signature = sig.join(QLatin1Char('|'));
    if (bars && card->property("look").toString() == look) {
      if (card->property("sig").toString() != signature) bars->setBars(list);
      card->setProperty("sig", signature);
    } else {
      // Nothing to delete on the first render, where the pointer is null. Later this removes the
      // old chart together with its tap connection, so taps are not handled twice.
      delete bars.data();
      bars = new MonthBars(list, card);
      bars->setColor(rank == TopRank::qty ? sky().primary : money().positive);
      // Quantities arrive as hundredths and need their own label writer; without it 250 would not
      // be shown as 2.5.
      if (rank == TopRank::qty) bars->setValueLabel([](qint64 v) { return topQtyBarLabel(v); });
      card->content()->addWidget(bars);
      card->setProperty("sig", signature);
      card->setProperty("look", look);
      connect(bars, &MonthBars::tapped, this, [this, byDayMode](const QDate& d) { byDayMode ? tapDay(d) : tapMonth(d); });
    }
  };
  days_->setTitle(s[Txt::last7Days]);
  days_->setTrailing(new TopMetricPill(topRankLabel(s, rank)));
  place(days_, dayBars_, dayBars, true);
  // Place has just made sure the chart exists, so it can be used without a null test. A window of
  // several days gives no selected day.
  dayBars_->setSelected(topSelectedDay(r), true);
  months_->setTitle(s[Txt::last6Months]);
  months_->setTrailing(new TopMetricPill(topRankLabel(s, rank)));
  place(months_, monthBars_, monthBars, false);
  // Set on every render, since the selection can change with the filter while the bars and their
  // amounts stay the same.
  monthBars_->setSelected(topSelectedMonth(f_.period, r));

  // 9. Every product.
  const bool showAll = !none && !state_.rows.isEmpty();
  all_->setVisible(showAll);
  all_->setTitle(keyedText(s, "tpAllTitle", ""));
  auto* count = new QLabel(QString::number(state_.rows.size()));
  count->setFont(walletFont(12.5, 700));
  setMutedText(count);
  all_->setTrailing(count);
  // Filled even while the card is hidden, so rows of an earlier filter do not linger in it.
  list_->set(state_.rows, rank, state_.currency);

  // 10. Lines without a buying rate.
  const bool uncosted = state_.now && state_.now->uncostedLines > 0;
  uncosted_->setVisible(uncosted);
  if (uncosted)
    uncosted_->setText(keyedText(s, "tpUncosted", "")
                           .replace(QStringLiteral("{n}"), QString::number(state_.now->uncostedLines))
                           .replace(QStringLiteral("{amount}"), formatPaisa(state_.now->uncostedPaisa, state_.currency)));
}

// Ties the route name to this screen. The filter argument is passed through topFilterFromRoute, so
// arguments without both dates simply open the screen with its default filter.
void registerTopProductsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("TopProductsScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new TopProductsScreen(c, topFilterFromRoute(m.args.raw(QStringLiteral("filter"))), parent);
  });
}

}  // namespace qirvane
