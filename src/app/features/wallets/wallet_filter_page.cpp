/*
 * Builds the filter page of the wallet lists, with the helpers that turn a filter into badge texts
 * and typed amounts into bounds. showWalletFilterPage puts a WalletFilterBody on a sheet; the body
 * works on its own filter, f_, and every chip tap, typed amount or chosen date makes a changed
 * copy and passes it to set(). set() stores the copy, has refresh() redraw the chips and badges
 * from it, then hands it to the caller, so the chips hold no state of their own. The page's result
 * therefore tells only how it was closed; the filter itself has already been delivered.
 */
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/date_pick.h"
#include "features/wallets/wallet_filter_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/language_follow.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

QString walletDateSummary(const WalletTxFilter& f) {
  const Strings& s = currentStrings();
  // The two-sided range has to be tested first, since each of the one-sided tests below would
  // match it too and drop the other date.
  if (f.from && f.to) return formatDateShort(*f.from) + QStringLiteral(" \u2192 ") + formatDateShort(*f.to);
  if (f.from) return s[Txt::ledFrom] + QLatin1Char(' ') + formatDateShort(*f.from);
  if (f.to) return s[Txt::ledTo] + QLatin1Char(' ') + formatDateShort(*f.to);
  return {};
}

WalletTxFilter walletApplyAmounts(const WalletTxFilter& f, const QString& minText, const QString& maxText) {
  const auto bound = [](const QString& text) -> std::optional<qint64> {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const qint64 p = paisaFromText(t);
    if (p <= 0) return std::nullopt;
    return p;
  };
  auto lo = bound(minText);
  auto hi = bound(maxText);
  // Typing 500 as the lowest and 200 as the highest gives 200 to 500. It also happens in passing:
  // with a lowest of 200, the first digit of 1500 gives 1 to 200, and the last one gives 200 to
  // 1500. Only the filter's bounds are swapped; the fields keep their text as typed.
  if (lo && hi && *hi < *lo) std::swap(lo, hi);
  WalletTxFilter::Changes c;
  c.clearAmounts = true;
  WalletTxFilter out = f.copyWith(c);
  // The bounds are assigned directly, set or unset, so a field that was emptied takes its old
  // limit out of the filter.
  out.minPaisa = lo;
  out.maxPaisa = hi;
  return out;
}

QList<WalletFilterMember> walletFilterMembers(const QList<db::BusinessMember>& rows) {
  QList<WalletFilterMember> out;
  // A member without a stored name still enters the list, with the name unset. The page gives such
  // a member no chip, but the badge lookup can still find the id.
  for (const db::BusinessMember& m : rows) out << WalletFilterMember{m.userId(), walletEmployeeName(m.permissionsJson())};
  return out;
}

std::shared_ptr<Watch<QList<db::BusinessMember>>> walletStaffWatch(AppDb& db, const QString& businessId) {
  return Phase4Queries(db).watchEmployees(businessId);
}

QString walletAddedByBadge(const WalletTxFilter& f, const QList<WalletFilterMember>& members,
                           const std::optional<QString>& currentUserId) {
  if (!f.createdBy) return {};
  // The signed-in user is tested before the member list, so that they read as "Me" even when the
  // list holds their name.
  if (currentUserId && *f.createdBy == *currentUserId) return currentStrings()[Txt::me];
  // A listed member without a name and a user who is not in the list both end as a dash, so a
  // filter on someone who has left the staff still has a badge to show.
  for (const WalletFilterMember& m : members)
    if (m.userId == *f.createdBy) return m.name.value_or(QStringLiteral("\u2014"));
  return QStringLiteral("\u2014");
}

