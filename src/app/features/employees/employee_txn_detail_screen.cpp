/*
 * Shows one money record of an employee, with its accounts, linked expense and pay calculation,
 * and lets a user with the pay right edit or delete it. A watch on the employee's records feeds
 * the page: each emission picks out the record by id and schedules a render, which rebuilds the
 * body from nothing. The watch lives only while the money may be seen. Edit and delete run as
 * coroutines that can outlive the page, so they hold it through a QPointer and look again after
 * waiting. Both read the record afresh before a correction or a delete is written.
 */
#include "features/employees/employee_txn_detail_screen.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/watch.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_ops.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/money/detail_rows.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/people/person_line_kit.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/employees/employee_kind_words.h"
#include "features/employees/employee_money_screen.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employee_punches.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

namespace {
QString detailActor() { return currentUserId().value_or(QStringLiteral("offline")); }
// These two kinds set the balance to a figure, so they get the before and after card and are
// edited through the correction sheet instead of the money screen.
bool isCorrection(const QString& kind) { return kind == u"opening" || kind == u"adjust"; }
DirectionLabels staffSides(const Strings& s) {
  return DirectionLabels{keyedText(s, "empHeOwes", "Advance"), keyedText(s, "empWeOwe", "To pay")};
}

// A JSON number as a whole number (reals cut toward zero); none for anything else.
std::optional<qint64> basisInt(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return std::nullopt;
  return qint64(v.toDouble());
}
}  // namespace

// Rows come in the order of the table below, not of the JSON. Text that is empty, broken or not an
// object gives no rows, and the caller then leaves out the whole section.
QList<EmployeeBasisRow> employeeBasisRows(const Strings& s, const QString& basisJson, const QString& currency) {
  const QString text = basisJson.trimmed();
  if (text.isEmpty()) return {};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
  const QJsonObject o = doc.object();
  const QString kind = o.value(QLatin1String("kind")).toString();
  // Month is also the unit for a missing or unknown kind.
  QString unit = keyedText(s, "empPerMonth", "month");
  if (kind == u"weekly") unit = keyedText(s, "empPerWeek", "week");
  else if (kind == u"daily") unit = keyedText(s, "empPerDay", "day");
  else if (kind == u"hourly") unit = keyedText(s, "empPerHour", "hour");
  enum Shape { money, rate, hours, count };
  struct Row {
    const char* key;
    const char* labelKey;
    const char* fallback;
    Shape shape;
  };
  static constexpr Row kRows[] = {
      {"rate_paisa", "empRate", "Rate", rate},
      {"worked_minutes", "empHoursWord", "Hours", hours},
      {"overtime_minutes", "empOvertime", "overtime", hours},
      {"present", "empPresent", "Present", count},
      {"half", "empHalf", "Half day", count},
      {"absent", "empAbsent", "Absent", count},
      {"leave", "empLeave", "Leave", count},
      {"free_leaves", "empFreeLeaves", "Free leaves in a month", count},
      {"working_days", "empWorkingDays", "Working days", count},
      {"unpaid_days", "empDaysNotPaid", "Days not paid", count},
      {"deducted_paisa", "empCutWord", "Cut", money},
  };
  QList<EmployeeBasisRow> out;
  for (const Row& r : kRows) {
    const auto v = basisInt(o, r.key);
    // Zero and negative figures get no row, and since basisInt cuts toward zero, a value such as
    // 0.5 drops out here too.
    if (!v || *v <= 0) continue;
    QString value;
    switch (r.shape) {
      case money: value = formatPaisa(*v, currency); break;
      // Only the rate carries the unit, as in an amount followed by " / day".
      case rate: value = formatPaisa(*v, currency) + QStringLiteral(" / ") + unit; break;
      case hours: value = employeeHoursWord(s, *v); break;
      case count: value = QString::number(*v); break;
    }
    out.append({QString::fromLatin1(r.key), keyedText(s, r.labelKey, r.fallback), value});
  }
  return out;
}

