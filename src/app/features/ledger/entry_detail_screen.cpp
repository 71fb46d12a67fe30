/*
 * Shows one ledger entry, kept current by watches on the entry, its khata, its wallet legs, its
 * edit log and, where the right allows, its private note. The deliveries store their value in a
 * member and schedule a render, and render() rebuilds the whole body from those members and works
 * out what the user may do. The buttons start edit() or remove(), which rely on the rights found
 * by the last render. Deleting and document making run as coroutines that hold the page through a
 * QPointer and check it again after each wait, since the page may be closed meanwhile.
 */
#include "features/ledger/entry_detail_screen.h"

#include <cmath>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "features/common/kit/fit_text.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_share.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/util/log.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ops.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "features/common/kit/widget_tint.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/payload.h"
#include "core/util/clock.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/tap_action.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/khata_summary.h"
#include "features/common/documents/ledger_docs.h"
#include "features/ledger/ledger_entries.h"
#include "features/common/khata/ledger_texts.h"
#include "features/common/documents/doc_format_bar.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/khata/back_mark.h"
#include "core/pdf/pdf_records.h"

namespace qirvane {

namespace {

// Any type other than "received" reads as gave, so an unknown type in an old log still gets a
// word.
QString sideWord(const Strings& s, const QString& type) {
  return type == QStringLiteral("received") ? s[Txt::received] : s[Txt::gave];
}

// Missing text, text that is not JSON and JSON that is not an object all give nullopt, so callers
// have a single case for "no snapshot".
std::optional<QJsonObject> mapOf(const std::optional<QString>& json) {
  if (!json) return std::nullopt;
  const QJsonDocument d = QJsonDocument::fromJson(json->toUtf8());
  if (!d.isObject()) return std::nullopt;
  return d.object();
}

// Builds the page's labels with a pixel size, a weight and a colour. Wrapping is on by default;
// callers switch it off where a value has to stay on one line.
QLabel* textLabel(const QString& text, QWidget* parent, const QColor& color, int px, int weight) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  l->setWordWrap(true);
  return l;
}

QWidget* card(QWidget* parent) {
  auto* w = new QWidget(parent);
  // A plain QWidget does not paint its palette's background unless this is set, so the card colour
  // below would not show.
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, sky().card);
  w->setPalette(p);
  return w;
}

}  // namespace

// Builds one history line from the log's two snapshots. Example: amount_paisa 50000 before and
// 60000 after gives the date, then "from" with the first amount, an arrow, and "to" with the
// second. If the type went from gave to received, that change is added at the end; an unchanged
// type adds nothing.
QString describeEntryEdit(const db::EditLog& log, const Strings& s, const QString& currency) {
  const auto before = mapOf(log.beforeJson());
  const auto after = mapOf(log.afterJson());
  auto amount = [&](const std::optional<QJsonObject>& m) {
    // A snapshot that is missing or has no amount shows a dash, so the line is not mistaken for a
    // change from or to zero.
    if (!m || !m->contains(QStringLiteral("amount_paisa"))) return QStringLiteral("\u2014");
    // The JSON number is read as a double, which holds whole paisa exactly up to 2 to the power of
    // 53.
    return formatPaisa(qint64(m->value(QStringLiteral("amount_paisa")).toDouble()), currency);
  };
  QString line = formatDate(log.at()) + QStringLiteral(" \u00B7 ") + s[Txt::ledFrom] + QLatin1Char(' ') + amount(before) +
                 QStringLiteral(" \u2192 ") + s[Txt::ledTo] + QLatin1Char(' ') + amount(after);
  // Both sides need a type in text form; with one side unknown there is no change to tell.
  if (before && after && before->value(QStringLiteral("type")).isString() && after->value(QStringLiteral("type")).isString()) {
    const QString a = before->value(QStringLiteral("type")).toString();
    const QString b = after->value(QStringLiteral("type")).toString();
    if (a != b) line += QStringLiteral(" \u00B7 ") + sideWord(s, a) + QStringLiteral(" \u2192 ") + sideWord(s, b);
  }
  return line;
}

// Names the entry's kind, with the first match winning: a settlement marker comes before the type.
// principal matters only for "gave" and advance only for "received"; a type that is neither reads
// as old balance.
QString entryKindLabel(const db::Entry& e, const Strings& s, bool closed, bool principal, bool advance) {
  if (const auto marker = settlementMarker(s, e.settlement(), closed)) return *marker;
  if (e.type() == QStringLiteral("gave"))
    return principal ? textOr(s.activityKindLabels(), QStringLiteral("sale"), s[Txt::gave]) : s[Txt::gave];
  if (e.type() == QStringLiteral("received"))
    return advance ? ledgerText(s, QStringLiteral("entKindAdvance"), QStringLiteral("Advance payment")) : s[Txt::received];
  return s[Txt::oldBalance];
}

