/*
 * Divides a profit or loss among the ticked investors and lets the result be saved, shared or
 * added to their khatas. Investors and lines arrive through a background watch; together with the
 * typed amount and the ticks they are the inputs of a calculation. Calculate stores the result
 * beside a text built from those inputs, and the result is shown only while that text still
 * matches and no input was touched. Saving, sharing and posting first pass through the same step,
 * which asks for a name and writes the calculation once. Every change schedules a render, which
 * rebuilds the page from this state but keeps the two input fields alive.
 */
#include "features/tools/investor_profit_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/tools/profit_post_sheet.h"
#include "features/tools/profit_split_doc.h"
#include "features/common/kit/chip_flow.h"
#include "features/tools/investor_money_screen.h"
#include "features/tools/tools_hub_screen.h"

namespace qirvane {

namespace {
// The name sheet: a title, one field and "Save".
class SplitNameSheet : public QWidget {
 public:
  // The field starts with the name typed before, so a failed save does not cost the user his text.
  // The button and the Enter key both end in done().
  SplitNameSheet(const QString& current) {
    setObjectName(QStringLiteral("splitNameSheet"));
    const Strings& s = currentStrings();
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(18, 14, 18, 18);
    l->setSpacing(12);
    l->addWidget(new AutoText(controls::labelContent(s[Txt::saveWithWhatName], controls::fontPx(17, 800), sky().ink, 2)));
    field_ = new AutoFormField(this);
    field_->setObjectName(QStringLiteral("splitNameField"));
    field_->setText(current);
    field_->setPlaceholderText(s[Txt::calcNamePlaceholder]);
    field_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/label"), 18, sky().muted, 2)),
                      QLineEdit::LeadingPosition);
    field_->setMinimumHeight(48);
    l->addWidget(field_);
    auto* ok = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 20, sky().onBrand, 2)), s[Txt::save], this);
    ok->setObjectName(QStringLiteral("splitNameSave"));
    ok->setProperty("qirvaneButton", QStringLiteral("filled"));
    ok->setMinimumHeight(50);
    l->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this] { done(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { done(); });
  }

 private:
  void done() {
    // An empty name is a valid answer and is popped as an empty text, which is different from
    // closing the sheet without a value.
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(field_->text().trimmed()));
  }
  AutoFormField* field_;
};
}  // namespace

