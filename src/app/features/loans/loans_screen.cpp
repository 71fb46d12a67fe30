/*
 * Loads the loan people and lines of the active business on a background connection and shows them
 * as painted rows under a totals card. A read starts in restartRead, runs loanBoardRunOn off the
 * UI thread and comes back through takeRun, which fills the model and schedules render. The read
 * functions take a connection and plain values and touch no widget, so they can run on that other
 * thread. Rows and card figures come from the last answer taken, while filter_ and query_ hold
 * what was last asked for. The delegate reads the screen's own LoanRowContext and model when it
 * paints.
 */
#include "features/loans/loans_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/util/time_util.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/loan_repo_reads.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/people/people_list_kit.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/loans/loan_export.h"
#include "features/common/filters/loan_filter_pages.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/kit/scroll_foot.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::LoanPerson;

namespace {
// The one row height that sizeHint gives the view. paint draws inside 72 - 2 * 3 = 66 pixels and
// places its text by fixed offsets from the middle, so a new height means checking those offsets
// too.
constexpr int kLoanRowHeight = 72;
constexpr int kLoanFoot = 84;  // room under the last row for the floating button

// Rows of one height (the view measures one, not each); the page around it keeps room
// under the last one for the floating button.
class LoanBoardList : public QListView {
 public:
  explicit LoanBoardList(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
  }
};

// The pill is as wide as its text plus 7 pixels on either side, filled with a 13 percent tint of
// the text colour. It does not return its width: paint measures the text again with the same font
// to find the next x, so font and padding must stay equal in both places.
void loanDrawPill(QPainter* p, qreal x, qreal y, const QString& text, const QColor& c) {
  QFont f = walletFont(10.5, 700);
  const qreal w = QFontMetrics(f).horizontalAdvance(text) + 14;
  const QRectF r(x, y, w, 17);
  QPainterPath path;
  path.addRoundedRect(r, 8, 8);
  QColor bg = c;
  bg.setAlphaF(0.13);
  p->fillPath(path, bg);
  p->setFont(f);
  p->setPen(c);
  p->drawText(r, Qt::AlignCenter, text);
}
}  // namespace

// Hands loanBoardTotals one balance per open person. A person missing from the map has no live
// lines and enters with default figures; value() adds nothing to the map.
std::pair<qint64, qint64> loanBoardCardTotals(const QList<LoanPerson>& people, const LoanFiguresMap& figures) {
  QList<qint64> balances;
  balances.reserve(people.size());
  for (const auto& p : people)
    if (!p.closedAt()) balances << figures.value(p.id()).balance;
  return loanBoardTotals(balances);
}

// SQL sums the lines per person and kind, then the loop folds a person's kinds into one set of
// figures. Deleted lines are dropped in the query, so somebody whose lines are all deleted gets no
// entry.
LoanFiguresMap loanBoardFiguresOn(sqlite::Connection& c, const QString& businessId, const QDateTime& now) {
  // A line is late from the day after its due day, by the local calendar.
  const qint64 today = now.toLocalTime().date().startOfDay().toSecsSinceEpoch();
  struct Group {
    QString personId;
    LoanKindGroup group;
  };
  // The two day bounds bind before the business id, in the order of the question marks. With now
  // on the 6th the bound is the 6th at 00:00 local time: a line due on the 5th counts as late, one
  // due on the 6th does not. Without a due date the comparison is NULL, falls to ELSE 0 and counts
  // nothing. ORDER BY puts one person's rows side by side, which the loop below relies on.
  const QList<Group> groups = query::queryMapped<Group>(
      c,
      QStringLiteral("SELECT loan_person_id, kind, SUM(amount_paisa), MAX(tx_date), "
                     "SUM(CASE WHEN due_date < ? AND amount_paisa > 0 THEN 1 ELSE 0 END), "
                     "SUM(CASE WHEN due_date < ? AND amount_paisa < 0 THEN 1 ELSE 0 END) "
                     "FROM loan_txns WHERE business_id = ? AND deleted_at IS NULL "
                     "GROUP BY loan_person_id, kind ORDER BY loan_person_id"),
      [](const sqlite::Statement& st) {
        // The last two numbers are the late lines with a positive and with a negative amount. The
        // date starts as nullopt and is filled only when MAX(tx_date) is not NULL, so a missing
        // date does not turn into second zero.
        Group g{st.text(0), {st.text(1), st.i64(2), std::nullopt, int(st.i64(4)), int(st.i64(5))}};
        if (!st.isNull(3)) g.group.last = fromUnixSeconds(st.i64(3));
        return g;
      },
      today, today, businessId);
  LoanFiguresMap out;
  // Only a capacity hint that reckons with two kinds per person; a different mix still gives the
  // right map.
  out.reserve(groups.size() / 2);
  QList<LoanKindGroup> mine;
  // A person is stored when the next row belongs to somebody else or there is no next row. With
  // rows A, A, B the first is only collected, the second stores A from two groups and the third
  // stores B from one. Clearing mine after each store keeps one person's kinds out of the next
  // person's figures.
  for (int i = 0; i < groups.size(); ++i) {
    mine.append(groups[i].group);
    if (i + 1 < groups.size() && groups[i + 1].personId == groups[i].personId) continue;
    out.insert(groups[i].personId, loanFiguresOfGroups(mine));
    mine.clear();
  }
  return out;
}