// Builds the fixed frame, which is the top bar, the scrolled body and the bottom buttons, and then
// starts the watches. The body's content is left to render(), which empties and refills it each
// time.
EntryDetailScreen::EntryDetailScreen(ProviderContainer& container, QString entryId, QWidget* parent)
    : Screen(parent), container_(&container), entryId_(std::move(entryId)) {
  setObjectName(QStringLiteral("EntryDetailScreen"));
  setAutoFillBackground(true);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 6, 8, 6);
  back_ = new QPushButton(this);
  back_->setObjectName(QStringLiteral("entryDetailBack"));
  back_->setProperty("qirvaneButton", QStringLiteral("text"));
  back_->setFixedWidth(44);
  connect(back_, &QPushButton::clicked, this, [this] {
    if (auto* stack = NavStack::of(this)) stack->maybePop();
  });
  title_ = new QLabel(this);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget(scroll);
  auto* ol = new QHBoxLayout(outer);
  body_ = new QWidget(outer);
  body_->setMaximumWidth(760);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setSpacing(14);
  // Aligned to the top so that a short page keeps its height instead of being stretched over the
  // window.
  ol->addWidget(body_, 1, Qt::AlignTop);
  scroll->setWidget(outer);

  bottom_ = new QWidget(this);
  auto* bl = new QHBoxLayout(bottom_);
  bl->setContentsMargins(16, 8, 16, 12);
  bl->setSpacing(11);
  delete_ = new QPushButton(bottom_);
  delete_->setObjectName(QStringLiteral("entryDetailDelete"));
  delete_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  edit_ = new QPushButton(bottom_);
  edit_->setObjectName(QStringLiteral("entryDetailEdit"));
  edit_->setProperty("qirvaneButton", QStringLiteral("filled"));
  for (QPushButton* b : {delete_, edit_}) {
    b->setFixedHeight(52);
    bl->addWidget(b, 1);
  }
  connect(delete_, &QPushButton::clicked, this, &EntryDetailScreen::remove);
  connect(edit_, &QPushButton::clicked, this, &EntryDetailScreen::edit);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addLayout(bar);
  l->addWidget(scroll, 1);
  l->addWidget(bottom_);

  AppDb& db = container.read(dbProvider);
  entryWatch_ = Phase1Queries(db).watchEntry(entryId_);
  entryWatch_->listen(this, [this](const std::optional<db::Entry>& e) {
    // Tells "not read yet" from "read, but there is no such entry": entry_ is empty in both cases,
    // and only the second may say that the entry was deleted.
    delivered_ = true;
    entry_ = e;
    // The khata's id is known only from the entry, so its watch starts with the first delivery
    // that has one. The check on khataWatch_ keeps later deliveries from starting it again.
    if (e && !khataWatch_ && container_) {
      AppDb& d = container_->read(dbProvider);
      khataWatch_ = Phase1Queries(d).watchKhata(e->khataId());
      khataWatch_->listen(this, [this](const std::optional<db::Khata>& k) {
        khata_ = k;
        scheduleRender();
      });
    }
    scheduleRender();
  });
  // The wallet legs are the account movements booked for this entry. The query captures the
  // database as a pointer and the entry id by value, so it does not reach back into the page when
  // it runs again.
  legsWatch_ = std::make_shared<Watch<QList<db::WalletTransaction>>>(db, [db = &db, id = entryId_] {
    return WalletOps(*db).liveLegsFor(QStringLiteral("entry"), id);
  });
  legsWatch_->listen(this, [this](const QList<db::WalletTransaction>& legs) {
    legs_ = legs;
    scheduleRender();
  });
  logsWatch_ = Phase1Queries(db).watchEditLogsOfEntry(entryId_);
  logsWatch_->listen(this, [this](const QList<db::EditLog>& logs) {
    logs_ = logs;
    scheduleRender();
  });
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The rights this page reads follow the member's row while it is open.
  container.listen(myMembershipProvider, this, [this](AsyncCell<std::optional<db::BusinessMember>>&) { scheduleRender(); });
  // The shop's row: a currency changed while the page is open shows on its amounts.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // Draws the frame and its texts at once; until the entry is delivered the body stays blank and
  // the bottom buttons hidden.
  scheduleRender();
}

EntryDetailScreen::~EntryDetailScreen() = default;

// Takes the currency from the business the entry belongs to, not from the active one. Without an
// entry, a container or a stored currency it answers PKR.
QString EntryDetailScreen::currency() const {
  if (!container_ || !entry_) return QStringLiteral("PKR");
  return query::scalarOpt<QString>(container_->read(dbProvider).connection(),
                                   QStringLiteral("SELECT currency FROM businesses WHERE id = ?"), entry_->businessId())
      .value_or(QStringLiteral("PKR"));
}

// amount_ and kind_ are null while no entry is drawn, as on the page of a deleted entry; the texts
// are then empty.
QString EntryDetailScreen::amountText() const { return amount_ ? amount_->text() : QString(); }
QString EntryDetailScreen::kindText() const { return kind_ ? kind_->text() : QString(); }
QStringList EntryDetailScreen::rowTexts() const { return rows_; }
QStringList EntryDetailScreen::historyLines() const { return history_; }

// Empties the body before a new build. The pointers are set to null because their labels are about
// to be deleted, and the two text lists are emptied because render() appends to them.
void EntryDetailScreen::clearBody() {
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  amount_ = nullptr;
  kind_ = nullptr;
  rows_.clear();
  history_.clear();
}

// Opens the form that fits the entry. The khata's principal sale goes to the khata form, every
// other entry to the entry form. editAllowed_ is the answer of the last render, so the call does
// nothing on a locked or deleted entry.
void EntryDetailScreen::edit() {
  if (!container_ || !entry_ || !editAllowed_) return;
  const bool principal = principalId_ && *principalId_ == entry_->id();
  if (principal) {
    if (AppRouter::instance().view())
      AppRouter::instance().pushLocation(QStringLiteral("/khata/") + entry_->khataId() + QStringLiteral("/edit"));
    return;
  }
  EntryScreenArgs a;
  a.businessId = entry_->businessId();
  a.khataId = entry_->khataId();
  a.currency = currency();
  // The form is given one of two sides, so an entry that is neither, such as an old balance, opens
  // as gave.
  a.type = entry_->type() == QStringLiteral("received") ? QStringLiteral("received") : QStringLiteral("gave");
  a.entry = entry_;
  pushEntryScreen(this, *container_, a);
}

// Hands the coroutine a copy of the entry, since a delivery may replace or empty entry_ while the
// question is on screen.
void EntryDetailScreen::remove() {
  if (!entry_ || deleting_ || !deleteAllowed_) return;
  spawn(runDelete(QPointer<EntryDetailScreen>(this), *entry_), this, QStringLiteral("entry delete"));
}