// Answers nothing when the sheet was cancelled and a possibly empty text when it was confirmed.
// `current` is taken by value because the coroutine goes on after its caller's arguments may be
// gone.
QCoro::Task<std::optional<QString>> askSplitName(QWidget* context, QString current) {
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  auto opening = showAppSheet(context, [current] { return new SplitNameSheet(current); }, options);
  const NavResult r = co_await opening;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

namespace {
// The alpha is written as an integer from 0 to 255, as QColor stores it, which Qt style sheets
// accept.
QString cssColor(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}  // namespace

// A leading minus makes the amount a loss: "-500" gives the negated paisa of 500. Calculate treats
// 0 as nothing to divide, so here a blank field needs no answer of its own.
qint64 profitInputPaisa(const QString& text) {
  const QString t = text.trimmed();
  const qint64 v = paisaFromText(t);
  return t.startsWith(u'-') ? -v : v;
}

// Stakes come out in the book's order, and a ticked id that is no longer in the book is left out.
QList<InvestorStake> profitStakes(const InvestorBook& book, const QSet<QString>& ticked) {
  QList<InvestorStake> out;
  for (const auto& i : book.investors) {
    if (!ticked.contains(i.id())) continue;
    out.append({i.id(), i.name(), i.shopName(), capitalOf(book.lines, i), investorKindOf(i.kind()),
                workShareKindOf(i.workShareKind()), i.workShareValue()});
  }
  return out;
}

// Writes the inputs of a split as one comparable text. A profit of 50000 and one ticked investor
// a1 with capital 20000 and work value 10 give "50000|a1:20000:K:W:10", K and W being his stored
// kind texts. Names are left out, so a rename does not void a result. The investors' order is part
// of the text, so two books compare equal only when they list them in the same order.
QString profitSplitBasis(const InvestorBook& book, const QSet<QString>& ticked, qint64 profitPaisa) {
  QStringList items{QString::number(profitPaisa)};
  for (const auto& i : book.investors)
    if (ticked.contains(i.id()))
      items << QStringList{i.id(), QString::number(capitalOf(book.lines, i)), i.kind(), i.workShareKind(),
                           QString::number(i.workShareValue())}
                   .join(u':');
  return items.join(u'|');
}

// The foot has to exist before the page is built around it, and the profit and search fields
// before the first render, which reads both. The watch comes last because its callback schedules a
// render.
InvestorProfitScreen::InvestorProfitScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("InvestorProfitScreen"));
  foot_ = new QWidget(this);
  auto* fl = new QVBoxLayout(foot_);
  fl->setContentsMargins(0, 0, 0, 0);
  page_ = buildToolsPage(this, QString(), foot_);
  QToolButton* people = page_.bar->addAction(QStringLiteral("profitInvestors"), QStringLiteral("outlined/handshake"), QString());
  connect(people, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/tools/investors")); });
  QToolButton* past = page_.bar->addAction(QStringLiteral("profitPastCalcs"), QStringLiteral("outlined/history"), QString());
  connect(past, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/tools/profit-splits")); });
  // The add button belongs to the screen itself and to no layout; placeAdd gives it its position.
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("profitAddInvestor"));
  add_->setProperty("qirvaneButton", QStringLiteral("filled"));
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/person_add"), 18, Qt::white, 2)));
  add_->setMinimumHeight(48);
  add_->setCursor(Qt::PointingHandCursor);
  add_->hide();
  foot_->installEventFilter(this);
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/tools/investor/new")); });
  profit_ = new QLineEdit(this);
  profit_->setObjectName(QStringLiteral("profitInput"));
  // Hidden until render puts the field into a hero.
  profit_->hide();
  connect(profit_, &QLineEdit::textChanged, this, [this] { touch(); });
  search_ = calcSearchBox(this, QStringLiteral("profitSearch"));
  redrawOnToolsInputs(this, container);
  // Without a business there is nothing to watch, and the page keeps its empty book.
  if (const auto biz = toolsBusinessOf(container)) {
    watch_ = container.read(dbProvider).watchInBackground<InvestorBook>(investorBookQuery(*biz));
    watch_->listen(this, [this](const InvestorBook& book) {
      // A new book does not mark the result stale by itself. shownResult compares the inputs, so a
      // change to an investor who is not ticked leaves the result on the screen.
      book_ = book;
      loaded_ = true;
      scheduleRender();
    });
  }
  scheduleRender();
}

InvestorProfitScreen::~InvestorProfitScreen() = default;

QList<db::Investor> InvestorProfitScreen::shownInvestors() const {
  // The limit must match the one in render that shows the search box. With five investors and a
  // search typed, deleting one hides the box, and all four are then listed despite the text left
  // in it.
  return book_.investors.size() > 4 ? filterInvestors(book_.investors, search_->text()) : book_.investors;
}

void InvestorProfitScreen::touch() {
  // The result is kept but marked stale, and its saved id is forgotten so that the next
  // calculation is saved as a new one. The mark stays until Calculate or Clear: ticking an
  // investor on and off again does not bring the result back.
  if (result_) {
    stale_ = true;
    savedId_.reset();
    posted_ = false;
  }
  scheduleRender();
}

void InvestorProfitScreen::toggle(const QString& id) {
  // remove() tells whether the id was there, so one call both unticks and finds out whether to
  // tick.
  if (!ticked_.remove(id)) ticked_.insert(id);
  touch();
}

// Works on the whole book, including investors the search hides at the moment.
void InvestorProfitScreen::selectAllOrClear() {
  if (ticked_.size() == book_.investors.size()) {
    ticked_.clear();
  } else {
    ticked_.clear();
    for (const auto& i : book_.investors) ticked_.insert(i.id());
  }
  touch();
}

std::optional<ProfitSplitResult> InvestorProfitScreen::shownResult() const {
  // The stale mark covers changes made on this page; the comparison covers changes that came in
  // with a new book, such as money added to a ticked investor's khata.
  if (!result_ || stale_ || basis_ != profitSplitBasis(book_, ticked_, profitInputPaisa(profit_->text()))) return std::nullopt;
  return result_;
}

// Answers the message it showed, or an empty text when a result was worked out.
QString InvestorProfitScreen::calculate() {
  if (!container_) return {};
  const Strings& s = *container_->read(stringsProvider);
  const auto stakes = profitStakes(book_, ticked_);
  const qint64 profit = profitInputPaisa(profit_->text());
  QString message;
  if (stakes.isEmpty()) message = s[Txt::tickOneInvestor];
  else if (profit == 0) message = s[Txt::typeProfitFirst];
  if (!message.isEmpty()) {
    showSnack(this, message);
    return message;
  }
  // Ticks of investors who have left the book are dropped, so the number selected in the heading
  // agrees with the investors that were calculated.
  QSet<QString> live;
  for (const auto& i : book_.investors)
    if (ticked_.contains(i.id())) live.insert(i.id());
  ticked_ = live;
  result_ = splitInvestorProfit(stakes, profit);
  // The basis must come from the same book, ticks and profit as the stakes above, since it stands
  // for the inputs of this result in each later comparison.
  basis_ = profitSplitBasis(book_, ticked_, profit);
  stale_ = false;
  // A new result starts unsaved, unposted and unnamed; keeping the old id would make save() answer
  // the earlier calculation.
  savedId_.reset();
  posted_ = false;
  name_.clear();
  scheduleRender();
  return {};
}

std::optional<QString> InvestorProfitScreen::save() {
  // A result already saved answers its id again, so saving, sharing and posting one after another
  // write a single record.
  if (savedId_) return savedId_;
  // A result this page's own inputs changed since Calculate is not saved, quietly.
  if (!container_ || !result_ || stale_) return std::nullopt;
  const Strings& s = *container_->read(stringsProvider);
  const auto biz = toolsBusinessOf(*container_);
  if (!biz) {
    showSnack(this, s[Txt::somethingWentWrong], SnackOptions{{}, true});
    return std::nullopt;
  }
  try {
    // The investors as they stand in the write, not as Calculate read them nor as this
    // page's copy has caught up with (a name may have been asked for meanwhile, a pull
    // may have landed): one deleted since saves nothing and is said to be gone; one whose
    // stake changed leaves the result to be calculated again; one whose name or shop
    // changed is saved under them as they stand.
    InvestorRepo& repo = container_->read(investorRepoProvider);
    const QString note = name_.trimmed();
    const qint64 profit = profitInputPaisa(profit_->text());
    // savedId_ is assigned only when the lambda returns. A throw from inside it skips the
    // assignment and leaves the result unsaved.
    savedId_ = container_->read(dbProvider).transaction([&] {
      // The names are refreshed in a copy, so result_ on the screen is unchanged when the save
      // fails.
      ProfitSplitResult result = *result_;
      QHash<QString, db::Investor> stored;
      for (InvestorShare& share : result.shares) {
        // A share that names no investor has no record to read again.
        if (!share.investorId) continue;
        const auto investor = repo.getInvestor(*share.investorId);
        if (!investor || investor->deletedAt()) throw RowGone(QStringLiteral("investors"), *share.investorId);
        share.name = investor->name();
        share.shopName = investor->shopName();
        stored.insert(investor->id(), *investor);
      }
      // The page's own copy is compared first: a book that arrived while the name was being asked
      // for can already have voided the result.
      if (!shownResult()) throw ChangedMeanwhile(QStringLiteral("investors"), QString());
      // The stakes the result was worked out from, read again here.
      InvestorBook now;
      // The second book is filled in the order of book_, because the basis text depends on order.
      // Investors already read for the shares are reused, and the others are read now.
      for (const auto& i : book_.investors) {
        if (!ticked_.contains(i.id())) continue;
        const auto found = stored.constFind(i.id());
        const auto investor = found != stored.cend() ? std::optional<db::Investor>(*found) : repo.getInvestor(i.id());
        if (!investor || investor->deletedAt()) throw RowGone(QStringLiteral("investors"), i.id());
        now.investors.append(*investor);
        now.lines.insert(i.id(), repo.txnsOf(i.id()));
      }
      // basis_ dates from Calculate. If capital was 20000 then and the stored lines now give
      // 25000, the texts differ and nothing is saved.
      if (profitSplitBasis(now, ticked_, profit) != basis_) throw ChangedMeanwhile(QStringLiteral("investors"), QString());
      return repo.saveSplit(toolsActor(), *biz, note.isEmpty() ? std::nullopt : std::optional<QString>(note), result);
    });
    // Asked for after the transaction has returned, so a failed save requests no sync.
    requestSync(*container_, this);
  } catch (const std::exception& e) {
    // Only changed inputs void the result and bring Calculate back; after another failure the same
    // result can be saved again.
    if (dynamic_cast<const ChangedMeanwhile*>(&e)) stale_ = true;
    showFailure(this, e, QStringLiteral("profit split save"));  // the result stays on the screen, unsaved
  }
  scheduleRender();
  return savedId_;
}

// The flag refuses a second flow at once, while the buttons are disabled only with the next
// render.
void InvestorProfitScreen::setBusy(bool busy) {
  busy_ = busy;
  scheduleRender();
}

QCoro::Task<std::optional<QString>> InvestorProfitScreen::persistAsking() {
  QPointer<InvestorProfitScreen> self(this);
  // A copy: a member handed to co_return as it is would be moved out of the screen.
  if (savedId_) co_return std::optional<QString>(savedId_);
  // Both checks come before the question, so nobody is asked to name a calculation that cannot be
  // saved.
  if (!shownResult() || !container_) co_return std::nullopt;
  if (!toolsBusinessOf(*container_)) {
    showSnack(this, currentStrings()[Txt::somethingWentWrong], SnackOptions{{}, true});
    co_return std::nullopt;
  }
  auto asking = askSplitName(this, name_);
  const std::optional<QString> name = co_await asking;
  // Stops when the sheet was cancelled or the screen is gone. After the wait, members may be
  // reached only through `self`.
  if (!name || !self) co_return std::nullopt;
  // Kept before saving, so the sheet opens with this name again if the save fails.
  self->name_ = *name;
  co_return self->save();
}

QCoro::Task<> InvestorProfitScreen::saveFlow() {
  QPointer<InvestorProfitScreen> self(this);
  if (busy_) co_return;
  setBusy(true);
  auto persisting = persistAsking();
  const std::optional<QString> id = co_await persisting;
  // With the screen gone there is no flag left to reset, so leaving here without setBusy(false) is
  // right.
  if (!self) co_return;
  if (id) {
    const Strings& s = currentStrings();
    // The route is copied into the snack's action, which can be pressed long after this coroutine
    // has ended.
    const QString route = QStringLiteral("/tools/profit-split/") + *id;
    showSnack(self, s[Txt::calculationSaved],
              SnackOptions{s[Txt::view], false, [route] { AppRouter::instance().pushLocation(route); }});
  }
  self->setBusy(false);
}

QCoro::Task<> InvestorProfitScreen::shareFlow() {
  QPointer<InvestorProfitScreen> self(this);
  if (busy_ || !container_) co_return;
  setBusy(true);
  try {
    auto persisting = persistAsking();
    const std::optional<QString> id = co_await persisting;
    if (id && self && self->container_) {
      // The sheet gets the split and shares as stored, which carry the names refreshed during the
      // save and not those in result_.
      InvestorRepo& repo = self->container_->read(investorRepoProvider);
      if (const auto split = repo.getSplit(*id)) {
        auto sharing = showProfitSplitShareSheet(self.data(), self->container_, repo.sharesOf(*id), *split);
        co_await sharing;
      }
    }
  } catch (const std::exception& e) {
    if (self) showRefusalOrFailure(self, e, QStringLiteral("profit split share"));
  }
  // Placed after the try block so the buttons come back after success, cancel and failure alike.
  if (self) self->setBusy(false);
}

QCoro::Task<> InvestorProfitScreen::postFlow() {
  QPointer<InvestorProfitScreen> self(this);
  if (busy_ || !container_) co_return;
  setBusy(true);
  try {
    auto persisting = persistAsking();
    const std::optional<QString> id = co_await persisting;
    if (id && self && self->container_) {
      InvestorRepo& repo = self->container_->read(investorRepoProvider);
      if (const auto split = repo.getSplit(*id)) {
        auto posting = showPostProfitSheet(self.data(), self->container_, repo.sharesOf(*id), *split);
        co_await posting;
        if (self && self->container_) {
          // The sheet may have been open for a while, so the screen and its container are tested
          // again before the repository is used.
          InvestorRepo& again = self->container_->read(investorRepoProvider);
          // Counts the shares still to be posted; those of zero or without an investor need none.
          // With shares of 500, 0 and 300 and only the first posted, one is left and posted_ stays
          // false; once the 300 is posted it becomes true.
          int left = 0;
          for (const auto& sh : again.sharesOf(*id))
            if (sh.investorId() && !sh.investorId()->isEmpty() && sh.sharePaisa() != 0 && !again.isSharePosted(sh.id())) ++left;
          self->posted_ = left == 0;
        }
      }
    }
  } catch (const std::exception& e) {
    if (self) showRefusalOrFailure(self, e, QStringLiteral("profit split post"));
  }
  if (self) self->setBusy(false);
}

void InvestorProfitScreen::dropHero() {
  // The field goes back to the screen before the hero is deleted, because Qt deletes children with
  // their parent and the typed amount would go with it.
  profit_->setParent(this);
  profit_->hide();
  if (hero_) {
    hero_->hide();
    hero_->deleteLater();
  }
  hero_ = nullptr;
  // An empty key never equals the one render builds, so a new hero is made next time.
  heroKey_.clear();
}

// Reads the whole state and lays the page out again from the top: bar, hero, work pills, search,
// investor cards, then the foot. Callbacks created here hold a QPointer to the screen, or no
// pointer to it at all, as they can outlive this call.
void InvestorProfitScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  currency_ = toolsCurrency(*container_);
  page_.bar->retheme();
  locked_ = !toolsAllowed(*container_);
  lockToolsBar(page_.bar, locked_, s[Txt::investorProfit]);
  // The icon buttons' names, for hover help and screen readers.
  // "Investors" reads the same in every language here, on the button and over the rows.
  const QString investorsWord = QStringLiteral("Investors");
  if (auto* people = page_.bar->findChild<QToolButton*>(QStringLiteral("profitInvestors"))) people->setToolTip(investorsWord);
  if (auto* past = page_.bar->findChild<QToolButton*>(QStringLiteral("profitPastCalcs"))) past->setToolTip(s[Txt::pastCalculations]);
  // The hero holding the profit field, and the search field, stay out of the clear:
  // typing re-renders, and a rebuilt or re-parented field would lose its focus, caret
  // and typing after every key.
  if (hero_) page_.column->removeWidget(hero_);
  page_.column->removeWidget(search_);
  clearColumn(page_.column);
  clearColumn(static_cast<QVBoxLayout*>(foot_->layout()));
  if (locked_) {
    // The locked page shows no inputs, but the typed profit survives in the field and returns with
    // the next hero.
    dropHero();
    search_->hide();
    page_.column->addWidget(toolsNotAllowedBody(s, page_.body));
    return;
  }
  QPointer<InvestorProfitScreen> self(this);
  const qint64 profit = profitInputPaisa(profit_->text());
  const auto shown = shownResult();
  qint64 tickedCapital = 0;
  for (const auto& i : book_.investors)
    if (ticked_.contains(i.id())) tickedCapital += capitalOf(book_.lines, i);
  QList<HeroStat> facts;
  if (tickedCapital > 0) facts.append({s[Txt::totalInvestment], formatPaisa(tickedCapital, currency_)});
  QString note;
  // The first note that fits wins: a loss, then work shares that use up the whole profit (10000 of
  // 10000), then an equal split.
  if (profit < 0) note = s[Txt::thisIsLoss];
  else if (shown && shown->profitPaisa >= 1 && shown->workTotalPaisa >= shown->profitPaisa) note = s[Txt::partsUseWholeProfit];
  else if (shown && isEqualSplit(*shown)) note = s[Txt::noInvestmentEqual];
  const QString heroTitle = profit < 0 ? s[Txt::lossToDivide] : s[Txt::profitToDivide];
  // The key holds what the hero shows apart from the typed amount. Going from 5 to 50 keeps the
  // same hero, while a typed minus changes the title and builds a new one. The brightness is
  // included so a switch between light and dark also rebuilds it.
  QStringList key{heroTitle, note, currency_, QString::number(int(sky().brightness))};
  for (const auto& f : facts) key << f.label << f.value;
  if (!hero_ || heroKey_ != key) {
    // Focus and caret are read before dropHero, since moving the field to another parent loses the
    // focus; they are put back once the new hero holds it.
    const bool focused = profit_->hasFocus();
    const int caret = profit_->cursorPosition();
    dropHero();
    auto* input = new CalcHeroInput(profit_, QStringLiteral("0"), currency_, {});
    profit_->show();
    hero_ = new CalcHero(heroTitle, std::nullopt, input, currency_, facts, note, profit < 0, page_.body);
    heroKey_ = key;
    if (focused) {
      profit_->setFocus();
      profit_->setCursorPosition(caret);
    }
  }
  page_.column->addWidget(hero_);
  page_.column->addSpacing(14);
  // Without work shares the rest equals what is being divided, so the two pills appear only when
  // there is one.
  if (shown && shown->workTotalPaisa != 0) {
    auto* pills = new QWidget;
    auto* pl = new QHBoxLayout(pills);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new CalcPill(s[Txt::workShare], formatPaisa(shown->workTotalPaisa, currency_), QStringLiteral("round/work")));
    pl->addWidget(new CalcPill(s[Txt::leftToDivide], formatPaisa(shown->restPaisa, currency_),
                               QStringLiteral("outlined/pie_chart"), money().forAmount(shown->restPaisa)));
    page_.column->addWidget(new CalcCard(pills, QMargins(10, 10, 10, 10), {}, QMargins(0, 0, 0, 12), page_.body));
  }
  QString heading = investorsWord;
  if (!ticked_.isEmpty())
    heading += QStringLiteral(" · ") + QString::number(ticked_.size()) + u' ' + keyedText(s, "invSelected", "selected");
  QWidget* trailing = nullptr;
  if (!book_.investors.isEmpty())
    trailing = calcTextButton(QStringLiteral("round/check"),
                              ticked_.size() == book_.investors.size() ? keyedText(s, "invClear", "Clear") : s[Txt::selectAll], [self] {
                                if (self) self->selectAllOrClear();
                              });
  page_.column->addWidget(calcSectionLabel(heading, trailing, page_.body));
  if (book_.investors.isEmpty()) {
    page_.column->addWidget(calcEmpty(QStringLiteral("outlined/handshake"), s[Txt::noInvestorsYet], s[Txt::investorsEmptyHelp],
                                      s[Txt::addInvestor],
                                      [] { AppRouter::instance().pushLocation(QStringLiteral("/tools/investor/new")); },
                                      page_.body));
  }
  if (book_.investors.size() > 4) {
    search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
    // The parent is set only when it differs, because setParent hides the widget and would take
    // the focus from someone typing a search.
    if (search_->parentWidget() != page_.body) search_->setParent(page_.body);
    page_.column->addWidget(search_);
    search_->show();
    page_.column->addSpacing(10);
  } else {
    search_->hide();
  }
  QHash<QString, InvestorShare> shares;
  if (shown)
    for (const auto& sh : shown->shares) shares.insert(sh.investorId.value_or(QString()), sh);
  for (const auto& i : shownInvestors()) {
    const bool on = ticked_.contains(i.id());
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* rl = new QHBoxLayout;
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(12);
    column->addLayout(rl);
    rl->addWidget(new CalcCheck(on));
    rl->addWidget(new AvatarCircle(i.name(), 18));
    auto* names = new QVBoxLayout;
    names->addWidget(new AutoText(controls::labelContent(i.name(), controls::fontPx(15, 800), sky().ink, 1)));
    if (const QString shop = i.shopName().value_or(QString()).trimmed(); !shop.isEmpty())
      names->addWidget(new AutoText(controls::labelContent(shop, controls::fontPx(12), sky().muted, 1)));
    rl->addLayout(names, 1);
    // Points into `shares`, which no longer changes at this stage; the contains() test keeps the
    // [] lookup from inserting an entry. An unticked investor gets no figure.
    const InvestorShare* sh = on && shares.contains(i.id()) ? &shares[i.id()] : nullptr;
    if (sh) {
      auto a = controls::labelContent(formatPaisa(sh->sharePaisa, currency_), controls::fontPx(15, 800),
                                      sh->sharePaisa < 0 ? money().negative : money().positive, 1);
      a.align = Qt::AlignRight;
      auto p = controls::labelContent(percentText(sh->shareBp) + u'%', controls::fontPx(11.5, 600), sky().muted, 1);
      p.align = Qt::AlignRight;
      auto* figures = new QVBoxLayout;
      auto* amount = new AutoText(a);
      amount->setObjectName(QStringLiteral("profitShare_") + i.id());
      figures->addWidget(amount);
      figures->addWidget(new AutoText(p));
      rl->addLayout(figures);
    }
    // His figures as pills; the investment one adds money to his khata.
    auto* pills = new ChipFlow(nullptr, 6);
    pills->setObjectName(QStringLiteral("profitPills_") + i.id());
    // A copy, because the pill's callback runs later, when the watch may already have replaced
    // book_.
    const db::Investor who = i;
    auto* invest = new CalcPill(s[Txt::investmentAmount], formatPaisa(capitalOf(book_.lines, i), currency_),
                                QStringLiteral("round/add"), std::nullopt, [self, who] {
                                  if (self) self->addMoney(who);
                                });
    invest->setObjectName(QStringLiteral("profitAddMoney_") + i.id());
    pills->add(invest);
    // Shown for any amount but zero, so a negative balance is visible too and is coloured by its
    // sign.
    if (const qint64 due = profitToPayOf(totalsFor(book_.lines, i.id())); due != 0)
      pills->add(new CalcPill(keyedText(s, "invProfitToPay", "Profit to pay"), formatPaisa(due, currency_),
                              QStringLiteral("outlined/savings"), money().forAmount(due)));
    if (investorKindOf(i.kind()) == InvestorKind::working)
      pills->add(new CalcChip(s[Txt::shopkeeper], std::nullopt, QStringLiteral("outlined/storefront")));
    if (sh && sh->workSharePaisa != 0)
      pills->add(new CalcPill(s[Txt::workShare], formatPaisa(sh->workSharePaisa, currency_), QStringLiteral("round/work")));
    column->addWidget(pills);
    const QString id = i.id();
    auto* card = new CalcCard(row, QMargins(14, 12, 14, 12), [self, id] {
      if (self) self->toggle(id);
    }, QMargins(0, 0, 0, 8), page_.body);
    if (!on) {
      auto* fx = new QGraphicsOpacityEffect(card);
      fx->setOpacity(0.55);
      card->setGraphicsEffect(fx);
    }
    page_.column->addWidget(card);
  }
  // The hint appears once somebody is ticked and no valid result is on the screen, whether it was
  // never calculated or has become outdated.
  if (!ticked_.isEmpty() && !shown) {
    auto c = controls::labelContent(s[Txt::tickInvestorsHelp], controls::fontPx(12.5), sky().muted, 2);
    c.align = Qt::AlignCenter;
    page_.column->addWidget(new AutoText(c, page_.body));
  }
  // Room at the end, so the floating button covers no row.
  page_.column->addSpacing(78);
  page_.column->addStretch(1);
  add_->setText(s[Txt::addInvestor]);
  // With an empty book the empty state above offers its own add button, so the floating one is
  // hidden.
  add_->setVisible(!book_.investors.isEmpty());
  // Must follow setVisible, because placeAdd does nothing for a hidden button.
  placeAdd();

  // The foot: Clear and Calculate, or the result's actions.
  QList<QWidget*> parts;
  if (!shown) {
    auto* clear = new QPushButton(keyedText(s, "invClear", "Clear"));
    clear->setObjectName(QStringLiteral("profitClear"));
    clear->setProperty("qirvaneButton", QStringLiteral("outlined"));
    clear->setMinimumHeight(48);
    clear->setEnabled(!busy_);
    connect(clear, &QPushButton::clicked, this, [self] {
      if (!self) return;
      // Emptying the field calls touch() through textChanged, which marks an existing result
      // stale. The resets below therefore have to come after it, or the mark would be left set.
      self->profit_->clear();
      self->search_->clear();
      self->ticked_.clear();
      self->result_.reset();
      self->stale_ = false;
      self->savedId_.reset();
      self->posted_ = false;
      self->name_.clear();
      self->scheduleRender();
    });
    auto* calc = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/calculate"), 20, sky().onBrand, 2)),
                                 s[Txt::calculate]);
    calc->setObjectName(QStringLiteral("profitCalculate"));
    calc->setProperty("qirvaneButton", QStringLiteral("filled"));
    calc->setMinimumHeight(48);
    calc->setEnabled(!busy_);
    connect(calc, &QPushButton::clicked, this, [self] {
      if (self) self->calculate();
    });
    // Clear takes one part of the width, Calculate two.
    auto* pair = new QWidget;
    auto* pl = new QHBoxLayout(pair);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(10);
    pl->addWidget(clear, 1);
    pl->addWidget(calc, 2);
    parts << pair;
  } else {
    // Counts the khatas that would receive something: shares of 500, 0 and 300 make the label
    // speak of 2.
    int n = 0;
    for (const auto& sh : shown->shares)
      if (sh.sharePaisa != 0) ++n;
    const QString postLabel =
        posted_ ? keyedText(s, "invBtnProfilesDone", "Profit added to khatas")
        : n == 1 ? keyedText(s, "invBtnProfilesOne", "Add profit to his khata")
                 : fill(keyedText(s, "invBtnProfiles", "Add profit to {n} khatas"), {{QStringLiteral("{n}"), QString::number(n)}});
    // Green money: its own text colour on green to add, a light green tint once everything is in.
    const QColor green = money().positive;
    const QColor onGreen = money().onPositive;
    auto* post = new QPushButton(
        QIcon(IconRegistry::pixmap(posted_ ? QStringLiteral("outlined/check_circle") : QStringLiteral("outlined/savings"), 20,
                                   posted_ ? green : onGreen, 2)),
        postLabel);
    post->setObjectName(QStringLiteral("invPostProfitBtn"));
    post->setMinimumHeight(48);
    post->setCursor(Qt::PointingHandCursor);
    // The third colour is for the disabled state while a flow runs: half-strength green before
    // posting, and an even lighter tint than usual after it.
    post->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; "
                                       "font-weight: 700; padding: 0 16px; } QPushButton:disabled { background: %3; }")
                            .arg(cssColor(posted_ ? controls::withAlpha(green, 0.14) : green),
                                 cssColor(posted_ ? green : onGreen),
                                 cssColor(controls::withAlpha(green, posted_ ? 0.08 : 0.5))));
    // Only a running flow disables the button. After posting it looks finished but still opens the
    // sheet.
    post->setEnabled(!busy_);
    connect(post, &QPushButton::clicked, this, [self] {
      if (self) spawn(self->postFlow(), self, QStringLiteral("profit post"));
    });
    // The filled bookmark shows that this result has a saved id. Pressing it again writes nothing
    // new and repeats the message with its link to the saved calculation.
    auto* save = new QPushButton(
        QIcon(IconRegistry::pixmap(savedId_ ? QStringLiteral("filled/bookmark") : QStringLiteral("outlined/bookmark_border"), 20, savedId_ ? sky().onBrand : sky().primary, 2)),
        s[Txt::save]);
    save->setObjectName(QStringLiteral("profitSave"));
    save->setProperty("qirvaneButton", savedId_ ? QStringLiteral("filled") : QStringLiteral("outlined"));
    save->setMinimumHeight(48);
    save->setEnabled(!busy_);
    connect(save, &QPushButton::clicked, this, [self] {
      if (self) spawn(self->saveFlow(), self, QStringLiteral("profit save"));
    });
    auto* share = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("round/share"), 20, sky().onBrand, 2)), s[Txt::share]);
    share->setObjectName(QStringLiteral("profitShare"));
    share->setProperty("qirvaneButton", QStringLiteral("filled"));
    share->setMinimumHeight(48);
    share->setEnabled(!busy_);
    connect(share, &QPushButton::clicked, this, [self] {
      if (self) spawn(self->shareFlow(), self, QStringLiteral("profit share"));
    });
    auto* stack = new QWidget;
    stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* sl = new QVBoxLayout(stack);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(8);
    sl->addWidget(post);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(save, 1);
    pair->addWidget(share, 1);
    sl->addLayout(pair);
    parts << stack;
  }
  // The foot was emptied at the start of the render, so this bar is its sole content. When its
  // height changes, the event filter moves the floating button.
  auto* bar = calcBottomBar(parts, foot_);
  foot_->layout()->addWidget(bar);
}

