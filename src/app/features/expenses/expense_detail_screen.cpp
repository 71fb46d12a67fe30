/*
 * Shows one expense as a page with its amount, category, date, paying accounts, note and history,
 * and lets a user with the right delete it or open its editor. Watches on the expense row, the
 * categories and the personal category ids store their latest answer in members and schedule a
 * redraw. render() turns that state and the user's rights into one of four page states: locked,
 * loading, deleted or detail. Only for detail does it call buildDetail(), which builds the cards
 * anew and replaces the old body. The accounts paid from have no watch of their own, so their
 * freshness depends on the row's answers.
 */
#include "features/expenses/expense_detail_screen.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QIcon>

#include "features/common/kit/turning_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_controls.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/expense_privacy.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Expense;
using db::ExpenseCategory;
using db::Wallet;

// A leg whose wallet cannot be found is dropped, so the list may be shorter than the live legs.
// buildDetail() counts this list to choose between the single-account row and the chips.
QList<ExpenseLeg> expenseLegsOf(ProviderContainer& container, const QString& expenseId) {
  WalletRepo& repo = container.read(walletRepoProvider);
  QList<ExpenseLeg> out;
  for (const auto& tx : repo.ops().liveLegsFor(QStringLiteral("expense"), expenseId)) {
    const auto w = repo.getWallet(tx.walletId());
    if (w) out.append({tx.amountPaisa(), tx.id(), *w});
  }
  return out;
}

// The text gives way before the tail does. With width 100 and a tail that needs 60 with its space,
// the text is cut to 40 and the tail follows it whole.
QString expenseLegChipLine(const QString& text, const QString& tail, const QFontMetrics& fm, int width) {
  if (tail.isEmpty()) return fm.elidedText(text, Qt::ElideRight, width);
  const QString end = QLatin1Char(' ') + tail;
  const int room = width - fm.horizontalAdvance(end);
  // With no room left for any text the tail stands alone, and is itself cut if it is wider than
  // the chip.
  if (room <= 0) return fm.elidedText(tail, Qt::ElideRight, width);
  return fm.elidedText(text, Qt::ElideRight, room) + end;
}