// The search narrows the people first, then rows are built from them and filtered. The card totals
// and anyClosed come from the full list instead, so typing a name does not move them.
LoanBoardRun loanBoardRunOn(sqlite::Connection& c, const QString& businessId, const QString& query,
                            const LoanFilter& filter, const QDateTime& now) {
  LoanBoardRun run;
  const QList<LoanPerson> people = loanPeopleOn(c, businessId);
  const LoanFiguresMap figures = loanBoardFiguresOn(c, businessId, now);
  run.deadView = filter.who == LoanWho::dead;
  run.shown = applyLoanFilter(loanBoardRowsOf(filterLoanPeople(people, query), figures), filter);
  std::tie(run.toGet, run.toGive) = loanBoardCardTotals(people, figures);
  // Summed over the rows left by search and filter, so unlike toGet and toGive it changes as
  // somebody types. Outside the dead view it stays 0.
  if (run.deadView)
    for (const auto& r : run.shown) run.deadTotal += r.figures.deadTotal;
  for (const auto& p : people) run.anyClosed = run.anyClosed || p.closedAt().has_value();
  return run;
}

// Both pointers are borrowed. The screen changes the context and the model in place, so repainting
// the viewport is enough to show new values.
LoanRowDelegate::LoanRowDelegate(const LoanRowContext* ctx, const WatchedListModel<LoanBoardRow>* model, QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {}

QSize LoanRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kLoanRowHeight};
}

