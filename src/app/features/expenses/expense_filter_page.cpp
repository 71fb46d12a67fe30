/*
 * Edits one ExpenseFilter, held in in_.filter, through a column of tiles, and turns filter values
 * into the short texts those tiles show. Each edit makes a changed copy and hands it to set(),
 * which stores it, redraws the tiles and then calls onChange. rebuild() makes the tiles anew from
 * in_.filter each time, except the amount tile, whose two text fields live as long as the page.
 * Chip callbacks and the two picker coroutines can outlast the page, so they hold it through a
 * QPointer and test it before use.
 */
#include "features/expenses/expense_filter_page.h"
#include "core/l10n/count_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/repos/wallet_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_controls.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::BusinessMember;
using db::ExpenseCategory;

QString expenseDateSummary(const Strings& s, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  if (!from && !to) return {};
  if (from && !to) return s[Txt::expFrom] + QLatin1Char(' ') + formatDateShort(*from);
  if (!from) return s[Txt::expTo] + QLatin1Char(' ') + formatDateShort(*to);
  return formatDateShort(*from) + QStringLiteral(" \u2192 ") + formatDateShort(*to);
}

QString expenseCategorySummary(const Strings& s, const QStringList& ids, const QHash<QString, ExpenseCategory>& byId) {
  // The cases below count what expCatTopPicks returns, not the raw ids, so "{n} selected" can be
  // lower than the number of ids in the filter.
  const QList<ExpenseCategory> picks = expCatTopPicks(ids, byId);
  if (picks.isEmpty()) return {};
  if (picks.size() == 1) return expCatLabel(s, picks[0]);
  if (picks.size() == 2) return expCatLabel(s, picks[0]) + QStringLiteral(", ") + expCatLabel(s, picks[1]);
  return fill(s[Txt::nSelected], {{QStringLiteral("{n}"), QString::number(picks.size())}});
}

QSet<QString> expenseCategoryFamily(const ExpenseCategory& category, const QList<ExpenseCategory>& all) {
  QSet<QString> out{category.id()};
  // A null and an empty parent id both mean a main category; anything else is a subcategory, whose
  // family is itself alone.
  if (category.parentId() && !category.parentId()->isEmpty()) return out;
  // Goes one level down only: children of the category are added, not children of those children.
  for (const auto& c : all)
    if (c.parentId() == category.id()) out.insert(c.id());
  return out;
}

QList<ExpenseCategory> expenseOfferedCategories(const QList<ExpenseCategory>& categories, const QSet<QString>& used,
                                                const QStringList& chosen) {
  QList<ExpenseCategory> out;
  // A chosen category stays on offer even when no expense uses it, since otherwise the user could
  // not see it to take it off. The order is that of the input list.
  for (const auto& c : categories)
    if (used.contains(c.id()) || chosen.contains(c.id())) out.append(c);
  return out;
}

ExpenseFilter expenseFilterWithAmounts(const ExpenseFilter& f, const QString& minText, const QString& maxText) {
  const auto bound = [](const QString& text) -> std::optional<qint64> {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const qint64 p = paisaFromText(t);
    // Zero counts as no bound, the same as an empty field, so a bound that is set is always above
    // zero.
    return p > 0 ? std::optional<qint64>(p) : std::nullopt;
  };
  std::optional<qint64> lo = bound(minText);
  std::optional<qint64> hi = bound(maxText);
  // A minimum of 500 with a maximum of 100 becomes 100 to 500 in the filter. The two fields keep
  // what was typed, and with only one bound there is nothing to swap.
  if (lo && hi && *hi < *lo) std::swap(lo, hi);
  ExpenseFilter::Changes c;
  // The old bounds are cleared first and both are then assigned directly, so emptying a field
  // really removes its bound.
  c.clearAmounts = true;
  ExpenseFilter out = f.copyWith(c);
  out.minPaisa = lo;
  out.maxPaisa = hi;
  return out;
}

QString expensePersonLabel(const Strings& s, const std::optional<QString>& userId,
                           const std::optional<QString>& currentUserId, const QList<BusinessMember>& members) {
  if (!userId) return {};
  // Tested before the member list, so the current user reads as "Me" even without a row in it.
  // Anyone else who has no row, or a row without a name, gets the dash.
  if (currentUserId && *userId == *currentUserId) return s[Txt::me];
  for (const auto& m : members)
    if (m.userId() == *userId) return walletEmployeeName(m.permissionsJson()).value_or(QStringLiteral("\u2014"));
  return QStringLiteral("\u2014");
}