namespace {

// Wallet w1 with entry t9 gives "/wallet/w1?tx=t9"; without an entry the route is just
// "/wallet/w1".
QString walletRoute(const QString& walletId, const std::optional<QString>& txId) {
  return QStringLiteral("/wallet/") + walletId + (txId ? QStringLiteral("?tx=") + *txId : QString());
}

// One detail line: icon, small muted caption over the value, a chevron when it opens
// something.
class DetailRow : public QWidget {
 public:
  // An empty onTap makes a plain row: no hand cursor, no chevron, more width for the value, and
  // clicks do nothing.
  DetailRow(QString icon, QColor iconColor, QString caption, QString value, std::function<void()> onTap,
            QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), iconColor_(std::move(iconColor)), caption_(std::move(caption)),
        value_(std::move(value)), onTap_(std::move(onTap)) {
    if (onTap_) setCursor(Qt::PointingHandCursor);
    setMinimumHeight(58);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  }
  bool hasHeightForWidth() const override { return true; }
  // Must agree with paintEvent(), which starts the value at 52 and stops up to 40 before the right
  // edge. Measuring at w - 96 is 4 narrower than the tightest painted width, so the painted text
  // does not wrap onto more lines than were measured. A value 40 high gives a row of 78, of which
  // paintEvent() leaves 78 - 34 = 44 for the value.
  int heightForWidth(int w) const override {
    const QFontMetrics fm(walletFont(15, 600));
    const QRect r = fm.boundingRect(QRect(0, 0, qMax(40, w - 96), 10000), Qt::TextWordWrap, value_);
    return qMax(58, r.height() + 38);
  }
  QSize sizeHint() const override { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    IconRegistry::paint(&p, QRect(16, 16, 22, 22), icon_, 21, iconColor_);
    const int left = 52;
    // The wider margin keeps wrapped text clear of the chevron, which starts 34 from the right
    // edge.
    const int right = width() - (onTap_ ? 40 : 16);
    p.setFont(walletFont(12, 500));
    p.setPen(t.muted);
    p.drawText(QRect(left, 8, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, caption_);
    p.setFont(walletFont(15, 600));
    p.setPen(t.ink);
    p.drawText(QRect(left, 28, right - left, height() - 34), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value_);
    if (onTap_) paintExpenseChevron(&p, QRectF(width() - 34, height() / 2.0 - 9, 18, 18), t.muted);
  }
  // The release must still be inside the row, so sliding off before letting go cancels the tap.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (onTap_ && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  QString icon_;
  QColor iconColor_;
  QString caption_;
  QString value_;
  std::function<void()> onTap_;
};

// The legs of a split payment as chips that wrap onto further lines.
class LegChips : public QWidget {
 public:
  // An empty tail or amount takes no room in the chip. The amount is empty when the user may not
  // see expense totals.
  struct Chip {
    QString text;
    QString tail;  // the account's "•••• 1234", always whole
    QString amount;
    QString route;
  };
  LegChips(QList<Chip> chips, QWidget* parent) : QWidget(parent), chips_(std::move(chips)) {
    setObjectName(QStringLiteral("expenseDetailLegChips"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  }
  bool hasHeightForWidth() const override { return true; }
  // QRect::bottom() is the last row of pixels inside the chip, so one line of chips gives 31 + 10
  // = 41 and two lines give 71 + 10 = 81. No chips take no height.
  int heightForWidth(int w) const override {
    const auto rects = layoutFor(w);
    return rects.isEmpty() ? 0 : rects.last().bottom() + 10;
  }
  QSize sizeHint() const override { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto rects = layoutFor(width());
    for (int i = 0; i < chips_.size(); ++i) {
      const QRect r = rects[i];
      QPainterPath path;
      // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp
      // and inside the chip.
      path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
      p.fillPath(path, t.fill);
      p.setPen(QPen(t.line, 1));
      p.drawPath(path);
      p.setFont(walletFont(13, 600));
      p.setPen(t.ink);
      const int amountW = chips_[i].amount.isEmpty() ? 0 : QFontMetrics(walletFont(13, 700)).horizontalAdvance(chips_[i].amount) + 8;
      const QRect textRect = r.adjusted(12, 0, -12 - amountW, 0);
      p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                 expenseLegChipLine(chips_[i].text, chips_[i].tail, p.fontMetrics(), textRect.width()));
      if (amountW) {
        p.setFont(walletFont(13, 700));
        p.setPen(money().negative);
        p.drawText(r.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, chips_[i].amount);
      }
    }
  }
  // Uses the same layoutFor() as painting, so the tap areas are the chips as drawn. They never
  // overlap, so one release opens at most one route, and the gaps between them do nothing.
  void mouseReleaseEvent(QMouseEvent* e) override {
    const auto rects = layoutFor(width());
    for (int i = 0; i < rects.size(); ++i)
      if (rects[i].contains(e->position().toPoint())) AppRouter::instance().pushLocation(chips_[i].route);
  }

 private:
  // The one source of chip geometry for height, painting and taps. Chips start at 52, in line with
  // the values of the detail rows, and flow to 16 before the right edge. At w = 360 the line runs
  // from 52 to 344: a chip of 184 leaves the next one at 244, and if that is 120 wide it would end
  // at 364, so it moves to x 52, y 40.
  QList<QRect> layoutFor(int w) const {
    QList<QRect> out;
    const int left = 52, right = qMax(left + 80, w - 16);
    int x = left, y = 0;
    const QFontMetrics fm(walletFont(13, 600));
    const QFontMetrics am(walletFont(13, 700));
    for (const Chip& c : chips_) {
      const QString line = c.tail.isEmpty() ? c.text : c.text + QLatin1Char(' ') + c.tail;
      // A chip is never wider than a full line; a longer one is held to that width and its text is
      // shortened when painted.
      const int cw = qMin(right - left, fm.horizontalAdvance(line) + (c.amount.isEmpty() ? 0 : am.horizontalAdvance(c.amount) + 8) + 26);
      // The first chip of a line is never moved down, as a fresh line would offer it no more room.
      if (x > left && x + cw > right) {
        x = left;
        y += 40;
      }
      out.append(QRect(x, y, cw, 32));
      x += cw + 8;
    }
    return out;
  }
  QList<Chip> chips_;
};

// The name also serves as the style sheet selector, which keeps the border and background off the
// rows inside the card. It must therefore be usable after "#" as it stands. Colours are fixed when
// the card is built; a theme change reaches it with the next rebuild.
QWidget* cardOf(QWidget* parent, const QString& name) {
  auto* card = new QWidget(parent);
  card->setObjectName(name);
  card->setAttribute(Qt::WA_StyledBackground, true);
  const SkyTokens& t = sky();
  card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
                          .arg(name, t.card.name(), t.line.name()));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(0, 6, 0, 6);
  l->setSpacing(0);
  return card;
}

}  // namespace

ExpenseDetailScreen::ExpenseDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)),
      biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("ExpenseDetailScreen"));
  // The foot has to exist before the page, because buildExpensePage() is handed it.
  foot_ = expenseFoot(this, nullptr);
  delete_ = new QPushButton(foot_);
  delete_->setObjectName(QStringLiteral("expenseDetailDelete"));
  delete_->setMinimumHeight(48);
  connect(delete_, &QPushButton::clicked, this, &ExpenseDetailScreen::deleteExpense);
  edit_ = new QPushButton(foot_);
  edit_->setObjectName(QStringLiteral("expenseDetailEdit"));
  edit_->setMinimumHeight(48);
  connect(edit_, &QPushButton::clicked, this,
          [this] { AppRouter::instance().pushLocation(QStringLiteral("/expense/") + id_ + QStringLiteral("/edit")); });
  // Equal stretch splits the foot in half. When render() hides one button for lack of a right, the
  // layout gives the other the whole width. The cast relies on the foot having a horizontal box
  // layout.
  static_cast<QHBoxLayout*>(foot_->layout())->addWidget(delete_, 1);
  static_cast<QHBoxLayout*>(foot_->layout())->addWidget(edit_, 1);
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseDetail"), foot_);
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  // The lock or the loading ring stands over the page's message.
  auto* state = new QWidget(this);
  auto* sl = new QVBoxLayout(state);
  sl->setSpacing(12);
  sl->addStretch(1);
  lockIcon_ = new QLabel(state);
  lockIcon_->setObjectName(QStringLiteral("expenseDetailLock"));
  lockIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  sl->addWidget(lockIcon_);
  loading_ = new TurningRing(state, 32);
  loading_->setObjectName(QStringLiteral("expenseDetailLoading"));
  sl->addWidget(loading_, 0, Qt::AlignHCenter);
  // replaceWidget() hands back the layout item that held the message, and the caller must delete
  // it. The label itself lives on and moves into the new column below; changing its parent hides
  // it until render() sets its visibility.
  delete static_cast<QVBoxLayout*>(layout())->replaceWidget(message_, state);
  message_->setParent(state);
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  sl->addWidget(message_);
  sl->addStretch(1);
  state_ = state;

  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);
  rowWatch_ = container.read(expenseRepoProvider).watchExpense(id_);
  rowWatch_->listen(this, [this](const std::optional<Expense>& row) {
    // An answer without a row also counts as loaded. That is how render() tells "not answered
    // yet", which shows the ring, from "no such expense", which shows the deleted message.
    rowLoaded_ = true;
    row_ = row;
    // The legs are read again with every answer that holds the row: a row reaching the
    // device after the page opened shows its legs, and an edit (made from this page or
    // elsewhere) that moved the money shows the accounts it is paid from now, never the
    // reversed ones.
    if (row && container_) legs_ = expenseLegsOf(*container_, id_);
    scheduleRender();
  });
  // Without a business neither category list arrives, so a user lacking the personal right is not
  // shown the details.
  if (biz_) {
    catWatch_ = container.read(expenseCategoryRepoProvider).watchCategories(*biz_);
    catWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
      categories_ = cats;
      // Kept apart from the list itself, since an empty list is a valid answer.
      categoriesLoaded_ = true;
      scheduleRender();
    });
    // Live and trashed categories alike decide what is personal.
    personalWatch_ = watchPersonalCategoryIds(container.read(dbProvider), *biz_);
    personalWatch_->listen(this, [this](const QSet<QString>& ids) {
      personalIds_ = ids;
      scheduleRender();
    });
  }
  // Draws once before any watch has to answer, so the lock or the ring shows at once.
  scheduleRender();
}