// Adds up the effects of the records that come before this one by date, then by id. If earlier
// effects are +500 and -200, the answer is 300. An id that is not in the list never stops the
// loop, so the sum then covers all the records.
qint64 employeeBalanceBefore(const QList<EmployeeTxn>& records, const QString& recordId) {
  // Pointers into `records` are sorted, so no record is copied and the caller's list keeps its
  // order.
  QList<const EmployeeTxn*> sorted;
  for (const EmployeeTxn& t : records) sorted << &t;
  std::sort(sorted.begin(), sorted.end(), [](const EmployeeTxn* a, const EmployeeTxn* b) {
    if (a->txDate() != b->txDate()) return a->txDate() < b->txDate();
    // The id settles records of the same date, so the result does not depend on the order in which
    // the list arrived.
    return a->id() < b->id();
  });
  qint64 sum = 0;
  for (const EmployeeTxn* t : sorted) {
    if (t->id() == recordId) break;
    sum += employeeEffectOf(t->kind(), t->amountPaisa());
  }
  return sum;
}

// Unlike employeeBalanceBefore, this counts later records as well: it is the balance that would
// stand if this one line were gone.
qint64 employeeBalanceWithout(const QList<EmployeeTxn>& records, const QString& recordId) {
  QList<EmployeeLine> lines;
  for (const EmployeeTxn& t : records)
    if (t.id() != recordId) lines.append({t.kind(), t.amountPaisa()});
  return employeeTotals(lines).balancePaisa;
}

EmployeeTxnDetailScreen::EmployeeTxnDetailScreen(ProviderContainer& container, Employee employee, QString recordId,
                                                 QWidget* parent)
    : Screen(parent), container_(&container), employee_(std::move(employee)), recordId_(std::move(recordId)) {
  setObjectName(QStringLiteral("EmployeeTxnDetailScreen"));
  paintCanvas(this);
  // The frame has to exist before the connects below and before any render, since both use its
  // buttons and labels.
  page_ = buildRecordPageFrame(this, {QStringLiteral("empTxnMessage"), QStringLiteral("empTxnScroll"),
                                 QStringLiteral("empTxnDelete"), QStringLiteral("empTxnEdit")});
  connect(page_.remove, &QPushButton::clicked, this, &EmployeeTxnDetailScreen::remove);
  connect(page_.edit, &QPushButton::clicked, this, &EmployeeTxnDetailScreen::edit);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The records are read only while the money may be seen: a right given while the
  // page is open starts the read, one taken away drops it.
  container.listen(canSeeEmployeeMoneyProvider, this, [this](bool&) {
    followMoneyRight();
    scheduleRender();
  });
  container.listen(canPayEmployeeProvider, this, [this](bool&) { scheduleRender(); });
  // The business row: the amounts follow a currency changed while the page is open.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // Starts the watch at opening if the right is already held; later changes of the right come
  // through the listener above.
  followMoneyRight();
  scheduleRender();
}

// Brings the watch in line with the right to see money. It can be called any number of times: a
// running watch is kept, and without the right everything read so far is dropped.
void EmployeeTxnDetailScreen::followMoneyRight() {
  if (!mayView()) {
    watch_.reset();
    // Cleared with the rows, so a right given back starts with a blank message until the new watch
    // answers, not with the text for a deleted record.
    emitted_ = false;
    records_.clear();
    record_.reset();
    return;
  }
  if (watch_ || !container_) return;
  watch_ = container_->read(employeeRepoProvider).watchTxns(employee_.id());
  watch_->listen(this, [this](const QList<EmployeeTxn>& rows) {
    emitted_ = true;
    records_ = rows;
    // Emptied before the search, so a record that is no longer among the rows leaves none.
    // Together with emitted_ this makes render show the deleted text.
    record_.reset();
    for (const EmployeeTxn& t : rows)
      if (t.id() == recordId_) {
        record_ = t;
        break;
      }
    scheduleRender();
  });
}

EmployeeTxnDetailScreen::~EmployeeTxnDetailScreen() = default;

