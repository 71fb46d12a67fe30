/*
 * Lists a business's repeating expenses and edits one template on a form page. Both screens take
 * the active business once, when they are built, then store what their watches deliver in members
 * and schedule a render, so render() has to cope with data that is not there yet. Templates in
 * personal categories stay hidden from users without that right, also while the set of personal
 * ids is still being read. Writes go through the repository under the current user's id, and a
 * successful one is followed by a sync request. Day, weekday and month are chosen from one shared
 * grid sheet, which answers with a zero-based index.
 */
#include "features/expenses/expense_recurring_screens.h"
#include "core/util/animation_speed.h"

#include <QVariantAnimation>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/turning_spinner.h"
#include "features/expenses/expense_card_list.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_controls.h"
#include "features/expenses/expense_form_logic.h"
#include "features/expenses/expense_plain_form.h"
#include "features/common/money/expense_privacy.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/prefs/account_notifiers.h"
#include "core/text/auto_field.h"

namespace qirvane {

using db::ExpenseCategory;
using db::RecurringExpense;

// An absent, empty or unknown frequency reads as monthly; prefill() falls back to monthly for the
// first two as well.
QString recurringFrequencyText(const Strings& s, const std::optional<QString>& frequency) {
  const QString f = frequency.value_or(QString());
  if (f == u"daily") return s[Txt::everyDay];
  if (f == u"weekly") return s[Txt::everyWeek];
  if (f == u"yearly") return s[Txt::everyYear];
  return s[Txt::everyMonth];
}

QString recurringRowSubtitle(const Strings& s, const RecurringExpense& row) {
  return recurringFrequencyText(s, row.frequency()) + QStringLiteral(" \u00B7 ") + s[Txt::reNext] +
         QStringLiteral(": ") + formatDate(row.nextDueDate());
}

// A template without a category is never hidden. With "a" hidden, rows in "a", in "b" and in no
// category leave the last two. An empty set lets every row through, which refilter() has to allow
// for.
QList<RecurringExpense> visibleTemplates(const QList<RecurringExpense>& rows, const QSet<QString>& hidden) {
  if (hidden.isEmpty()) return rows;
  QList<RecurringExpense> out;
  for (const auto& r : rows)
    if (!r.categoryId() || !hidden.contains(*r.categoryId())) out.append(r);
  return out;
}

// Out-of-range months are clamped, so 0 gives January and 13 gives December. The names are fixed
// English text and do not come from the string table.
QString recurringMonthName(int month) {
  static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
  return QString::fromLatin1(names[qBound(1, month, 12) - 1]);
}

// The names come as one comma-separated text. Weekday 3 reads index 2; if the text held only two
// names, the result would be "3".
QString recurringWeekdayName(const Strings& s, int weekday) {
  const QStringList names = s[Txt::weekdayNames].split(QLatin1Char(','));
  const int i = qBound(1, weekday, 7) - 1;
  return i < names.size() ? names[i].trimmed() : QString::number(weekday);
}

namespace {
// Both the expenses switch and the viewing right are needed; the form asks for the managing right
// on top.
bool recurringSeen(ProviderContainer* c) {
  return expensesOn(c) && expensePerm(c, "view_expenses");
}

// The business's repeating expenses that are not trashed, by next due date then id.
QList<RecurringExpense> readTemplates(sqlite::Connection& c, const QString& businessId) {
  // The id breaks ties, so templates due on the same day keep their order from one read to the
  // next.
  return query::queryList<db::RecurringExpensesTable>(
      c,
      QStringLiteral("SELECT * FROM recurring_expenses WHERE business_id = ? AND deleted_at IS NULL ORDER BY "
                     "next_due_date, id"),
      businessId);
}

// A sheet of choices in a grid; the chosen index, or none when dismissed.
QCoro::Task<std::optional<int>> pickFromGrid(QWidget* context, QString title, QStringList labels, int columns,
                                             int selected, QString prefix, qreal aspect) {
  // The labels and texts are taken by value because the coroutine has to own them across its wait.
  // The context is a plain pointer and is used only before that wait.
  if (!context) co_return std::nullopt;
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.backgroundColor = sky().card;
  options.showDragHandle = true;
  auto showing = showAppSheet(
      context,
      [=]() -> QWidget* {
        // The builder works on copies, and the colours are those in force when the sheet is built.
        const SkyTokens& t = sky();
        auto* w = new QWidget;
        w->setObjectName(prefix + QStringLiteral("Sheet"));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(16, 14, 16, 18);
        l->setSpacing(12);
        auto* head = new QLabel(title, w);
        head->setFont(walletFont(16, 700));
        l->addWidget(head);
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        for (int i = 0; i < labels.size(); ++i) {
          auto* b = new QPushButton(labels[i], w);
          b->setObjectName(prefix + QString::number(i));
          const bool on = i == selected;
          // Only an aspect above 2.6 lowers the cells: 1.0 and 2.6 both give 44, while 5.2 would
          // give 22. A single column has a fixed 48.
          b->setMinimumHeight(columns == 1 ? 48 : int(44 / qMax(1.0, aspect / 2.6)));
          b->setFont(walletFont(14, on ? 700 : 500));
          b->setCursor(Qt::PointingHandCursor);
          if (on && columns == 1)
            b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 18, t.brand)));
          // In a single column the choice is marked with a check and keeps the card background; in
          // several columns the cell is filled with the brand. The brand border and heavier type
          // are common to both.
          b->setStyleSheet(QStringLiteral("QPushButton{border-radius:12px;padding:6px 10px;text-align:%1;"
                                          "border:1px solid %2;background:%3;color:%4;}")
                               .arg(columns == 1 ? QStringLiteral("left") : QStringLiteral("center"),
                                    (on ? t.brand : t.line).name(),
                                    on && columns > 1 ? t.brand.name() : t.card.name(),
                                    on && columns > 1 ? t.onBrand.name() : t.ink.name()));
          // The index is captured by value and popped as the result of the sheet, which ends the
          // wait below.
          QObject::connect(b, &QPushButton::clicked, b, [b, i] {
            if (NavStack* nav = NavStack::of(b)) nav->pop(QVariant(i));
          });
          // Cells fill row by row: with 7 columns, index 9 lands in row 1, column 2.
          grid->addWidget(b, i / columns, i % columns);
        }
        l->addLayout(grid);
        return w;
      },
      options);
  const NavResult r = co_await showing;
  // Dismissal gives none, while index 0 is a real choice, so callers must test the optional and
  // not the number.
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toInt();
}
}  // namespace