// Takes the row straight from the model, not through item roles. The figure box is placed before
// the name, because the room left for the name ends where that box begins.
void LoanRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const LoanBoardRow& row = model_->rowAt(index.row());
  const LoanPerson& person = row.person;
  const bool closed = person.closedAt().has_value();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect card = option.rect.adjusted(16, 3, -16, -3);
  paintPersonRowCard(p, card, option.state & QStyle::State_MouseOver);

  const QRectF avatar = paintPersonRowAvatar(p, card, person.name(), closed);

  // The figure at the end.
  const int boxW = std::min(150, card.width() / 3);
  const QRect box(card.right() - 14 - boxW, card.top(), boxW, card.height());
  qint64 value = 0;
  QColor color;
  QString caption;
  if (ctx_->deadView) {
    value = row.figures.deadTotal;
    color = value < 0 ? money().negative : money().positive;
    caption = loanText(s, "loanChipDead", "Dead");
  } else {
    value = row.figures.balance;
    // Zero would get the negative colour here, but the branch below draws a zero balance in a
    // colour of its own.
    color = value > 0 ? money().positive : money().negative;
    caption = loanSideWord(s, value);
  }
  // Only a zero balance shrinks to a single word in the middle of the card; a dead total of zero
  // still gets its amount and caption.
  if (!ctx_->deadView && value == 0) {
    p->setFont(walletFont(13, 600));
    p->setPen(money().zero);
    p->drawText(box, Qt::AlignRight | Qt::AlignVCenter, loanSideWord(s, 0));
  } else {
    // Written without a sign, since the colour tells the side.
    const QString amount = formatPaisa(value < 0 ? -value : value, ctx_->currency);
    // The size drops by one at a time until the amount fits the box. It stops at 10, even if a
    // very long amount is still wider than that.
    qreal size = 15;
    QFont f = walletFont(size, 800);
    while (size > 10 && QFontMetrics(f).horizontalAdvance(amount) > box.width()) f = walletFont(size -= 1, 800);
    p->setFont(f);
    p->setPen(color);
    // Cutting 18 off the bottom lifts the centre of the amount by 9, and the 22 off the top lowers
    // the caption by 11, so the two lines stack around the middle of the card.
    p->drawText(box.adjusted(0, 0, 0, -18), Qt::AlignRight | Qt::AlignVCenter, amount);
    p->setFont(walletFont(11.5, 500));
    p->setPen(t.muted);
    p->drawText(box.adjusted(0, 22, 0, 0), Qt::AlignRight | Qt::AlignVCenter, caption);
  }

  // Name, then the phone and the pills.
  const int x = int(avatar.right()) + 12;
  // Kept at 20 or more, because on a very narrow card the subtraction could reach zero or less.
  const int room = std::max(20, box.left() - 8 - x);
  const QString phone = person.phone().value_or(QString()).trimmed();
  const bool late = row.figures.late;
  const bool second = !phone.isEmpty() || late || closed;
  // With a second line the block is 24 + 18 = 42 high and starts 20 above the centre. A name alone
  // is 22 high and starts 11 above, which centres it.
  int y = card.center().y() - (second ? 20 : 11);
  p->setFont(walletFont(15, 700));
  p->setPen(t.ink);
  p->drawText(QRect(x, y, room, 22), Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(person.name(), Qt::ElideRight, room));
  y += 24;
  qreal after = x;
  if (!phone.isEmpty()) {
    p->setFont(walletFont(12.5));
    p->setPen(t.muted);
    // The phone gets at most half the room, which leaves space for the pills. The next x then
    // moves by the width of the elided text, not of the full number.
    const QString shown = p->fontMetrics().elidedText(phone, Qt::ElideRight, room / 2);
    p->drawText(QRect(x, y, room, 18), Qt::AlignLeft | Qt::AlignVCenter, shown);
    after += p->fontMetrics().horizontalAdvance(shown) + 8;
  }
  if (late) {
    const QString text = loanText(s, "loanOverdue", "Late");
    loanDrawPill(p, after, y, text, money().negative);
    // Text width plus 14 of pill padding plus a gap of 6, so the closed pill starts 6 pixels after
    // the late one.
    after += QFontMetrics(walletFont(10.5, 700)).horizontalAdvance(text) + 20;
  }
  if (closed) loanDrawPill(p, after, y, loanText(s, "loanClosedPill", "Closed"), t.muted);
  p->restore();
}