bool EmployeeTxnDetailScreen::mayView() const { return container_ && container_->read(canSeeEmployeeMoneyProvider); }
bool EmployeeTxnDetailScreen::mayPay() const { return container_ && container_->read(canPayEmployeeProvider); }
// isHidden tells what render set on the bar itself; isVisible would also be false while the page
// as a whole is not on screen.
bool EmployeeTxnDetailScreen::hasActions() const { return !page_.actions->isHidden(); }
QStringList EmployeeTxnDetailScreen::rowTexts() const { return rowTexts_; }

QString EmployeeTxnDetailScreen::currency() const {
  // The fixed currency is used only when the container is gone.
  if (!container_) return QStringLiteral("PKR");
  return walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
}

QWidget* EmployeeTxnDetailScreen::group(const QString& name) { return addDetailGroup(page_.body, page_.bodyLayout, name); }

void EmployeeTxnDetailScreen::addRow(QWidget* g, const QString& icon, const QString& label, const QString& value,
                                     std::function<void()> onTap, const QString& key) {
  // The text of each row is kept in the order added, for rowTexts; rebuild empties the list along
  // with the widgets.
  rowTexts_ << addDetailRow(g, icon, label, value, std::move(onTap), key);
}

// Throws the body away and builds it again from record_. The clearing comes before the check for a
// record, so a page that has lost its record keeps no old rows.
void EmployeeTxnDetailScreen::rebuild() {
  clearLineBody(page_.bodyLayout);
  rowTexts_.clear();
  if (!record_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const EmployeeTxn& r = *record_;
  const QString cur = currency();
  const QString kind = r.kind();
  const qint64 amount = r.amountPaisa();

  // Header: the colour carries the sign.
  const QColor colour = employeeKindColor(kind, amount);
  LineHero hero;
  hero.name = QStringLiteral("empTxnHeader");
  hero.colour = colour;
  hero.icon = employeeKindIcon(kind);
  // The figure is shown without its sign: -500 and 500 give the same text.
  hero.figure = formatPaisa(amount < 0 ? -amount : amount, cur);
  hero.figureName = QStringLiteral("empTxnAmount");
  hero.label = employeeKindLabel(s, kind);
  hero.sub = employeeKindSub(s, kind).trimmed();
  addLineHero(page_.body, page_.bodyLayout, hero);

  const QString note = r.note().value_or(QString()).trimmed();
  if (isCorrection(kind)) {
    // The card shows the balance on both sides of this line: with 300 before and an amount of -100
    // it goes from 300 to 200. It uses the watched records, so it follows changes to earlier
    // lines.
    const qint64 before = employeeBalanceBefore(records_, r.id());
    auto* facts = new CorrectionFactsCard(s, cur, staffSides(s), before, before + amount, r.txDate(),
                                          note.isEmpty() ? std::nullopt : std::optional<QString>(note), false, page_.body);
    facts->setObjectName(QStringLiteral("empTxnFacts"));
    page_.bodyLayout->addWidget(facts);
  }

  QWidget* rows = group(QStringLiteral("empTxnRows"));
  addRow(rows, QStringLiteral("outlined/person_outline"), keyedText(s, "empOne", "Employee"), employee_.name());
  addRow(rows, QStringLiteral("outlined/event"), s[Txt::date], formatDate(r.txDate()));
  addRow(rows, QStringLiteral("outlined/category"), s[Txt::kind], employeeKindLabel(s, kind));
  // The period needs both ends; with only one of them the row is left out.
  if (r.periodStart() && r.periodEnd())
    addRow(rows, QStringLiteral("round/date_range"), keyedText(s, "empForPeriod", "For"),
           formatDate(*r.periodStart()) + QStringLiteral(" \u2014 ") + formatDate(*r.periodEnd()));
  if (!note.isEmpty()) addRow(rows, QStringLiteral("outlined/note_alt"), s[Txt::note], note);
  addRow(rows, r.auto_() ? QStringLiteral("outlined/event_repeat") : QStringLiteral("round/edit"),
         keyedText(s, "empWrittenBy", "Written by"),
         r.auto_() ? keyedText(s, "empAutoLine", "Written by the app") : keyedText(s, "empByHand", "By hand"));
  addRow(rows, QStringLiteral("outlined/schedule"), s[Txt::addedOn], formatDate(r.createdAt()));

  // The accounts the money went through.
  QWidget* money = group(QStringLiteral("empTxnMoney"));
  // An empty expense id counts as none, so the lookup and the link below need no further check.
  const auto expense = r.expenseId() && !r.expenseId()->isEmpty() ? r.expenseId() : std::nullopt;
  // A kind without a wallet direction moves no money through an account, so the page says why
  // instead of looking for legs.
  if (!employeeWalletDirectionOf(kind)) {
    addRow(money, QStringLiteral("outlined/account_balance_wallet"), s[Txt::account],
           keyedText(s, "empNoAccountWhy", "This does not touch Cash & Bank"));
  } else {
    AppDb& db = container_->read(dbProvider);
    WalletOps ops(db);
    QList<db::WalletTransaction> legs = ops.liveLegsFor(QStringLiteral("employee"), r.id());
    // Legs stored under the employee record come first; the expense is asked only when there are
    // none, so the two sets are never shown together.
    if (legs.isEmpty() && expense) legs = ops.liveLegsFor(QStringLiteral("expense"), *expense);
    if (legs.isEmpty())
      addRow(money, QStringLiteral("outlined/account_balance_wallet"), s[Txt::account], keyedText(s, "empNoAccount", "No account"));
    addWalletLegRows(
        s, container_->read(walletRepoProvider), legs, cur, QStringLiteral("empTxnLeg_"),
        [&s](const db::Wallet& w) { return walletOneLine(s, w); },
        [this, money](const QString& icon, const QString& label, const QString& value, std::function<void()> tap,
                      const QString& key) { addRow(money, icon, label, value, std::move(tap), key); });
  }
  // The link captures a copy of the id, because the tap comes later, when record_ may have been
  // replaced or emptied.
  if (expense)
    addRow(money, QStringLiteral("outlined/receipt_long"), keyedText(s, "empIsKharcha", "Expense"), s[Txt::view],
           [id = *expense] { AppRouter::instance().pushLocation(QStringLiteral("/expense/") + id); },
           QStringLiteral("empTxnExpense"));

  const QList<EmployeeBasisRow> basis = employeeBasisRows(s, r.basisJson().value_or(QString()), cur);
  if (!basis.isEmpty()) {
    auto* title = new QLabel(keyedText(s, "empBasisTitle", "How this was worked out"), page_.body);
    title->setObjectName(QStringLiteral("empTxnBasisTitle"));
    detailInk(title, t.ink, 13.5, 700);
    page_.bodyLayout->addWidget(title);
    QWidget* g = group(QStringLiteral("empTxnBasis"));
    for (const EmployeeBasisRow& b : basis) addRow(g, QStringLiteral("outlined/calculate"), b.label, b.value);
  }
  // Takes the spare height, so the rows stay together at the top.
  page_.bodyLayout->addStretch(1);
}

// Chooses between the message and the record. The record needs the right to see money and a found
// record; the actions need the right to pay on top of that.
void EmployeeTxnDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(s[Txt::entryDetails]);
  detailInk(page_.message, t.muted, 15);
  const bool view = mayView();
  const bool shown = view && record_.has_value();
  page_.message->setVisible(!shown);
  page_.scroll->setVisible(shown);
  page_.actions->setVisible(shown && mayPay());
  // Before the first emission the text is empty, because a record not yet read must not be called
  // deleted.
  if (!view) page_.message->setText(keyedText(s, "empMoneyHidden", "His salary and khata are hidden for you."));
  else if (!record_) page_.message->setText(emitted_ ? s[Txt::apDeleted] : QString());
  if (!shown) {
    rebuild();
    return;
  }
  rebuild();
  renderLineActions(page_, s, busy_);
}