// ---- The list -------------------------------------------------------------------------

ExpenseRecurringScreen::ExpenseRecurringScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  // The business is read once, so the screen stays with the one that was active when it opened.
  setObjectName(QStringLiteral("ExpenseRecurringScreen"));
  add_ = new WalletSaveButton;
  add_->setObjectName(QStringLiteral("expenseRecurringAdd"));
  connect(add_, &QPushButton::clicked, this,
          [] { AppRouter::instance().pushLocation(QStringLiteral("/expenses/recurring/new")); });
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseRecurring"), nullptr);
  bar_ = page.bar;
  message_ = page.message;
  // The card list scrolls by itself and takes the place of the page's scroll area.
  page.scroll->hide();
  // Rows are identified by their id. The model's data callback returns nothing because the view
  // gets its content from the look callback, by row number.
  model_ = new WatchedListModel<RecurringExpense>(nullptr, [](const RecurringExpense& r) { return r.id(); },
                                                  [](const RecurringExpense&, int) { return QVariant(); }, this);
  // The view's callbacks hold a guarded pointer, so a late call finds null and not a destroyed
  // screen.
  QPointer<ExpenseRecurringScreen> self(this);
  view_ = newExpenseCardList(
      this,
      [self](int row) {
        ExpenseCardLook look;
        // A row past the end of the model gives an empty look.
        if (!self || row >= self->model_->rowCount()) return look;
        const RecurringExpense& r = self->model_->rowAt(row);
        const Strings& s = currentStrings();
        const SkyTokens& t = sky();
        // A missing category and one not loaded yet both end at constEnd(), so the row draws with
        // the general repeat icon until the categories arrive.
        const auto it = r.categoryId() ? self->categories_.constFind(*r.categoryId()) : self->categories_.constEnd();
        if (it != self->categories_.constEnd()) {
          look.icon = expCatIconOf(it->icon());
          look.iconColor = expCatColor(*it);
        } else {
          look.icon = QStringLiteral("outlined/event_repeat");
          look.iconColor = t.muted;
        }
        look.title = r.label();
        if (!r.active()) look.chip = s[Txt::paused];
        look.subtitle = recurringRowSubtitle(s, r);
        // Without the right to see totals the amount stays blank and the rest of the row still
        // shows.
        if (expensePerm(self->container_, "view_expense_totals") && self->container_)
          look.amount = formatPaisa(r.amountPaisa(), walletCurrencyOf(self->container_->read(dbProvider), self->biz_));
        look.amountColor = money().negative;
        return look;
      },
      [self](int row) {
        if (self) self->tapRow(row);
      },
      nullptr);
  view_->setObjectName(QStringLiteral("expenseRecurringList"));
  view_->setModel(model_);
  // The empty list's words stand under a repeat mark; the list sits where the page's
  // scroll would, the button floating over its foot.
  auto* empty = new QWidget(this);
  auto* el = new QVBoxLayout(empty);
  el->setSpacing(10);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty);
  emptyIcon_->setObjectName(QStringLiteral("expenseRecurringEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  el->addWidget(emptyIcon_);
  // replaceWidget() hands back the layout item of the replaced widget, which the caller must
  // delete. The label itself survives and moves into the empty-state box below.
  delete static_cast<QVBoxLayout*>(layout())->replaceWidget(message_, empty);
  message_->setParent(empty);
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  el->addWidget(message_);
  emptySub_ = new QLabel(empty);
  emptySub_->setObjectName(QStringLiteral("expenseRecurringEmptySub"));
  emptySub_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  emptySub_->setWordWrap(true);
  el->addWidget(emptySub_);
  el->addStretch(1);
  const ExpenseListStage stage = placeExpenseListStage(this, view_, empty, add_);
  // render() shows and hides these two: the foot with the add button by right, the loading mark by
  // what has been read.
  foot_ = stage.foot;
  loading_ = stage.loading;

  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);
  if (biz_) {
    AppDb& db = container.read(dbProvider);
    const QString biz = *biz_;
    // The read runs on the connection it is handed, in the background, so the lambda captures a
    // copy of the business id and nothing of the screen.
    rowsWatch_ = db.watchInBackground<QList<RecurringExpense>>(
        [biz](sqlite::Connection& c) { return readTemplates(c, biz); });
    rowsWatch_->listen(this, [this](const QList<RecurringExpense>& rows) {
      rows_ = rows;
      // Tells "not read yet" from "read and empty", which look the same in rows_.
      rowsLoaded_ = true;
      refilter();
    });
    catWatch_ = container.read(expenseCategoryRepoProvider).watchCategories(*biz_);
    catWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
      // Categories affect only how rows are painted, so the viewport is repainted and the model is
      // left alone.
      categories_.clear();
      for (const auto& c : cats) categories_.insert(c.id(), c);
      view_->viewport()->update();
    });
    // Live and trashed categories: trashing a personal category keeps its schedules hidden.
    personalWatch_ = watchPersonalCategoryIds(db, *biz_);
    // The first delivery also ends the wait of users without the personal right, whose list is
    // held empty until then.
    personalWatch_->listen(this, [this](const QSet<QString>& ids) {
      personalCats_ = ids;
      refilter();
    });
  }
  scheduleRender();
}