LoansScreen::LoansScreen(ProviderContainer& container, LoanWho who, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("LoansScreen"));
  // Set before the first read at the end of the constructor, so the view the route asked for is
  // the first one loaded.
  filter_.who = who;
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  export_ = bar_->addAction(QStringLiteral("loanExportBtn"), QStringLiteral("round/share"), QString());
  connect(export_, &QToolButton::clicked, this, &LoansScreen::openExport);
  filterButton_ = new WalletFilterButton(0, [this] { openFilter(); }, bar_);
  filterButton_->setObjectName(QStringLiteral("loanFilterBtn"));
  bar_->actions()->addWidget(filterButton_);

  card_ = new BalanceHeroCard(BalanceHeroCard::Options{}, this);
  card_->setObjectName(QStringLiteral("loanTotalsCard"));
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("loanSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("loanCount"));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("loanEmpty"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setContentsMargins(24, 24, 24, 24);
  denied_ = loanLockLabel(this, QStringLiteral("loanDenied"));

  list_ = new LoanBoardList(this);
  list_->setObjectName(QStringLiteral("loanList"));
  // The first function gives a row's identity, the person id. The second gives out only the
  // accessible text, because the delegate paints from the row itself while a screen reader still
  // needs the name.
  model_ = new WatchedListModel<LoanBoardRow>(
      nullptr, [](const LoanBoardRow& r) { return r.person.id(); },
      [](const LoanBoardRow& r, int role) { return role == Qt::AccessibleTextRole ? QVariant(r.person.name()) : QVariant(); },
      this);
  list_->setModel(model_);
  list_->setItemDelegate(new LoanRowDelegate(&ctx_, model_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) AppRouter::instance().pushLocation(QStringLiteral("/loan/") + model_->rowAt(i.row()).person.id());
  });

  const PeopleListHost host =
      buildPeopleListHost(this, list_, message_, QStringLiteral("loan-top"), QStringLiteral("loanScrollTop"),
                          QStringLiteral("outlined/handshake"), kLoanFoot);
  bottom_ = host.bottom;
  add_ = new WalletSaveButton(bottom_);
  add_->setObjectName(QStringLiteral("loanAddBtn"));
  add_->setMinimumHeight(50);
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/loan/new")); });
  host.column->addWidget(add_, 0, Qt::AlignRight);
  layoutPeopleList(this, bar_, denied_, {card_, search_, count_}, host);

  // Language, hidden balances and permissions change only how the board is drawn, so they ask for
  // a render and leave the running read alone.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(balancesHiddenProvider, this, [this](auto&) { scheduleRender(); });
  for (const Provider<bool>* p : {&canSeeLoansProvider, &canManageLoansProvider})
    container.listen(*p, this, [this](bool&) { scheduleRender(); });
  // The board reads every person and every line, searches and filters off the UI
  // thread; the rows shown stay until the next answer.
  container.listen(activeBusinessIdProvider, this, [this](auto&) { restartRead(); });
  // Left open, the board shows the shop's currency changed meanwhile and, past midnight,
  // reads its late marks against the new day.
  followLoanShopAndDay(container, this, [this] { scheduleRender(); }, [this] { restartRead(); });
  // Comes last because the first call goes through takeRun at once with an empty run, and that
  // writes to the model and the list.
  restartRead();
}

LoansScreen::~LoansScreen() = default;

// Answers false once the container is gone, so a late call grants nothing.
bool LoansScreen::perm(const Provider<bool>& p) const { return container_ && container_->read(p); }
QToolButton* LoansScreen::exportButton() const { return export_; }

QList<LoanPerson> LoansScreen::shownRows() const {
  QList<LoanPerson> out;
  out.reserve(model_->rowCount());
  for (const auto& r : model_->rows()) out.append(r.person);
  return out;
}

// Does nothing while the running read already stands for the same business, search, filter and
// day. The day belongs to that key because lateness depends on it: past midnight the other three
// are equal, yet the marks must be counted again.
void LoansScreen::restartRead() {
  if (!container_) return;
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  // One clock value serves both the remembered day and the read, so the two cannot fall on
  // different sides of midnight.
  const QDateTime now = Clock::current().now().toLocalTime();
  if (readStarted_ && biz == watchedBiz_ && query_ == readQuery_ && filter_ == readFilter_ && now.date() == readDay_)
    return;
  // The first call counts as a change too. Otherwise a start without a business would compare
  // empty with empty and skip the reset.
  const bool otherBusiness = !readStarted_ || biz != watchedBiz_;
  readStarted_ = true;
  readQuery_ = query_;
  readFilter_ = filter_;
  readDay_ = now.date();
  if (otherBusiness) {
    // Another business: nothing of the last one stays on the board.
    watchedBiz_ = biz;
    takeRun(LoanBoardRun{});
    // With a business the board now waits for an answer and keeps its empty message back; without
    // one there is nothing to wait for.
    answered_ = !biz;
  }
  watch_.reset();
  if (!biz) {
    answered_ = true;  // nothing to read: an empty board
    scheduleRender();
    return;
  }
  // Copies for the lambda below, which runs on another thread and must not read members that the
  // UI thread may change meanwhile.
  const QString id = *biz, query = query_;
  const LoanFilter filter = filter_;
  watch_ = container_->read(dbProvider).watchInBackground<LoanBoardRun>(
      [id, query, filter, now](sqlite::Connection& c) { return loanBoardRunOn(c, id, query, filter, now); });
  watch_->listen(this, [this](const LoanBoardRun& run) {
    answered_ = true;
    ++deliveries_;
    takeRun(run);
  });
}