void InvestorProfitScreen::addMoney(const db::Investor& investor) {
  if (!container_ || locked_) return;
  // Screen and investor are passed as parameters and not captured: a coroutine keeps copies of its
  // parameters, while a lambda's captures would die with the temporary lambda at its first wait.
  spawn([](QPointer<InvestorProfitScreen> self, db::Investor who) -> QCoro::Task<> {
    auto run = openInvestorMoney(QPointer<QWidget>(self.data()), std::move(who), InvestorTxnKind::investIn);
    const bool saved = co_await run;
    // Added money changes a stake, so an existing result is marked stale at once, without waiting
    // for the watch to deliver the new book.
    if (saved && self) self->touch();
  }(this, investor), this, QStringLiteral("profit add money"));
}

void InvestorProfitScreen::placeAdd() {
  if (!add_->isVisible()) return;
  add_->adjustSize();
  // At least 150 wide: a text hint of 110 gives 134 and is raised to 150, while 140 gives 164.
  const QSize size(std::max(add_->sizeHint().width() + 24, 150), 48);
  // Above the foot, wherever the page placed it.
  const int footTop = foot_->isVisible() ? foot_->mapTo(this, QPoint(0, 0)).y() : height();
  // Keeps 16 from the right edge and from the foot. On a screen 400 wide with the foot at 700, a
  // 150 by 48 button lands at x 234 and y 636.
  add_->setGeometry(width() - size.width() - 16, footTop - size.height() - 16, size.width(), size.height());
  // Raised each time so that sibling widgets of the page do not cover it.
  add_->raise();
}

bool InvestorProfitScreen::eventFilter(QObject* o, QEvent* e) {
  // The floating button follows the foot as it grows with the result's buttons.
  if (o == foot_ && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) placeAdd();
  // The event is passed on in every case; the filter only watches the foot and consumes nothing.
  return Screen::eventFilter(o, e);
}

void InvestorProfitScreen::resizeEvent(QResizeEvent* e) {
  // The position depends on the screen's width and, with the foot hidden, on its height, so a
  // resize has to place the button again.
  Screen::resizeEvent(e);
  placeAdd();
}

void registerInvestorProfitScreen(ProviderContainer& container) {
  registerOwnerToolScreen(container, QStringLiteral("InvestorProfitScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new InvestorProfitScreen(c, parent);
                 });
}

}  // namespace qirvane
