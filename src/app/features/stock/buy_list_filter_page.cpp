/*
 * Builds the page on which the buy list's filter is edited, and opens it as a panel whose result a
 * coroutine awaits. The page edits a private working copy of the filter: a tap on a chip or switch
 * makes a changed copy, and set() stores it and builds the whole content again, so labels and
 * highlights are derived from the filter alone. The finishing callback writes the copy into an
 * optional shared with openBuyListFilter() and pops the page. Left any other way, that optional
 * stays empty and the opener gets no filter.
 */
#include "features/stock/buy_list_filter_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
QString blText(const Strings& s, const char* key, const char* fallback) { return keyedText(s, key, fallback); }
}  // namespace

// BuyArm::all leaves the switch by break and takes the shared "All" text below, which also answers
// for a value outside the enum.
QString buyArmLabel(const Strings& s, BuyArm a) {
  switch (a) {
    case BuyArm::out: return blText(s, "outOfStock", "Out of stock");
    case BuyArm::low: return blText(s, "blArmLow", "Running low");
    case BuyArm::all: break;
  }
  return s[Txt::pAll];
}

QString buySortLabel(const Strings& s, BuySort sort) {
  switch (sort) {
    case BuySort::name: return blText(s, "blSortName", "Name A-Z");
    case BuySort::costly: return blText(s, "blSortCostly", "Costliest first");
    case BuySort::shortest: break;
  }
  return blText(s, "blSortShort", "Shortest first");
}

namespace {
// An entry without an id stands for the open market and is matched by the bazaarOnly flag. With an
// id, an empty supplierId compares unequal, so no supplier chip lights up by accident.
bool entrySelected(const BuyListFilter& f, const BuySupplierEntry& e) {
  return e.id ? f.supplierId == e.id : f.bazaarOnly;
}
}  // namespace

QString buySupplierSummary(const Strings& s, const BuyListFilter& f, const QList<BuySupplierEntry>& entries) {
  if (!f.supplierId && !f.bazaarOnly) return s[Txt::pAll];
  for (const auto& e : entries)
    if (entrySelected(f, e)) return e.title;
  return s[Txt::pAll];
}

BuyListFilterPage::BuyListFilterPage(BuyListFilter filter, QList<BuySupplierEntry> entries, bool suppliersShown,
                                     int hiddenCount, std::shared_ptr<std::optional<BuyListFilter>> out, QWidget* parent)
    : QWidget(parent),
      f_(std::move(filter)),
      entries_(std::move(entries)),
      suppliersShown_(suppliersShown),
      hiddenCount_(hiddenCount),
      out_(std::move(out)) {
  setObjectName(QStringLiteral("BuyListFilterPage"));
  paintCanvas(this);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // Needs layout_ in place, because rebuild() adds the new shell to it.
  rebuild();
}

// The one way to change the working filter after construction; assigning f_ without the rebuild
// would leave chips and summaries showing the old choice.
void BuyListFilterPage::set(const BuyListFilter& f) {
  f_ = f;
  rebuild();
}