bool ExpenseDetailScreen::perm(const char* key) const { return expensePerm(container_, key); }

// The caption and value pairs in the order drawn; empty whenever the page is not showing the
// detail.
QList<std::pair<QString, QString>> ExpenseDetailScreen::rowTexts() const { return rows_; }

// Looks the label up by name each time because every rebuild destroys the old one. The result is
// empty before the first build, and also when totals are hidden from the user.
QString ExpenseDetailScreen::amountText() const {
  auto* l = findChild<QLabel*>(QStringLiteral("expenseDetailAmount"));
  return l ? l->text() : QString();
}

void ExpenseDetailScreen::deleteExpense() { spawn(deleteTask(this), this, QStringLiteral("delete expense")); }

// Static with a guarded pointer, because the page can be closed while the question is open and the
// coroutine would otherwise resume on a destroyed object.
QCoro::Task<> ExpenseDetailScreen::deleteTask(QPointer<ExpenseDetailScreen> self) {
  if (!self || !self->container_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  auto asking = confirmDialog(self, s[Txt::moneyGoesBack], s[Txt::deleteExpenseQ], s[Txt::deleteAction],
                              QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // The page and its container are tested again after the wait; the checks made before it no
  // longer prove anything.
  if (!yes || !self || !self->container_) co_return;
  const auto user = currentUserId();
  if (!user) co_return;
  ProviderContainer& c = *self->container_;
  const auto trashed = userWriteValue(self, [&] { return c.read(expenseRepoProvider).trash(self->id_, *user); },
                                      QStringLiteral("expense delete"));
  // Two levels of answer. No value ends the task here with the page left open; a value of false
  // shows the deleted text and also stays. Only true goes on to sync and leave the page.
  if (!trashed) co_return;
  if (!*trashed) {
    showSnack(self, s[Txt::expenseWasDeleted], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // Sync comes before leaving, as it is handed the page that is about to close.
  requestSync(c, self);
  NavStack* nav = NavStack::of(self);
  // With a page beneath, this one closes onto it. When it is the only one there is nothing to go
  // back to, so the expense list is opened instead.
  if (nav && nav->count() > 1) closeWalletPage(self);
  else AppRouter::instance().go(QStringLiteral("/expenses"));
}

void ExpenseDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(s[Txt::expenses]);
  setMutedText(message_);
  // The order of the tests below matters. Missing rights lock the page first, without revealing
  // whether the expense exists. A missing or trashed row comes next. Without the personal right
  // the page then waits for both category answers, so a personal expense never flashes up before
  // it is locked. For example, an expense in category c7 shows the ring until the ids arrive, then
  // the lock if c7 is among them and the detail if not.
  const bool canPersonal = perm("view_personal_expenses");
  if (!expensesOn(container_) || !perm("view_expenses")) page_ = Page::locked;
  else if (!rowLoaded_) page_ = Page::loading;
  else if (!row_ || row_->deletedAt()) page_ = Page::deleted;
  else if (!canPersonal && (!personalIds_ || !categoriesLoaded_)) page_ = Page::loading;
  else if (!canPersonal && row_->categoryId() && personalIds_->contains(*row_->categoryId())) page_ = Page::locked;
  else page_ = Page::detail;
  const bool detail = page_ == Page::detail;
  state_->setVisible(!detail);
  message_->setVisible(!detail && page_ != Page::loading);
  scroll_->setVisible(detail);
  loading_->setVisible(page_ == Page::loading);
  loading_->setColor(t.brand);
  lockIcon_->setVisible(page_ == Page::locked);
  if (page_ == Page::locked) lockIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 56, t.muted, devicePixelRatioF()));
  message_->setText(page_ == Page::locked    ? s[Txt::noAccessToThis]
                    : page_ == Page::deleted ? s[Txt::expenseWasDeleted]
                                             : QString());
  const bool canDelete = perm("delete_expense");
  const bool canEdit = perm("manage_expenses");
  // The foot goes altogether when neither button would be shown, so no empty strip is left.
  foot_->setVisible(detail && (canDelete || canEdit));
  // Leaves before anything reads the row, and clears the texts so that rowTexts() does not report
  // rows that are no longer visible.
  if (!detail) {
    rows_.clear();
    return;
  }
  delete_->setVisible(canDelete);
  delete_->setText(s[Txt::deleteAction]);
  delete_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/delete"), 20, money().negative, devicePixelRatioF())));
  edit_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/edit"), 20, t.onBrand, devicePixelRatioF())));
  delete_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; border-radius: 14px; "
                                        "background: transparent; font-weight: 600; }")
                             .arg(money().negative.name()));
  edit_->setVisible(canEdit);
  edit_->setText(s[Txt::editExpense]);
  edit_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px; "
                                      "font-weight: 600; }")
                           .arg(t.onBrand.name(), t.brand.name()));
  // The row surely has a value here, because the detail state is reached only past the test for a
  // missing one.
  buildDetail(*row_);
}