ExpenseRecurringScreen::~ExpenseRecurringScreen() = default;

bool ExpenseRecurringScreen::allowed() const { return recurringSeen(container_); }

bool ExpenseRecurringScreen::canManage() const { return expensePerm(container_, "manage_recurring_expenses"); }

// Derives shown_ from rows_, the personal ids and the user's right. It runs whenever the rows or
// the ids arrive, in either order.
void ExpenseRecurringScreen::refilter() {
  const bool personal = expensePerm(container_, "view_personal_expenses");
  shown_ = personal ? rows_ : visibleTemplates(rows_, personalCats_.value_or(QSet<QString>()));
  // Until the ids are known nothing may show: the empty set used above hides no row, so every
  // personal template would pass.
  if (!personal && !personalCats_) shown_.clear();
  // The model and shown_ must change together, because tapRow() uses the model's row number as an
  // index into shown_.
  model_->setRows(shown_);
  scheduleRender();
}

// The order is fixed as edit, pause or start, delete; tapRow() picks the labels by index.
QStringList ExpenseRecurringScreen::menuLabels(const RecurringExpense& row) const {
  const Strings& s = currentStrings();
  return {s[Txt::editRepeatingExpense], row.active() ? s[Txt::pause] : s[Txt::startAgain], s[Txt::deleteAction]};
}

void ExpenseRecurringScreen::tapRow(int row) {
  // A tap does nothing for a user who may only look.
  if (!canManage() || row < 0 || row >= shown_.size()) return;
  // A copy, because a new read can replace shown_ while the menu is open.
  const RecurringExpense r = shown_[row];
  const QStringList labels = menuLabels(r);
  QPointer<ExpenseRecurringScreen> self(this);
  QList<SheetAction> actions;
  actions << SheetAction{QStringLiteral("round/edit"), labels[0], std::nullopt,
                         [id = r.id()] {
                           AppRouter::instance().pushLocation(QStringLiteral("/expenses/recurring/") + id +
                                                              QStringLiteral("/edit"));
                         },
                         {}, false, QStringLiteral("recurringMenuEdit")};
  actions << SheetAction{r.active() ? QStringLiteral("outlined/pause") : QStringLiteral("outlined/play_circle"),
                         labels[1], std::nullopt,
                         [self, r] {
                           // The menu acts on the state the row had when tapped, the same one its
                           // label was chosen from.
                           if (self) self->setActive(r, !r.active());
                         },
                         {}, false, QStringLiteral("recurringMenuPause")};
  actions << SheetAction{QStringLiteral("round/delete"), labels[2], std::nullopt,
                         [self, r] {
                           if (self) self->deleteTemplate(r);
                         },
                         {}, true, QStringLiteral("recurringMenuDelete")};
  spawn(showActionSheet(this, actions), this, QStringLiteral("repeating menu"));
}