namespace {

// The page's content: its own copy of the filter, handed to the caller on every change.
class WalletFilterBody : public QWidget {
 public:
  // f_ is copied from args_ and not from the parameter, which has been moved from by then. This
  // relies on args_ being declared before f_, as members are initialised in the order of their
  // declaration.
  explicit WalletFilterBody(WalletFilterPageArgs args) : args_(std::move(args)), f_(args_.filter) {
    setObjectName(QStringLiteral("walletFilterPage"));
    const Strings& s = currentStrings();
    auto* l = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("walletFilterBack"));
    back->setAutoRaise(true);
    back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink, devicePixelRatioF())));
    back->setIconSize(QSize(22, 22));
    // Leaving by the arrow takes nothing back: every change has already gone out through
    // onChanged.
    connect(back, &QToolButton::clicked, this, [this] { finish(false); });
    head->addWidget(back);
    auto* title = new QLabel(s[Txt::filters], this);
    title->setFont(walletFont(18, 800));
    clear_ = new QPushButton(s[Txt::clear], this);
    clear_->setObjectName(QStringLiteral("walletFilterClear"));
    clear_->setProperty("qirvaneButton", QStringLiteral("text"));
    // The amount fields are emptied by hand because refresh() never writes to them. clear() does
    // not emit textEdited, so the amount handler stays quiet and the caller hears of one change,
    // the default filter set at the end. That filter also resets parts whose section is not shown.
    connect(clear_, &QPushButton::clicked, this, [this] {
      if (min_) min_->clear();
      if (max_) max_->clear();
      set(WalletTxFilter{});
    });
    head->addWidget(title, 1);
    head->addWidget(clear_);
    l->addLayout(head);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    sections_ = new QVBoxLayout(inner);
    sections_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(inner);
    l->addWidget(scroll, 1);
    // Pulled down past its top, the page closes as the back arrow does.
    new SheetPullToClose(scroll);

    dateChips_ = section(inner, QStringLiteral("outlined/calendar_month"), s[Txt::date], s[Txt::showEntriesOneTime], &dateTile_);
    if (args_.showKind) {
      // The direction chips and the kinds wrap each on their own lines.
      auto* kinds = new QWidget(inner);
      auto* kl = new QVBoxLayout(kinds);
      kl->setContentsMargins(0, 0, 0, 0);
      kl->setSpacing(10);
      dirChips_ = new ChipFlow(kinds);
      dirChips_->setObjectName(QStringLiteral("walletFilterDirections"));
      kindChips_ = new ChipFlow(kinds);
      kindChips_->setObjectName(QStringLiteral("walletFilterKinds"));
      kl->addWidget(dirChips_);
      kl->addWidget(kindChips_);
      kindTile_ = new FilterTile(QStringLiteral("round/swap_vert"), s[Txt::kindOfEntry], s[Txt::moneyInOutOneKind], false,
                                 {}, false, false, std::nullopt, kinds, inner);
      sections_->addWidget(kindTile_);
    }
    if (args_.showAmount) {
      auto* host = new QWidget(inner);
      auto* hl = new QHBoxLayout(host);
      hl->setContentsMargins(0, 0, 0, 0);
      hl->setSpacing(10);  // the two amount fields side by side, 10 points apart
      // The trailing space is measured and drawn with the symbol, which leaves a gap before the
      // typed amount.
      const QString symbol = WalletAmountField::currencySymbol(args_.currency) + QLatin1Char(' ');
      // The loop runs over the addresses of the two members, so each new field is stored in min_
      // or max_ itself.
      for (QLineEdit** e : {&min_, &max_}) {
        *e = new QLineEdit(host);
        capMoneyInput(*e);
        hl->addWidget(*e, 1);
        // The currency stays before the typed amount, drawn where the field keeps its
        // leading mark so that the text never runs under it.
        const QFont pf = (*e)->font();
        const QFontMetricsF fm(pf);
        const qreal dpr = devicePixelRatioF();
        // The pixmap is sized in device pixels. A symbol 20.3 wide and 15.2 high is rounded up to
        // 21 and 16, gets 2 more in width, and at a pixel ratio of 2 becomes 46 x 32. With the
        // ratio set on it, it is drawn at 23 x 16 again, but sharp.
        QPixmap mark(QSize(int(std::ceil(fm.horizontalAdvance(symbol))) + 2, int(std::ceil(fm.height()))) * dpr);
        mark.setDevicePixelRatio(dpr);
        mark.fill(Qt::transparent);
        {
          // The painter has a block of its own because it must have finished with the pixmap
          // before the pixmap is made into an icon.
          QPainter p(&mark);
          p.setFont(pf);
          p.setPen(sky().muted);
          p.drawText(QRectF(QPointF(0, 0), QSizeF(mark.size()) / dpr), Qt::AlignLeft | Qt::AlignVCenter, symbol);
        }
        QAction* prefix = (*e)->addAction(QIcon(mark), QLineEdit::LeadingPosition);
        prefix->setObjectName(QStringLiteral("walletFilterPrefix"));
        prefix->setText(symbol.trimmed());
      }
      min_->setObjectName(QStringLiteral("walletFilterMin"));
      max_->setObjectName(QStringLiteral("walletFilterMax"));
      kit::setPlaceholderFollowing(min_, Txt::ledFrom);
      kit::setPlaceholderFollowing(max_, Txt::ledTo);
      if (f_.minPaisa) min_->setText(rupeesFromPaisa(*f_.minPaisa));
      if (f_.maxPaisa) max_->setText(rupeesFromPaisa(*f_.maxPaisa));
      // textEdited comes from the user's typing and not from setText(), so filling the fields
      // above reports no change. Both texts are read on each edit, because walletApplyAmounts
      // needs the pair to put a reversed range right.
      for (QLineEdit* e : {min_, max_})
        connect(e, &QLineEdit::textEdited, this, [this] { set(walletApplyAmounts(f_, min_->text(), max_->text())); });
      amountTile_ = new FilterTile(QStringLiteral("outlined/payments"), s[Txt::amountBetween], s[Txt::findBigOnesFast], false,
                                   {}, true, false, std::nullopt, host, inner);
      sections_->addWidget(amountTile_);
    }
    if (args_.showSort) sortChips_ = section(inner, QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst], &sortTile_);
    // The fixed list stands until the staff watch, if there is one, delivers; each delivery then
    // replaces the list whole.
    members_ = args_.members;
    // With a watch the section is built even while the list is still empty, since its chips can
    // come with a later delivery.
    if (args_.showAddedBy && (args_.employees || !members_.isEmpty())) byChips_ = section(inner, QStringLiteral("filled/person"), s[Txt::addedBy], s[Txt::whoWroteEntry], &byTile_);
    sections_->addStretch(1);

    auto* foot = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("walletFilterCount"));
    // The confirm label changes only the button's words here. Whether there was one matters again
    // in showWalletFilterPage, for the result.
    auto* done = new QPushButton(args_.confirmLabel.value_or(s[Txt::done]), this);
    done->setObjectName(QStringLiteral("walletFilterDone"));
    kit::followShownText(done);
    done->setProperty("qirvaneButton", QStringLiteral("filled"));
    done->setMinimumSize(120, 48);
    connect(done, &QPushButton::clicked, this, [this] { finish(true); });
    foot->addWidget(count_, 1);
    foot->addWidget(done);
    l->addLayout(foot);
    // Staff taken on or let go while the page is open come and go from its chips.
    if (byChips_ && args_.employees)
      args_.employees->listen(this, [this](const QList<db::BusinessMember>& rows) {
        members_ = walletFilterMembers(rows);
        refresh();
      });
    // The first fill of the chips has to come after all sections are built. It goes past set(), so
    // opening the page does not call onChanged.
    refresh();
  }

  const WalletTxFilter& filter() const { return f_; }

  // The one way to change the filter once the page is built. refresh() clears the flow that holds
  // the tapped chip, so the handlers make set() their last step and touch nothing of the chip
  // afterwards.
  void set(const WalletTxFilter& f) {
    f_ = f;
    refresh();
    if (args_.onChanged) args_.onChanged(f_);
  }

 private:
  // A tile whose chips wrap onto more lines when the window is narrow.
  ChipFlow* section(QWidget* parent, const QString& icon, const QString& title, const QString& sub, FilterTile** tile) {
    // refresh() needs both parts of a section: the flow, to refill its chips, and the tile, to set
    // its badge. The flow is returned and the tile goes out through the pointer.
    auto* flow = new ChipFlow(parent);
    *tile = new FilterTile(icon, title, sub, false, {}, false, false, std::nullopt, flow, parent);
    sections_->addWidget(*tile);
    return flow;
  }

  static void chip(ChipFlow* flow, const QString& label, bool selected, std::function<void()> onTap, const QString& key = {},
                   const QString& icon = {}) {
    flow->add(new FilterChip(label, selected, std::move(onTap), icon, key, flow));
  }


  // Redraws every chip and badge from f_ instead of patching single ones, so a change from the
  // Clear button, the date sheet or the staff watch shows everywhere. The amount fields are left
  // out on purpose of typing: rewriting one would move the cursor under the user's hands.
  void refresh() {
    const Strings& s = currentStrings();
    clear_->setVisible(f_.active());
    count_->setText(f_.active() ? QString::number(f_.activeCount()) + QLatin1Char(' ') + s[Txt::filters].toLower()
                                : QString());
    // Date.
    dateChips_->clear();
    const bool dateOn = f_.from || f_.to;
    chip(dateChips_, s[Txt::dueAny], !dateOn, [this] {
      // The period key goes with the dates. chooseDates() sets it to "custom" along with a range,
      // and it must not outlive that range.
      WalletTxFilter::Changes c;
      c.clearDates = true;
      c.periodKey = QString();
      set(f_.copyWith(c));
    }, QStringLiteral("walletFilterAny"));
    // Once a range is set, this chip carries its text and still opens the sheet, which then starts
    // from that range.
    chip(dateChips_, dateOn ? walletDateSummary(f_) : s[Txt::chooseDates], dateOn,
         [this] { spawn(chooseDates(this), this, QStringLiteral("wallet filter dates")); },
         QStringLiteral("walletFilterDates"), QStringLiteral("outlined/calendar_month"));
    dateTile_->setState(FilterTileState{dateOn, walletDateSummary(f_)});
    if (kindChips_) {
      dirChips_->clear();
      kindChips_->clear();
      QStringList badge;
      if (args_.showDirection) {
        if (f_.direction == u"in") badge << s[Txt::moneyIn];
        if (f_.direction == u"out") badge << s[Txt::moneyOut];
        for (const QString& dir : {QStringLiteral("in"), QStringLiteral("out")}) {
          // A tap on the lit chip takes the choice away. The handler may keep `on` as it was when
          // the chip was drawn, because each change draws the chips anew.
          const bool on = f_.direction == dir;
          chip(dirChips_, dir == u"in" ? s[Txt::onlyMoneyIn] : s[Txt::onlyMoneyOut], on, [this, dir, on] {
            WalletTxFilter::Changes c;
            if (on) c.clearDirection = true;
            else c.direction = dir;
            set(f_.copyWith(c));
          }, QStringLiteral("walletFilterDir_") + dir, dir == u"in" ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east"));
        }
      }
      // Choosing a source leaves the direction as it is, so both can be set and the badge then
      // joins the two with a dot. Without labelOf the raw source key is the label.
      for (const QString& src : args_.sources) {
        const bool on = f_.source == src;
        chip(kindChips_, args_.labelOf ? args_.labelOf(src) : src, on, [this, src, on] {
          WalletTxFilter::Changes c;
          if (on) c.clearSource = true;
          else c.source = src;
          set(f_.copyWith(c));
        }, QStringLiteral("walletFilterSource_") + src);
      }
      dirChips_->setVisible(args_.showDirection);
      kindChips_->setVisible(!args_.sources.isEmpty());
      if (f_.source) badge << (args_.labelOf ? args_.labelOf(*f_.source) : *f_.source);
      // A direction that the caller has set but does not show neither lights the tile nor enters
      // its badge.
      kindTile_->setState(FilterTileState{bool(f_.source) || (args_.showDirection && f_.direction), badge.join(QStringLiteral(" \u00B7 "))});
    }
    if (amountTile_) {
      const bool on = f_.minPaisa || f_.maxPaisa;
      // A one-sided range leaves the missing end blank: with a minimum alone, the badge is that
      // amount, the dash and nothing after it.
      const QString badge = on ? (f_.minPaisa ? formatPaisa(*f_.minPaisa, args_.currency) : QString()) +
                                     QStringLiteral(" \u2013 ") +
                                     (f_.maxPaisa ? formatPaisa(*f_.maxPaisa, args_.currency) : QString())
                               : QString();
      amountTile_->setState(FilterTileState{on, badge, true});
    }
    if (sortChips_) {
      sortChips_->clear();
      const QList<std::pair<QString, QString>> sorts{{QStringLiteral("newest"), s[Txt::newestFirst]},
                                                     {QStringLiteral("oldest"), s[Txt::oldestFirst]},
                                                     {QStringLiteral("biggest"), s[Txt::biggestAmountFirst]}};
      QString badge;
      for (const auto& [key, label] : sorts) {
        // "newest" is the resting order: its chip lights, but the tile stays unlit and without a
        // badge.
        if (f_.sort == key && key != u"newest") badge = label;
        const QString k = key;
        chip(sortChips_, label, f_.sort == key, [this, k] {
          WalletTxFilter::Changes c;
          c.sort = k;
          set(f_.copyWith(c));
        }, QStringLiteral("walletFilterSort_") + key);
      }
      sortTile_->setState(FilterTileState{f_.sort != u"newest", badge});
    }
    if (byChips_) {
      byChips_->clear();
      // A tap on the lit chip clears the choice, a tap on any other chooses its user.
      const auto pick = [this](std::optional<QString> user, bool lit) {
        WalletTxFilter::Changes c;
        if (!user || lit) c.clearCreatedBy = true;
        else c.createdBy = user;
        set(f_.copyWith(c));
      };
      chip(byChips_, s[Txt::pAll], !f_.createdBy, [pick] { pick(std::nullopt, false); }, QStringLiteral("walletFilterByAll"));
      // The signed-in user is "Me", also when the team list names them: only "Me" lights for them.
      const std::optional<QString> me = args_.currentUserId;
      if (me) {
        const bool lit = f_.createdBy == me;
        chip(byChips_, s[Txt::me], lit, [pick, me, lit] { pick(me, lit); }, QStringLiteral("walletFilterByMe"));
      }
      for (const WalletFilterMember& m : members_) {
        // No chip can be labelled for a nameless member. If the filter is on one, the tile's badge
        // shows it as a dash.
        if (!m.name) continue;
        const QString id = m.userId;
        const bool lit = f_.createdBy == id && id != me;
        chip(byChips_, *m.name, lit, [pick, id, lit] { pick(id, lit); }, QStringLiteral("walletFilterBy_") + id);
      }
      byTile_->setState(FilterTileState{bool(f_.createdBy), walletAddedByBadge(f_, members_, args_.currentUserId)});
    }
    // New chips may wrap onto another line: the tiles take their new heights.
    for (FilterTile* tile : {dateTile_, kindTile_, sortTile_, byTile_})
      if (tile) tile->updateGeometry();
  }

  // Static, with a guarded pointer, because the page can be closed while the date sheet is up;
  // self is tested again after the wait before anything of the page is touched.
  static QCoro::Task<> chooseDates(QPointer<WalletFilterBody> self) {
    if (!self) co_return;
    const Strings& s = currentStrings();
    FilterDateSheetArgs a;
    a.firstDate = QDate(2015, 1, 1);
    // The last date is 1 January five years ahead: opened at any time in 2024, the sheet gets 1
    // January 2029.
    a.lastDate = QDate(Clock::current().now().toLocalTime().date().year() + 5, 1, 1);
    a.mode = QStringLiteral("past");
    a.title = s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates];
    a.hint = s[Txt::showEntriesOneTime];
    // The stored moments are turned to local time before the date is taken, so the sheet starts
    // from the calendar day as the user knows it.
    if (self->f_.from) a.initialFrom = self->f_.from->toLocalTime().date();
    if (self->f_.to) a.initialTo = self->f_.to->toLocalTime().date();
    auto asking = showFilterDateSheet(self, a);
    const std::optional<FilterDateResult> r = co_await asking;
    // A dismissed sheet gives no result and leaves the filter alone, unlike one that was answered
    // without dates.
    if (!self || !r) co_return;
    WalletTxFilter::Changes c;
    // Both old dates go first, so a one-sided answer does not keep the other old end: 5 to 9 March
    // answered with only "from 7 March" becomes open-ended.
    c.clearDates = true;
    WalletTxFilter next = self->f_.copyWith(c);
    // A sheet answered with neither date clears them.
    if (r->from || r->to) {
      // The range takes in both its days in full: 5 March chosen for both ends runs from 00:00:00
      // to 23:59:59 local time.
      if (r->from) next.from = QDateTime(*r->from, QTime(0, 0));
      if (r->to) next.to = QDateTime(*r->to, QTime(23, 59, 59));
      next.periodKey = QStringLiteral("custom");
    }
    self->set(next);
  }

  // Closes the sheet; only the confirm button closes it confirmed.
  void finish(bool confirmed) {
    // Without a navigation stack around the page there is nothing to pop, and the call does
    // nothing.
    if (NavStack* st = NavStack::of(this)) st->pop(QVariant(confirmed));
  }

  // Has to stay declared before f_, which the constructor initialises from it.
  WalletFilterPageArgs args_;
  WalletTxFilter f_;
  QList<WalletFilterMember> members_;
  QPushButton* clear_;
  QLabel* count_;
  QVBoxLayout* sections_;
  // From here down, null means that the section was not asked for, and refresh() tests for it. The
  // date section is the exception: it is built in every case, so its chips are filled without a
  // test.
  ChipFlow* dateChips_ = nullptr;
  ChipFlow* dirChips_ = nullptr;
  ChipFlow* kindChips_ = nullptr;
  ChipFlow* sortChips_ = nullptr;
  ChipFlow* byChips_ = nullptr;
  FilterTile* dateTile_ = nullptr;
  FilterTile* kindTile_ = nullptr;
  FilterTile* amountTile_ = nullptr;
  FilterTile* sortTile_ = nullptr;
  FilterTile* byTile_ = nullptr;
  QLineEdit* min_ = nullptr;
  QLineEdit* max_ = nullptr;
};

}  // namespace

