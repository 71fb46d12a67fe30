/*
 * Shows one khata's ledger: cards with its sums, items, plan and details, and the list of its
 * entries, which grows while scrolling. A watch on the khata starts the others, since the customer
 * and business ids come from its row; their callbacks store into state_ and schedule a render,
 * which writes that state to the widgets. Entries take their own path through a shared EntriesPage
 * into the list model, with later pages appended by nextPage(). applyLayout() moves the cards
 * between one and two columns. An optional focus target is scrolled to and highlighted once by
 * prepareFocus().
 */
#include "features/ledger/ledger_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QListView>
#include <QPoint>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/ledger_page_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/insight_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/widget_tint.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/turning_spinner.h"
#include "core/theme/icons.h"
#include "features/common/khata/installment_schedule_view.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/khata/khata_calls.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/ledger_cards.h"
#include "features/ledger/ledger_details.h"
#include "features/common/documents/ledger_docs.h"
#include "core/pdf/pdf_share.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/payload.h"
#include "features/common/account/approval_gate.h"
#include "features/ledger/ledger_plan_items.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "features/common/khata/ledger_texts.h"
#include "features/ledger/tone_button.h"
#include "features/common/khata/settlement_sheets.h"
#include "features/common/khata/back_mark.h"

namespace qirvane {

namespace {
// The side travels unchanged into the entry form's type through openEntry(), from the chips as
// well as from the bottom bar.
const QString kSideGave = QStringLiteral("gave");
const QString kSideReceived = QStringLiteral("received");
}  // namespace

// The icon's name is kept because its pixmap is coloured only in setTone(); until that is called
// the icon label stays empty.
TintedNotice::TintedNotice(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(12, 10, 12, 10);
  l->setSpacing(10);
  iconLabel_ = new QLabel(this);
  iconLabel_->setFixedSize(20, 20);
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  l->addWidget(iconLabel_, 0, Qt::AlignTop);
  l->addWidget(text_, 1);
}

void TintedNotice::setText(const QString& text) { text_->setText(text); }
QString TintedNotice::text() const { return text_->text(); }

void TintedNotice::setTone(const QColor& tone, const QColor& ink) {
  tone_ = tone;
  iconLabel_->setPixmap(IconRegistry::pixmap(icon_, 20, tone, devicePixelRatioF()));
  tint(text_, QPalette::WindowText, ink);
  update();
}

// The tone at 12 percent opacity, so whatever lies behind the notice shines through.
QColor TintedNotice::fill() const {
  QColor c = tone_;
  c.setAlphaF(0.12);
  return c;
}

void TintedNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.fillPath(path, fill());
}