void ExpenseRecurringScreen::setActive(const RecurringExpense& row, bool active) {
  if (!container_) return;
  const auto user = currentUserId();
  if (!user) return;
  // Only a true answer leads to a sync. An empty or false one falls through to the redraw below.
  const auto set = userWriteValue(this, [&] { return container_->read(recurringExpenseRepoProvider).setActive(row.id(), active, *user); },
                                  QStringLiteral("repeating expense switch"));
  if (set && *set) return requestSync(*container_, this);
  // Not written: the switch goes back to what is stored.
  scheduleRender();
}

void ExpenseRecurringScreen::deleteTemplate(const RecurringExpense& row) {
  // The task gets the id as its own copy, because the row reference does not last as long as the
  // question.
  spawn(deleteTask(this, row.id()), this, QStringLiteral("delete repeating expense"));
}

QCoro::Task<> ExpenseRecurringScreen::deleteTask(QPointer<ExpenseRecurringScreen> self, QString id) {
  if (!self || !self->container_) co_return;
  const Strings& s = currentStrings();
  // "Cancel" reads the same in every language here.
  auto asking = confirmDialog(self, s[Txt::repeatingDeleteHelp], s[Txt::deleteRepeatingQ], s[Txt::deleteAction], QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // The page or the container can go while the question is open, so both are tested again before
  // use.
  if (!yes || !self || !self->container_) co_return;
  const auto user = currentUserId();
  if (!user) co_return;
  // The right is asked again as it stands after the question: one taken away meanwhile
  // deletes nothing.
  if (!self->canManage()) {
    showSnack(self, currentStrings()[Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  const auto trashed = userWriteValue(self, [&] { return self->container_->read(recurringExpenseRepoProvider).trash(id, *user); },
                                      QStringLiteral("repeating expense delete"));
  // Three outcomes: an empty result ends here, true requests a sync, and false goes on to the
  // notice that the schedule was already gone.
  if (!trashed || !self) co_return;
  if (*trashed) {
    requestSync(*self->container_, self);
    co_return;
  }
  // Refused: the schedule went while the question stood (trashed here or on another
  // device, or removed for good), said as such.
  showSnack(self, currentStrings()[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
}

// Shows one of four states: no access, waiting, empty list or rows. The message label serves the
// first three, with no text while waiting.
void ExpenseRecurringScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bar_->setTitle(s[Txt::repeatingExpenses]);
  const bool ok = allowed();
  setExpenseAddButton(add_, s[Txt::newRepeatingExpense]);
  foot_->setVisible(ok && canManage());
  // A user with the personal right waits only for the rows; others also wait for the personal ids.
  // If the rows came first, refilter() has emptied the list, and without this wait the page would
  // say there are none.
  const bool waiting = ok && (!rowsLoaded_ || (!expensePerm(container_, "view_personal_expenses") && !personalCats_));
  loading_->setVisible(waiting);
  loading_->setColor(sky().brand);
  // The empty state needs a finished read, otherwise its words would flash up before the first
  // rows.
  const bool emptyList = ok && !waiting && shown_.isEmpty();
  emptyIcon_->setVisible(emptyList);
  if (emptyList)
    emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/event_repeat"), 48, sky().muted, devicePixelRatioF()));
  if (!ok) message_->setText(s[Txt::noAccessToThis]);
  else if (waiting) message_->clear();
  else message_->setText(s[Txt::noRepeatingYet]);
  // In the empty state the message acts as a heading above the smaller line, hence the larger and
  // bolder type.
  message_->setFont(walletFont(emptyList ? 16 : 14, emptyList ? 700 : 500));
  emptySub_->setVisible(emptyList);
  emptySub_->setText(s[Txt::repeatingExpensesSub]);
  emptySub_->setFont(walletFont(13, 500));
  setMutedText(emptySub_);
  const bool rows = ok && !waiting && !shown_.isEmpty();
  message_->setVisible(!rows);
  view_->setVisible(rows);
  // Rows take their texts, colours and rights when they are painted. A change of language, theme
  // or rights leaves the model as it was, so the repaint has to be asked for.
  view_->viewport()->update();
}

// ---- The form -------------------------------------------------------------------------

ExpenseRecurringFormScreen::ExpenseRecurringFormScreen(ProviderContainer& container, std::optional<QString> id,
                                                       QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)),
      biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("ExpenseRecurringFormScreen"));
  // An empty id from the route counts as no id and opens a new template.
  if (id_ && id_->isEmpty()) id_.reset();
  // A new template starts with today's weekday and month in local time. Qt counts weekdays from 1
  // for Monday to 7 for Sunday, the range setWeekday() keeps.
  const QDate today = Clock::current().now().toLocalTime().date();
  weekday_ = today.dayOfWeek();
  month_ = today.month();
  saveButton_ = new WalletSaveButton;
  saveButton_->setObjectName(QStringLiteral("expenseRecurringSave"));
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseRecurringForm"), expenseFoot(this, saveButton_));
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(12);
  form_ = new ExpensePlainForm(this, container, biz_, bl, QStringLiteral("expenseRecurring"));
  // The name sits in its framed box behind its icon.
  form_->name()->setFramed(true);
  form_->name()->setIcon(QStringLiteral("outlined/label"));
  // One blank leg keeps the split from being empty, so save() gets past its test for legs and the
  // account lookup decides. As a preset it does not count as the user's choice, and a stored
  // account can still replace it.
  form_->presetSplit(PaymentSplit{{PaymentLeg{}}});
  QVBoxLayout* slot = form_->slot();
  howOften_ = new QLabel(body);
  howOften_->setFont(walletFont(13, 700));
  slot->addWidget(howOften_);
  auto* pills = new QHBoxLayout;
  pills->setSpacing(8);
  // paintPills() pairs labels and icons with the pills by position, so this order must match its
  // two lists. The choice itself goes by the "freq" property.
  for (const char* f : {"daily", "weekly", "monthly", "yearly"}) {
    auto* b = new QToolButton(body);
    b->setObjectName(QStringLiteral("recurringFreq-") + QLatin1String(f));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(20, 20));
    b->setMinimumHeight(62);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("freq", QString::fromLatin1(f));
    // With the text width ignored and equal stretch, the pills share the row evenly however long
    // their words are.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(b, &QToolButton::clicked, this, [this, b] { setFrequency(b->property("freq").toString()); });
    pills->addWidget(b, 1);
    pills_ << b;
  }
  slot->addLayout(pills);
  // The day, weekday and month tiles are all created here; render() shows the ones the chosen
  // frequency needs.
  dayTile_ = new ExpenseFormTile([this] { spawn(pickDay(this), this, QStringLiteral("day of month")); }, body);
  dayTile_->setObjectName(QStringLiteral("recurringDay"));
  slot->addWidget(dayTile_);
  weekdayTile_ = new ExpenseFormTile([this] { spawn(pickWeekday(this), this, QStringLiteral("weekday")); }, body);
  weekdayTile_->setObjectName(QStringLiteral("recurringWeekday"));
  slot->addWidget(weekdayTile_);
  monthTile_ = new ExpenseFormTile([this] { spawn(pickMonth(this), this, QStringLiteral("month")); }, body);
  monthTile_->setObjectName(QStringLiteral("recurringMonth"));
  slot->addWidget(monthTile_);
  bl->addStretch(1);
  // The body is at most 720 wide and is centred in the scroll area on wider pages.
  scroll_->setWidget(centredBody(scroll_, body));
  connect(saveButton_, &QPushButton::clicked, this, &ExpenseRecurringFormScreen::save);
  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);

  if (biz_) {
    // Live and trashed categories: a template of a trashed personal category stays closed to staff.
    personalWatch_ = watchPersonalCategoryIds(container.read(dbProvider), *biz_);
    // Arriving ids can close an open form or end its wait, so the page is drawn again.
    personalWatch_->listen(this, [this](const QSet<QString>& ids) {
      personalCats_ = ids;
      scheduleRender();
    });
  }
  if (id_) {
    // The reader runs again long after the constructor has returned, so it captures the database
    // by pointer and the id by value.
    AppDb* db = &container.read(dbProvider);
    const QString rid = *id_;
    // The row by id alone: a trashed one still shows.
    rowWatch_ = db->watch<std::optional<RecurringExpense>>([db, rid] { return RecurringExpenseRepo(*db).get(rid); });
    rowWatch_->listen(this, [this](const std::optional<RecurringExpense>& row) {
      row_ = row;
      // Only the first row read fills the fields. A later change to the stored row updates row_
      // but must not overwrite what the user has typed.
      if (row && !prefilled_) prefill(*row);
      scheduleRender();
    });
  } else {
    // Only a new template puts the caret in the name; an existing one opens without it.
    form_->focusName();
  }
  scheduleRender();
}