// Asks, moves the entry to the trash and leaves the page. A cancelled question ends it with
// nothing changed; a refusal or a failure leaves the page open with a message.
QCoro::Task<> EntryDetailScreen::runDelete(QPointer<EntryDetailScreen> self, db::Entry entry) {
  if (!self || self->deleting_) co_return;
  const Strings& s = currentStrings();
  auto ask = confirmDialog(self, s[Txt::moveToTrashQ], s[Txt::moveToTrash], s[Txt::moveToTrash], s[Txt::cancel]);
  const bool ok = co_await ask;
  // Everything is checked again after the wait. deleting_ is among it because it is set only once
  // the user has agreed: if the question was opened twice and both were answered yes, the second
  // answer stops here.
  if (!ok || !self || !self->container_ || self->deleting_) co_return;
  self->deleting_ = true;
  LedgerResult r = LedgerResult::Written;
  try {
    r = self->container_->read(entryRepoProvider).moveToTrash(entry.id(), currentActorId(), true);
  } catch (const std::exception& e) {
    // A write the database refuses: the entry stays, and the user is told.
    logLine("entry", QStringLiteral("delete failed: ") + QString::fromUtf8(e.what()));
    // Has to be taken back before the render below, which enables the delete button only while
    // deleting_ is false.
    self->deleting_ = false;
    showSnack(self, s[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
    self->scheduleRender();
    co_return;
  }
  if (r != LedgerResult::Written) {
    // Refused (the khata was closed meanwhile, say): the entry stays, and the user is told.
    self->deleting_ = false;
    showSnack(self,
              ledgerText(s, QStringLiteral("entNotDeleted"), QStringLiteral("The entry was not deleted")) +
                  QStringLiteral(" \u2014 ") + ledgerRefusalText(s, r, false),
              SnackOptions{std::nullopt, true, {}});
    self->scheduleRender();
    co_return;
  }
  // Reached only when the entry was really moved to the trash, so a refusal or a failure asks for
  // no sync.
  requestSync(*self->container_);
  // With another page below, this one is popped; as the only page it has nothing to return to, so
  // the ledger of the entry's khata is opened instead.
  if (auto* stack = NavStack::of(self); stack && stack->count() > 1) {
    // popPage() is given the stack's direct child, which may be a wrapper around this screen.
    // Example: for stack > wrapper > screen the loop moves up one step and stops at the wrapper,
    // as its parent is the stack.
    QWidget* page = self;
    while (page->parentWidget() && page->parentWidget() != stack) page = page->parentWidget();
    stack->popPage(page);
  } else {
    AppRouter::instance().go(QStringLiteral("/ledger/") + entry.khataId());
  }
}

// Makes the receipt or invoice of an entry, as an image when asPng is true. The order is: find
// khata and customer, get the approval, load the document's data, build and share it, write the
// history line, ask for a sync. A missing khata or customer or a refused approval ends it without
// a document.
QCoro::Task<> EntryDetailScreen::runGenerate(QPointer<EntryDetailScreen> self, db::Entry entry, bool asPng) {
  if (!self || !self->container_) co_return;
  ProviderContainer& c = *self->container_;
  AppDb& db = c.read(dbProvider);
  const auto khata = Phase1Queries(db).getKhata(entry.khataId());
  if (!khata) co_return;
  const auto party = Phase1Queries(db).getParty(khata->partyId());
  if (!party) co_return;
  // Asked from the database here, because the method works on the entry it was given and not on
  // what the page has cached.
  const auto principal = RedesignHomeQueries(db).principalGaveEntry(khata->id());
  const bool isPrincipal = principal && principal->id() == entry.id();
  const bool received = entry.type() == QStringLiteral("received");
  auto gate = docGenApprovalOk(self, c, QStringLiteral("invoice"),
                               (received ? QStringLiteral("Receipt for ") : QStringLiteral("Invoice for ")) + party->name(),
                               entry.id());
  const bool allowed = co_await gate;
  // The approval may take a while, and the page may be gone by then. The document's data is loaded
  // only after this point, so it includes changes made during the wait.
  if (!allowed || !self || !self->container_) co_return;
  const pdf::PresentContext ctx = ledgerPresentContext(self);
  const pdf::DocEnv env = ledgerDocEnv(db, entry.businessId(), self->currency());
  const pdf::KhataDocData data = pdf::loadKhataDocData(db.connection(), khata->id(), Clock::current().now());
  // The customer's card reads the phone, address and CNIC the document settings ask for.
  const pdf::DocParty docParty =
      pdf::loadDocParty(db.connection(), party->id()).value_or(pdf::DocParty{party->id(), party->name(), {}, {}, {}});
  // The document is made and shown behind a progress dialog; the sale invoice names its steps.
  const Strings& words = currentStrings();
  if (isPrincipal) {
    // The work captures copies of its data and no pointer to the page, so building the document
    // does not depend on the page staying open.
    std::function<QCoro::Task<>()> work = [ctx, env, data, docParty, asPng]() {
      return pdf::shareSaleInvoicePdf(ctx, env, data, docParty, asPng);
    };
    const QStringList steps{QStringLiteral("Gathering details"), QStringLiteral("Building the invoice"),
                            QStringLiteral("Almost ready")};
    auto run = runWithProgressVoid(self, work, ledgerText(words, QStringLiteral("creatingInvoice"), QStringLiteral("Creating invoice")),
                                   true, steps);
    co_await run;
  } else {
    // Any other entry gets the short document, which needs the khata's balance besides the entry
    // itself. Only the title of the progress dialog differs between a receipt and an invoice.
    const pdf::DocEntry de = pdf::docEntryOf(entry);
    const qint64 balance = khata->balancePaisa();
    std::function<QCoro::Task<>()> work = [ctx, env, balance, de, data, docParty, asPng]() {
      return pdf::shareEntryInvoicePdf(ctx, env, balance, de, data, docParty, asPng);
    };
    const QString title = received ? ledgerText(words, QStringLiteral("creatingReceipt"), QStringLiteral("Creating receipt"))
                                   : ledgerText(words, QStringLiteral("creatingInvoice"), QStringLiteral("Creating invoice"));
    auto run = runWithProgressVoid(self, work, title, true, QStringList{});
    co_await run;
  }
  // The database and the sync below are reached through the page's container, so the page is
  // checked once more after the document is done.
  if (!self || !self->container_) co_return;
  // The line is filed under "invoice" for receipts too, with the khata's id as its row; the
  // payload adds the customer and the entry's amount with its stored sign.
  EditLogArgs log;
  log.action = QStringLiteral("create");
  log.actorUserId = currentActorId();
  log.businessId = entry.businessId();
  log.rowId = khata->id();
  log.tableName = QStringLiteral("invoice");
  log.after = Payload()
                  .set(QStringLiteral("khata_id"), khata->id())
                  .set(QStringLiteral("party_id"), party->id())
                  .set(QStringLiteral("amount_paisa"), entry.amountPaisa());
  writeHistoryLineAfterDocument(self->container_->read(dbProvider), log, QStringLiteral("entry invoice"));
  requestSync(*self->container_);
}

// Rebuilds the page from the members the watches fill, in this order: rights and derived values,
// the numbered parts of the body, and last the bottom buttons. It also refreshes editAllowed_,
// deleteAllowed_ and deletedPage_, which the other methods rely on.
void EntryDetailScreen::render() {
  if (!container_) return;
  showBackMark(back_);
  ProviderContainer& c = *container_;
  const AppStrings& s = c.read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  title_->setText(s[Txt::entryDetail]);
  QFont tf = title_->font();
  tf.setPixelSize(20);
  tf.setBold(true);
  title_->setFont(tf);
  auto* stack = NavStack::of(this);
  // Hidden when this is the only page in the stack, where there is nothing to go back to.
  back_->setVisible(stack && stack->count() > 1);
  clearBody();

  deletedPage_ = delivered_ && (!entry_ || entry_->deletedAt());
  if (!entry_ || entry_->deletedAt()) {
    // Taken away together with the buttons, so that edit() and remove() refuse as well when they
    // are called in another way.
    editAllowed_ = deleteAllowed_ = false;
    bottom_->hide();
    if (delivered_) {
      auto* gone = textLabel(s[Txt::entryWasDeleted], body_, t.muted, 15, 500);
      gone->setObjectName(QStringLiteral("entryDetailGone"));
      gone->setAlignment(Qt::AlignCenter);
      bodyLayout_->addWidget(gone);
    }
    return;
  }
  const db::Entry& e = *entry_;
  AppDb& db = c.read(dbProvider);
  // The principal sale and the markup are read once for the life of the page, at the first render
  // that has an entry; later renders use the kept values.
  if (!extrasRead_) {
    extrasRead_ = true;
    RedesignHomeQueries q(db);
    const auto principal = q.principalGaveEntry(e.khataId());
    if (principal) principalId_ = principal->id();
    markup_ = q.installmentMarkupPaisa(e.khataId());
  }
  const QString cur = currency();
  const bool closed = khata_ && khata_->status() == QStringLiteral("closed");
  const bool principal = principalId_ && *principalId_ == e.id();
  // A negative amount counts as money coming in whatever its type. Example: an old balance of
  // -50000 paisa is drawn in the positive colour with the arrow pointing in.
  const bool inflow = e.type() == QStringLiteral("received") || e.amountPaisa() < 0;
  const bool settled = e.settlement().has_value();
  // The settlement is asked first, so a settled entry takes the neutral colour whichever way its
  // money went.
  const QColor color = settled ? m.zero : inflow ? m.positive : m.negative;
  // A payment counts as an advance when it falls on the day the khata was opened. Both times are
  // turned to local days first: a khata opened at 10:00 and a payment at 18:00 match, a payment
  // the next morning does not. Until the khata is delivered the entry reads as a plain payment.
  const bool advance = e.type() == QStringLiteral("received") && !settled && khata_ &&
                       e.entryDate().toLocalTime().date() == khata_->openedAt().toLocalTime().date();
  const QString kind = entryKindLabel(e, *s, closed, principal, advance);
  // The principal sale shows what the customer owes in full: an entry of 1000000 paisa with a
  // markup of 200000 shows 1200000. Other entries show their amount without the sign, which the
  // colour and the arrow already tell.
  const qint64 shown = principal ? markup_ + e.amountPaisa() : qAbs(e.amountPaisa());
  // A closed khata locks its entries. In an open one a settlement entry is locked too, except a
  // discount. So "discount" in an open khata can be changed, any other settlement there cannot,
  // and in a closed khata neither can.
  const bool locked = closed || (settled && !(*e.settlement() == QStringLiteral("discount") && !closed));
  // Reads a right afresh at each render, so a change of the membership, which schedules a render,
  // takes effect on the buttons and on the parts below.
  const auto perm = [&c](const char* key) { return c.read(hasPermProvider(QString::fromLatin1(key))); };
  // The principal sale is changed through the khata form, which needs the khata right too.
  editAllowed_ = !locked && perm("edit_entry") && (!principal || perm("edit_khata"));
  deleteAllowed_ = !locked && perm("delete_entry");

  // 1. Header.
  auto* head = card(body_);
  head->setObjectName(QStringLiteral("entryDetailHeader"));
  {
    // Tinted with the entry's colour: 12 % of it over the card.
    const QColor base = sky().card;
    // Mixes one colour channel at a time. Example: a card channel of 255 and an entry channel of 0
    // give 255 * 0.88 = 224.4, rounded to 224.
    const auto mix = [&](int a, int b) { return int(std::lround(a * 0.88 + b * 0.12)); };
    QPalette hp = head->palette();
    hp.setColor(QPalette::Window, QColor(mix(base.red(), color.red()), mix(base.green(), color.green()), mix(base.blue(), color.blue())));
    head->setPalette(hp);
  }
  auto* hl = new QVBoxLayout(head);
  hl->setContentsMargins(18, 16, 18, 16);
  // A handshake for a settlement, else an arrow into or out of the shop.
  const QString icon = settled ? QStringLiteral("outlined/handshake")
                       : inflow ? QStringLiteral("round/south_west")
                                : QStringLiteral("round/north_east");
  auto* mark = new QLabel(head);
  mark->setObjectName(QStringLiteral("entryDetailIcon"));
  mark->setProperty("icon", icon);
  mark->setPixmap(IconRegistry::pixmap(icon, 24, color, devicePixelRatioF()));
  hl->addWidget(mark);
  amount_ = textLabel(formatPaisa(shown, cur), head, color, 30, 800);
  amount_->setObjectName(QStringLiteral("entryDetailAmount"));
  amount_->setWordWrap(false);  // an amount is never broken over two lines, only drawn smaller to fit
  hl->addWidget(amount_);
  new ShrinkLabelToFit(amount_, 30);
  kind_ = textLabel(kind, head, t.ink, 14, 600);
  kind_->setObjectName(QStringLiteral("entryDetailKind"));
  hl->addWidget(kind_);
  QStringList flags;
  if (e.isEdited()) flags << s[Txt::edited];
  if (e.duplicateFlag()) flags << s[Txt::possibleDuplicate];
  if (!flags.isEmpty()) hl->addWidget(textLabel(flags.join(QStringLiteral(" \u00B7 ")), head, t.muted, 12, 500));
  bodyLayout_->addWidget(head);

  // 2. Rows.
  auto* rowsCard = card(body_);
  rowsCard->setObjectName(QStringLiteral("entryDetailRows"));
  auto* grid = new QGridLayout(rowsCard);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setVerticalSpacing(10);
  grid->setHorizontalSpacing(11);
  grid->setColumnMinimumWidth(0, 19);
  // Each row: a 19 px icon, the muted label, the bold value at the end of the line and,
  // on a row that opens something, a chevron. Rows are parted by 1 px rules that start
  // 46 px in, under the labels.
  // Short values (dates, kinds, amounts) stay on one line; a note or an account name
  // wraps, with its amount kept whole.
  // An account row with a route opens the wallet at the entry's leg on a tap.
  auto addRow = [&](const QString& icon, const QString& label, const QString& value, bool wrap = false,
                    const QString& route = {}) {
    // An empty QGridLayout already reports one row, so the first call finds a count of 1 and an
    // empty cell, draws no rule and puts its content in row 1. The second call puts its rule in
    // row 2 and its content in row 3. The numbers in the object names are these grid rows: 1, 3, 5
    // and so on.
    if (grid->rowCount() > 1 || grid->itemAtPosition(0, 1)) {
      auto* rule = new QWidget(rowsCard);
      rule->setObjectName(QStringLiteral("entryDetailRule"));
      rule->setFixedHeight(1);
      rule->setAutoFillBackground(true);
      tint(rule, QPalette::Window, t.line);
      // The rule spans columns 1 to 3 and leaves the icon column free. The 46 px are the margin of
      // 16, the icon of 19 and the gap of 11.
      grid->addWidget(rule, grid->rowCount(), 1, 1, 3);
    }
    // Counted again here, because the rule just added may have taken a row.
    const int r = grid->rowCount();
    auto* mark = new QLabel(rowsCard);
    mark->setObjectName(QStringLiteral("entryDetailIcon%1").arg(r));
    mark->setProperty("iconName", icon);
    mark->setPixmap(IconRegistry::pixmap(icon, 19, t.muted, rowsCard->devicePixelRatioF()));
    mark->setFixedSize(19, 19);
    grid->addWidget(mark, r, 0);
    auto* caption = textLabel(label, rowsCard, t.muted, 13, 500);
    grid->addWidget(caption, r, 1);
    auto* v = textLabel(value, rowsCard, t.ink, 14, 700);
    v->setWordWrap(wrap);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setObjectName(QStringLiteral("entryDetailValue%1").arg(r));
    if (!route.isEmpty()) {
      v->setProperty("walletRoute", route);
      auto* chevron = new QLabel(rowsCard);
      chevron->setObjectName(QStringLiteral("entryDetailChevron%1").arg(r));
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 18, t.muted, rowsCard->devicePixelRatioF()));
      grid->addWidget(chevron, r, 3);
      // A grid row is not a widget of its own, so each of its four parts gets its own tap action
      // with the same route.
      for (QWidget* part : {static_cast<QWidget*>(mark), static_cast<QWidget*>(caption), static_cast<QWidget*>(v),
                            static_cast<QWidget*>(chevron)})
        new TapAction(part, [route] {
          if (AppRouter::instance().view()) AppRouter::instance().pushLocation(route);
        });
    }
    grid->addWidget(v, r, 2);
    grid->setColumnStretch(2, 1);
    // Kept as "label: value" for rowTexts(), in the order the rows are shown.
    rows_ << label + QStringLiteral(": ") + value;
  };
  // Replaces the spaces of an amount with no-break ones, so that a wrapped account row breaks
  // before or after the amount and not inside it.
  const auto whole = [](QString amount) { return amount.replace(QLatin1Char(' '), QChar(0x00A0)); };
  addRow(QStringLiteral("outlined/event"), s[Txt::date], formatDate(e.entryDate()));
  addRow(QStringLiteral("outlined/category"), s[Txt::kind], kind);
  WalletRepo& wallets = c.read(walletRepoProvider);
  const WalletViewer viewer = c.read(walletViewerProvider).value();
  // Gives the wallet only if it exists, is not deleted and may be seen by this viewer. Callers
  // leave the row out otherwise, so the name of a hidden account does not show up here.
  auto visible = [&](const QString& walletId) -> std::optional<db::Wallet> {
    const auto w = wallets.getWallet(walletId);
    if (!w || w->deletedAt()) return std::nullopt;
    if (visibleWallets({*w}, w->businessId(), viewer).isEmpty()) return std::nullopt;
    return w;
  };
  const bool walletLinks = walletScreenAllowed(c);
  // An empty route means no link: addRow() then draws neither chevron nor tap action, which is the
  // case for a user who may not open the wallet screen.
  const auto legRoute = [walletLinks](const QString& walletId, const QString& legId) {
    return walletLinks ? QStringLiteral("/wallet/") + walletId + QStringLiteral("?tx=") + legId : QString();
  };
  // An entry split over several accounts gets a row for each visible leg, with its amount. With
  // fewer legs the entry's own account is shown without one, as the header already has it, and an
  // entry without an account falls back to its payment type.
  if (legs_.size() >= 2) {
    for (const auto& leg : legs_)
      if (const auto w = visible(leg.walletId()))
        addRow(walletIconPath(*w), s[Txt::account],
               walletOneLine(*s, *w) + QStringLiteral(" \u00B7 ") + whole(formatPaisa(leg.amountPaisa(), cur)), true,
               legRoute(leg.walletId(), leg.id()));
  } else if (!e.accountId()) {
    if (e.paymentType()) {
      const QString& pt = *e.paymentType();
      const bool online = pt == QStringLiteral("online"), byCard = pt == QStringLiteral("card");
      // Anything other than "online" or "card" is shown as cash, an unknown type included.
      addRow(online ? QStringLiteral("outlined/bolt") : byCard ? QStringLiteral("outlined/credit_card") : QStringLiteral("outlined/payments"),
             s[Txt::account], online ? s[Txt::online] : byCard ? s[Txt::card] : s[Txt::cash]);
    }
  } else if (const auto w = visible(*e.accountId())) {
    // The route needs the id of a leg; without a booked leg the account is named but cannot be
    // opened.
    addRow(walletIconPath(*w), s[Txt::account], walletOneLine(*s, *w), true,
           legs_.isEmpty() ? QString() : legRoute(w->id(), legs_.first().id()));
  }
  const QString note = e.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) addRow(QStringLiteral("outlined/sticky_note_2"), s[Txt::note], note, true);
  const QString by = e.createdBy().value_or(QString());
  if (!by.isEmpty()) {
    // The dash stays if the author is no longer a member of the business or if no name is found in
    // the member's data.
    QString who = QStringLiteral("\u2014");
    // The user's own entry: his id, or, on a device where nobody has signed in, the
    // "offline" every write of this device is recorded under.
    if (currentActorId() == by) {
      who = s[Txt::me];
    } else {
      const auto perms = query::scalarOpt<QString>(
          db.connection(),
          QStringLiteral("SELECT permissions_json FROM business_members WHERE business_id = ? AND user_id = ? AND deleted_at IS NULL"),
          e.businessId(), by);
      if (perms) who = walletEmployeeName(*perms).value_or(who);
    }
    addRow(QStringLiteral("outlined/person_outline"), s[Txt::addedBy], who);
  }
  addRow(QStringLiteral("outlined/schedule"), s[Txt::addedOn], formatDate(e.createdAt()));
  bodyLayout_->addWidget(rowsCard);

  // 3. Private note.
  // Watched while the right holds (a note changed on another device shows); without
  // it the note is not read at all.
  if (!perm("view_private_notes")) noteWatch_.reset();
  if (perm("view_private_notes")) {
    // Started once and kept over later renders. It is dropped when the right goes, so a right that
    // comes back starts a new watch.
    if (!noteWatch_) {
      noteWatch_ = c.read(entryRepoProvider).watchPrivateNote(e.id());
      // Holds the note last seen, shared with the handler below. A delivery that equals it changes
      // nothing on the page, so it must not schedule another render from a watch that was itself
      // started in a render.
      auto seen = std::make_shared<std::optional<db::EntryPrivateNote>>(noteWatch_->value());
      noteWatch_->listen(this, [this, seen](const std::optional<db::EntryPrivateNote>& note) {
        if (note == *seen) return;
        *seen = note;
        scheduleRender();
      });
    }
    const std::optional<db::EntryPrivateNote> pn = noteWatch_->value();
    if (pn && pn->note() && !pn->note()->trimmed().isEmpty()) {
      auto* pc = card(body_);
      auto* pl = new QHBoxLayout(pc);
      pl->setContentsMargins(16, 12, 16, 12);
      pl->setSpacing(11);
      auto* lock = new QLabel(pc);
      lock->setObjectName(QStringLiteral("entryDetailPrivateNoteIcon"));
      lock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 19, t.muted, pc->devicePixelRatioF()));
      lock->setFixedSize(19, 19);
      pl->addWidget(lock);
      pl->addWidget(textLabel(s[Txt::privateNote], pc, t.muted, 13, 500));
      auto* v = textLabel(pn->note()->trimmed(), pc, t.ink, 14, 700);
      v->setObjectName(QStringLiteral("entryDetailPrivateNote"));
      pl->addWidget(v, 1);
      bodyLayout_->addWidget(pc);
    }
  }

  // 4. Products: the sale items, or the names of the stock movements of older entries.
  struct Line {
    QString name;
    // Empty for an item written by hand. Together with hasPage it gives three cases: no id, an id
    // whose product is still there, and an id whose product was deleted.
    std::optional<QString> productId;
    double qty = 0;
    QString unit;
    qint64 unitPricePaisa = 0, amountPaisa = 0;
    bool hasPage = false;
  };
  QList<Line> lines;
  RedesignHomeQueries rq(db);
  for (const auto& item : rq.entrySaleItems(e.id())) {
    Line l;
    l.name = item.name();
    // A blank product id is treated as none, so such a line counts as written by hand and not as
    // one of a deleted product.
    const QString pid = item.productId().value_or(QString()).trimmed();
    if (!pid.isEmpty()) l.productId = pid;
    l.qty = item.qty();
    l.unit = item.unit().value_or(QString()).trimmed();
    l.unitPricePaisa = item.unitPricePaisa();
    l.amountPaisa = item.amountPaisa();
    l.hasPage = l.productId &&
                query::scalar<qint64>(db.connection(),
                                      QStringLiteral("SELECT COUNT(*) FROM products WHERE id = ? AND deleted_at IS NULL"),
                                      *l.productId) > 0;
    lines << l;
  }
  // Only a name is known here, so the quantity stays 0 and the row is drawn without its quantity
  // and rate.
  if (lines.isEmpty())
    for (const auto& name : rq.entryProductNamesFor({e.id()}).value(e.id())) lines << Line{name, std::nullopt, 0, {}, 0, 0, false};
  if (!lines.isEmpty()) {
    bodyLayout_->addWidget(textLabel(s[Txt::navProducts] + QStringLiteral(" (") + QString::number(lines.size()) +
                                         QLatin1Char(')'),
                                     body_, t.ink, 15, 700));
    auto* pc = card(body_);
    auto* pl = new QVBoxLayout(pc);
    pl->setContentsMargins(16, 10, 16, 10);
    for (const auto& line : lines) {
      // The row: an inventory mark, the name in bold on up to two lines over the muted
      // quantity and rate, the amount in bold, and a chevron when the product has a page.
      auto* row = new QPushButton(pc);
      row->setObjectName(QStringLiteral("entryProduct-") + line.name);
      row->setProperty("qirvaneButton", QStringLiteral("text"));
      row->setAccessibleName(line.name);
      row->setFlat(true);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(4, 6, 4, 6);
      rl->setSpacing(10);
      // The labels lie on top of the row's button; letting the mouse through makes a click on an
      // icon or a text reach the button. The other labels of the row are set the same way.
      const auto mark = [row](const QString& icon, const QColor& colour, const QString& name) {
        auto* m = new QLabel(row);
        m->setObjectName(name);
        m->setFixedSize(20, 20);
        m->setPixmap(IconRegistry::pixmap(icon, 20, colour, row->devicePixelRatioF()));
        m->setAttribute(Qt::WA_TransparentForMouseEvents);
        return m;
      };
      rl->addWidget(mark(QStringLiteral("outlined/inventory_2"), t.muted, QStringLiteral("entryProductMark")), 0, Qt::AlignVCenter);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* name = new AutoText(controls::labelContent(line.name, controls::fontPx(14, 700), t.ink, 2), row);
      name->setObjectName(QStringLiteral("entryProductName"));
      name->setAttribute(Qt::WA_TransparentForMouseEvents);
      texts->addWidget(name);
      // Example: a quantity of 3 with the unit "kg" reads as the quantity, "kg", a multiplication
      // sign and the price of one unit; without a unit that word is left out.
      if (line.qty > 0) {
        QString sub = formatQty(line.qty);
        if (!line.unit.isEmpty()) sub += QLatin1Char(' ') + line.unit;
        sub += QStringLiteral(" \u00D7 ") + formatPaisa(line.unitPricePaisa, cur);
        auto* subLabel = new AutoText(controls::labelContent(sub, controls::fontPx(12.5), t.muted), row);
        subLabel->setObjectName(QStringLiteral("entryProductSub"));
        subLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(subLabel);
      }
      rl->addLayout(texts, 1);
      auto* amount = new QLabel(formatPaisa(line.amountPaisa, cur), row);
      amount->setObjectName(QStringLiteral("entryProductAmount"));
      amount->setFont(controls::fontPx(14, 700));
      QPalette ap = amount->palette();
      ap.setColor(QPalette::WindowText, t.ink);
      amount->setPalette(ap);
      amount->setAttribute(Qt::WA_TransparentForMouseEvents);
      rl->addWidget(amount, 0, Qt::AlignVCenter);
      if (line.hasPage)
        rl->addWidget(mark(QStringLiteral("round/chevron_right"), t.muted, QStringLiteral("entryProductChevron")), 0, Qt::AlignVCenter);
      // The taller height makes room for the second line of text, which is there only when a
      // quantity is known.
      row->setMinimumHeight(line.qty > 0 ? 56 : 44);
      row->setEnabled(line.hasPage || !line.productId);  // a deleted product's line cannot be tapped
      QPointer<EntryDetailScreen> self(this);
      // A line with a page opens it and a line written by hand explains why it has none. A deleted
      // product's line gets no handler, in keeping with its disabled button.
      if (line.hasPage) {
        connect(row, &QPushButton::clicked, this, [id = *line.productId] {
          if (AppRouter::instance().view()) AppRouter::instance().pushLocation(QStringLiteral("/product/") + id);
        });
      } else if (!line.productId) {
        connect(row, &QPushButton::clicked, this, [self] {
          if (self)
            showSnack(self, ledgerText(currentStrings(), QStringLiteral("khLineNoPage"),
                                       QStringLiteral("This item was written by hand, so it has no product page.")));
        });
      }
      pl->addWidget(row);
    }
    bodyLayout_->addWidget(pc);
  }

  // 5. The photo the entry carries (a payment screenshot, say): a tap shows it whole.
  if (const QString photo = e.photoUrl().value_or(QString()).trimmed(); !photo.isEmpty()) {
    auto* image = new R2Image(c, photo, ImageFit::cover, false, body_);
    image->setObjectName(QStringLiteral("entryDetailPhoto"));
    image->setFixedHeight(180);
    new TapAction(image, [this, photo] { spawn(showImagePreview(this, std::nullopt, photo), this, QStringLiteral("entry photo")); });
    bodyLayout_->addWidget(image);
  }

  // 6. Edit history.
  if (e.isEdited()) {
    QList<db::EditLog> edits;
    // The log also holds other actions on the entry; only the edits belong in this list.
    for (const auto& log : logs_)
      if (log.action() == QStringLiteral("edit")) edits << log;
    if (!edits.isEmpty()) {
      bodyLayout_->addWidget(textLabel(s[Txt::editHistory], body_, t.ink, 15, 700));
      // Shows at most five edits, the first ones in the order the watch delivers them, and records
      // the same texts for historyLines().
      for (int i = 0; i < edits.size() && i < 5; ++i) {
        const QString line = describeEntryEdit(edits[i], *s, cur);
        history_ << line;
        bodyLayout_->addWidget(textLabel(line, body_, t.muted, 13, 500));
      }
    }
  }

  // 7. Receipt or invoice.
  if (!settled && perm("generate_invoice")) {
    QPointer<EntryDetailScreen> self(this);
    // The handlers keep a copy: e refers to entry_, which a later delivery may replace or empty
    // before the user clicks. The page itself is held through a QPointer for the same reason.
    const db::Entry copy = e;
    auto* docBar = new DocFormatBar(
        e.type() == QStringLiteral("received") ? s[Txt::receipt] : s[Txt::invoice], *s,
        [self, copy] {
          // The flag is asPng: false for the first format here, true for the image below.
          if (self) spawn(runGenerate(self, copy, false), self, QStringLiteral("entry receipt"));
        },
        [self, copy] {
          if (self) spawn(runGenerate(self, copy, true), self, QStringLiteral("entry receipt"));
        },
        perm("edit_business") ? std::function<void()>([self, copy] {
          if (!self || !self->container_) return;
          // The principal sale prints the detailed sale invoice, every other entry the entry invoice.
          const auto principal = RedesignHomeQueries(self->container_->read(dbProvider)).principalGaveEntry(copy.khataId());
          const bool isPrincipal = principal && principal->id() == copy.id();
          AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=") +
                                             (isPrincipal ? QStringLiteral("sale_invoice") : QStringLiteral("entry_invoice")));
        })
                              : std::function<void()>(),
        body_);
    docBar->setObjectName(QStringLiteral("entryDetailDocs"));
    bodyLayout_->addWidget(docBar);
  }

  // 8. The khata summary for the customer.
  if (perm("generate_invoice")) {
    // Unlike the document bar above, this is offered for a settled entry too, because it speaks of
    // the khata and not of this entry alone.
    auto* send = new QPushButton(s[Txt::sendKhataSummary], body_);
    send->setObjectName(QStringLiteral("entryDetailSendSummary"));
    send->setIconSize(QSize(20, 20));
    send->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/email"), 20, t.ink, devicePixelRatioF())));
    send->setFixedHeight(46);
    QPointer<EntryDetailScreen> self(this);
    const db::Entry copy = e;
    connect(send, &QPushButton::clicked, this, [self, copy] {
      if (self && self->container_)
        spawn(sendKhataSummary(self, *self->container_, copy), self, QStringLiteral("khata summary"));
    });
    bodyLayout_->addWidget(send);
  }

  // 9. Closed notice.
  if (closed) {
    // Tells the user why the edit and delete buttons are missing here: a closed khata locks its
    // entries.
    auto* notice = textLabel(ledgerText(*s, QStringLiteral("khClosedNoMoney"),
                                                                        QStringLiteral("This khata is closed - reopen it first")),
                             body_, t.muted, 13, 500);
    notice->setAlignment(Qt::AlignCenter);
    notice->setObjectName(QStringLiteral("entryDetailClosed"));
    bodyLayout_->addWidget(notice);
  }
  // Takes up the space left over, so the parts above stay together at the top.
  bodyLayout_->addStretch(1);

  // The whole bar goes when neither action is allowed, so no empty strip is left under the page.
  // With one of them allowed, the remaining button fills the width.
  bottom_->setVisible(editAllowed_ || deleteAllowed_);
  delete_->setVisible(deleteAllowed_);
  edit_->setVisible(editAllowed_);
  // Stays off while a delete is being written; runDelete() resets the flag and schedules a render
  // when the entry was not deleted.
  delete_->setEnabled(!deleting_);
  delete_->setText(s[Txt::deleteAction]);
  // "Delete" is outlined in the money-out colour, with its delete mark; "Edit entry" is
  // filled, with the edit mark.
  QPalette dp = delete_->palette();
  dp.setColor(QPalette::ButtonText, m.negative);
  delete_->setPalette(dp);
  // The rule names this button's id, so the other buttons keep their own style. The single arg()
  // fills both places marked %1, the text and the border, with the same colour.
  delete_->setStyleSheet(QStringLiteral("QPushButton#entryDetailDelete { color: %1; border: 1.5px solid %1; border-radius: 14px; "
                                        "background: transparent; }")
                             .arg(m.negative.name()));
  delete_->setIconSize(QSize(20, 20));
  delete_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/delete"), 20, m.negative, devicePixelRatioF())));
  edit_->setText(s[Txt::editEntry]);
  edit_->setIconSize(QSize(20, 20));
  edit_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/edit"), 20, t.onBrand, devicePixelRatioF())));
}

}  // namespace qirvane