LedgerScreen::LedgerScreen(ProviderContainer& container, QString khataId, std::optional<FocusTarget> focus,
                           std::optional<QString> openSection, QWidget* parent)
    : Screen(parent),
      container_(&container),
      khataId_(std::move(khataId)),
      focus_(std::move(focus)),
      openSection_(std::move(openSection)) {
  setObjectName(QStringLiteral("LedgerScreen"));
  // Lets the widget paint its palette's window colour, which render() sets to the theme's canvas.
  setAutoFillBackground(true);

  // ---- app bar ----
  appBar_ = new QWidget(this);
  appBar_->setObjectName(QStringLiteral("ledgerAppBar"));
  auto* bar = new QHBoxLayout(appBar_);
  bar->setContentsMargins(8, 6, 8, 6);
  back_ = new QPushButton(this);
  back_->setObjectName(QStringLiteral("ledgerBack"));
  back_->setProperty("qirvaneButton", QStringLiteral("text"));
  back_->setFixedWidth(44);
  connect(back_, &QPushButton::clicked, this, [this] {
    if (auto* stack = NavStack::of(this)) stack->maybePop();
  });
  title_ = new QPushButton(this);
  title_->setObjectName(QStringLiteral("ledgerTitle"));
  title_->setProperty("qirvaneButton", QStringLiteral("text"));
  alignButtonTextLeft(title_);
  // The name takes one line, cut with "…" at the width the bar leaves it.
  title_->setSizePolicy(QSizePolicy::Ignored, title_->sizePolicy().verticalPolicy());
  title_->installEventFilter(new ElideButtonText(title_));
  // Until the customer has been read there is no id to open, and the click does nothing.
  connect(title_, &QPushButton::clicked, this, [this] {
    if (state_.party) openLocation(QStringLiteral("/customer/") + state_.party->id());
  });
  // The customer's avatar leads the name; both open the customer's page.
  avatarButton_ = new QPushButton(this);
  avatarButton_->setObjectName(QStringLiteral("ledgerTitleAvatar"));
  avatarButton_->setProperty("qirvaneButton", QStringLiteral("text"));
  avatarButton_->setFlat(true);
  avatarButton_->setCursor(Qt::PointingHandCursor);
  // The 4 extra pixels leave 2 on each side of the circle, which syncTitleAvatar() places at (2,
  // 2).
  avatarButton_->setFixedSize(int(2 * style_.titleAvatarRadius) + 4, int(2 * style_.titleAvatarRadius) + 4);
  avatarButton_->hide();
  // The click is passed on to the title button, so the handler above serves both.
  connect(avatarButton_, &QPushButton::clicked, title_, &QPushButton::click);
  more_ = new QPushButton(QStringLiteral("\u22EF"), this);
  more_->setObjectName(QStringLiteral("ledgerMore"));
  more_->setProperty("qirvaneButton", QStringLiteral("text"));
  more_->setFixedWidth(44);
  connect(more_, &QPushButton::clicked, this, &LedgerScreen::openKhataMenu);
  bar->addWidget(back_);
  bar->addWidget(avatarButton_);
  bar->addWidget(title_, 1);
  bar->addWidget(more_);

  // Until the khata and its customer are read, a ring turns in the page's middle.
  loading_ = new TurningRing(this, 32);
  loading_->setObjectName(QStringLiteral("ledgerLoadingRing"));

  // ---- cards ----
  page_ = new QWidget(this);
  auto* pageRow = new QHBoxLayout(page_);
  pageRow->setContentsMargins(0, 0, 0, 0);
  pageRow->setSpacing(style_.columnGap);
  left_ = new QScrollArea(page_);
  left_->setObjectName(QStringLiteral("ledgerCardsScroll"));
  left_->setWidgetResizable(true);
  left_->setFrameShape(QFrame::NoFrame);
  left_->setFixedWidth(style_.leftColumn + 2 * style_.pagePadding);
  leftBody_ = new QWidget(left_);
  auto* ll = new QVBoxLayout(leftBody_);
  ll->setContentsMargins(style_.pagePadding, style_.pagePadding, 0, style_.pagePadding);
  left_->setWidget(leftBody_);
  main_ = new QScrollArea(page_);
  main_->setObjectName(QStringLiteral("ledgerScroll"));
  main_->setWidgetResizable(true);
  main_->setFrameShape(QFrame::NoFrame);
  mainBody_ = new QWidget(main_);
  auto* ml = new QVBoxLayout(mainBody_);
  ml->setContentsMargins(style_.pagePadding, style_.pagePadding, style_.pagePadding, style_.pagePadding);
  ml->setSpacing(14);
  main_->setWidget(mainBody_);
  // The one column of a medium window is centred in it, at most 760 wide.
  main_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  pageRow->addWidget(left_);
  pageRow->addWidget(main_, 1);
  // Scrolling is what brings in later pages; maybeGrow() decides whether the end of the list is
  // near enough.
  connect(main_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeGrow(); });

  // The cards sit in a container of their own so that applyLayout() can move them as a whole
  // between the left column and the main one.
  cards_ = new QWidget(this);
  auto* cl = new QVBoxLayout(cards_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(14);
  summary_ = new LedgerSummaryCard(cards_);
  details_ = new LedgerDetailsCard(container, khataId_, cards_);
  connect(details_, &LedgerDetailsCard::openLocation, this, &LedgerScreen::openLocation);
  items_ = new LedgerItemsCard(container, khataId_, cards_);
  connect(items_, &LedgerItemsCard::openLocation, this, &LedgerScreen::openLocation);
  plan_ = new LedgerPlanCard(container, cards_);
  plan_->hide();
  connect(plan_, &LedgerPlanCard::openLocation, this, &LedgerScreen::openLocation);
  connect(plan_, &LedgerPlanCard::scheduleRequested, this, &LedgerScreen::openSchedule);
  // The card a link points at carries the one-off highlight and is scrolled to.
  const auto glow = [this](bool active, QWidget* card, double radius) -> QWidget* {
    if (!active) return card;
    auto* pulse = new HighlightPulse(card, radius, cards_);
    pulse->setObjectName(QStringLiteral("ledgerFocusPulse"));
    auto* pl = new QVBoxLayout(pulse);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(card);
    focusPulse_ = pulse;
    return pulse;
  };
  cl->addWidget(glow(focus_ && focus_->isA(QStringLiteral("khata"), khataId_), summary_, 18));
  cl->addWidget(items_);
  // planSlot_ is either the plan card or the highlight around it. render() therefore shows and
  // hides both, or an empty wrapper could stay behind without a plan.
  planSlot_ = glow(focus_ && focus_->kind == QStringLiteral("installment"), plan_, 16);
  planSlot_->setVisible(false);
  cl->addWidget(planSlot_);
  cl->addWidget(details_);
  cl->addStretch(0);

  // ---- entries ----
  entriesBox_ = new QWidget(this);
  auto* el = new QVBoxLayout(entriesBox_);
  el->setContentsMargins(0, 0, 0, 0);
  el->setSpacing(8);
  auto* head = new QHBoxLayout;
  entriesTitle_ = new QLabel(entriesBox_);
  chipGave_ = new ToneButton(entriesBox_);
  chipGave_->setSoft(true);
  chipGave_->setObjectName(QStringLiteral("ledgerChipGave"));
  chipGave_->setIconName(QStringLiteral("round/north_east"));
  chipReceived_ = new ToneButton(entriesBox_);
  chipReceived_->setSoft(true);
  chipReceived_->setObjectName(QStringLiteral("ledgerChipReceived"));
  chipReceived_->setIconName(QStringLiteral("round/south_west"));
  connect(chipGave_, &QPushButton::clicked, this, [this] { openEntry(kSideGave); });
  connect(chipReceived_, &QPushButton::clicked, this, [this] { openEntry(kSideReceived); });
  head->addWidget(entriesTitle_, 1);
  head->addWidget(chipGave_);
  head->addWidget(chipReceived_);
  el->addLayout(head);
  tableHeader_ = new WideTableHeader(ledgerTableColumns(currentStrings()), entriesBox_);
  el->addWidget(tableHeader_);
  goneNotice_ = new TintedNotice(QStringLiteral("outlined/delete"), entriesBox_);
  goneNotice_->setObjectName(QStringLiteral("ledgerFocusGone"));
  el->addWidget(goneNotice_);
  empty_ = new QLabel(entriesBox_);
  empty_->setObjectName(QStringLiteral("ledgerEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  el->addWidget(empty_);
  model_ = new LedgerEntriesModel(this);
  list_ = new QListView(entriesBox_);
  list_->setObjectName(QStringLiteral("ledgerEntries"));
  list_->setModel(model_);
  delegate_ = new LedgerEntryDelegate(LedgerEntryDelegate::Form::cards, list_);
  list_->setItemDelegate(delegate_);
  // All rows share one height. fitList, maybeGrow() and applyLayout() depend on this when they
  // multiply the row count by it.
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // The list doesn't scroll by itself. It is always made as tall as its rows, and the surrounding
  // scroll area moves it together with the cards.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->viewport()->setAutoFillBackground(false);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    openLocation(QStringLiteral("/ledger/") + khataId_ + QStringLiteral("/entry/") + model_->rowAt(index.row()).id());
  });
  // Sets the list's height from the model, so with rows of 60 pixels, 20 rows give 1202.
  // applyLayout() repeats the same sum, as a change of row form alters the height without any
  // signal from the model.
  auto fitList = [this] {
    const LedgerRowStyle& st = LedgerEntryDelegate::style();
    const int rowH = delegate_->form() == LedgerEntryDelegate::Form::cards ? st.cardHeight + st.cardGap : st.tableRowHeight;
    list_->setFixedHeight(model_->rowCount() * rowH + 2);
  };
  connect(model_, &QAbstractItemModel::rowsInserted, this, fitList);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, fitList);
  connect(model_, &QAbstractItemModel::modelReset, this, fitList);
  el->addWidget(list_);
  ml->addWidget(entriesBox_);
  ml->addStretch(1);

  // ---- bottom bar (phones) ----
  bottomBar_ = new QWidget(this);
  bottomBar_->setObjectName(QStringLiteral("ledgerBottomBar"));
  auto* bbOuter = new QVBoxLayout(bottomBar_);
  bbOuter->setContentsMargins(0, 0, 0, 0);
  bbOuter->setSpacing(0);
  // The bar's border line on top.
  barRule_ = new QWidget(bottomBar_);
  barRule_->setObjectName(QStringLiteral("ledgerBottomBarRule"));
  barRule_->setFixedHeight(1);
  barRule_->setAutoFillBackground(true);
  bbOuter->addWidget(barRule_);
  auto* bb = new QHBoxLayout;
  bbOuter->addLayout(bb);
  bb->setContentsMargins(16, 8, 16, 12);
  bb->setSpacing(11);
  barGave_ = new ToneButton(bottomBar_);
  barGave_->setObjectName(QStringLiteral("ledgerBarGave"));
  barGave_->setIconName(QStringLiteral("round/north_east"));
  barReceived_ = new ToneButton(bottomBar_);
  barReceived_->setObjectName(QStringLiteral("ledgerBarReceived"));
  barReceived_->setIconName(QStringLiteral("round/south_west"));
  for (QPushButton* b : {barGave_, barReceived_}) {
    b->setFixedHeight(style_.barButtonHeight);
    bb->addWidget(b, 1);
  }
  connect(barGave_, &QPushButton::clicked, this, [this] { openEntry(kSideGave); });
  connect(barReceived_, &QPushButton::clicked, this, [this] { openEntry(kSideReceived); });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(appBar_);
  // The ring and the page take the same stretching place, and render() shows just one of them at a
  // time.
  l->addWidget(loading_, 1, Qt::AlignCenter);
  l->addWidget(page_, 1);
  l->addWidget(bottomBar_);

  // ---- the chain of watched data ----
  AppDb& db = container.read(dbProvider);
  khataWatch_ = Phase1Queries(db).watchKhata(khataId_);
  // Only the khata is watched from the start; onKhata() begins the remaining watches once the row
  // is there.
  khataWatch_->listen(this, [this](const std::optional<db::Khata>& k) { onKhata(k); });
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Rights changed on another computer arrive in the member's row: the cards and the
  // add buttons follow them while the ledger is open.
  container.listen(myMembershipProvider, this, [this](AsyncCell<std::optional<db::BusinessMember>>&) {
    // The details card is handed the khata it already has, so that it gets a chance to follow the
    // changed rights.
    if (state_.khata) details_->setKhata(*state_.khata);
    scheduleRender();
  });
  // What the cards read against today (the khata's age, what is late, the next due
  // installment) moves on at midnight while the ledger stays open.
  onNewDay(container, this, [this](const QDate&) { scheduleRender(); });
  // Waits for the event loop, so the focus is prepared after the constructor has finished.
  if (focus_) QTimer::singleShot(0, this, [this] { prepareFocus(); });
  scheduleRender();
}

