#include "features/tools/investors_screen.h"

#include <QGridLayout>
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
#include "features/common/balance_hero_card.h"
#include "features/common/control_support.h"
#include "features/common/form_aids.h"
#include "features/common/layout_aids.h"
#include "features/lock/reveal_gate.h"
#include "features/tools/tools_support.h"
#include "features/wallets/wallet_screen_kit.h"

namespace qirvane {

namespace {
constexpr int kRowHeight = 78;
constexpr int kFootRoom = 84;
}  // namespace

InvestorRowDelegate::InvestorRowDelegate(const InvestorRowContext* ctx,
                                         const WatchedListModel<InvestorListRow>* model, QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {}

QSize InvestorRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto& r = model_->rowAt(index.row());
  const int h = kRowHeight + (r.shopName.isEmpty() ? 0 : 16);
  return {option.rect.width(), h + (index.row() == model_->rowCount() - 1 ? kFootRoom : 0)};
}

QString InvestorRowDelegate::subLine(const Strings& s, const InvestorListRow& r, const QString& currency) {
  if (r.working) return s[Txt::shopkeeper];
  if (r.profitToPayPaisa != 0)
    return keyedText(s, "invProfitToPay", "Profit to pay") + QStringLiteral(": ") + formatPaisa(r.profitToPayPaisa, currency);
  return s[Txt::sleepingPartner];
}

void InvestorRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  using controls::drawText;
  using controls::fontPx;
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const auto& r = model_->rowAt(index.row());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const int foot = index.row() == model_->rowCount() - 1 ? kFootRoom : 0;
  const QRect card = option.rect.adjusted(12, 4, -12, -4 - foot);
  QPainterPath path;
  path.addRoundedRect(card, 16, 16);
  p->fillPath(path, (option.state & QStyle::State_MouseOver) ? t.selected : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
  const QRectF avatar(card.left() + 14, card.center().y() - 21, 42, 42);
  p->setPen(Qt::NoPen);
  p->setBrush(t.selected);
  p->drawEllipse(avatar);
  p->setPen(t.primary);
  p->setFont(fontPx(17, 700));
  p->drawText(avatar, Qt::AlignCenter, avatarInitial(r.name));

  // The figures at the end.
  const QString amount = formatPaisa(r.capitalPaisa, ctx_->currency);
  const QString share = ctx_->anyCapital
                            ? fill(keyedText(s, "invShareOfAll", "{p}% share"), {{QStringLiteral("{p}"), percentText(r.shareBp)}})
                            : s[Txt::investmentAmount];
  const QFont amountFont = fontPx(15, 800);
  const QFont shareFont = fontPx(11.5, 500);
  const qreal rightW = std::min<qreal>(card.width() * 0.42, std::max(controls::textWidth(amount, amountFont),
                                                                        controls::textWidth(share, shareFont)) + 4);
  const qreal right = card.right() - 14;
  drawText(p, QRectF(right - rightW, card.center().y() - 22, rightW, 24), amount, amountFont, t.ink, 1, Qt::AlignRight);
  drawText(p, QRectF(right - rightW, card.center().y() + 2, rightW, 20), share, shareFont, t.muted, 1, Qt::AlignRight);

  // Name, shop name and the line under them.
  const qreal x = avatar.right() + 12;
  const qreal w = right - rightW - 12 - x;
  qreal y = card.top() + 14;
  drawText(p, QRectF(x, y, w, 22), r.name, fontPx(15, 800), t.ink);
  y += 22;
  if (!r.shopName.isEmpty()) {
    drawText(p, QRectF(x, y, w, 18), r.shopName, fontPx(12), t.muted);
    y += 17;
  }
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
  QToolButton* split = bar_->addAction(QStringLiteral("invSplitButton"), QStringLiteral("outlined/pie_chart"), QString());
  connect(split, &QToolButton::clicked, this,
          [] { AppRouter::instance().pushLocation(QStringLiteral("/tools/investor-profit")); });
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
  connect(search_, &QLineEdit::textChanged, this, [this] {
    refreshRows();
    scheduleRender();
  });
  count_ = new QLabel(content_);
  count_->setObjectName(QStringLiteral("invCount"));
  message_ = new QLabel(content_);
  message_->setObjectName(QStringLiteral("invMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  list_ = newPaintedList(content_, false, true);
  list_->setObjectName(QStringLiteral("invList"));
  model_ = new WatchedListModel<InvestorListRow>(
      nullptr, [](const InvestorListRow& r) { return r.id; },
      [](const InvestorListRow& r, int role) { return role == Qt::AccessibleTextRole ? QVariant(r.name) : QVariant(); },
      this);
  list_->setModel(model_);
  list_->setItemDelegate(new InvestorRowDelegate(&ctx_, model_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) AppRouter::instance().pushLocation(QStringLiteral("/tools/investor/") + model_->rowAt(i.row()).id);
  });

  auto* listHost = new QWidget(content_);
  auto* grid = new QGridLayout(listHost);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(list_, 0, 0);
  grid->addWidget(message_, 0, 0);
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
  grid->addWidget(bottom, 0, 0, Qt::AlignBottom);
  bottom->raise();

  auto* top = new QVBoxLayout;
  top->setContentsMargins(12, 4, 12, 6);
  top->setSpacing(8);
  top->addWidget(card_);
  top->addWidget(search_);
  top->addWidget(count_);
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
  container.listen(activeBusinessIdProvider, this, [this](auto&) {
    follow();
    scheduleRender();
  });
  container.listen(balancesHiddenProvider, this, [this](auto&) { scheduleRender(); });
  follow();
  scheduleRender();
}

InvestorsScreen::~InvestorsScreen() = default;

void InvestorsScreen::follow() {
  if (!container_) return;
  const auto biz = toolsBusinessOf(*container_);
  if (biz == biz_ && watch_) return;
  biz_ = biz;
  watch_.reset();
  book_ = {};
  loaded_ = false;
  refreshRows();
  if (!biz) return;
  watch_ = container_->read(dbProvider).watchInBackground<InvestorBook>(investorBookQuery(*biz));
  watch_->listen(this, [this](const InvestorBook& book) {
    book_ = book;
    loaded_ = true;
    refreshRows();
    scheduleRender();
  });
}

void InvestorsScreen::refreshRows() {
  ctx_.anyCapital = totalCapitalOf(book_.lines, book_.investors) > 0;
  model_->setRows(investorListRows(book_, search_->text()));
  list_->viewport()->update();
}

void InvestorsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(QStringLiteral("Investors"));
  if (auto* b = bar_->findChild<QToolButton*>(QStringLiteral("invSplitButton")))
    b->setToolTip(textOr(s.extraTexts(), QStringLiteral("invProfitSplitTool"), s[Txt::investorProfit]));
  locked_ = !toolsAllowed(*container_);
  lockedBody_->setVisible(locked_);
  content_->setVisible(!locked_);
  if (locked_) return;
  ctx_.currency = toolsCurrency(*container_);

  const InvestorListTotals totals = investorListTotals(book_);
  BalanceHeroCard::Options o;
  o.icon = QStringLiteral("outlined/handshake");
  o.title = textOr(s.extraTexts(), QStringLiteral("invTotalCapitalCard"), QStringLiteral("Total investment"));
  o.currency = ctx_.currency;
  o.amountPaisa = totals.capitalPaisa;
  o.stats = {BalanceHeroStat{QStringLiteral("round/north_east"), s[Txt::totalProfitGiven],
                             totals.profitAddedPaisa < 0 ? -totals.profitAddedPaisa : totals.profitAddedPaisa,
                             QStringLiteral("invTotalProfitGiven"), QString()},
             BalanceHeroStat{QStringLiteral("round/south_west"), keyedText(s, "invProfitToPay", "Profit to pay"),
                             totals.profitToPayPaisa < 0 ? -totals.profitToPayPaisa : totals.profitToPayPaisa,
                             QStringLiteral("invTotalProfitToPay"), QString()}};
  o.hidden = container_->read(balancesHiddenProvider).value();
  QPointer<InvestorsScreen> self(this);
  o.onToggleHidden = [self] {
    if (self && self->container_)
      spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("investors eye"));
  };
  o.eyeKey = QStringLiteral("invTotalsEye");
  card_->setOptions(o);

  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  add_->setText(QStringLiteral("+  ") + s[Txt::addInvestor]);
  const int rows = model_->rowCount();
  count_->setFont(controls::fontPx(13, 600));
  QPalette cp = count_->palette();
  cp.setColor(QPalette::WindowText, t.muted);
  count_->setPalette(cp);
  message_->setPalette(cp);
  count_->setVisible(rows > 0);
  count_->setText(fill(keyedText(s, "invCount", "{n} investors"), {{QStringLiteral("{n}"), QString::number(rows)}}));
  message_->setVisible(rows == 0);
  if (rows == 0) {
    message_->setFont(controls::fontPx(14, 500));
    message_->setText(search_->text().trimmed().isEmpty()
                          ? QStringLiteral("<b>") + s[Txt::noInvestorsYet].toHtmlEscaped() + QStringLiteral("</b><br><br>") +
                                s[Txt::investorsEmptyHelp].toHtmlEscaped()
                          : s[Txt::noResults]);
  }
  list_->viewport()->update();
}

void registerInvestorsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("InvestorsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new InvestorsScreen(c, parent);
                 });
}

}  // namespace qirvane
