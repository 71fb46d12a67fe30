/*
 * Shows one khata to its customer: balance, plan, items, details, guarantors and payments, with
 * ways to pay and to share a statement. The constructor builds the sections once, and database
 * watches store their answers in state_ and ask for a render. Until customerMayOpenKhata accepts
 * the khata, the party and the user, render shows a placeholder and starts no entry, totals or
 * plan watch. After that it starts them through followEntries and fills the sections from state_.
 * Figures read directly from the database are kept until dropFacts clears them.
 */
#include "features/portal/customer_ledger_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/db/query.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/khata/khata_opening.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_present.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "db/tables/entries.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/khata/installment_schedule_view.h"
#include "features/portal/customer_docs.h"
#include "features/portal/customer_entry_detail.h"
#include "features/portal/customer_kit.h"
#include "features/portal/customer_mode.h"
#include "features/portal/customer_view_logic.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// Gives null when there is no container or reading the provider throws, so each caller tests the
// pointer before it queries.
AppDb* ledgerDb(ProviderContainer* c) {
  if (!c) return nullptr;
  try {
    return &c->read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

QLabel* ledgerHeading(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

// Removes the items from index `keep` on; takeAt shifts the rest down, so the index stays the
// same. It deletes widgets but doesn't enter nested layouts, whose widgets would stay behind on
// the parent. Content meant to be cleared must therefore be added as a widget.
void ledgerClearLayout(QVBoxLayout* layout, int keep) {
  while (layout->count() > keep) {
    QLayoutItem* item = layout->takeAt(keep);
    if (QWidget* w = item->widget()) {
      // deleteLater acts when control is back in the event loop. Hiding first keeps the old widget
      // from showing beside its replacement until then.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// The fixed key width lines up the values of rows below one another. Without a label the value
// takes the whole row, in a lighter weight.
QWidget* ledgerDetailRow(QWidget* parent, const std::optional<QString>& label, const QString& value) {
  auto* row = new QWidget(parent);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 3, 0, 3);
  l->setSpacing(8);
  if (label) {
    auto* key = new QLabel(*label, row);
    key->setFixedWidth(110);
    key->setWordWrap(true);
    key->setAlignment(Qt::AlignTop);
    customerMuted(key, 13, 600);
    l->addWidget(key, 0, Qt::AlignTop);
  }
  auto* v = new QLabel(value, row);
  v->setWordWrap(true);
  customerInk(v, sky().ink, 13.5, label ? 500 : 400);
  l->addWidget(v, 1, Qt::AlignTop);
  return row;
}

}  // namespace

// Builds the sections in the order they appear and leaves most texts, colours and visibility to
// render, which runs again when the language changes. The watches come last, so their answers find
// the widgets in place.
CustomerLedgerScreen::CustomerLedgerScreen(ProviderContainer& container, QString khataId, QWidget* parent)
    : Screen(parent), container_(&container), khataId_(std::move(khataId)) {
  setObjectName(QStringLiteral("customerLedgerScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  bar_->setObjectName(QStringLiteral("custLedgerBar"));
  statementPdf_ = bar_->addAction(QStringLiteral("custLedgerStatementPdf"), QStringLiteral("outlined/picture_as_pdf"), QString());
  statementPng_ = bar_->addAction(QStringLiteral("custLedgerStatementPng"), QStringLiteral("outlined/image"), QString());
  for (QToolButton* b : {statementPdf_, statementPng_}) {
    // The lambda captures this flag by value, so one handler serves both buttons.
    const bool png = b == statementPng_;
    connect(b, &QToolButton::clicked, this, [this, png] {
      // The handler dereferences the party, so a click before the party has arrived does nothing.
      if (!container_ || !state_.party) return;
      spawn(shareCustomerKhataStatement(QPointer<QWidget>(this), container_, khataId_, *state_.party, customerCurrency(*container_), png),
            this, QStringLiteral("khata statement"));
    });
  }

  // Shown in place of the page while the khata can't be opened. Refresh asks for a sync; if that
  // brings the khata or the party, the watches call render, which swaps the page in.
  placeholder_ = new QWidget(this);
  placeholder_->setObjectName(QStringLiteral("custLedgerPlaceholder"));
  {
    auto* l = new QVBoxLayout(placeholder_);
    l->addStretch(1);
    auto* spin = new TurningRing(placeholder_, 32);
    spin->setObjectName(QStringLiteral("custLedgerSpinner"));
    spin->setColor(sky().primary);
    l->addWidget(spin, 0, Qt::AlignHCenter);
    l->addSpacing(16);
    refresh_ = new QPushButton(QStringLiteral("Refresh"), placeholder_);
    refresh_->setObjectName(QStringLiteral("custLedgerRefresh"));
    refresh_->setFlat(true);
    refresh_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/refresh"), 18, sky().primary)));
    refresh_->setCursor(Qt::PointingHandCursor);
    l->addWidget(refresh_, 0, Qt::AlignHCenter);
    l->addStretch(1);
    connect(refresh_, &QPushButton::clicked, this, [this] {
      if (container_) requestSync(*container_, this);
    });
  }

  column_ = new QWidget;
  column_->setMaximumWidth(760);
  auto* col = new QVBoxLayout(column_);
  col->setContentsMargins(16, 12, 16, 24);
  col->setSpacing(0);
  scroll_ = centredScroll(this, column_, QStringLiteral("custLedgerScroll"));

  // 1. closed banner
  QVBoxLayout* body = nullptr;
  // `body` is reused: each customerCard call that is given it points it at the new card's layout.
  // A card's content has to be added before the next such call.
  closed_ = customerCard(column_, QStringLiteral("cust-khata-closed"), &body);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(customerIcon(closed_, QStringLiteral("outlined/lock"), 18, sky().brand));
    closedText_ = new QLabel(closed_);
    row->addWidget(closedText_, 1);
    body->addLayout(row);
  }
  col->addWidget(closed_);
  col->addSpacing(12);

  // 2. balance card
  balance_ = customerCard(column_, QStringLiteral("cust-khata-balance"), &body);
  balanceWord_ = ledgerHeading(balance_, QStringLiteral("custBalanceWord"));
  balanceAmount_ = ledgerHeading(balance_, QStringLiteral("custBalanceAmount"));
  body->addWidget(balanceWord_);
  body->addWidget(balanceAmount_);
  body->addWidget(customerDivider(balance_));
  figures_ = new CustomerFiguresRow(balance_);
  body->addWidget(figures_);
  // A widget of its own, so that render can hide icon and text together.
  dueRow_ = new QWidget(balance_);
  dueRow_->setObjectName(QStringLiteral("custDueRow"));
  {
    auto* l = new QHBoxLayout(dueRow_);
    l->setContentsMargins(0, 4, 0, 0);
    dueIcon_ = new QLabel(dueRow_);
    dueText_ = new QLabel(dueRow_);
    dueText_->setObjectName(QStringLiteral("custDueText"));
    l->addWidget(dueIcon_);
    l->addWidget(dueText_, 1);
  }
  body->addWidget(dueRow_);
  col->addWidget(balance_);

  // 3. plan facts
  planFacts_ = customerCard(column_, QStringLiteral("cust-khata-plan-facts"), &planFactsBody_);
  col->addSpacing(12);
  col->addWidget(planFacts_);

  // 4. items
  itemsSection_ = new QWidget(column_);
  itemsSection_->setObjectName(QStringLiteral("cust-khata-items"));
  {
    auto* l = new QVBoxLayout(itemsSection_);
    l->setContentsMargins(0, 14, 0, 0);
    l->setSpacing(4);
    itemsHeading_ = ledgerHeading(itemsSection_, QStringLiteral("custItemsHeading"));
    // The empty text and the list are siblings in this section, and renderEntries decides which of
    // them is visible.
    itemsEmpty_ = ledgerHeading(itemsSection_, QStringLiteral("custItemsEmpty"));
    itemsEmpty_->setAlignment(Qt::AlignCenter);
    itemsEmpty_->setWordWrap(true);
    itemsEmpty_->setContentsMargins(0, 24, 0, 24);
    items_ = new CustomerEntryList(itemsSection_);
    items_->setObjectName(QStringLiteral("custItemsList"));
    l->addWidget(itemsHeading_);
    l->addWidget(itemsEmpty_);
    l->addWidget(items_);
  }
  col->addWidget(itemsSection_);

  // 5. details
  details_ = customerCard(column_, QStringLiteral("cust-khata-details"), &detailsBody_);
  col->addSpacing(12);
  col->addWidget(details_);

  // 6. guarantors
  guarantorsCard_ = customerCard(column_, QStringLiteral("cust-khata-guarantors"), &body);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(customerIcon(guarantorsCard_, QStringLiteral("outlined/security"), 20, sky().brand), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    guarantorsTitle_ = ledgerHeading(guarantorsCard_, QStringLiteral("custGuarantorsTitle"));
    guarantorsNames_ = ledgerHeading(guarantorsCard_, QStringLiteral("custGuarantorsNames"));
    guarantorsNames_->setWordWrap(true);
    text->addWidget(guarantorsTitle_);
    text->addWidget(guarantorsNames_);
    row->addLayout(text, 1);
    body->addLayout(row);
  }
  col->addSpacing(12);
  col->addWidget(guarantorsCard_);

  // 7. plan door
  planDoor_ = customerCard(column_, QStringLiteral("cust-khata-plan-door"), &body);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(customerIcon(planDoor_, QStringLiteral("outlined/event_repeat"), 20, sky().brand));
    planDoorText_ = new AutoText(planDoor_);
    planDoorText_->setObjectName(QStringLiteral("custPlanDoorText"));
    row->addWidget(planDoorText_, 1);
    row->addWidget(customerIcon(planDoor_, QStringLiteral("round/chevron_right"), 20, sky().muted));
    body->addLayout(row);
    planDoor_->setCursor(Qt::PointingHandCursor);
    // A frame has no clicked signal, so eventFilter watches for the mouse release.
    planDoor_->installEventFilter(this);
  }
  col->addSpacing(12);
  col->addWidget(planDoor_);

  // 8. pay
  pay_ = new QPushButton(column_);
  pay_->setObjectName(QStringLiteral("cust-khata-pay"));
  col->addSpacing(12);
  col->addWidget(pay_);
  connect(pay_, &QPushButton::clicked, this, [this] { pressPay(); });
  col->addSpacing(8);

  // 10. payments
  paymentsSection_ = new QWidget(column_);
  paymentsSection_->setObjectName(QStringLiteral("cust-khata-payments"));
  {
    auto* l = new QVBoxLayout(paymentsSection_);
    l->setContentsMargins(0, 6, 0, 0);
    l->setSpacing(4);
    paymentsHeading_ = ledgerHeading(paymentsSection_, QStringLiteral("custPaymentsHeading"));
    payments_ = new CustomerEntryList(paymentsSection_);
    payments_->setObjectName(QStringLiteral("custPaymentsList"));
    l->addWidget(paymentsHeading_);
    l->addWidget(payments_);
  }
  col->addWidget(paymentsSection_);
  col->addStretch(1);

  for (CustomerEntryList* list : {items_, payments_})
    connect(list, &CustomerEntryList::entryClicked, this, [this](const QString& id) {
      if (container_) showCustomerEntryDetail(this, *container_, customerCurrency(*container_), id);
    });
  // Scrolling is what loads older entries: maybeGrow checks the distance to the end at each move.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeGrow(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(placeholder_, 1);
  layout->addWidget(scroll_, 1);
  closeOnEscape(this);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(activeCustomerBusinessProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(authStateProvider, this, [this](auto&) { scheduleRender(); });
  // The khata is the one thing watched from the start; its answer leads to the party, and render
  // starts the other watches. Without a database no answer comes and the placeholder stays.
  if (AppDb* db = ledgerDb(container_)) {
    khataWatch_ = Phase1Queries(*db).watchKhata(khataId_);
    khataWatch_->listen(this, [this](const std::optional<db::Khata>& k) {
      // Overdue amount and principal photo may depend on what has just changed, so they are
      // dropped before the next render reads them.
      dropFacts();
      followKhata(k);
    });
  }
  scheduleRender();
}

// Stores the answer and follows what the khata points to: its party and the hidden keys of its
// business. An absent khata is stored too, which takes the page back to the placeholder.
void CustomerLedgerScreen::followKhata(const std::optional<db::Khata>& khata) {
  state_.khataAnswered = true;
  state_.khata = khata;
  if (khata) {
    followParty(khata->partyId());
    // The business is remembered so that later answers for the same khata don't add another
    // listener.
    if (watchedHiddenBiz_ != khata->businessId() && container_) {
      watchedHiddenBiz_ = khata->businessId();
      container_->listen(hiddenVisibilityKeysProvider(watchedHiddenBiz_), this, [this](auto&) { scheduleRender(); });
    }
  }
  scheduleRender();
}

// Khata answers arrive repeatedly, for example after a payment; the early return keeps the running
// watch when the party is the same.
void CustomerLedgerScreen::followParty(const QString& partyId) {
  if (partyId == watchedPartyId_) return;
  watchedPartyId_ = partyId;
  AppDb* db = ledgerDb(container_);
  if (!db) return;
  // The party is unanswered again until the new watch reports.
  state_.partyAnswered = false;
  partyWatch_ = Phase1Queries(*db).watchParty(partyId);
  partyWatch_->listen(this, [this](const std::optional<db::Party>& p) {
    state_.partyAnswered = true;
    state_.party = p;
    scheduleRender();
  });
}

// Runs on each render of the open page but does work only when limit_ differs from the limit being
// watched. The first call also starts the totals, fields, guarantors and plan watches. Later
// calls, after maybeGrow has raised the limit, replace the entry watch alone.
void CustomerLedgerScreen::followEntries() {
  if (watchedLimit_ == limit_) return;
  AppDb* db = ledgerDb(container_);
  if (!db) return;
  watchedLimit_ = limit_;
  // The query runs in the background, so it gets copies of the id and limit and doesn't touch the
  // screen's members.
  const QString id = khataId_;
  const qint64 limit = limit_;
  // Newest first. The id as last sort key settles the order of rows with equal dates and times, so
  // a larger limit extends the same list and doesn't reshuffle it.
  entryWatch_ = db->watchInBackground<QList<db::Entry>>([id, limit](sqlite::Connection& c) {
    return query::queryList<db::EntriesTable>(
        c,
        QStringLiteral("SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                       "ORDER BY entry_date DESC, client_created_at DESC, id DESC LIMIT ?"),
        id, limit);
  });
  // Until this answers, state_.entries still holds the shorter page, so the list doesn't go blank
  // while it grows.
  entryWatch_->listen(this, [this](const QList<db::Entry>& rows) {
    state_.entriesAnswered = true;
    state_.entries = rows;
    scheduleRender();
  });
  // These watches don't depend on the limit, so a set totalsWatch_ marks them as started.
  if (!totalsWatch_) {
    totalsWatch_ = Phase1Queries(*db).watchKhataTotals(khataId_);
    totalsWatch_->listen(this, [this](const KhataTotals& t) {
      state_.totals = t;
      // Overdue is shown beside the totals, so it is read again when they change.
      dropFacts();
      scheduleRender();
    });
    fieldsWatch_ = Phase1Queries(*db).watchKhataFields(khataId_);
    fieldsWatch_->listen(this, [this](const QList<KhataFieldEntry>& f) {
      state_.fields = f;
      scheduleRender();
    });
    guarantorsWatch_ = Phase1Queries(*db).watchGuarantorNamesOfKhata(khataId_);
    guarantorsWatch_->listen(this, [this](const QStringList& names) {
      state_.guarantors = names;
      scheduleRender();
    });
    followPlan();
  }
}

// Follows the plan and, through its id, the installments. Another answer for the same plan
// refreshes the figures but keeps the installment watch; a different or missing plan replaces or
// ends it.
void CustomerLedgerScreen::followPlan() {
  AppDb* db = ledgerDb(container_);
  if (!db) return;
  planWatch_ = Phase3Queries(*db).watchPlanForKhata(khataId_);
  planWatch_->listen(this, [this](const std::optional<db::InstallmentPlan>& plan) {
    state_.planAnswered = true;
    state_.plan = plan;
    dropFacts();
    const QString planId = plan ? plan->id() : QString();
    if (planId != watchedPlanId_) {
      watchedPlanId_ = planId;
      // The old rows and the old watch go before the new watch starts, so installments of one plan
      // are not shown under another.
      state_.installments.clear();
      installmentWatch_.reset();
      if (AppDb* d = ledgerDb(container_); d && !planId.isEmpty()) {
        installmentWatch_ = Phase3Queries(*d).watchInstallments(planId);
        installmentWatch_->listen(this, [this](const QList<db::Installment>& rows) {
          state_.installments = rows;
          dropFacts();
          scheduleRender();
        });
      }
    }
    scheduleRender();
  });
}

// An empty set means that nothing is hidden. It is also the result before the business is known
// and while the provider has no value.
QSet<QString> CustomerLedgerScreen::hiddenKeys() const {
  if (!container_ || watchedHiddenBiz_.isEmpty()) return {};
  const auto& v = container_->read(hiddenVisibilityKeysProvider(watchedHiddenBiz_)).value();
  return v.hasValue() ? v.value() : QSet<QString>{};
}

bool CustomerLedgerScreen::showsPlaceholder() const {
  return !customerMayOpenKhata(state_.khata, state_.party, currentUserId());
}

// The generic word stands in while the khata can't be opened, so the title tells nothing about it.
// A hidden "show_item" key is passed on for the real title.
QString CustomerLedgerScreen::titleText() const {
  const Strings& s = currentStrings();
  if (showsPlaceholder()) return s[Txt::navKhata];
  return customerKhataTitle(s, *state_.khata, hiddenKeys().contains(QStringLiteral("show_item")));
}

// The khata's name as the pay form gets it; the same "show_item" key applies as in the title.
QString CustomerLedgerScreen::payLabel() const {
  if (!state_.khata) return {};
  return customerKhataLabel(currentStrings(), *state_.khata, hiddenKeys().contains(QStringLiteral("show_item")));
}

// Raises the limit by a page when fewer than 400 pixels are left below. With a maximum of 2000, a
// value of 1700 leaves 300 and grows the list, while 1500 leaves 500 and doesn't. After a raise
// the rows held are fewer than the new limit, so more scrolling can't raise it again until the
// larger answer is in.
void CustomerLedgerScreen::maybeGrow() {
  if (showsPlaceholder() || !state_.entriesAnswered) return;
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int remaining = qMax(0, bar->maximum() - bar->value());
  // A page that came back short holds every entry there is.
  if (remaining >= 400 || state_.entries.size() < limit_) return;
  limit_ += kPage;
  scheduleRender();
}

// Brings the widgets in line with state_ and the theme; it runs after any answer, so it must cope
// with parts still unanswered. The bar is set up first because it is visible in both states, and
// the placeholder case ends before any other section is touched.
void CustomerLedgerScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  customerRestyle(this);
  bar_->retheme();
  setOneLineBarTitle(bar_, titleText());
  const bool placeholder = showsPlaceholder();
  // Both buttons need the party their handler uses; PNG also depends on support for it.
  statementPdf_->setVisible(!placeholder && state_.party.has_value());
  statementPng_->setVisible(!placeholder && state_.party.has_value() && pdf::docPngSupported());
  statementPdf_->setToolTip(s[Txt::statement] + QStringLiteral(" · PDF"));
  statementPng_->setToolTip(s[Txt::statement] + QStringLiteral(" · PNG"));
  placeholder_->setVisible(placeholder);
  scroll_->setVisible(!placeholder);
  if (placeholder) return;
  // Called after the gate, so entries, totals and plan are not queried for a khata this user may
  // not open.
  followEntries();
  const db::Khata& k = *state_.khata;
  const QString currency = customerCurrency(*container_);
  const QSet<QString> hidden = hiddenKeys();
  const bool closed = k.status() == u"closed";

  closed_->setVisible(closed);
  closedText_->setText(s[Txt::khataClosed]);
  customerMuted(closedText_, 13.5, 700);
  renderBalance(k, currency);
  renderPlan(currency, hidden.contains(QStringLiteral("show_installment_plan")));
  renderEntries(currency, hidden.contains(QStringLiteral("show_khata_entries")));
  renderDetails(k, currency, hidden);

  guarantorsCard_->setVisible(!state_.guarantors.isEmpty());
  guarantorsTitle_->setText(s[Txt::guarantors]);
  customerInk(guarantorsTitle_, sky().ink, 14, 700);
  guarantorsNames_->setText(state_.guarantors.join(QStringLiteral(", ")));
  customerMuted(guarantorsNames_, 13);

  const auto& biz = container_->read(activeCustomerBusinessProvider).value();
  const bool bizKnown = biz.hasValue() && biz.value().has_value();
  // Paying needs a known business and party, which pressPay passes to the form, a khata that isn't
  // closed, and a balance above zero. A settled or overpaid khata has no button.
  pay_->setVisible(bizKnown && state_.party && !closed && k.balancePaisa() > 0);
  pay_->setText(s[Txt::payNow]);
  commsStyleButton(pay_, true, QStringLiteral("outlined/payments"));
}

// Shows the balance without its sign: for -5000 paisa the amount is formatted from 5000, and the
// word and colour tell the direction.
void CustomerLedgerScreen::renderBalance(const db::Khata& k, const QString& currency) {
  const Strings& s = currentStrings();
  const qint64 b = k.balancePaisa();
  const QColor color = customerBalanceColor(b);
  balanceWord_->setText(customerBalanceWord(s, b));
  customerInk(balanceWord_, color, 13, 600);
  balanceAmount_->setText(formatPaisa(qAbs(b), currency));
  customerInk(balanceAmount_, color, 30, 800);
  // Read from the database once and kept until dropFacts, since render runs far more often than
  // this figure changes.
  if (!overdue_)
    if (AppDb* db = ledgerDb(container_)) overdue_ = RedesignHomeQueries(*db).khataOverduePaisa(k.id());
  figures_->setFigures(state_.totals.given, state_.totals.received, overdue_.value_or(0), currency);
  // The due row waits for the plan and stands only for a khata without one.
  const bool due = k.dueDate().has_value() && state_.planAnswered && !state_.plan;
  dueRow_->setVisible(due);
  if (due) {
    // Late is red with an error icon, soon takes the warning colour, and other dates are plain
    // ink.
    const CustomerDueTone tone = customerDueTone(*k.dueDate(), now());
    const QColor c = tone == CustomerDueTone::late ? customerDueColor() : tone == CustomerDueTone::soon ? sky().warn : sky().ink;
    customerSetIcon(dueIcon_, tone == CustomerDueTone::late ? QStringLiteral("outlined/error") : QStringLiteral("outlined/event"),
                    16, c);
    dueText_->setText(s[Txt::recDue] + QStringLiteral(": ") + formatDate(*k.dueDate()));
    customerInk(dueText_, c, 13, 700);
  }
}

// Rebuilds the card's content on each render. Facts and door appear together, and not before both
// the plan and at least one installment are there.
void CustomerLedgerScreen::renderPlan(const QString& currency, bool hidePlan) {
  const Strings& s = currentStrings();
  const bool shown = !hidePlan && state_.plan && !state_.installments.isEmpty();
  planFacts_->setVisible(shown);
  planDoor_->setVisible(shown);
  planDoorText_->setContent(controls::labelContent(s[Txt::seeFullPlan], walletFont(14, 700), sky().ink, 2));
  // Cleared before the early return, so a plan that becomes hidden or is gone leaves no old rows
  // in the card.
  ledgerClearLayout(planFactsBody_, 0);
  if (!shown) return;
  const CustomerPlanFacts facts = customerPlanFacts(s, *state_.plan, state_.installments);
  auto* title = new QLabel(s[Txt::installmentPlan].toUpper(), planFacts_);
  title->setObjectName(QStringLiteral("custPlanTitle"));
  customerMuted(title, 11.5, 800);
  new ElideLabelText(title, title->text());
  planFactsBody_->addWidget(title);
  // The three cells live in one box, so the next render's clearing takes them all away.
  auto* cellsBox = new QWidget(planFacts_);
  cellsBox->setObjectName(QStringLiteral("custPlanCells"));
  auto* cells = new QHBoxLayout(cellsBox);
  cells->setContentsMargins(0, 0, 0, 0);
  const QString labels[3] = {s[Txt::installment], s[Txt::installmentDate], s[Txt::duration]};
  const QString values[3] = {formatPaisa(facts.installmentPaisa, currency), facts.dateText, facts.durationText};
  const QString icons[3] = {QStringLiteral("outlined/payments"), QStringLiteral("outlined/event"), QStringLiteral("outlined/timelapse")};
  for (int i = 0; i < 3; ++i) {
    auto* cell = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(customerIcon(cellsBox, icons[i], 14, sky().muted));
    // Caption and value each keep to two lines, a longer one ending in an ellipsis.
    auto* label = new AutoText(controls::labelContent(labels[i], walletFont(12), sky().muted, 2), cellsBox);
    label->setObjectName(QStringLiteral("custPlanLabel%1").arg(i));
    top->addWidget(label, 1);
    cell->addLayout(top);
    auto* value = new AutoText(controls::labelContent(values[i], walletFont(14, 700), sky().ink, 2), cellsBox);
    value->setObjectName(QStringLiteral("custPlanValue%1").arg(i));
    cell->addWidget(value);
    cells->addLayout(cell, 1);
  }
  planFactsBody_->addWidget(cellsBox);
  // A plan without a down payment gets no advance row, rather than one showing zero.
  if (state_.plan->downPaymentPaisa() > 0) {
    auto* adv = new QWidget(planFacts_);
    adv->setObjectName(QStringLiteral("cust-khata-advance"));
    auto* l = new QHBoxLayout(adv);
    l->setContentsMargins(0, 6, 0, 0);
    l->addWidget(customerIcon(adv, QStringLiteral("outlined/account_balance_wallet"), 16, sky().muted));
    auto* word = new QLabel(QStringLiteral("Advance"), adv);
    customerMuted(word, 13);
    l->addWidget(word, 1);
    auto* amount = new QLabel(formatPaisa(state_.plan->downPaymentPaisa(), currency), adv);
    customerInk(amount, sky().ink, 13.5, 700);
    l->addWidget(amount);
    planFactsBody_->addWidget(adv);
  }
}

// Splits the entries into payments, of type "received", and the rest, which count as items. Both
// lists keep the newest-first order of the query.
void CustomerLedgerScreen::renderEntries(const QString& currency, bool hideEntries) {
  const Strings& s = currentStrings();
  itemsSection_->setVisible(!hideEntries);
  paymentsSection_->setVisible(!hideEntries);
  if (hideEntries) return;
  // The lists are filled again only for a new answer (or currency), not for every
  // render the other sections ask for.
  if (listedFrom_.constData() != state_.entries.constData() || listedFrom_.size() != state_.entries.size() ||
      listedCurrency_ != currency) {
    // Keeping this copy matters for the test above: it shares the list's buffer and holds it
    // alive, so an equal address means the same answer and not new rows that landed in freed
    // memory.
    listedFrom_ = state_.entries;
    listedCurrency_ = currency;
    const QList<db::Entry> listed = customerListedEntries(state_.entries);
    QList<db::Entry> bought, paid;
    for (const db::Entry& e : listed) (e.type() == u"received" ? paid : bought).append(e);
    // Kept in a member because later renders skip this block but still need the count for the
    // empty text.
    listedCount_ = int(listed.size());
    items_->setEntries(bought, currency);
    payments_->setEntries(paid, currency);
  }
  const bool anyBought = !items_->entries().isEmpty();
  const bool anyPaid = !payments_->entries().isEmpty();
  // Waits for the first answer, so the empty text doesn't flash while entries load.
  const bool noneAtAll = state_.entriesAnswered && listedCount_ == 0;
  itemsHeading_->setText(s[Txt::items]);
  customerInk(itemsHeading_, sky().ink, 15, 700);
  itemsEmpty_->setText(s[Txt::noEntriesTapButton]);
  customerMuted(itemsEmpty_, 13);
  itemsEmpty_->setVisible(noneAtAll);
  itemsHeading_->setVisible(anyBought);
  items_->setVisible(anyBought);
  // With payments but no items the section goes away whole, margins included; with no entries at
  // all it stays for the empty text.
  itemsSection_->setVisible(noneAtAll || anyBought);
  paymentsHeading_->setText(QStringLiteral("Payments"));
  customerInk(paymentsHeading_, sky().ink, 15, 700);
  paymentsSection_->setVisible(anyPaid);
}

// First collects what the customer may see, then compares it with what is on screen, and rebuilds
// the card only if they differ. The rebuild would otherwise create the photo widgets again on each
// render.
void CustomerLedgerScreen::renderDetails(const db::Khata& k, const QString& currency, const QSet<QString>& hidden) {
  const Strings& s = currentStrings();
  AppDb* db = ledgerDb(container_);
  const QString description =
      hidden.contains(QStringLiteral("show_description")) ? QString() : k.description().value_or(QString()).trimmed();
  if (!state_.openingAdvance && db) {
    // The advance is the opening received entry. A khata with a plan counts 0 here; its down
    // payment has a row in renderPlan.
    const bool hasPlan = Phase3Queries(*db).planForKhata(k.id()).has_value();
    const khata::OpeningEntries opening = khata::openingEntriesOf(*db, k.id());
    state_.openingAdvance = hasPlan || !opening.received ? 0 : opening.received->amountPaisa();
  }
  const qint64 advance = hidden.contains(QStringLiteral("show_khata_entries")) ? 0 : state_.openingAdvance.value_or(0);
  QList<KhataFieldEntry> textFields, photoFields;
  if (!hidden.contains(QStringLiteral("show_extra_fields"))) {
    for (const KhataFieldEntry& f : state_.fields) {
      if (f.def.type() != u"photo") textFields.append(f);
      else if (!f.value.value().value_or(QString()).isEmpty()) photoFields.append(f);
    }
  }
  QSet<QString> known;
  // Trimmed and lower-cased, so " Colour " and "colour" count as one label when the description is
  // split into rows.
  for (const KhataFieldEntry& f : textFields) known.insert(f.def.label().trimmed().toLower());
  const QList<CustomerDetailRow> rows = customerDescriptionRows(description, known);
  if (!principalPhoto_ && db) {
    const auto principal = RedesignHomeQueries(*db).principalGaveEntry(k.id());
    // No photo is stored as an empty string, which differs from an unset value: the query isn't
    // repeated until dropFacts.
    principalPhoto_ = principal ? principal->photoUrl().value_or(QString()).trimmed() : QString();
  }
  const QString principalPhoto = principalPhoto_.value_or(QString());
  const bool shown = !rows.isEmpty() || !textFields.isEmpty() || !photoFields.isEmpty() || !principalPhoto.isEmpty() ||
                     advance > 0;
  details_->setVisible(shown);
  // The section is built again only when what it shows changed.
  QStringList key{s[Txt::details], sky().ink.name(), sky().card.name(), principalPhoto, QString::number(advance), currency};
  for (const CustomerDetailRow& r : rows) key << r.label.value_or(QString()) << r.value;
  for (const KhataFieldEntry& f : textFields) key << f.def.label() << f.value.value().value_or(QString());
  for (const KhataFieldEntry& f : photoFields) key << f.def.label() << f.value.value().value_or(QString());
  // The separator is a control character not expected in typed text, so "ab" and "c" don't join to
  // the same key as "a" and "bc". A hidden card has an empty key, so the pass that hides it still
  // clears the old rows.
  const QString joined = shown ? key.join(QChar(0x1f)) : QString();
  if (joined == detailsKey_) return;
  detailsKey_ = joined;
  ledgerClearLayout(detailsBody_, 0);
  if (!shown) return;
  auto* title = new QLabel(s[Txt::details], details_);
  customerInk(title, sky().ink, 15, 700);
  detailsBody_->addWidget(title);
  if (advance > 0) {
    QWidget* row = ledgerDetailRow(details_, s[Txt::advancePayment], formatPaisa(advance, currency));
    row->setObjectName(QStringLiteral("cust-khata-advance-line"));
    detailsBody_->addWidget(row);
  }
  for (const CustomerDetailRow& r : rows) detailsBody_->addWidget(ledgerDetailRow(details_, r.label, r.value));
  for (const KhataFieldEntry& f : textFields)
    detailsBody_->addWidget(ledgerDetailRow(details_, f.def.label(), f.value.value().value_or(QString())));
  auto addPhoto = [this](const QString& key) {
    auto* image = new R2Image(*container_, key, ImageFit::cover, false, details_);
    image->setFixedHeight(200);
    detailsBody_->addWidget(image);
  };
  for (const KhataFieldEntry& f : photoFields) {
    if (!f.def.label().trimmed().isEmpty()) {
      auto* caption = new QLabel(f.def.label(), details_);
      customerMuted(caption, 12.5, 600);
      detailsBody_->addWidget(caption);
    }
    addPhoto(f.value.value().value_or(QString()));
  }
  if (!principalPhoto.isEmpty()) addPhoto(principalPhoto);
}

// Forgets the two values read directly from the database; the next render that needs them queries
// again. Call it before that render whenever data behind them may have changed.
void CustomerLedgerScreen::dropFacts() {
  overdue_.reset();
  principalPhoto_.reset();
}

// Opens the pay form for the whole khata. It checks container, khata, party and business again,
// since any of them may have changed after the button was shown.
void CustomerLedgerScreen::pressPay() {
  if (!container_ || !state_.khata || !state_.party) return;
  const auto& biz = container_->read(activeCustomerBusinessProvider).value();
  if (!biz.hasValue() || !biz.value()) return;
  AppDb* db = ledgerDb(container_);
  if (!db) return;
  // Read fresh, not from overdue_, so the form starts from the figures at the moment of the press.
  const qint64 overdue = RedesignHomeQueries(*db).khataOverduePaisa(khataId_);
  const qint64 prefill = CustomerHomeQueries(*db).khataPayPrefillPaisa(khataId_);
  CustomerPayFormArgs args{*biz.value(), *state_.party, customerCurrency(*container_)};
  args.khataId = khataId_;
  args.khataLabel = payLabel();
  // Below 1 paisa the form's own defaults stand. Otherwise the label tells what the amount is: a
  // prefill of 50000 with 20000 overdue is "Late", with 0 overdue it is the due label.
  if (prefill >= 1) {
    args.prefillPaisa = prefill;
    args.prefillLabel = overdue < 1 ? currentStrings()[Txt::recDue] : QStringLiteral("Late");
  }
  args.overduePaisa = overdue;
  AppRouter::instance().pushLocation(QStringLiteral("/customer-pay-form"), QVariant::fromValue(args));
}

// Opens the full schedule in a sheet. A closed khata, or one without a known business or party,
// gets no onPay, so its schedule is for reading only.
void CustomerLedgerScreen::openPlanSheet() {
  if (!container_ || !state_.khata) return;
  const auto& biz = container_->read(activeCustomerBusinessProvider).value();
  const bool canPay = biz.hasValue() && biz.value() && state_.party && state_.khata->status() != u"closed";
  // The builder and the pay callback outlive this call, so they hold a guarded pointer and test it
  // before use.
  QPointer<CustomerLedgerScreen> self(this);
  const QString currency = customerCurrency(*container_);
  openAppSheet(this, [self, canPay, currency]() -> QWidget* {
    // The sheet needs a widget in any case, so an empty one stands in when the screen is gone.
    if (!self || !self->container_) return new QWidget;
    InstallmentScheduleView::Options o;
    o.khataId = self->khataId_;
    o.currency = currency;
    o.big = true;
    if (canPay) {
      o.onPay = [self, currency](const khata::ScheduleInstallment& inst) {
        if (!self || !self->container_ || !self->state_.party) return;
        // Read again at the press, because the active business can change while the sheet is open.
        const auto& b = self->container_->read(activeCustomerBusinessProvider).value();
        if (!b.hasValue() || !b.value()) return;
        const QString label = currentStrings()[Txt::installments] + QStringLiteral(" #") + QString::number(inst.seq);
        CustomerPayFormArgs args{*b.value(), *self->state_.party, currency};
        args.khataId = self->khataId_;
        args.khataLabel = label;
        args.notePrefill = label;
        // Only the unpaid part is filled in: 500000 with 200000 paid gives 300000. A fully paid
        // installment leaves the default.
        if (inst.amountPaisa - inst.paidPaisa >= 1) args.prefillPaisa = inst.amountPaisa - inst.paidPaisa;
        // The sheet is popped before the form is pushed, so going back from the form leads to the
        // khata and not to the sheet.
        if (NavStack* stack = NavStack::of(self)) stack->pop();
        AppRouter::instance().pushLocation(QStringLiteral("/customer-pay-form"), QVariant::fromValue(args));
      };
    }
    return new InstallmentScheduleView(*self->container_, o);
  }, SheetOptions{SheetIntent::form, {}, true});
}

// Turns a mouse release on the plan card into opening the schedule. The event is consumed there;
// other events take the normal path.
bool CustomerLedgerScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == planDoor_ && e->type() == QEvent::MouseButtonRelease) {
    openPlanSheet();
    return true;
  }
  return Screen::eventFilter(o, e);
}

// Makes the screen available to the router under its class name. The khata to show comes from the
// route's "khataId" argument, and the given parent owns the screen.
void registerCustomerLedgerScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("CustomerLedgerScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new CustomerLedgerScreen(c, match.args.str(QStringLiteral("khataId")), parent);
                 });
}

}  // namespace qirvane