LedgerScreen::~LedgerScreen() = default;

// Reads the business's currency from the database on each call. "PKR" is returned before the khata
// is known and when the query yields no value.
QString LedgerScreen::currency() const {
  if (!container_ || !state_.khata) return QStringLiteral("PKR");
  return query::scalarOpt<QString>(container_->read(dbProvider).connection(),
                                   QStringLiteral("SELECT currency FROM businesses WHERE id = ?"), state_.khata->businessId())
      .value_or(QStringLiteral("PKR"));
}

// Handles each delivery of the khata row. A missing row is ignored, so the screen keeps what it
// last showed.
void LedgerScreen::onKhata(const std::optional<db::Khata>& k) {
  if (!k || !container_) return;
  // Taken before state_.khata is overwritten, as it decides whether the one-time watches below are
  // started.
  const bool first = !state_.khata;
  state_.khata = k;
  state_.closed = k->status() == QStringLiteral("closed");
  details_->setKhata(*k);
  AppDb& db = container_->read(dbProvider);
  // The customer's watch is replaced only when the khata has moved to another customer. While the
  // first customer is still being read, the running watch is left alone.
  if (first || !partyWatch_ || (state_.party && state_.party->id() != k->partyId())) {
    partyWatch_ = Phase1Queries(db).watchParty(k->partyId());
    partyWatch_->listen(this, [this](const std::optional<db::Party>& p) {
      // An empty result keeps the last known customer, so the page doesn't fall back to the
      // loading ring.
      if (p) state_.party = p;
      scheduleRender();
    });
  }
  // These watches hang on the khata's or the business's id and are started once. Starting them at
  // every delivery would pile up new reads with each change to the khata.
  if (first) {
    totalsWatch_ = Phase1Queries(db).watchKhataTotals(khataId_);
    totalsWatch_->listen(this, [this](const KhataTotals& t) {
      state_.totals = t;
      scheduleRender();
    });
    // The shop-wide profit switch lives in the business's settings.
    businessWatch_ = Phase1Queries(db).watchBusiness(k->businessId());
    // The delivered row isn't stored; render() reads the settings and the currency for itself.
    businessWatch_->listen(this, [this](const std::optional<db::Business>&) { scheduleRender(); });
    planWatch_ = Phase3Queries(db).watchPlanForKhata(khataId_);
    planWatch_->listen(this, [this](const std::optional<db::InstallmentPlan>& p) {
      state_.plan = p;
      // The due line follows the plan's installments (a due date moved, one paid).
      if (p && (!installmentsWatch_ || installmentsPlanId_ != p->id())) {
        installmentsPlanId_ = p->id();
        installmentsWatch_ = Phase3Queries(container_->read(dbProvider)).watchInstallments(p->id());
        installmentsWatch_->listen(this, [this](const QList<db::Installment>&) { scheduleRender(); });
      }
      // Opened with open=schedule: the schedule shows once, after this frame, while
      // the ledger is the page on top.
      if (p && !state_.scheduleOpened && openSection_ == QStringLiteral("schedule")) {
        // Set before the timer is started, so a second delivery of the plan can't open the
        // schedule twice.
        state_.scheduleOpened = true;
        QTimer::singleShot(0, this, [this] {
          // Looked up when the timer fires, since another page may have come on top in the
          // meantime.
          auto* stack = NavStack::of(this);
          if (stack && stack->isInTopPage(this)) openSchedule();
        });
      }
      scheduleRender();
    });
    discountWatch_ = InsightQueries(db).watchKhataDiscountPaisa(khataId_);
    discountWatch_->listen(this, [this](const qint64& d) {
      discountPaisa_ = d;
      scheduleRender();
    });
    container_->listen(khataCostProfitProvider(khataId_), this, [this](AsyncCell<KhataCostProfit>&) { scheduleRender(); });
    watchEntries();
  }
  // The closed flag changes the settlement markers.
  if (!first && model_->context().closed != state_.closed) {
    LedgerRowContext ctx = model_->context();
    ctx.closed = state_.closed;
    model_->setContext(ctx);
  }
  scheduleRender();
}