namespace {
// A click anywhere on the row flips its switch.
class ClickToToggle : public QObject {
 public:
  ClickToToggle(QCheckBox* box, QObject* parent) : QObject(parent), box_(box) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Acts on the release of the left button only. Returning true ends the event here, so the row
    // does not handle the same click again.
    if (e->type() == QEvent::MouseButtonRelease && box_ && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      box_->toggle();
      return true;
    }
    return false;
  }

 private:
  QPointer<QCheckBox> box_;
};

// The section's choice chips, each at most 240 wide (a long label gives way to its tail).
QWidget* choiceChips(QWidget* parent, const QList<QWidget*>& chips) {
  auto* flow = new ChipFlow(parent);
  for (QWidget* c : chips) {
    c->setMaximumWidth(240);
    flow->add(c);
  }
  return flow;
}

QLineEdit* amountEdit(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(12);
  e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Limits the characters, not the form: "1..5" passes as well. What the text is worth is decided
  // later, in expenseFilterWithAmounts().
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d.]*")), e));
  e->setMinimumHeight(44);
  return e;
}
}  // namespace

ExpenseFilterPage::ExpenseFilterPage(ExpenseFilterInputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)) {
  setObjectName(QStringLiteral("expenseFilterPage"));
  // Comes first because the rows and tiles below are created inside the frame's tilesHost_, and
  // rebuild() writes to its clear button and footer.
  const FilterSheetFrame frame = buildFilterSheetFrame(this, QStringLiteral("expenseFilter"), [this] { clear(); });
  clear_ = frame.clear;
  tilesHost_ = frame.tilesHost;
  tiles_ = frame.tiles;
  footer_ = frame.footer;
  // The amount section stays the same widget across changes, so typing keeps its focus.
  const Strings& s = currentStrings();
  auto* row = new QWidget(tilesHost_);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(10);
  // Takes the currency's symbol from a formatted zero by cutting at the first space: "Rs 0" gives
  // "Rs", and one space is put back after it.
  const QString symbol = formatPaisa(0, in_.currency).section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
  // The tuples carry the addresses of min_ and max_, so one loop body builds both columns and
  // assigns each member through *edit.
  for (auto [edit, label, name] : {std::tuple{&min_, s[Txt::expFrom], QStringLiteral("expenseFilterMin")},
                                   std::tuple{&max_, s[Txt::expTo], QStringLiteral("expenseFilterMax")}}) {
    auto* box = new QWidget(row);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(4);
    auto* cap = new QLabel(label, box);
    cap->setFont(walletFont(12, 600));
    bl->addWidget(cap);
    *edit = amountEdit(box, name);
    // The currency symbol stays before the figure while typing.
    setFieldPrefix(*edit, symbol);
    bl->addWidget(*edit);
    rl->addWidget(box, 1);
  }
  if (in_.filter.minPaisa) min_->setText(rupeesFromPaisa(*in_.filter.minPaisa));
  if (in_.filter.maxPaisa) max_->setText(rupeesFromPaisa(*in_.filter.maxPaisa));
  // textEdited fires for the user's typing only, not for setText() or clear(). Filling the fields
  // above and emptying them in clear() therefore never runs applyAmounts().
  connect(min_, &QLineEdit::textEdited, this, [this] { applyAmounts(); });
  connect(max_, &QLineEdit::textEdited, this, [this] { applyAmounts(); });
  // Must exist before the first rebuild(), which sets its state and adds it to the layout.
  amountTile_ = new FilterTile(QStringLiteral("outlined/paid"), s[Txt::amountBetween], s[Txt::findBigOnesFast], false,
                               QString(), false, false, std::nullopt, row, tilesHost_);
  amountTile_->setObjectName(QStringLiteral("efTile_amount"));
  rebuild();
  if (in_.membersWatch)
    in_.membersWatch->listen(this, [this](const QList<BusinessMember>& members) {
      // An empty staff list becomes no list at all, which drops both people tiles. Only the tiles
      // are redrawn: the filter keeps its chosen persons and onChange is not called.
      in_.members = members.isEmpty() ? std::nullopt : std::optional<QList<BusinessMember>>(members);
      rebuild();
    });
}