ExpenseRecurringFormScreen::~ExpenseRecurringFormScreen() = default;

// This covers the general rights only. A template in a personal category is refused separately in
// render(), so true here does not mean that the form is showing; formShown() answers that.
bool ExpenseRecurringFormScreen::allowed() const {
  return recurringSeen(container_) && expensePerm(container_, "manage_recurring_expenses");
}

// Asks whether the scroll area would be visible within this screen, which also works before the
// page itself is on display.
bool ExpenseRecurringFormScreen::formShown() const {
  return scroll_->isVisibleTo(const_cast<ExpenseRecurringFormScreen*>(this));
}

QString ExpenseRecurringFormScreen::title() const { return bar_->title(); }

void ExpenseRecurringFormScreen::setFrequency(const QString& frequency) {
  frequency_ = frequency;
  scheduleRender();
}
void ExpenseRecurringFormScreen::setDayOfMonth(int day) {
  // Clamped to what the grid offers: 0 becomes 1 and 40 becomes 31.
  day_ = qBound(1, day, 31);
  scheduleRender();
}
void ExpenseRecurringFormScreen::setWeekday(int weekday) {
  weekday_ = qBound(1, weekday, 7);
  scheduleRender();
}
void ExpenseRecurringFormScreen::setMonth(int month) {
  month_ = qBound(1, month, 12);
  scheduleRender();
}