namespace {
// Taking the arguments by value keeps them in this coroutine's frame until the page has closed,
// after openWalletFilterPage has long returned. The result is dropped, as the changes reach the
// caller through onChanged.
QCoro::Task<> runWalletFilterPage(QPointer<QWidget> context, WalletFilterPageArgs args) {
  auto page = showWalletFilterPage(context, std::move(args));
  co_await page;
}
}  // namespace

void openWalletFilterPage(QWidget* context, WalletFilterPageArgs args) {
  if (!context) return;
  spawn(runWalletFilterPage(context, std::move(args)), context, QStringLiteral("wallet filter page"));
}

QCoro::Task<bool> showWalletFilterPage(QWidget* context, WalletFilterPageArgs args) {
  if (!context) co_return false;
  // Has to be read before the arguments are moved away on the next line.
  const bool hasConfirm = args.confirmLabel.has_value();
  auto shared = std::make_shared<WalletFilterPageArgs>(std::move(args));
  // Each page gets its own copy of the arguments, so a builder run again would start from the
  // caller's first filter and not from changes made since.
  SheetBuilder build = [shared]() -> QWidget* { return new WalletFilterBody(*shared); };
  // A bottom sheet on narrow windows (at most 0.86 of the window high), a panel on wide ones.
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.maxHeight = 0.86;
  auto showing = showAppSheet(context, build, options);
  const NavResult r = co_await showing;
  // A sheet closed in some other way may be cancelled or carry no value, so both are tested before
  // the flag is read.
  co_return hasConfirm && !r.cancelled && r.value && r.value->toBool();
}

}  // namespace qirvane