// Starts the entries' watch afresh with the current limit: at the first khata delivery, and again
// when a focused entry lies beyond that limit. The old listener is removed first, so the former
// watch can no longer write its shorter list into the model.
void LedgerScreen::watchEntries() {
  if (!container_) return;
  if (entriesWatch_ && entriesListener_) entriesWatch_->unlisten(entriesListener_);
  // The limit is not part of the read: a later page is read on its own and appended
  // (nextPage). Each run (the first, and one per commit that wrote entries) reads
  // every id in the ledger's order and the rows of as many as are shown.
  entriesPage_ = std::make_shared<EntriesPage>(EntriesPage{state_.limit, {}});
  AppDb* d = &container_->read(dbProvider);
  const auto page = entriesPage_;
  const QString khataId = khataId_;
  entriesWatch_ = d->watch<QList<db::Entry>>([d, page, khataId] {
    LedgerPageQueries q(*d);
    page->ids = q.entryIdsOfKhata(khataId);
    RedesignHomeQueries extras(*d);
    const auto principal = extras.principalGaveEntry(khataId);
    // The balances are worked out over the effects of the whole khata, not just the rows shown,
    // because a running balance depends on entries that may not be loaded yet.
    page->balances = ledgerRunningBalances(q.entryEffectsOfKhata(khataId),
                                           principal ? std::optional<QString>(principal->id()) : std::nullopt,
                                           extras.installmentMarkupPaisa(khataId));
    // mid() stops at the end of the list, so a limit above the number of ids returns what there
    // is.
    return q.entriesByIds(page->ids.mid(0, page->limit));
  });
  entriesListener_ = entriesWatch_->listen(this, [this](const QList<db::Entry>& rows) { onEntries(rows); });
}