// Copies a stored template into the fields. The numbers are clamped here as well, because they are
// assigned directly and not through the setters.
void ExpenseRecurringFormScreen::prefill(const RecurringExpense& r) {
  // Also the signal that lets render() show the form of an existing template.
  prefilled_ = true;
  form_->name()->edit()->setText(r.label());
  form_->amount()->setText(expenseAmountText(r.amountPaisa()));
  form_->note()->setPlainText(r.note().value_or(QString()));
  frequency_ = r.frequency().value_or(QStringLiteral("monthly"));
  // A stored empty text is treated like a missing frequency; otherwise no pill would be marked.
  if (frequency_.isEmpty()) frequency_ = QStringLiteral("monthly");
  day_ = qBound<int>(1, int(r.dayOfMonth()), 31);
  // A template without a weekday or month keeps today's, set in the constructor, so those tiles
  // have a valid value if the frequency is changed.
  if (r.weekday()) weekday_ = qBound<int>(1, int(*r.weekday()), 7);
  if (r.monthOfYear()) month_ = qBound<int>(1, int(*r.monthOfYear()), 12);
  form_->setCategory(r.categoryId());
  // With false the stored account replaces the preset blank leg; with true that leg would block
  // it.
  form_->showStoredAccount(r.walletId(), false);
}

// The grid counts from 0 and the day from 1: day 15 is passed as index 14, and a tap on that cell
// comes back as 14 and is stored as 15.
QCoro::Task<> ExpenseRecurringFormScreen::pickDay(QPointer<ExpenseRecurringFormScreen> self) {
  if (!self) co_return;
  QStringList labels;
  for (int d = 1; d <= 31; ++d) labels << QString::number(d);
  auto picking = pickFromGrid(self, currentStrings()[Txt::dayOfMonth], labels, 7, self->day_ - 1,
                              QStringLiteral("recurringDayCell"), 1.0);
  const auto i = co_await picking;
  // Nothing changes if the page closed meanwhile or the sheet was dismissed.
  if (self && i) self->setDayOfMonth(*i + 1);
}

QCoro::Task<> ExpenseRecurringFormScreen::pickWeekday(QPointer<ExpenseRecurringFormScreen> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  QStringList labels;
  for (int d = 1; d <= 7; ++d) labels << recurringWeekdayName(s, d);
  // One column gives the weekday names a full line each and marks the current one with a check.
  auto picking = pickFromGrid(self, s[Txt::dayOfWeek], labels, 1, self->weekday_ - 1,
                              QStringLiteral("recurringWeekdayCell"), 1.0);
  const auto i = co_await picking;
  if (self && i) self->setWeekday(*i + 1);
}

QCoro::Task<> ExpenseRecurringFormScreen::pickMonth(QPointer<ExpenseRecurringFormScreen> self) {
  if (!self) co_return;
  QStringList labels;
  for (int m = 1; m <= 12; ++m) labels << recurringMonthName(m);
  // Three columns put the twelve months in four rows; March, month 3, is index 2 at the end of the
  // first.
  auto picking = pickFromGrid(self, currentStrings()[Txt::month], labels, 3, self->month_ - 1,
                              QStringLiteral("recurringMonthCell"), 2.6);
  const auto i = co_await picking;
  if (self && i) self->setMonth(*i + 1);
}