QString ExpenseFilterPage::footerText() const {
  if (!in_.filter.active()) return {};
  const Strings& s = currentStrings();
  return countText(in_.filter.activeCount(), QStringLiteral("{n} ") + keyedText(s, "expFilterOne", "Filter").toLower(),
                   QStringLiteral("{n} ") + s[Txt::expFilters].toLower());
}

bool ExpenseFilterPage::clearShown() const { return in_.filter.active(); }

void ExpenseFilterPage::set(const ExpenseFilter& f) {
  // Stored first because rebuild() reads in_.filter. The caller hears of the change last, when the
  // page already shows it; onChange may be empty.
  in_.filter = f;
  rebuild();
  if (in_.onChange) in_.onChange(in_.filter);
}

void ExpenseFilterPage::clear() {
  // The fields are emptied by hand because rebuild() never writes to them. This emits no
  // textEdited, so the caller gets a single change, from the set() below.
  min_->clear();
  max_->clear();
  ExpenseFilter fresh;
  // The query has no tile on this page, so it is carried over; everything else, the sort and the
  // personal switch included, returns to its default.
  fresh.query = in_.filter.query;
  set(fresh);
}

void ExpenseFilterPage::applyAmounts() { set(expenseFilterWithAmounts(in_.filter, min_->text(), max_->text())); }

void ExpenseFilterPage::pickedCategories(const QSet<QString>& ids) {
  ExpenseFilter::Changes c;
  // A field left unset in Changes means "leave as it is", so removing a value needs its own clear
  // flag. The same holds in the pick methods below.
  if (ids.isEmpty()) c.clearCategories = true;
  else c.categoryIds = QStringList(ids.begin(), ids.end());
  set(in_.filter.copyWith(c));
}

void ExpenseFilterPage::chooseWallet(const std::optional<QString>& id) {
  ExpenseFilter::Changes c;
  // Choosing the wallet that is already chosen takes it off again, just as passing no id does.
  if (!id || in_.filter.walletId == id) c.clearWallet = true;
  else c.walletId = id;
  set(in_.filter.copyWith(c));
}

// Passing the same person twice keeps that person. Tapping a chosen chip to take it off is handled
// by the toggle in rebuild(), which then passes no id here.
void ExpenseFilterPage::pickPaidBy(const std::optional<QString>& id) {
  ExpenseFilter::Changes c;
  if (!id) c.clearPaidBy = true;
  else c.paidBy = id;
  set(in_.filter.copyWith(c));
}

// Has the same signature as pickPaidBy(), so that rebuild() can build both people tiles with one
// lambda and a pointer to either method.
void ExpenseFilterPage::pickCreatedBy(const std::optional<QString>& id) {
  ExpenseFilter::Changes c;
  if (!id) c.clearCreatedBy = true;
  else c.createdBy = id;
  set(in_.filter.copyWith(c));
}

QCoro::Task<> ExpenseFilterPage::chooseDates() {
  // The page can be destroyed while the date sheet is open, so after the co_await only self may be
  // used, and only once it has been tested.
  QPointer<ExpenseFilterPage> self(this);
  const Strings& s = currentStrings();
  const QDate today = Clock::current().now().toLocalTime().date();
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  // The calendar ends on 1 January five years on: any day in 2024 gives 1 January 2029.
  a.lastDate = QDate(today.year() + 5, 1, 1);
  a.mode = QStringLiteral("past");
  a.title = s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates];
  a.hint = s[Txt::showEntriesOneTime];
  if (in_.filter.from) a.initialFrom = in_.filter.from->toLocalTime().date();
  if (in_.filter.to) a.initialTo = in_.filter.to->toLocalTime().date();
  auto asking = showFilterDateSheet(this, a);
  const auto r = co_await asking;
  // No answer leaves the filter untouched. An answer without either date is different: it goes on
  // and removes the dates.
  if (!self || !r) co_return;
  ExpenseFilter::Changes c;
  // The earlier dates go first, so an answer with only a start does not keep the old end.
  c.clearDates = true;
  ExpenseFilter f = self->in_.filter.copyWith(c);
  if (r->from || r->to) {
    if (r->from) f.from = QDateTime(*r->from, QTime(0, 0));
    // Both dates are stored as local midnight at the start of their day, so an end of 9 March is
    // held as 9 March 00:00.
    if (r->to) f.to = QDateTime(*r->to, QTime(0, 0));
    f.periodKey = QStringLiteral("custom");
  }
  self->set(f);
}

