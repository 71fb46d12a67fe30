/*
 * Lets the owner choose which parts count towards profit or worth, with one class for both screens
 * and worth_ telling them apart. Providers deliver the strings, the owner flag and the stored set,
 * and each change schedules a render. render() rebuilds the rows only when their text or the theme
 * has changed, then sets the switches from shown(). A click runs the other way: the switch calls
 * toggle(), which saves the whole set, keeps it in local_ and schedules a render. Without the
 * owner flag, render() stops at the refusal message and toggle() does nothing.
 */
#include "features/insights/insight_customize_screens.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/home/insight_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/user_write.h"
#include "l10n/text_fields.h"
#include "core/nav/route_table.h"
#include "core/nav/app_router.h"

namespace qirvane {

namespace {

class InsightPartsStrip : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* e) override {
    {
      // The inner block ends this painter before QLabel::paintEvent opens its own, since a widget
      // can have only one active painter at a time. The background goes first so that the text
      // lands on top of it.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(sky().fill);
      p.drawRoundedRect(QRectF(rect()), 14, 14);
      p.drawPixmap(QPointF(12, (height() - 16) / 2.0),
                   IconRegistry::pixmap(QStringLiteral("outlined/info"), 16, sky().muted, devicePixelRatioF()));
    }
    QLabel::paintEvent(e);
  }
};

class InsightPartsCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(sky().card);
    // The half-pixel inset puts the centre of the 1-pixel outline in the middle of a pixel: the
    // line stays crisp and is not cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  }
};
}  // namespace

// The keys are what toggle() puts into the saved set, so a renamed key would no longer match a
// stored choice. The last field is the sign: true for a part that adds to the profit, false for
// one that takes away.
QList<PartsRow> profitCustomizeRows(const Strings& s) {
  return {
      {QStringLiteral("bonus"), s[Txt::supplierBonus], {}, QStringLiteral("outlined/card_giftcard"), true},
      {QStringLiteral("expenses"), keyedText(s, "insExpensesRow", "Expenses"), {}, QStringLiteral("outlined/receipt_long"), false},
      {QStringLiteral("salary"), keyedText(s, "insSalary", "Salaries"),
       keyedText(s, "insSalarySub", "What you paid your people. Kept out of Expenses so it is never counted twice."),
       QStringLiteral("outlined/badge"), false},
      {QStringLiteral("personal"), s[Txt::personalZaatiExpenses], s[Txt::ownSpendingOwnLine], QStringLiteral("outlined/person_outline"),
       false},
      {QStringLiteral("loss"), s[Txt::khataCloseLoss], {}, QStringLiteral("outlined/trending_down"), false},
      {QStringLiteral("discount"), s[Txt::discountGiven], insightKeyed(s, "insDiscountSub"), QStringLiteral("outlined/percent"), false},
      {QStringLiteral("ratefix"), keyedText(s, "insRateFix", "Rate correction"), insightKeyed(s, "insRateFixSub"),
       QStringLiteral("outlined/published_with_changes"), true},
      {QStringLiteral("loanoff"), keyedText(s, "insLoanOff", "Loan written off"), insightKeyed(s, "insLoanOffSub"),
       QStringLiteral("outlined/heart_broken"), true},
  };
}

QList<PartsRow> worthCustomizeRows(const Strings& s, const QStringList& offered) {
  const QList<PartsRow> all{
      {QStringLiteral("cash"), QStringLiteral("Cash & Bank"), {}, QStringLiteral("outlined/account_balance_wallet"), true},
      {QStringLiteral("custlena"), insightKeyed(s, "nwCustLena"), insightKeyed(s, "nwCustLenaSub"), QStringLiteral("outlined/groups"), true},
      {QStringLiteral("suppliers"), insightKeyed(s, "nwSuppliers"), insightKeyed(s, "nwSuppliersSub"), QStringLiteral("outlined/local_shipping"), true},
      {QStringLiteral("loans"), insightKeyed(s, "nwLoans"), insightKeyed(s, "nwLoansSub"), QStringLiteral("outlined/volunteer_activism"), true},
      {QStringLiteral("stock"), insightKeyed(s, "nwStock"), insightKeyed(s, "nwStockSub"), QStringLiteral("outlined/inventory_2"), true},
      {QStringLiteral("staffadv"), insightKeyed(s, "nwStaffAdv"), insightKeyed(s, "nwStaffAdvSub"), QStringLiteral("outlined/badge"), true},
      {QStringLiteral("custdena"), insightKeyed(s, "nwCustDena"), insightKeyed(s, "nwCustDenaSub"), QStringLiteral("outlined/assignment_return"),
       false},
      {QStringLiteral("salarydue"), insightKeyed(s, "nwSalaryDue"), insightKeyed(s, "nwSalaryDueSub"), QStringLiteral("outlined/payments"), false},
      {QStringLiteral("investor"), insightKeyed(s, "nwInvestor"), insightKeyed(s, "nwInvestorSub"), QStringLiteral("outlined/savings"), std::nullopt},
  };
  QList<PartsRow> out;
  // The order comes from `all`, not from `offered`: offering stock and then cash still gives the
  // cash row first. An offered key without a row here is passed over.
  for (const PartsRow& r : all)
    if (offered.contains(r.key)) out << r;
  return out;
}