void ExpenseRecurringFormScreen::save() {
  // saving_ stops a second tap during a write, and saved_ stops one after success while the page
  // is closing.
  if (saving_ || saved_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const qint64 paisa = form_->amountPaisa();
  const QString name = form_->nameText();
  // Old errors go first, so a field that has been put right does not keep its message.
  form_->nameError.reset();
  form_->amountErrorText.reset();
  form_->accountError.reset();
  // Drawing at once puts an error or the busy state into the widgets now; the write below runs in
  // this same call, before any scheduled render could.
  const auto redraw = [this] {
    scheduleRender();
    renderNow();
  };
  // The checks run in turn and stop at the first failure, so one error shows at a time.
  if (name.isEmpty()) {
    form_->nameError = s[Txt::writeAName];
    return redraw();
  }
  if (paisa <= 0) {
    form_->amountErrorText = s[Txt::writeTheAmount];
    return redraw();
  }
  if (form_->split().legs.isEmpty()) {
    form_->accountError = s[Txt::choosePaidFrom];
    return redraw();
  }
  const auto user = currentUserId();
  if (!biz_ || !user) return redraw();
  // Every failing exit from here on must clear this flag, or the button would stay busy and the
  // next tap would return at the top.
  saving_ = true;
  redraw();
  try {
    // A template stores one wallet id, so the split is resolved to a single account before
    // anything is written. None puts the error on the accounts card.
    const auto account = resolveOneAccountId(*container_, *user, *biz_, form_->split());
    if (!account) {
      saving_ = false;
      form_->accountError = s[Txt::choosePaidFrom];
      return redraw();
    }
    // Day, weekday and month are all passed on whatever the frequency, including those whose tile
    // is hidden.
    RecurringTemplate t;
    t.amountPaisa = paisa;
    t.categoryId = form_->categoryId();
    t.dayOfMonth = day_;
    t.frequency = frequency_;
    t.label = name;
    t.monthOfYear = month_;
    t.note = form_->noteText();
    t.walletId = account;
    t.weekday = weekday_;
    RecurringExpenseRepo& repo = container_->read(recurringExpenseRepoProvider);
    // An edit answers true or false and a creation answers with an optional value; both are
    // reduced to one success flag.
    const bool ok = id_ ? repo.edit(*id_, *user, t) : repo.create(*user, *biz_, t).has_value();
    if (!ok) {
      // Checked above, so only a schedule trashed meanwhile (here or on another device) is
      // refused: say so and keep what was typed.
      saving_ = false;
      redraw();
      if (id_) showSnack(this, s[Txt::expenseWasDeleted], SnackOptions{std::nullopt, true, {}});
      return;
    }
  } catch (const std::exception& e) {
    // The fields are not touched, so the user can try again with what was typed.
    saving_ = false;
    redraw();
    showRefusalOrFailure(this, e, QStringLiteral("repeating expense save"));
    return;
  }
  // saving_ stays set after success, so the button remains busy until the page is gone.
  saved_ = true;
  closeWalletPage(this);
  requestSync(*container_, this);
}

// The cases are tested in order: general rights, then a personal category, then a row not read
// yet, then the form. The personal test comes before the row test so that a form already filled
// closes again if its category turns out to be personal. A new template skips both middle cases.
void ExpenseRecurringFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bool show = false;
  bool waiting = false;  // the row (or the categories to hide) not read yet: the ring turns
  if (!allowed()) {
    bar_->setTitle(s[Txt::newRepeatingExpense]);
    message_->setText(s[Txt::noAccessToThis]);
  } else if (id_ && !expensePerm(container_, "view_personal_expenses") &&
             (!personalCats_ || (row_ && row_->categoryId() && personalCats_->contains(*row_->categoryId())))) {
    bar_->setTitle(s[Txt::editRepeatingExpense]);
    // Without the ids the question is still open, so the page waits; with them, the row is known
    // to be in a personal category and is refused.
    waiting = !personalCats_;
    message_->setText(waiting ? QString() : s[Txt::noAccessToThis]);
  } else if (id_ && !prefilled_) {
    bar_->setTitle(s[Txt::editRepeatingExpense]);
    waiting = true;
    message_->clear();
  } else {
    show = true;
    bar_->setTitle(id_ ? s[Txt::editRepeatingExpense] : s[Txt::newRepeatingExpense]);
  }
  message_->setVisible(!show);
  setExpenseLoading(message_, waiting);
  scroll_->setVisible(show);
  saveButton_->setVisible(show);
  // A page without its form stops here, so the fields and the accounts card are not updated behind
  // the message.
  if (!show) return;
  form_->render(s, saving_, PaymentDefault::cash);
  form_->name()->edit()->setPlaceholderText(s[Txt::shopRent]);
  howOften_->setText(s[Txt::reHowOften]);
  // The first drawing takes the frequency as already shown. An existing template gets here only
  // after prefill(), so its stored frequency appears without a fade.
  if (pillsShown_.isEmpty()) pillsShown_ = frequency_;
  if (frequency_ != pillsShown_) {
    // Going from monthly to weekly makes monthly the leaving pill and weekly the shown one, and
    // the fade then runs from 0 to 1 over 220 ms.
    pillsLeaving_ = pillsShown_;
    pillsShown_ = frequency_;
    // The animation is made at the first change and reused after that.
    if (!pillFade_) {
      pillFade_ = new QVariantAnimation(this);
      pillFade_->setDuration(220);
      pillFade_->setStartValue(0.0);
      pillFade_->setEndValue(1.0);
      pillFade_->setEasingCurve(QEasingCurve::OutCubic);
      connect(pillFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { paintPills(v.toReal()); });
    }
    // Stopped first, so a change made during a running fade starts again from 0.
    pillFade_->stop();
    AnimationSpeed::start(pillFade_);
  }
  // A render in the middle of a fade has to paint at the current progress, or the pills would jump
  // to the end and back. At rest the progress is 1.
  paintPills(pillFade_ && pillFade_->state() == QAbstractAnimation::Running ? pillFade_->currentValue().toReal() : 1.0);
  // Weekly asks for a weekday, monthly for a day, yearly for a day and a month, and daily for
  // nothing more.
  const bool dayShown = frequency_ == u"monthly" || frequency_ == u"yearly";
  dayTile_->setVisible(dayShown);
  dayTile_->setContent(QStringLiteral("outlined/today"), t.brand, s[Txt::dayOfMonth], QString::number(day_), true, 4, 1);
  weekdayTile_->setVisible(frequency_ == u"weekly");
  weekdayTile_->setContent(QStringLiteral("outlined/event_repeat"), t.brand, s[Txt::dayOfWeek],
                           recurringWeekdayName(s, weekday_));
  monthTile_->setVisible(frequency_ == u"yearly");
  monthTile_->setContent(QStringLiteral("outlined/event"), t.brand, s[Txt::month], recurringMonthName(month_));
  saveButton_->setLabel(std::nullopt);
  saveButton_->setFill(t.brand);
  saveButton_->setBusy(saving_);
}