void LedgerScreen::onEntries(const QList<db::Entry>& entries) {
  state_.shownCount = int(entries.size());
  // Separates "not read yet" from "no entries", so the empty text doesn't flash up while the first
  // read is pending.
  state_.delivered = true;
  QStringList ids;
  ids.reserve(entries.size());
  for (const auto& e : entries) ids << e.id();
  // The balances go into the context before the rows do, so new rows aren't drawn with old
  // balances. An unchanged set is skipped.
  if (entriesPage_ && entriesPage_->balances != model_->context().balances) {
    LedgerRowContext ctx = model_->context();
    ctx.balances = entriesPage_->balances;
    model_->setContext(ctx);
  }
  model_->setEntries(entries);
  // Product names are loaded again only when the ids or their order change. An edit to an amount
  // delivers the same ids and skips that read.
  if (ids != state_.lastIds) {
    state_.lastIds = ids;
    // The product names, the principal sale and the markup load after this frame.
    QTimer::singleShot(0, this, [this] { loadRowExtras(); });
  }
  scheduleRender();
}

void LedgerScreen::nextPage() {
  // Only the next ids' rows (and their product names) are read, and appended; the
  // watch then knows the larger limit for its next run.
  if (!container_ || !entriesPage_) return;
  AppDb& db = container_->read(dbProvider);
  // Past the end, mid() gives an empty list. With 45 ids and pages of 20, a limit of 20 reads ids
  // 20 to 39, and the next call reads the remaining 5.
  const QStringList next = entriesPage_->ids.mid(state_.limit, style_.pageSize);
  QList<db::Entry> rows;
  QHash<QString, QStringList> names;
  // All reads happen before any state is changed. If one throws, the limit, the ids and the model
  // are as before, and a later scroll can try the same page again.
  try {
    if (!next.isEmpty()) rows = LedgerPageQueries(db).entriesByIds(next);
    QStringList read;
    read.reserve(rows.size());
    for (const auto& e : rows) read << e.id();
    if (!read.isEmpty()) names = RedesignHomeQueries(db).entryProductNamesFor(read);
  } catch (const std::exception& e) {
    logLine("ledger", QString::fromUtf8(e.what()));
    return;
  }
  // The limit grows by a full page even when fewer rows came. In the example above it ends at 60
  // with 45 shown, which is how maybeGrow() knows that the end is reached.
  state_.limit += style_.pageSize;
  entriesPage_->limit = state_.limit;
  state_.shownCount += int(rows.size());
  // Keeps the id list equal to what is shown, so the watch's next delivery of the same rows
  // doesn't reload their names.
  for (const auto& e : rows) state_.lastIds << e.id();
  model_->appendEntries(rows);
  if (!names.isEmpty()) {
    LedgerRowContext ctx = model_->context();
    // The new names are added to those of the earlier pages, which would lose theirs if the map
    // were replaced.
    for (auto it = names.cbegin(); it != names.cend(); ++it) ctx.productNames.insert(it.key(), it.value());
    model_->setContext(ctx);
  }
  // Nothing else on the page follows a later page (the rows only grew), so the screen
  // is not rendered again.
}

// Fills the row context for all ids shown and replaces the product names as a whole, unlike
// nextPage(), which adds to them. It runs from a timer, so the container is checked again.
void LedgerScreen::loadRowExtras() {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  RedesignHomeQueries q(db);
  LedgerRowContext ctx = model_->context();
  ctx.productNames = q.entryProductNamesFor(state_.lastIds);
  const auto principal = q.principalGaveEntry(khataId_);
  ctx.principalId = principal ? std::optional<QString>(principal->id()) : std::nullopt;
  ctx.markupPaisa = q.installmentMarkupPaisa(khataId_);
  ctx.currency = currency();
  ctx.closed = state_.closed;
  model_->setContext(ctx);
  scheduleRender();
}

void LedgerScreen::maybeGrow() {
  // Fewer rows than the limit means the last page came back short, and there is nothing further to
  // read.
  if (state_.shownCount < state_.limit) return;
  // The distance to the list's end from its rows (all one height): a page just appended
  // is laid out later, so the scroll range may still be the old one.
  const LedgerRowStyle& st = LedgerEntryDelegate::style();
  const int rowH = delegate_->form() == LedgerEntryDelegate::Form::cards ? st.cardHeight + st.cardGap : st.tableRowHeight;
  const qint64 listEnd = list_->mapTo(mainBody_, QPoint(0, 0)).y() + qint64(model_->rowCount()) * rowH;
  // The lower edge of what is visible, measured in the body's coordinates like listEnd. With the
  // list ending at 3000 and 2500 seen, 500 are left, and a page is read if that is below
  // growWithin.
  const qint64 seen = qint64(main_->verticalScrollBar()->value()) + main_->viewport()->height();
  if (listEnd - seen < style_.growWithin) nextPage();
}