void EmployeeTxnDetailScreen::edit() {
  // The pay right is checked here as well as in render, so a click that comes before the next
  // render cannot get past a right just taken away.
  if (busy_ || !record_ || !mayPay()) return;
  spawn(editTask(this), this, QStringLiteral("employee record edit"));
}

QCoro::Task<> EmployeeTxnDetailScreen::editTask(QPointer<EmployeeTxnDetailScreen> self) {
  if (!self || !self->record_) co_return;
  // A copy, because the watch can replace or empty record_ while the form is open.
  const EmployeeTxn record = *self->record_;
  bool saved = false;
  if (isCorrection(record.kind())) {
    auto run = editCorrection(self);
    saved = co_await run;
  } else {
    // A kind that employeeTxnKindOf does not know is opened as an adjustment.
    const EmployeeTxnKind kind = employeeTxnKindOf(record.kind()).value_or(EmployeeTxnKind::adjust);
    auto run = openEmployeeMoney(self.data(), self->employee_, kind, record);
    saved = co_await run;
  }
  // An edit writes the record again under a new id: this page would only say "Deleted".
  if (saved && self) closeWalletPage(self);
}

// Asks for the balance that should stand and turns it into a new amount for this line. Answers
// true only when the commit wrote something, which makes editTask close the page.
QCoro::Task<bool> EmployeeTxnDetailScreen::editCorrection(QPointer<EmployeeTxnDetailScreen> self) {
  if (!self || !self->container_ || !self->record_) co_return false;
  ProviderContainer& c = *self->container_;
  const Strings& s = *c.read(stringsProvider);
  const EmployeeTxn record = *self->record_;
  const Employee employee = self->employee_;
  // Read from the repo, not from records_, so the sheet opens on the balance as stored at this
  // moment.
  const qint64 without = employeeBalanceWithout(c.read(employeeRepoProvider).liveTxnsOf(employee.id()), record.id());
  // The write runs from the sheet's Save: a failed one keeps the sheet with what was typed.
  enum class Outcome { none, written, gone, refused };
  // Shared, because the commit is handed to the sheet while this coroutine reads the result after
  // the sheet has closed.
  auto outcome = std::make_shared<Outcome>(Outcome::none);
  QPointer<ProviderContainer> container(&c);
  CorrectionCommit commit = [container, employee, record, outcome](QWidget* sheet, const CorrectionResult& r) {
    // With the container gone nothing can be written: the sheet is let go and the outcome stays
    // none.
    if (!container) return true;
    EmployeeRepo& repo = container->read(employeeRepoProvider);
    AppDb& db = container->read(dbProvider);
    const auto done = userWriteValue(sheet, [&] {
      return db.asOneAction([&] {
        // The line and the others as they stand at the save: one gone meanwhile is not
        // written again, and another line added or changed elsewhere while the sheet
        // stood counts, so the balance stands at what was typed.
        const auto fresh = repo.getTxn(record.id());
        if (!fresh || fresh->deletedAt()) return Outcome::gone;
        // The new amount is the typed balance less the other lines. If the others make 300 and
        // this line is 50, the sheet opened on 350; typing 400 writes 100. If another line of 20
        // came in meanwhile, the others are 320 and 80 is written, so the balance still ends at
        // 400.
        const qint64 others = employeeBalanceWithout(repo.liveTxnsOf(employee.id()), record.id());
        if (r.targetPaisa == others) {
          // The balance asked for is the one without this line: the line goes, and the
          // balance then stands at what was typed.
          repo.deleteTxn(*fresh, detailActor());
          return Outcome::written;
        }
        // A refusal answers no id without a throw: it has said nothing yet.
        return repo.editTxn(detailActor(), r.targetPaisa - others, employee, r.note, r.when, *fresh) ? Outcome::written
                                                                                                        : Outcome::refused;
      });
    }, QStringLiteral("employee correction"));
    // No value means the write failed, and false keeps the sheet open. Gone and refused are
    // values, so the sheet closes and the switch below tells the user.
    if (!done) return false;
    *outcome = *done;
    return true;
  };
  auto asking = showCorrectBalanceSheet(self, self->currency(), without + record.amountPaisa(), s, staffSides(s),
                                        record.txDate(), record.note(), {}, {}, commit);
  // The sheet's own answer is not used: the outcome tells what happened, and a cancelled sheet
  // leaves it at none.
  co_await asking;
  if (!self || !self->container_) co_return false;
  switch (*outcome) {
    case Outcome::none: co_return false;
    case Outcome::gone: showSnack(self, s[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}}); co_return false;
    case Outcome::refused: showSnack(self, s[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}}); co_return false;
    case Outcome::written: break;
  }
  // Reached only after a write; the other outcomes have returned by now and ask for no sync.
  requestSync(c, self);
  co_return true;
}