QCoro::Task<> ExpenseFilterPage::chooseCategories() {
  QPointer<ExpenseFilterPage> self(this);
  const QList<ExpenseCategory> offered =
      expenseOfferedCategories(in_.categories, in_.usedCategoryIds, in_.filter.categoryIds);
  // Families are looked up among all categories, not just the offered ones, so a main category
  // also brings in its subcategories that have no expenses. The callback holds its own copy of the
  // list.
  const QList<ExpenseCategory> all = in_.categories;
  auto picking = showExpenseCategoryMultiPicker(
      this, offered, [all](const ExpenseCategory& c) { return expenseCategoryFamily(c, all); },
      [self](const QSet<QString>& ids) {
        if (self) self->pickedCategories(ids);
      },
      QSet<QString>(in_.filter.categoryIds.begin(), in_.filter.categoryIds.end()),
      currentStrings()[Txt::chooseCategory]);
  co_await picking;
}

void ExpenseFilterPage::rebuild() {
  const Strings& s = currentStrings();
  const ExpenseFilter& f = in_.filter;
  clear_->setVisible(f.active());
  footer_->setText(footerText());
  // Every tile but the amount one is made anew.
  while (QLayoutItem* it = tiles_->takeAt(0)) {
    // A rebuild often starts inside the click of a chip in one of these tiles, so the tile is
    // hidden now and destroyed later, once that click has been handled. The amount tile only
    // leaves the layout and stays a child of tilesHost_.
    if (QWidget* w = it->widget(); w && w != amountTile_) {
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item, which is separate from its widget and must be freed
    // here. The closing stretch is an item with no widget.
    delete it;
  }
  keys_.clear();
  QPointer<ExpenseFilterPage> self(this);
  // Captures by reference and so may be called only within this rebuild(). The callbacks given to
  // chips run later and capture by value.
  const auto tile = [&](const QString& key, const QString& icon, const QString& title, const QString& sub, bool active,
                        const QString& badge, const QList<QWidget*>& chips) {
    keys_ << key;
    auto* t = new FilterTile(icon, title, sub, active, badge, false, false, std::nullopt,
                             choiceChips(tilesHost_, chips), tilesHost_);
    t->setObjectName(QStringLiteral("efTile_") + key);
    tiles_->addWidget(t);
  };

  // Date.
  const QString dates = expenseDateSummary(s, f.from, f.to);
  const bool dateOn = f.from || f.to;
  tile(QStringLiteral("date"), QStringLiteral("outlined/event"), s[Txt::date], s[Txt::showEntriesOneTime], dateOn, dates,
       {filterChip(keyedText(s, "any", "Any"), !dateOn,
                   [self] {
                     if (self) self->set(self->in_.filter.copyWith({.clearDates = true}));
                   },
                   {}, QStringLiteral("efDateAny")),
        filterChip(dateOn ? dates : s[Txt::chooseDates], dateOn,
                   [self] {
                     if (self) spawn(self->chooseDates(), self, QStringLiteral("expense filter dates"));
                   },
                   QStringLiteral("outlined/event"), QStringLiteral("efDatePick"))});

  // Category.
  QHash<QString, ExpenseCategory> byId;
  for (const auto& c : in_.categories) byId.insert(c.id(), c);
  // The tile is left out when there is nothing to offer; a chosen category that is still in the
  // list is enough to keep it.
  if (!expenseOfferedCategories(in_.categories, in_.usedCategoryIds, f.categoryIds).isEmpty()) {
    const QString cats = expenseCategorySummary(s, f.categoryIds, byId);
    const bool on = !f.categoryIds.isEmpty();
    tile(QStringLiteral("category"), QStringLiteral("outlined/category"),
         keyedText(s, "category", "Category"), s[Txt::oneKindOnly], on, cats,
         {filterChip(s[Txt::efAll], !on,
                     [self] {
                       if (self) self->set(self->in_.filter.copyWith({.clearCategories = true}));
                     },
                     {}, QStringLiteral("efCatAll")),
          filterChip(on ? cats : s[Txt::chooseCategory], on,
                     [self] {
                       if (self) spawn(self->chooseCategories(), self, QStringLiteral("expense filter categories"));
                     },
                     QStringLiteral("outlined/category"), QStringLiteral("efCatPick"))});
  }

  // Paid from.
  if (!in_.wallets.isEmpty()) {
    QString value;
    QList<QWidget*> chips{filterChip(s[Txt::efAll], !f.walletId,
                                     [self] {
                                       if (self) self->chooseWallet(std::nullopt);
                                     },
                                     {}, QStringLiteral("efWalletAll"))};
    for (const auto& w : in_.wallets) {
      QString label = walletDisplayName(s, w);
      if (const auto sub = walletSubHead(s, w); sub && !sub->isEmpty()) label += QStringLiteral(" \u00B7 ") + *sub;
      const QString last4 = w.accountNoLast4().value_or(QString()).trimmed();
      // The badge stays empty when the chosen wallet is not among those offered, but the tile
      // still shows as active because that depends on walletId alone.
      if (f.walletId == w.id()) value = walletOneLine(s, w);
      // Copied because the callback outlives the loop variable.
      const QString id = w.id();
      auto* chip = new FilterChip(label, f.walletId == id,
                                  [self, id] {
                                    if (self) self->chooseWallet(id);
                                  },
                                  {}, QStringLiteral("efWallet_") + id);
      // The account's ending always shows whole; the name gives way.
      if (!w.isCashDefault() && !isDrawerWallet(w) && !last4.isEmpty())
        chip->setTail(QStringLiteral("\u2022\u2022\u2022\u2022 ") + last4);
      chips << chip;
    }
    tile(QStringLiteral("wallet"), QStringLiteral("outlined/account_balance_wallet"), s[Txt::paidFrom],
         s[Txt::paidFromOneAccount], f.walletId.has_value(), value, chips);
  }

  // Who paid and Added by.
  if (in_.members) {
    const auto people = [&](const QString& key, const QString& title, const QString& sub, const QString& icon,
                            const std::optional<QString>& value, void (ExpenseFilterPage::*pick)(const std::optional<QString>&)) {
      QList<QWidget*> chips{filterChip(s[Txt::efAll], !value,
                                       [self, pick] {
                                         if (self) (self->*pick)(std::nullopt);
                                       },
                                       {}, QStringLiteral("ef") + key + QStringLiteral("All"))};
      // Compares with the value at the time the chips were built, which stays right because every
      // set() builds them again. With u1 chosen, tapping u1 passes no id and tapping u2 passes u2.
      const auto toggle = [self, pick, value](const QString& id) {
        if (!self) return;
        (self->*pick)(value == id ? std::nullopt : std::optional<QString>(id));
      };
      // Offered apart from the staff list, so the user can pick themselves without having a row in
      // it.
      if (in_.currentUserId) {
        const QString me = *in_.currentUserId;
        chips << filterChip(s[Txt::me], value == me, [toggle, me] { toggle(me); }, {},
                            QStringLiteral("ef") + key + QStringLiteral("Me"));
      }
      for (const auto& m : *in_.members) {
        const auto name = walletEmployeeName(m.permissionsJson());
        // A member without a name gets no chip, as there would be nothing to put on it.
        if (!name) continue;
        const QString id = m.userId();
        chips << filterChip(*name, value == id, [toggle, id] { toggle(id); }, {},
                            QStringLiteral("ef") + key + QLatin1Char('_') + id);
      }
      tile(key, icon, title, sub, value.has_value(), expensePersonLabel(s, value, in_.currentUserId, *in_.members),
           chips);
    };
    people(QStringLiteral("paidBy"), s[Txt::whoPaid], s[Txt::paidFromOneAccount], QStringLiteral("outlined/person_outline"),
           f.paidBy, &ExpenseFilterPage::pickPaidBy);
    people(QStringLiteral("createdBy"), s[Txt::addedBy], s[Txt::whoWroteEntry], QStringLiteral("outlined/badge"),
           f.createdBy, &ExpenseFilterPage::pickCreatedBy);
  }

  // Amount between: the same tile, its state brought up to date.
  keys_ << QStringLiteral("amount");
  const bool amountOn = f.minPaisa || f.maxPaisa;
  FilterTileState st;
  st.active = amountOn;
  if (amountOn)
    st.summary = (f.minPaisa ? formatPaisa(*f.minPaisa, in_.currency) : QString()) + QStringLiteral(" \u2013 ") +
                 (f.maxPaisa ? formatPaisa(*f.maxPaisa, in_.currency) : QString());
  amountTile_->setState(st);
  // The loop at the top took this tile out of the layout, so it is put back here, at its place
  // between the people and sort tiles.
  tiles_->addWidget(amountTile_);

  // Sort.
  QList<QWidget*> sorts;
  for (auto [value, label] : {std::pair{QStringLiteral("newest"), s[Txt::newestFirst]},
                              std::pair{QStringLiteral("oldest"), s[Txt::oldestFirst]},
                              std::pair{QStringLiteral("biggest"), s[Txt::biggestAmountFirst]}}) {
    const QString v = value;
    sorts << filterChip(label, f.sort == v,
                        [self, v] {
                          if (self) self->set(self->in_.filter.copyWith({.sort = v}));
                        },
                        {}, QStringLiteral("efSort_") + v);
  }
  // Newest first is the resting order: it gives no badge and, in the call below, an inactive tile.
  const QString sortValue = f.sort == u"oldest" ? s[Txt::oldestFirst]
                            : f.sort == u"biggest" ? s[Txt::biggestAmountFirst]
                                                   : QString();
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst], f.sort != u"newest",
       sortValue, sorts);

  // The personal switch: a row with its icon, title and subtitle; the whole row toggles.
  if (in_.maySeePersonal) {
    keys_ << QStringLiteral("personal");
    const SkyTokens& t = sky();
    auto* row = new QWidget(tilesHost_);
    row->setObjectName(QStringLiteral("efTile_personal"));
    // Makes a plain QWidget paint its style sheet background. The sheet selects by object name, so
    // the labels and the switch inside do not take on the border.
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#efTile_personal { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(t.card.name(), t.line.name()));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(14, 10, 10, 10);
    rl->setSpacing(12);
    auto* icon = new QLabel(row);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/person_outline"), 22, t.accent, devicePixelRatioF()));
    rl->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(s[Txt::countPersonalInTotal], row);
    title->setWordWrap(true);
    title->setFont(walletFont(14, 700));
    auto* sub = new QLabel(s[Txt::personalExpenseKeptOut], row);
    sub->setObjectName(QStringLiteral("efPersonalSub"));
    sub->setWordWrap(true);
    sub->setFont(walletFont(12, 500));
    QPalette sp = sub->palette();
    sp.setColor(QPalette::WindowText, t.muted);
    sub->setPalette(sp);
    texts->addWidget(title);
    texts->addWidget(sub);
    rl->addLayout(texts, 1);
    auto* box = new ProductSwitch(QString(), row);
    box->setObjectName(QStringLiteral("efPersonal"));
    // Must come before the connect: a checked state set afterwards would emit toggled, and set()
    // would start another rebuild() in the middle of this one.
    box->setChecked(f.includePersonal);
    connect(box, &QCheckBox::toggled, this, [self](bool on) {
      if (self) self->set(self->in_.filter.copyWith({.includePersonal = on}));
    });
    rl->addWidget(box, 0, Qt::AlignVCenter);
    // Clicks on the icon and texts fall through to the row, where the event filter below sees
    // them.
    for (QLabel* l : {icon, title, sub}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->installEventFilter(new ClickToToggle(box, row));
    tiles_->addWidget(row);
  }
  // Pushes the tiles to the top when they are shorter than the sheet.
  tiles_->addStretch(1);
}

QCoro::Task<bool> showExpenseFilterPage(QWidget* context, ExpenseFilterInputs inputs) {
  // Holds its own copy of the inputs, since the sheet creates the page from it. The caller's copy
  // is not updated by edits, which leave the page only through onChange.
  SheetBuilder build = [inputs]() -> QWidget* { return new ExpenseFilterPage(inputs); };
  SheetOptions sheet;
  sheet.intent = SheetIntent::form;
  sheet.maxHeight = 0.86;
  co_await showAppSheet(context, build, sheet);
  co_return false;
}

namespace {
// Drops the bool, giving spawn() a task without a result. The inputs are taken by value, so they
// live in the coroutine and the opener may return at once.
QCoro::Task<> filterPageTask(QWidget* context, ExpenseFilterInputs inputs) {
  co_await showExpenseFilterPage(context, std::move(inputs));
}
}  // namespace

void openExpenseFilterPage(QWidget* context, ExpenseFilterInputs inputs) {
  spawn(filterPageTask(context, std::move(inputs)), context, QStringLiteral("expense filters"));
}

}  // namespace qirvane