// Prepares the one-off highlight for the focus target. An entry that is no longer found only
// brings up the notice; otherwise enough rows are loaded, the target is marked, and the page
// scrolls to it.
void LedgerScreen::prepareFocus() {
  if (!focus_ || !container_) return;
  if (focus_->kind == QStringLiteral("entry")) {
    const auto rank = Phase1Queries(container_->read(dbProvider)).entryRankInKhata(khataId_, focus_->id);
    if (!rank) {
      state_.focusGone = true;
      scheduleRender();
      return;
    }
    // The 5 extra rows give the entry some company below it. With a limit of 20, rank 12 needs 17
    // and changes nothing, while rank 30 raises the limit to 35. From rank 500 on the list isn't
    // enlarged for it.
    if (*rank + 5 > state_.limit && *rank < 500) {
      state_.limit = int(*rank + 5);
      watchEntries();
    }
  }
  // Keeps the highlight from being set up a second time, which would add another overlay and
  // connect its signals again.
  if (state_.focusStarted) return;
  state_.focusStarted = true;
  LedgerRowContext ctx = model_->context();
  if (focus_->kind == QStringLiteral("entry")) ctx.focusId = focus_->id;
  model_->setContext(ctx);
  if (focus_->kind == QStringLiteral("guarantor")) {
    // The guarantors are part of the details card, which has to be unfolded before they can be
    // scrolled to.
    details_->setOpen(true);
    details_->setGuarantorHighlight(true);
  }
  if (focus_->kind == QStringLiteral("entry")) {
    const bool cards = delegate_->form() == LedgerEntryDelegate::Form::cards;
    entryPulse_ = overlayPulse(list_->viewport(), cards ? 14 : 8);
    entryPulse_->setObjectName(QStringLiteral("ledgerEntryFocusPulse"));
    // Rows come and go above it (new entries, a grown page, another layout): it follows
    // its row.
    const auto follow = [this] { QTimer::singleShot(0, this, &LedgerScreen::placeEntryPulse); };
    connect(model_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model_, &QAbstractItemModel::modelReset, this, follow);
    connect(model_, &QAbstractItemModel::layoutChanged, this, follow);
    entryPulse_->setActive(true);
  }
  if (focusPulse_) focusPulse_->setActive(true);
  // Rendered at once rather than scheduled, so the overlay is placed against the current state of
  // the page.
  renderNow();
  placeEntryPulse();
  // Scroll the highlighted control into view once it is laid out.
  QPointer<LedgerScreen> self(this);
  // The target is handed over as a function, because it may not exist or be visible yet. The
  // guarded pointer makes that function return null once the screen is gone.
  scrollToFocus([self]() -> QWidget* { return self ? self->focusTarget() : nullptr; }, 0.3, this);
}

void LedgerScreen::placeEntryPulse() {
  if (!entryPulse_ || !focus_) return;
  // A deleted entry, or one not among the loaded rows, gives -1 and hides the overlay. It appears
  // once a later page brings the row in.
  const int row = state_.focusGone ? -1 : model_->indexOfKey(focus_->id);
  if (row < 0) {
    entryPulse_->hide();
    return;
  }
  QRect r = list_->visualRect(model_->index(row));
  // In card form a row's height includes the gap below the card, which is cut off so that the
  // highlight hugs the card alone.
  if (delegate_->form() == LedgerEntryDelegate::Form::cards) r.adjust(0, 0, 0, -LedgerEntryDelegate::style().cardGap);
  entryPulse_->setGeometry(r);
  entryPulse_->show();
  entryPulse_->raise();
}

// Names the widget to scroll to. For an entry that is the overlay, and null while it is hidden;
// for a khata or an installment it is the wrapper made in the constructor, if there is one.
QWidget* LedgerScreen::focusTarget() const {
  if (!focus_) return nullptr;
  if (focus_->kind == QStringLiteral("guarantor")) return details_->guarantorsBlock();
  if (focus_->kind == QStringLiteral("entry")) return entryPulse_ && entryPulse_->isVisible() ? entryPulse_ : nullptr;
  return focusPulse_;
}

// The order matters: a khata with a plan is labelled as installments even when its balance is 0.
// render() applies the same rule to its full payment flag, so the two must stay alike.
QString LedgerScreen::kindLabel() const {
  if (!container_) return {};
  const AppStrings& s = container_->read(stringsProvider);
  if (state_.plan) return s[Txt::installments];
  if (state_.khata && state_.khata->balancePaisa() == 0) return s[Txt::fullPayment];
  return s[Txt::credit];
}

// Returns true when the action has to stop, after telling the user why. An unknown khata returns
// false, so callers check for it themselves.
bool LedgerScreen::refuseIfClosed() {
  if (!state_.khata || state_.khata->status() != QStringLiteral("closed")) return false;
  showSnack(this,
            ledgerText(currentStrings(), QStringLiteral("khClosedNoMoney"), QStringLiteral("This khata is closed - reopen it first")),
            SnackOptions{std::nullopt, true, {}});
  return true;
}

void LedgerScreen::openEntry(const QString& side) {
  // The closed check comes last, so its message appears only when there is a khata to speak of.
  if (!container_ || !state_.khata || refuseIfClosed()) return;
  EntryScreenArgs a;
  a.businessId = state_.khata->businessId();
  a.khataId = khataId_;
  a.currency = currency();
  a.type = side;
  pushEntryScreen(this, *container_, a);
}

void LedgerScreen::openLocation(const QString& location) {
  if (AppRouter::instance().view()) AppRouter::instance().pushLocation(location);
}

void LedgerScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  applyLayout();
}