// Builds a complete new body on every call instead of updating the old one, so nothing may keep
// pointers to its widgets between redraws. rows_ is filled alongside as a plain-text copy of what
// is shown.
void ExpenseDetailScreen::buildDetail(const Expense& e) {
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const QString currency = walletCurrencyOf(container_->read(dbProvider), biz_);
  // Without this right the amount card stays but is blank, and the chips carry no amounts.
  const bool showAmounts = perm("view_expense_totals");
  rows_.clear();
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(12);

  QWidget* amountCard = cardOf(body, QStringLiteral("expenseDetailAmountCard"));
  amountCard->setMinimumHeight(84);
  auto* amount = new QLabel(showAmounts ? formatPaisa(e.amountPaisa(), currency) : QString(), amountCard);
  amount->setObjectName(QStringLiteral("expenseDetailAmount"));
  amount->setAlignment(Qt::AlignCenter);
  // Shrunk to fit the card's width.
  const QString amountText = amount->text();
  // The page width held between 320 and 720, less 32 for the body's side margins and 32 kept free
  // inside the card. A page 400 wide gives 336, one 1000 wide gives 656. The font then drops from
  // 30 one step at a time and stops at 12, even if the text is still too wide.
  const int room = std::min(720, std::max(320, width())) - 32 - 32;
  qreal size = 30;
  while (size > 12 && QFontMetricsF(walletFont(size, 800)).horizontalAdvance(amountText) > room) size -= 1;
  amount->setFont(walletFont(size, 800));
  QPalette ap = amount->palette();
  ap.setColor(QPalette::WindowText, money().negative);
  amount->setPalette(ap);
  amountCard->layout()->addWidget(amount);
  bl->addWidget(amountCard);

  QWidget* details = cardOf(body, QStringLiteral("expenseDetailCard"));
  // Adds the widget and its text together so the two stay in step. A row built without this helper
  // has to append to rows_ itself, as the split payment does.
  const auto addRow = [&](QWidget* card, const QString& icon, const QColor& color, const QString& caption,
                          const QString& value, std::function<void()> onTap = {}) {
    card->layout()->addWidget(new DetailRow(icon, color, caption, value, std::move(onTap), card));
    rows_.append({caption, value});
  };
  // Both point into categories_, so the loops must go by reference and the list must not change
  // before the rows are built.
  const ExpenseCategory* cat = nullptr;
  const ExpenseCategory* parent = nullptr;
  for (const auto& c : categories_)
    if (e.categoryId() && c.id() == *e.categoryId()) cat = &c;
  if (cat && cat->parentId())
    for (const auto& c : categories_)
      if (c.id() == *cat->parentId()) parent = &c;
  const QString caption = textOr(s.extraTexts(), QStringLiteral("category"), QStringLiteral("Category"));
  // A category found in the list shows its path with its parent. Otherwise the text stored on the
  // expense is used, trimmed: "  Fuel " shows as "Fuel", and a blank or absent text shows the
  // label for other.
  QString catValue;
  if (cat) catValue = expCatPathLabel(s, *cat, parent);
  else catValue = e.category().value_or(QString()).trimmed().isEmpty() ? s[Txt::catOther] : e.category()->trimmed();
  addRow(details, cat ? expCatIconOf(cat->icon()) : QStringLiteral("outlined/category"), cat ? expCatColor(*cat) : t.ink,
         caption, catValue);
  addRow(details, QStringLiteral("outlined/event"), t.ink, s[Txt::date], formatDate(e.expenseDate()));
  // With exactly one leg its wallet is shown and the tap opens that very entry. With none the
  // expense's own wallet id is looked up, and the route names no entry. If no wallet is found, the
  // row shows a dash.
  if (legs_.size() < 2) {
    std::optional<Wallet> wallet;
    std::optional<QString> txId;
    if (legs_.size() == 1) {
      wallet = legs_.first().wallet;
      txId = legs_.first().txId;
    } else if (e.walletId() && !e.walletId()->isEmpty()) {
      for (const auto& w : container_->read(walletsProvider).value().valueOr({}))
        if (w.id() == *e.walletId()) wallet = w;
    }
    // Stays empty when no wallet was found, which leaves the row without a chevron or a tap. The
    // route is stored by value because the wallet is local to this block.
    std::function<void()> open;
    if (wallet) open = [route = walletRoute(wallet->id(), txId)] { AppRouter::instance().pushLocation(route); };
    addRow(details, QStringLiteral("outlined/account_balance_wallet"), t.ink, s[Txt::paidFrom],
           wallet ? walletOneLine(s, *wallet) : QStringLiteral("\u2014"), std::move(open));
  } else {
    QList<LegChips::Chip> chips;
    QStringList texts;
    for (const ExpenseLeg& leg : legs_) {
      QString text = walletDisplayName(s, leg.wallet);
      if (const auto sub = walletSubHead(s, leg.wallet)) text += QStringLiteral(" \u00B7 ") + *sub;
      const QString digits = leg.wallet.accountNoLast4().value_or(QString()).trimmed();
      // Only accounts that are neither the default cash wallet nor a drawer get a tail, and only
      // when digits are stored: "1234" becomes "•••• 1234". It is kept apart from the text so that
      // shortening spares it.
      QString tail;
      if (!leg.wallet.isCashDefault() && !isDrawerWallet(leg.wallet) && !digits.isEmpty())
        tail = QStringLiteral("\u2022\u2022\u2022\u2022 ") + digits;
      chips.append({text, tail, showAmounts ? formatPaisa(leg.amountPaisa, currency) : QString(),
                    walletRoute(leg.wallet.id(), leg.txId)});
      texts << (tail.isEmpty() ? text : text + QLatin1Char(' ') + tail);
    }
    // Only the caption and icon; the chips below stand in for the value. Added directly, since
    // addRow would record an empty value for it.
    details->layout()->addWidget(new DetailRow(QStringLiteral("outlined/account_balance_wallet"), t.ink,
                                               s[Txt::paidFrom], QString(), {}, details));
    details->layout()->addWidget(new LegChips(chips, details));
    // Records every account in one entry, in leg order and without amounts.
    rows_.append({s[Txt::paidFrom], texts.join(QStringLiteral(", "))});
  }
  const QString note = e.note().value_or(QString()).trimmed();
  // A note that is absent or only spaces gets no row.
  if (!note.isEmpty()) addRow(details, QStringLiteral("outlined/edit_note"), t.ink, s[Txt::addNote], note);
  bl->addWidget(details);

  QWidget* history = cardOf(body, QStringLiteral("expenseDetailHistory"));
  addRow(history, QStringLiteral("outlined/schedule"), t.muted, s[Txt::addedOn], formatDate(e.createdAt()));
  // An update within two seconds of creation is not shown as an edit: created at 10:00:00, a
  // change at 10:00:02 adds no row and one at 10:00:03 does.
  if (e.updatedAt() > e.createdAt().addSecs(2))
    addRow(history, QStringLiteral("outlined/history"), t.muted, s[Txt::edited], formatDate(e.updatedAt()));
  bl->addWidget(history);
  bl->addStretch(1);
  // A live redraw keeps the place the page was scrolled to.
  const int at = scroll_->verticalScrollBar()->value();
  // The scroll area deletes its old body here and goes back to the top, so the position has to be
  // read before and set after. The bar limits the value to its range if the new body is shorter.
  scroll_->setWidget(centredBody(scroll_, body));
  scroll_->verticalScrollBar()->setValue(at);
}

// The route's "id" argument becomes the expense id the page watches for its whole life.
void registerExpenseDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExpenseDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpenseDetailScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