// Puts one answer on the board as a whole. deadView is taken from the run, not from filter_, since
// the filter may have moved on while the read was under way; card, captions and rows therefore
// switch together.
void LoansScreen::takeRun(const LoanBoardRun& run) {
  ctx_.deadView = run.deadView;
  toGet_ = run.toGet;
  toGive_ = run.toGive;
  deadTotal_ = run.deadTotal;
  anyClosed_ = run.anyClosed;
  model_->setRows(run.shown);
  // The delegate also paints from ctx_, which is no part of the rows, so the repaint is asked for
  // whatever setRows signals.
  list_->viewport()->update();
  scheduleRender();
}

void LoansScreen::setFilter(const LoanFilter& f) {
  if (f == filter_) return;
  filter_ = f;
  restartRead();
}

void LoansScreen::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  restartRead();
}

void LoansScreen::openFilter() {
  if (!container_) return;
  // The page may report a choice after the screen is gone; the guarded pointer is null then and
  // the choice is dropped.
  QPointer<LoansScreen> self(this);
  spawn(showLoanFilterPage(this, loanCurrency(*container_), filter_, anyClosed_,
                           [self](const LoanFilter& f) {
                             if (self) self->setFilter(f);
                           }),
        this, QStringLiteral("loan filter"));
}

// Exports the rows now in the model, thus what search and filter left. An empty list opens no
// sheet.
void LoansScreen::openExport() {
  if (!container_ || model_->rowCount() == 0) return;
  spawn(showLoanExportSheet(this, *container_, model_->rows(), loanCurrency(*container_),
                            filter_.who == LoanWho::dead),
        this, QStringLiteral("loan export"));
}