void EmployeeTxnDetailScreen::remove() {
  if (busy_ || !record_ || !mayPay()) return;
  spawn(removeTask(this), this, QStringLiteral("employee record delete"));
}

// Asks first, then deletes the record as it stands in the database. busy_ is set only after a yes,
// so the page is not locked while the question is open.
QCoro::Task<> EmployeeTxnDetailScreen::removeTask(QPointer<EmployeeTxnDetailScreen> self) {
  if (!self || !self->container_ || !self->record_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  const EmployeeTxn record = *self->record_;
  auto asking = confirmDialog(self,
                              keyedText(s, "empDeleteLineBody", "What it added or removed goes back \u2014 Cash & Bank and the expense too."),
                              keyedText(s, "empDeleteLineQ", "Delete this line?"), s[Txt::deleteAction], s[Txt::cancel]);
  const bool yes = co_await asking;
  // busy_ is looked at again because a second delete may have been started while this question
  // stood; the first one to get here goes on and the other stops.
  if (!yes || !self || !self->container_ || self->busy_) co_return;
  self->busy_ = true;
  // Drawn at once instead of scheduled, because the delete follows without giving the event loop a
  // turn, and a scheduled render would come too late to show the busy state.
  self->renderNow();
  ProviderContainer& c = *self->container_;
  try {
    // Taken as it stands now: a line deleted while the question stood (here, or by a
    // pull) is not deleted again, and the page says where it went.
    EmployeeRepo& repo = c.read(employeeRepoProvider);
    const auto fresh = repo.getTxn(record.id());
    if (!fresh || fresh->deletedAt()) {
      // Each way out that leaves the page alive resets busy_; otherwise edit and remove would
      // refuse every later click.
      self->busy_ = false;
      self->scheduleRender();
      showSnack(self, s[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
      co_return;
    }
    // The freshly read row is passed on, not the copy taken before the question, which may be out
    // of date by now.
    repo.deleteTxn(*fresh, detailActor());
    requestSync(c, self);
    if (!self) co_return;
    self->busy_ = false;
    showSnack(self, s[Txt::apDeleted]);
    closeWalletPage(self);
  } catch (const std::exception& e) {
    // The page may be gone by the time of the failure, and then there is nowhere to show it.
    // Otherwise the page stays open with its buttons released, so the delete can be tried again.
    if (!self) co_return;
    self->busy_ = false;
    self->scheduleRender();
    showFailure(self, e, QStringLiteral("employee line delete"));
  }
}

// Employee and id are taken by value, so the coroutine owns them whatever the caller does next.
// Without a container or a navigation stack around `context`, nothing opens.
QCoro::Task<> openEmployeeTxnDetail(QPointer<QWidget> context, Employee employee, QString recordId) {
  if (!context) co_return;
  ProviderContainer* c = providerContainerOf(context);
  NavStack* stack = NavStack::of(context);
  if (!c || !stack) co_return;
  // The stack is the page's parent, so Qt deletes the page with it at the latest.
  auto* page = new EmployeeTxnDetailScreen(*c, std::move(employee), std::move(recordId), stack);
  auto pushing = pushLinePage(stack, page, QStringLiteral("EmployeeTxnDetailScreen"));
  co_await pushing;
}

}  // namespace qirvane