// Chooses phone, medium or wide and rearranges the page when that choice changes. It runs at every
// resize, and from the first render if no resize came before.
void LedgerScreen::applyLayout() {
  const int w = width();
  // The window decides phone or not (a ledger in a narrow pane of a wide window keeps its
  // chips and has no bottom bar); the width the body has decides one column or two.
  const Layout next = !isWide(this) ? Layout::phone : w < style_.wideSplitAt ? Layout::medium : Layout::wide;
  // The wide row of the two columns is at most 1160 wide, centred.
  const int side = next == Layout::wide ? std::max(0, (w - style_.wideMaxWidth) / 2) : 0;
  // Set before the early return, since the margins follow every change of width while the layout
  // stays the same.
  page_->layout()->setContentsMargins(side, 0, side, 0);
  if (laidOut_ && next == layout_) return;
  laidOut_ = true;
  layout_ = next;
  auto* ml = static_cast<QVBoxLayout*>(mainBody_->layout());
  auto* ll = static_cast<QVBoxLayout*>(leftBody_->layout());
  // The cards are taken out of both columns without asking which one holds them; removing a widget
  // from a layout it isn't in has no effect.
  ml->removeWidget(cards_);
  ll->removeWidget(cards_);
  if (layout_ == Layout::wide) {
    cards_->setParent(leftBody_);
    ll->insertWidget(0, cards_);
    // The branch below empties this column again, so stretches don't add up when the window
    // switches back and forth.
    ll->addStretch(1);
    left_->show();
    delegate_->setForm(LedgerEntryDelegate::Form::table);
    // Lifts the limit that render() sets for the medium layout.
    mainBody_->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    while (ll->count() > 0) delete ll->takeAt(0);
    cards_->setParent(mainBody_);
    ml->insertWidget(0, cards_);
    left_->hide();
    delegate_->setForm(LedgerEntryDelegate::Form::cards);
  }
  // Changing a widget's parent hides it, so the cards have to be shown again.
  cards_->show();
  const LedgerRowStyle& st = LedgerEntryDelegate::style();
  const int rowH = delegate_->form() == LedgerEntryDelegate::Form::cards ? st.cardHeight + st.cardGap : st.tableRowHeight;
  list_->setFixedHeight(model_->rowCount() * rowH + 2);
  // Lays the rows out now, because placeEntryPulse() asks for a row's rectangle straight
  // afterwards and would else get that of the former layout.
  list_->doItemsLayout();
  placeEntryPulse();
  scheduleRender();
}