// Permission is settled first: without it the refusal text is the only thing filled in, and the
// function returns before any figure reaches the card.
void LoansScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(loanText(s, "loanTitle", "Loans"));
  mutePeopleLabels({message_, denied_, count_});
  const bool allowed = perm(canSeeLoansProvider);
  denied_->setVisible(!allowed);
  // Switches the whole board at once. Later steps hide single widgets again by row count, answer
  // and the manage permission, so this has to run before them.
  for (QWidget* w : std::initializer_list<QWidget*>{filterButton_, export_, card_, search_, count_, list_, message_, bottom_})
    w->setVisible(allowed);
  if (!allowed) {
    denied_->setFont(walletFont(15, 500));
    denied_->setText(loanText(s, "loanNotAllowed", "You do not have permission to see loans."));
    return;
  }
  const QString currency = loanCurrency(*container_);
  if (currency != ctx_.currency) {
    ctx_.currency = currency;
    list_->viewport()->update();
  }
  const int rows = model_->rowCount();
  export_->setVisible(rows > 0);
  export_->setToolTip(loanText(s, "loanExportList", "Export this list"));
  filterButton_->setCount(filter_.activeCount());

  BalanceHeroCard::Options o;
  o.currency = ctx_.currency;
  o.hidden = container_->read(balancesHiddenProvider).value();
  QPointer<LoansScreen> self(this);
  // The card keeps this callback, so it checks both the screen and its container at the time of
  // the click.
  o.onToggleHidden = [self] {
    if (self && self->container_)
      spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("loan card eye"));
  };
  o.eyeKey = QStringLiteral("loanEye");
  // The object name follows the view, so the one card widget is found under a different name in
  // each.
  if (ctx_.deadView) {
    card_->setObjectName(QStringLiteral("loanDeadCard"));
    const qint64 dead = deadTotal_;
    o.icon = QStringLiteral("outlined/heart_broken");
    o.title = loanText(s, "insLoanOff", "Dead loans");
    o.amountPaisa = dead < 0 ? -dead : dead;
    o.amountKey = QStringLiteral("loanDeadTotal");
    o.footText = loanText(s, "insLoanOffSub", "Money you gave up on \u2014 and money someone let you off");
  } else {
    card_->setObjectName(QStringLiteral("loanTotalsCard"));
    const qint64 get = toGet_, give = toGive_;
    o.icon = QStringLiteral("outlined/currency_exchange");
    o.title = s[Txt::colBalance];
    // The card shows the size of the difference and puts its side in words. With 50000 to get and
    // 20000 to give, net is 30000 on the "get" side. With 20000 on both sides it reads as settled,
    // though both stats below still show 20000.
    const qint64 net = get - give;
    o.amountPaisa = net < 0 ? -net : net;
    o.amountKey = QStringLiteral("loanBoardBalance");
    if (net == 0) o.statusText = loanText(s, "loanSettled", "Settled");
    else o.sideText = loanSideWord(s, net);
    o.stats = {BalanceHeroStat{QStringLiteral("round/south_west"), loanText(s, "loanWillGet", "I will get"), get,
                               QStringLiteral("loanTotalGet"), QString()},
               BalanceHeroStat{QStringLiteral("round/north_east"), loanText(s, "loanWillGive", "I will give"), give,
                               QStringLiteral("loanTotalGive"), QString()}};
  }
  card_->setOptions(o);

  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  count_->setVisible(rows > 0);
  count_->setFont(walletFont(13, 600));
  count_->setText(rows == 1 ? loanText(s, "loanCountOne", "1 person")
                            : fill(loanText(s, "loanCount", "{n} people"), {{QStringLiteral("{n}"), QString::number(rows)}}));
  list_->setVisible(rows > 0);
  // Nothing is said before the first answer: an empty board is not "No loans yet" yet.
  message_->setVisible(rows == 0 && answered());
  // The text for a board without people is HTML, so its translated parts are escaped before they
  // are put between the tags.
  if (rows == 0) {
    message_->setFont(walletFont(14, 500));
    // Any typed text, blanks too, reads as a search that found nothing.
    if (!query_.isEmpty()) message_->setText(s[Txt::noResults]);
    else
      message_->setText(QStringLiteral("<b>") + loanText(s, "loanNoneYet", "No loans yet").toHtmlEscaped() +
                        QStringLiteral("</b><br><br>") +
                        loanText(s, "loanNoneYetSub",
                                 "Money you gave to somebody, and money you took from somebody, lives here. No interest, ever.")
                            .toHtmlEscaped());
  }
  // Adding needs the manage permission; somebody who may only see loans gets the board without
  // this button.
  const bool canAdd = perm(canManageLoansProvider);
  add_->setVisible(canAdd);
  add_->setLabel(loanText(s, "loanAdd", "Add person"));
  add_->setIconName(QStringLiteral("round/add"));
  // A floating button: the brand fill in either theme, its label in white on it.
  add_->setFill(t.brand);
  // Measured in the button's own font size and weight on every render, as the label's width
  // changes with the language.
  const QFontMetrics fm(walletFont(walletControlsStyle().saveSize, 700));
  add_->setMinimumWidth(fm.horizontalAdvance(loanText(s, "loanAdd", "Add person")) + 44 + 28);  // with its icon
  list_->viewport()->update();
}

void registerLoansScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LoansScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The route gives the choice by name ("willGet", ...); the query's own text too.
                   const QString who = m.args.str(QStringLiteral("who"));
                   // Built once, on the first visit. A name in the table wins, for example
                   // "overdue" gives LoanWho::overdue; other text, an empty one included, goes by
                   // what loanWhoOf makes of it.
                   static const QHash<QString, LoanWho> names{{QStringLiteral("willGet"), LoanWho::willGet},
                                                              {QStringLiteral("willGive"), LoanWho::willGive},
                                                              {QStringLiteral("overdue"), LoanWho::overdue},
                                                              {QStringLiteral("closed"), LoanWho::closed},
                                                              {QStringLiteral("dead"), LoanWho::dead}};
                   return new LoansScreen(c, names.value(who, loanWhoOf(who)), parent);
                 });
}

}  // namespace qirvane