PartsCustomizeScreen::PartsCustomizeScreen(ProviderContainer& container, bool worth, QWidget* parent)
    : Screen(parent), container_(&container), worth_(worth) {
  const QString prefix = worth ? QStringLiteral("worthCustomize") : QStringLiteral("profitCustomize");
  page_ = buildInsightPage(this, prefix);
  page_.column->setContentsMargins(16, 16, 16, 16);
  strip_ = new InsightPartsStrip(page_.body);
  strip_->setObjectName(prefix + QStringLiteral("Strip"));
  strip_->setWordWrap(true);
  // The left margin clears the icon that the strip paints itself: it starts at 12 and is 16 wide,
  // so it ends at 28 and the text begins 10 pixels later.
  strip_->setContentsMargins(38, 10, 12, 10);
  strip_->setFont(walletFont(12));
  card_ = new InsightPartsCard(page_.body);
  card_->setObjectName(prefix + QStringLiteral("Card"));
  auto* cl = new QVBoxLayout(card_);
  cl->setContentsMargins(0, 4, 0, 4);
  cl->setSpacing(0);
  page_.column->addWidget(strip_);
  page_.column->addWidget(card_);
  page_.column->addStretch(1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(
      insightsOwnerProvider, this,
      [this](bool& owner) {
        owner_ = owner;
        scheduleRender();
      },
      true);
  container.listen(
      worth ? worthComponentsProvider : profitComponentsProvider, this,
      [this](AsyncCell<QSet<QString>>& cell) {
        // A cell without a value, as while loading, clears stored_; shown() then falls back to its
        // default unless a local set exists.
        stored_ = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
        scheduleRender();
      },
      true);
  scheduleRender();
}

QSet<QString> PartsCustomizeScreen::shown() const {
  if (local_) return *local_;
  if (stored_) return *stored_;
  // While the stored set loads: every worth part, no profit part.
  return worth_ ? QSet<QString>(worthPartKeys().cbegin(), worthPartKeys().cend()) : QSet<QString>{};
}

void PartsCustomizeScreen::toggle(const QString& key, bool on) {
  if (!container_ || !owner_) return;
  QSet<QString> next = shown();
  if (on) next.insert(key);
  else next.remove(key);
  // A failed write leaves the switches as they were.
  if (runUserWrite(this, [&] {
        if (worth_) saveWorthComponents(*container_, next);
        else saveProfitComponents(*container_, next);
      }, QStringLiteral("parts switch")))
    local_ = next;
  // Needed after a failed write too: the clicked switch has already moved, and the render sets it
  // back to what shown() says.
  scheduleRender();
}

// Null when no row has this key, as for a worth part that is not offered, or before the first
// render.
QCheckBox* PartsCustomizeScreen::switchOf(const QString& key) const {
  for (const auto& sw : switches_)
    if (sw && sw->property("partKey").toString() == key) return sw;
  return nullptr;
}

void PartsCustomizeScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  page_.bar->setTitle(worth_ ? insightKeyed(s, "nwCustomize") : s[Txt::customizeProfit]);
  showInsightRefusal(page_, owner_, s[Txt::noAccessToThis]);
  if (!owner_) return;
  strip_->setText(worth_ ? insightKeyed(s, "nwFormula") : s[Txt::grossProfit] + QStringLiteral(" \u2192 ") + s[Txt::netProfit]);
  QPalette sp = strip_->palette();
  sp.setColor(QPalette::WindowText, sky().muted);
  strip_->setPalette(sp);
  const QList<PartsRow> rows =
      worth_ ? worthCustomizeRows(s, worthOfferedParts(container_->read(worthOutsideHooksProvider))) : profitCustomizeRows(s);
  // The signature decides whether the rows are rebuilt. Labels and explanations change with the
  // language, and the theme letter is there because colours are fixed into each row's pixmap,
  // palettes and style sheet when it is made. A toggle changes none of these, so the switch just
  // clicked survives the render.
  QStringList sig;
  for (const PartsRow& r : rows) sig << r.key + r.label + r.explanation;
  sig << (sky().brightness == Brightness::dark ? QStringLiteral("d") : QStringLiteral("l"));
  const QString signature = sig.join(QLatin1Char('|'));
  if (signature != rowsSig_) {
    rowsSig_ = signature;
    auto* cl = static_cast<QVBoxLayout*>(card_->layout());
    // takeAt hands over the item, and deleting a layout item does not delete its widget, so the
    // widget goes first. After this the entries in switches_ are null and the list is cleared.
    while (QLayoutItem* item = cl->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    switches_.clear();
    const QString rowPrefix = worth_ ? QStringLiteral("worthPart_") : QStringLiteral("profitPart_");
    for (int i = 0; i < rows.size(); ++i) {
      const PartsRow& r = rows[i];
      if (i > 0) {
        auto* dl = new QHBoxLayout;
        // Lines the divider up with the row's text: 12 margin, 38 tile and 10 spacing make 60.
        dl->setContentsMargins(60, 0, 0, 0);
        auto* line = new QWidget(card_);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette lp = line->palette();
        lp.setColor(QPalette::Window, sky().line);
        line->setPalette(lp);
        // The holder makes the divider a widget item like the rows. Added as a bare layout, it
        // would have no widget() for the clearing loop above to delete, and the line would stay
        // behind on the card.
        auto* holder = new QWidget(card_);
        holder->setLayout(dl);
        dl->addWidget(line);
        cl->addWidget(holder);
      }
      auto* row = new QWidget(card_);
      row->setObjectName(rowPrefix + r.key);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(12, 8, 12, 8);
      rl->setSpacing(10);
      // A part that is only shown (the investors) sits in the accent on its light tint.
      QColor accentTint = sky().accent;
      accentTint.setAlphaF(0.12);
      // adds has three states, so its presence is tested before its value is read: the investor
      // row gets the accent, bonus the positive colours, expenses the negative ones.
      const QColor fg = !r.adds ? sky().accent : (*r.adds ? money().positive : money().negative);
      const QColor bg = !r.adds ? accentTint : (*r.adds ? money().positiveSoft : money().negativeSoft);
      auto* tile = new QLabel(row);
      tile->setFixedSize(38, 38);
      tile->setAlignment(Qt::AlignCenter);
      tile->setPixmap(IconRegistry::pixmap(r.icon, 19, fg, devicePixelRatioF()));
      tile->setStyleSheet(QStringLiteral("background:%1;border-radius:11px;").arg(bg.name(QColor::HexArgb)));
      rl->addWidget(tile);
      auto* col = new QVBoxLayout;
      col->setSpacing(1);
      auto* title = new QLabel(r.label, row);
      title->setFont(walletFont(14.5, 600));
      auto* sub = new QLabel(row);
      sub->setWordWrap(true);
      QPalette subp = sub->palette();
      if (r.explanation.isEmpty()) {
        sub->setText(r.adds.value_or(false) ? QStringLiteral("+") : QStringLiteral("\u2212"));
        sub->setFont(walletFont(13, 900));
        subp.setColor(QPalette::WindowText, fg);
      } else {
        sub->setText(r.explanation);
        sub->setFont(walletFont(12));
        subp.setColor(QPalette::WindowText, sky().muted);
      }
      sub->setPalette(subp);
      col->addWidget(title);
      col->addWidget(sub);
      rl->addLayout(col, 1);
      auto* sw = new ProductSwitch(QString(), row);
      sw->setObjectName(rowPrefix + r.key + QStringLiteral("Switch"));
      // Ties the switch to its part: switchOf() and the closing loop of render() find the key
      // through this property.
      sw->setProperty("partKey", r.key);
      rl->addWidget(sw);
      // Writes only when the switch differs from the shown set, so a signal that merely matches it
      // saves nothing. The key is copied into the lambda because r refers into rows, which is gone
      // once render() returns.
      connect(sw, &QCheckBox::toggled, this, [this, key = r.key](bool on) {
        if (shown().contains(key) != on) toggle(key, on);
      });
      switches_ << sw;
      cl->addWidget(row);
    }
  }
  const QSet<QString> on = shown();
  for (const auto& sw : switches_) {
    if (!sw) continue;
    // Without the blocker, setChecked would emit toggled while the switches are only being brought
    // in line with the set. It lasts for one pass, so each switch reports clicks again afterwards.
    const QSignalBlocker block(sw);
    sw->setChecked(on.contains(sw->property("partKey").toString()));
  }
}

ProfitCustomizeScreen::ProfitCustomizeScreen(ProviderContainer& container, QWidget* parent)
    : PartsCustomizeScreen(container, false, parent) {
  setObjectName(QStringLiteral("ProfitCustomizeScreen"));
}

WorthCustomizeScreen::WorthCustomizeScreen(ProviderContainer& container, QWidget* parent)
    : PartsCustomizeScreen(container, true, parent) {
  setObjectName(QStringLiteral("WorthCustomizeScreen"));
}

// The factories capture nothing: each screen gets its container and its parent from the call that
// opens the route.
void registerInsightCustomizeScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProfitCustomizeScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new ProfitCustomizeScreen(c, parent); });
  registerScreen(container, QStringLiteral("WorthCustomizeScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new WorthCustomizeScreen(c, parent); });
}

}  // namespace qirvane