// Writes the whole state to the widgets and can be run at any time. Until the khata and the
// customer are both there it stops after the app bar and the ring.
void LedgerScreen::render() {
  if (!container_) return;
  showBackMark(back_);
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  tint(this, QPalette::Window, t.canvas);
  if (!laidOut_) applyLayout();

  auto* stack = NavStack::of(this);
  // Back is offered only when there is a page to return to and the ledger isn't the pane beside a
  // list.
  back_->setVisible(stack && stack->count() > 1 && !inSplit(this));
  const bool ready = state_.khata && state_.party;
  // A plain page titled "Khata" until the khata is read; then, until its customer is
  // read, the ring alone.
  appBar_->setVisible(ready || !state_.khata);
  loading_->setVisible(!ready);
  loading_->setColor(t.primary);
  page_->setVisible(ready);
  more_->setVisible(ready);
  QFont tf = title_->font();
  tf.setPixelSize(18);
  tf.setBold(true);
  title_->setFont(tf);
  // The full name is handed to the eliding helper rather than set as the button's text, so it can
  // be cut anew at another width.
  ElideButtonText::setFullText(title_, ready ? state_.party->name() : QStringLiteral("Khata"));
  syncTitleAvatar();
  if (!ready) {
    // The bar's own visibility is set at the very end, which this early return doesn't reach.
    bottomBar_->hide();
    return;
  }
  // Decides both the chips and the bottom bar. Which of the two appears depends on the layout, so
  // they are never shown together.
  const bool canAdd = container_->read(hasPermProvider(QStringLiteral("add_entry")));
  const QString cur = currency();

  // Summary card.
  LedgerSummaryInputs in;
  in.khata = *state_.khata;
  in.totals = state_.totals;
  in.kindLabel = kindLabel();
  in.fullPayment = !state_.plan && state_.khata->balancePaisa() == 0;
  in.plan = state_.plan;
  in.currency = cur;
  in.viewBalances = container_->read(hasPermProvider(QStringLiteral("view_balances")));
  in.viewBuyRate = container_->read(hasPermProvider(QStringLiteral("view_buy_rate")));
  in.viewProfit = container_->read(hasPermProvider(QStringLiteral("view_profit")));
  // The settings are read anew at each render, so a changed profit switch takes effect as soon as
  // the business's watch reports it.
  in.profitHidden = profitHiddenIn(query::scalarOpt<QString>(container_->read(dbProvider).connection(),
                                                            QStringLiteral("SELECT settings_json FROM businesses WHERE id = ?"),
                                                            state_.khata->businessId())
                                       .value_or(QString()));
  in.discountPaisa = discountPaisa_;
  // Read at each build of the card: an edited amount, a paid installment or a due date
  // passing changes it without changing the entries' ids.
  in.latePaisa = RedesignHomeQueries(container_->read(dbProvider)).khataOverduePaisa(khataId_);
  if (state_.plan) {
    // Takes the current rows directly; the first one not fully paid gives the due date, so the
    // order of the rows matters here as in planProgressOf().
    const auto rows = Phase3Queries(container_->read(dbProvider)).watchInstallments(state_.plan->id())->value();
    for (const auto& i : rows)
      if (i.paidPaisa() < i.amountPaisa()) {
        // The date is taken after converting to local time, since the day can differ: 20:00 UTC on
        // the 4th is already the 5th at UTC+5.
        in.dueDate = i.dueDate().toLocalTime().date();
        break;
      }
  }
  // The khata's own due date is used only when no unpaid installment has supplied one.
  if (!in.dueDate && state_.khata->dueDate()) in.dueDate = state_.khata->dueDate()->toLocalTime().date();
  const auto& cp = container_->read(khataCostProfitProvider(khataId_)).value();
  // Without a value, while it is loading for instance, the field stays unset.
  if (cp.hasValue()) in.costProfit = cp.value();
  summary_->setInputs(in, *s);

  details_->setWide(layout_ != Layout::phone);

  // Plan card.
  plan_->setVisible(state_.plan.has_value());
  planSlot_->setVisible(state_.plan.has_value());
  // Called at each render; the card keeps its watch as long as the plan's id is the same.
  if (state_.plan) plan_->setPlan(state_.plan->id(), khataId_, cur);

  // Entries header and notices.
  entriesTitle_->setText(s[Txt::allEntries]);
  QFont hf = entriesTitle_->font();
  hf.setPixelSize(16);
  hf.setBold(true);
  entriesTitle_->setFont(hf);
  const bool chips = canAdd && layout_ != Layout::phone;
  chipGave_->setVisible(chips);
  chipReceived_->setVisible(chips);
  // The chips get their texts even while hidden, because the message for an empty list below
  // quotes them.
  chipGave_->setText(QStringLiteral("\u2212 ") + s[Txt::gave]);
  chipReceived_->setText(QStringLiteral("+ ") + s[Txt::received]);
  chipGave_->setTone(m.negative, m.negative);
  chipReceived_->setTone(m.positive, m.positive);
  tableHeader_->setVisible(layout_ == Layout::wide);
  goneNotice_->setVisible(state_.focusGone);
  goneNotice_->setText(s[Txt::deletedFindInTrash]);
  goneNotice_->setTone(t.primary, t.ink);
  const bool emptyNow = layout_ == Layout::wide ? (state_.delivered && model_->rowCount() == 0)
                                                : (state_.delivered && state_.shownCount == 0);
  empty_->setVisible(emptyNow);
  // The buttons are named, not placed: on the desktop they sit above the list.
  empty_->setText(fill(textOr(currentStrings().extraTexts(), QStringLiteral("deskNoEntriesLedger"), s[Txt::noEntriesTapButton]),
                       {{QStringLiteral("{gave}"), chipGave_->text()}, {QStringLiteral("{received}"), chipReceived_->text()}}));
  tint(empty_, QPalette::WindowText, t.muted);
  if (layout_ == Layout::medium) {
    mainBody_->setMaximumWidth(style_.mediumMaxWidth);
  } else if (layout_ == Layout::phone) {
    mainBody_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  LedgerRowContext ctx = model_->context();
  // The context is set only when something in it differs. A focus on a deleted entry is cleared
  // here, after which the condition no longer holds and the context is left alone.
  if (ctx.currency != cur || ctx.closed != state_.closed || (state_.focusGone && ctx.focusId)) {
    ctx.currency = cur;
    ctx.closed = state_.closed;
    if (state_.focusGone) ctx.focusId.reset();
    model_->setContext(ctx);
  }
  // A render can follow a new language or a new day with the context unchanged, so the rows are
  // asked to repaint in any case.
  list_->viewport()->update();

  // Bottom bar on phones.
  bottomBar_->setVisible(layout_ == Layout::phone && canAdd);
  barGave_->setText(QStringLiteral("\u2212 ") + s[Txt::gave]);
  barReceived_->setText(QStringLiteral("+ ") + s[Txt::received]);
  barGave_->setTone(m.negative, QColor(Qt::white));
  barReceived_->setTone(m.positive, QColor(Qt::white));
  tint(barRule_, QPalette::Window, t.line);
  tint(bottomBar_, QPalette::Window, t.canvas);
}

void LedgerScreen::syncTitleAvatar() {
  const bool ready = state_.khata && state_.party;
  avatarButton_->setVisible(ready);
  if (!ready) return;
  const QString name = state_.party->name();
  const std::optional<QString> photo = state_.party->photoUrl();
  // The circle is rebuilt only when the name or the photo differs, as this runs at every render.
  // The name is remembered in a dynamic property on the circle itself.
  if (titleAvatar_ && titleAvatar_->property("avatarName").toString() == name && titleAvatar_->photoKey() == photo) return;
  delete titleAvatar_;
  titleAvatar_ = new AvatarCircle(name, style_.titleAvatarRadius, photo, avatarButton_);
  titleAvatar_->setObjectName(QStringLiteral("ledgerTitleAvatarCircle"));
  titleAvatar_->setProperty("avatarName", name);
  // Lets taps through to the button beneath, which passes them on to the title.
  titleAvatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleAvatar_->move(2, 2);
  titleAvatar_->resize(titleAvatar_->sizeHint());
  // A child created after its parent is already on screen stays hidden until it is shown
  // explicitly.
  titleAvatar_->show();
}

}  // namespace qirvane