void BuyListFilterPage::rebuild() {
  const Strings& s = currentStrings();
  // Deferred deletion matters here: a rebuild is usually started by a chip or switch inside this
  // very shell, and deleting it at once would destroy the sender while its signal is still
  // running.
  if (shell_) shell_->deleteLater();
  QList<QWidget*> tiles;
  // Chips capture this lambda by value, since the local is gone by the time one is tapped. It
  // holds only the page pointer and reads f_ at the tap.
  const auto change = [this](BuyListFilter::Change c) { set(f_.copyWith(c)); };

  auto* arms = new ChipFlow;
  for (const BuyArm a : {BuyArm::all, BuyArm::out, BuyArm::low})
    arms->add(new FilterChip(buyArmLabel(s, a), f_.arm == a, [change, a] { change({.arm = a}); }, {},
                             QStringLiteral("blArm_") + buyArmKey(a)));
  tiles << new FilterTile(QStringLiteral("outlined/inventory_2"), blText(s, "blArmTitle", "What to show"),
                          blText(s, "blArmSub", "Everything, only finished, or only running low"), f_.arm != BuyArm::all,
                          buyArmLabel(s, f_.arm), false, false, std::nullopt, arms);

  // A bordered row of icon, bold title, second line and switch, highlighted while on.
  const auto switchTile = [&](const char* name, const QString& title, const QString& sub, bool value,
                              std::function<void(bool)> onChange) {
    const SkyTokens& t = sky();
    auto* row = new QFrame;
    // The frame's name gets a "Row" suffix to differ from the switch's own, and the style sheet
    // selects by it. For "blNoAlert" the rule starts with #blNoAlertRow, so the border stays off
    // the labels inside.
    row->setObjectName(QString::fromLatin1(name) + QStringLiteral("Row"));
    row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 14px; }")
                           .arg(row->objectName(), (value ? t.selected : t.card).name(), value ? QStringLiteral("1.6") : QStringLiteral("1"),
                                (value ? t.accent : t.line).name()));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(14, 10, 12, 10);
    rl->setSpacing(12);
    auto* icon = new QLabel(row);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/tune"), 22, value ? t.accent : t.muted, row->devicePixelRatioF()));
    rl->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* head = new QLabel(title, row);
    head->setFont(walletFont(14, 700));
    head->setWordWrap(true);
    head->setStyleSheet(QStringLiteral("color: %1;").arg(t.ink.name()));
    auto* line = new QLabel(sub, row);
    line->setFont(walletFont(12.5, 500));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted.name()));
    texts->addWidget(head);
    texts->addWidget(line);
    rl->addLayout(texts, 1);
    auto* box = new ProductSwitch(QString(), row);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(title);
    // Set before the signal is connected. The other way round, a filter with the switch on would
    // emit toggled here, call set(), rebuild and arrive here again without end.
    box->setChecked(value);
    connect(box, &QCheckBox::toggled, this, [onChange](bool on) { onChange(on); });
    rl->addWidget(box, 0, Qt::AlignVCenter);
    // The same room under it as under a section tile.
    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 10);
    hl->addWidget(row);
    tiles << holder;
  };
  switchTile("blNoAlert", blText(s, "blNoAlertTitle", "Hide items with no alert"),
             blText(s, "blNoAlertSub", "Items where you never set an alert level"), f_.hideNoAlert,
             [change](bool on) { change({.hideNoAlert = on}); });

  // When this section is left out, a supplier already in the filter is kept as it is.
  if (suppliersShown_ && !entries_.isEmpty()) {
    auto* flow = new ChipFlow;
    flow->add(new FilterChip(s[Txt::pAll], !f_.supplierId && !f_.bazaarOnly, [change] { change({.clearSupplier = true}); }, {},
                             QStringLiteral("blSupplierAll")));
    for (const auto& e : entries_) {
      const BuySupplierEntry entry = e;
      flow->add(new FilterChip(
          e.title, entrySelected(f_, e),
          [this, entry] {
            // Clear first, then apply. The other chips also send a Change with an empty
            // supplierId, so that alone cannot mean removal. Going from supplier "s1" to the open
            // market, the first copy drops "s1" and the second sets bazaarOnly; going back,
            // bazaarOnly becomes false and supplierId "s1".
            BuyListFilter next = f_.copyWith({.clearSupplier = true});
            BuyListFilter::Change c;
            c.bazaarOnly = !entry.id.has_value();
            c.supplierId = entry.id;
            set(next.copyWith(c));
          },
          e.id ? QStringLiteral("outlined/local_shipping") : QStringLiteral("outlined/storefront"),
          QStringLiteral("blSupplier_") + e.id.value_or(QStringLiteral("bazaar"))));
    }
    tiles << new FilterTile(QStringLiteral("outlined/local_shipping"), blText(s, "reorderColSupplier", "Supplier"),
                            blText(s, "blSupplierSub", "Only one supplier"), f_.supplierId || f_.bazaarOnly,
                            buySupplierSummary(s, f_, entries_), false, false, std::nullopt, flow);
  }

  auto* sorts = new ChipFlow;
  for (const BuySort o : {BuySort::shortest, BuySort::name, BuySort::costly})
    sorts->add(new FilterChip(buySortLabel(s, o), f_.sort == o, [change, o] { change({.sort = o}); }, {},
                              QStringLiteral("blSort_") + buySortKey(o)));
  // Shortest first is the resting choice, so only another sort marks this tile as changed.
  tiles << new FilterTile(QStringLiteral("round/tune"), s[Txt::sort], blText(s, "blSortSub", "Which item comes first"),
                          f_.sort != BuySort::shortest, buySortLabel(s, f_.sort), false, false, std::nullopt, sorts);

  // The count is fixed when the page is made. With 3 the title reads "Show hidden items (3)"; with
  // 0 the switch is absent and showHidden keeps its value.
  if (hiddenCount_ > 0)
    switchTile("blShowHidden",
               fill(blText(s, "blShowHiddenTitle", "Show hidden items ({n})"), {{QStringLiteral("{n}"), QString::number(hiddenCount_)}}),
               blText(s, "blShowHiddenSub", "The ones you told this list to skip"), f_.showHidden,
               [change](bool on) { change({.showHidden = on}); });

  // Resetting puts a default filter into the working copy only; the page stays open and the result
  // is still unwritten.
  shell_ = new FilterShell(
      s, tiles, f_.activeCount(), f_.active(), [this] { set(BuyListFilter{}); }, std::nullopt,
      [this] {
        *out_ = f_;
        // The result is stored before the pop, because the waiting coroutine reads it once the
        // page has closed.
        if (NavStack* nav = NavStack::of(this)) nav->pop();
      },
      this);
  layout_->addWidget(shell_);
}

QCoro::Task<std::optional<BuyListFilter>> openBuyListFilter(QWidget* context, BuyListFilter filter,
                                                            QList<BuySupplierEntry> entries, bool suppliersShown,
                                                            int hiddenCount) {
  // The context widget is used only here, before the first suspension, so it need not outlive the
  // wait. Without a widget or a stack the answer is an immediate nullopt.
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  if (!nav) co_return std::nullopt;
  // Shared ownership lets the result outlive the page: the coroutine still holds it after the page
  // is gone.
  auto out = std::make_shared<std::optional<BuyListFilter>>();
  auto* page = new BuyListFilterPage(std::move(filter), std::move(entries), suppliersShown, hiddenCount, out, nav);
  auto slot = nav->pushPage(page, QStringLiteral("BuyListFilterPage"), 440);
  auto waiting = awaitNavResult(slot);
  co_await waiting;
  co_return *out;
}

// Each change replaces the shell, so a pointer taken here should not be kept across set().
FilterShell* BuyListFilterPage::shell() const { return shell_; }

}  // namespace qirvane