// The chosen pill is filled with the brand; the others are outlined, their words in the
// brand on a light page and in ink on a dark one, where the brand's navy would not read.
// While the choice changes, the new pill fills and the old one empties together.
void ExpenseRecurringFormScreen::paintPills(qreal progress) {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const QStringList freqLabels{s[Txt::everyDay], s[Txt::everyWeek], s[Txt::everyMonth], s[Txt::everyYear]};
  const QStringList freqIcons{QStringLiteral("outlined/today"), QStringLiteral("outlined/event_repeat"),
                              QStringLiteral("outlined/event"), QStringLiteral("outlined/celebration")};
  const bool dark = t.brightness == Brightness::dark;
  const QColor outline = dark ? t.primary : t.brand;
  const QColor offInk = dark ? t.ink : t.brand;
  // Blends each channel, alpha included, in a straight line: 0 gives the first colour and 1 the
  // second.
  const auto mix = [](const QColor& a, const QColor& b, qreal k) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * k, a.greenF() + (b.greenF() - a.greenF()) * k,
                            a.blueF() + (b.blueF() - a.blueF()) * k, a.alphaF() + (b.alphaF() - a.alphaF()) * k);
  };
  // The empty fill is the brand at zero alpha and not plain transparent black, so the pill fades
  // through the brand's own hue.
  QColor clear = t.brand;
  clear.setAlphaF(0);
  for (int i = 0; i < pills_.size() && i < freqLabels.size(); ++i) {
    QToolButton* b = pills_[i];
    const QString freq = b->property("freq").toString();
    const bool on = freq == frequency_;
    // k is how full a pill is. At progress 0.25 the chosen one is at 0.25, the leaving one at 0.75
    // and the others at 0. At 1 the leaving pill is at 0 as well, so pillsLeaving_ needs no
    // clearing.
    const qreal k = on ? progress : freq == pillsLeaving_ ? 1.0 - progress : 0.0;
    const QColor ink = mix(offInk, t.onBrand, k);
    b->setText(freqLabels[i]);
    b->setToolTip(freqLabels[i]);
    // The icon is a ready-made pixmap that the style sheet cannot colour, so it is drawn again in
    // the ink of each step.
    b->setIcon(QIcon(IconRegistry::pixmap(freqIcons[i], 20, ink, devicePixelRatioF())));
    b->setFont(walletFont(12, on ? 700 : 600));
    b->setEnabled(!saving_);
    // Colours are written with their alpha, which the half-filled steps need.
    b->setStyleSheet(QStringLiteral("QToolButton{border-radius:14px;padding:4px 2px;border:1.5px solid %1;"
                                    "background:%2;color:%3;}")
                         .arg(mix(outline, t.brand, k).name(QColor::HexArgb), mix(clear, t.brand, k).name(QColor::HexArgb),
                              ink.name(QColor::HexArgb)));
  }
}

// Ties the two screen names to their constructors. The form takes its id from the route; without
// one it opens as a new template.
void registerExpenseRecurringScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExpenseRecurringScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpenseRecurringScreen(c, parent);
                 });
  registerScreen(container, QStringLiteral("ExpenseRecurringFormScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpenseRecurringFormScreen(c, m.args.optStr(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
