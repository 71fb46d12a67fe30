/*
 * Shows a staff member's approved and pending document requests as painted cards, and makes an
 * approved document when its card is opened. Two background reads fill ready_ and waiting_,
 * rebuild joins them into the rows of one model, and render chooses between the list and the empty
 * text. A tap or a key press reaches open, which starts the download task or shows a hint. The
 * task turns the request into a job, runs it, and marks the request used only after the job
 * reports a document. The screen may close meanwhile, so the task holds guarded pointers and
 * checks them again after waiting.
 */
#include "features/history/ready_docs_screen.h"

#include <stdexcept>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/pdf/pdf_records.h"
#include "core/pdf/pdf_share.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/approval_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/history/history_row.h"
#include "features/history/ready_docs_logic.h"
#include "features/common/documents/journal_pdf.h"
#include "features/common/documents/ledger_docs.h"
#include "features/common/documents/supplier_statement_pdf.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {
// Heights of whole rows. A card is painted 6 px inside its row at top and bottom, so a row of 84
// shows a card of 72 and two neighbouring cards stand 12 px apart.
constexpr int kReadyHeaderHeight = 40;
constexpr int kReadyCardHeight = 84;

// Reads one of the two lists, with the same two bound values in the same order for both queries.
// The ready query joins doc_gen_consumed and keeps the rows without a match, which drops the
// requests already used. It sorts by the time of decision; a pending request has none yet to sort
// by, so that list goes by creation time. The id breaks ties, so rows with equal times keep their
// order from one read to the next.
QList<db::ActionApproval> readyDocsRead(sqlite::Connection& c, const QString& business, const QString& user, bool ready) {
  return query::queryList<db::ActionApprovalsTable>(
      c,
      ready ? QStringLiteral("SELECT a.* FROM action_approvals a LEFT JOIN doc_gen_consumed d ON d.id = a.id WHERE a.business_id = ? "
                             "AND a.employee_id = ? AND a.action_type = 'document_generate' AND a.status = 'approved' AND "
                             "a.deleted_at IS NULL AND d.id IS NULL ORDER BY a.decided_at DESC, a.id DESC")
            : QStringLiteral("SELECT * FROM action_approvals WHERE business_id = ? AND employee_id = ? AND action_type = "
                             "'document_generate' AND status = 'pending' AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"),
      business, user);
}
}  // namespace

// ---- the card ----

ReadyDocDelegate::ReadyDocDelegate(const WatchedListModel<ReadyDocItem>* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QSize ReadyDocDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool header = model_->rowAt(index.row()).type == ReadyDocItem::Type::header;
  return {option.rect.width(), header ? kReadyHeaderHeight : kReadyCardHeight};
}

// Takes the rectangle of the whole row, not of the card, and insets it as paint does; the two
// insets must stay equal. The 46 px beside the text cover 34 before it (12 margin, 18 icon, 4 gap)
// and 8 after it, which leaves 4 spare. The font must be the one paint uses for the button, or the
// measured width no longer fits the text.
QRect ReadyDocDelegate::downloadRect(const QRect& rect) {
  const QRect card = rect.adjusted(0, 6, 0, -6);
  const int w = QFontMetrics(walletFont(13.5, 700)).horizontalAdvance(QStringLiteral("Download")) + 46;
  return {card.right() - 14 - w, card.center().y() - 18, w, 36};
}

void ReadyDocDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ReadyDocItem& item = model_->rowAt(index.row());
  const SkyTokens& t = sky();
  const qreal dpr = p->device()->devicePixelRatioF();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Headers carry no request, so they are finished here, before the request is dereferenced below.
  // This early return needs its own restore to match the save above.
  if (item.type == ReadyDocItem::Type::header) {
    QFont f = walletFont(11.5, 800);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    p->setFont(f);
    p->setPen(t.muted);
    p->drawText(option.rect.adjusted(4, 12, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, item.header.toUpper());
    p->restore();
    return;
  }
  // Safe to dereference because rebuild gives a request to each ready and waiting row.
  const db::ActionApproval& a = *item.request;
  const bool ready = item.type == ReadyDocItem::Type::ready;
  const QRect card = option.rect.adjusted(0, 6, 0, -6);
  QPainterPath path;
  // The half pixel inset puts the 1 px outline on pixel centres, so antialiasing does not smear it
  // over two pixels.
  path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  // Only a ready card lights up under the pointer, since a waiting one does nothing when tapped.
  p->fillPath(path, (option.state & QStyle::State_MouseOver) && ready ? t.fill : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
  const QColor tone = ready ? money().positive : (t.brightness == Brightness::dark ? QColor(0xFBBF24) : QColor(0xB45309));
  QColor tint = tone;
  tint.setAlphaF(0.14);
  const QRectF circle(card.left() + 14, card.center().y() - 19, 38, 38);
  p->setPen(Qt::NoPen);
  p->setBrush(tint);
  p->drawEllipse(circle);
  p->drawPixmap(QPointF(circle.center().x() - 10, circle.center().y() - 10),
                IconRegistry::pixmap(ready ? QStringLiteral("round/check") : QStringLiteral("outlined/hourglass_empty"), 20, tone, dpr));
  // No place elsewhere means that the ready list makes the document, so the card gets the Download
  // button. A ready kind made elsewhere gets a chevron, matching the hint that open shows for it.
  const bool madeHere = !readyDocPlace(a.targetTable());
  // The right limit of the two text lines. Each branch below moves it left of whatever it draws,
  // so long text is cut before it runs under the button, the chevron or the word.
  int right = card.right() - 14;
  if (ready && madeHere) {
    const QRect b = downloadRect(option.rect);
    QPainterPath bp;
    bp.addRoundedRect(QRectF(b), 12, 12);
    p->fillPath(bp, t.primary);
    p->drawPixmap(QPointF(b.left() + 12, b.center().y() - 9), IconRegistry::pixmap(QStringLiteral("round/download"), 18, t.onBrand, dpr));
    p->setFont(walletFont(13.5, 700));
    p->setPen(t.onBrand);
    p->drawText(b.adjusted(34, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Download"));
    right = b.left() - 10;
  } else if (ready) {
    p->drawPixmap(QPointF(card.right() - 34, card.center().y() - 10),
                  IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.muted, dpr));
    // The chevron starts 34 px from the edge, so stopping the text at 40 leaves a gap of 6.
    right = card.right() - 40;
  } else {
    QFont wf = walletFont(12, 500);
    p->setFont(wf);
    p->setPen(t.muted);
    const int ww = QFontMetrics(wf).horizontalAdvance(QStringLiteral("Waiting")) + 4;
    p->drawText(QRect(card.right() - 14 - ww, card.top(), ww, card.height()), Qt::AlignRight | Qt::AlignVCenter,
                QStringLiteral("Waiting"));
    // This is the 14 px margin, the width of the word and a gap of 10.
    right = card.right() - 24 - ww;
  }
  // The text starts after the 14 px margin, the 38 px circle and a gap of 12, which makes 64.
  const int x = card.left() + 64;
  // The floor of 40 keeps the width positive for eliding when the window is very narrow.
  const int w = std::max(40, right - x);
  QFont tf = walletFont(14.5, 700);
  p->setFont(tf);
  p->setPen(t.ink);
  p->drawText(QRect(x, card.top() + 14, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(tf).elidedText(readyDocLabel(currentStrings(), a.targetTable()), Qt::ElideRight, w));
  QFont sf = walletFont(12.5, 400);
  p->setFont(sf);
  p->setPen(t.muted);
  p->drawText(QRect(x, card.top() + 38, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(sf).elidedText(a.summary().value_or(QString()), Qt::ElideRight, w));
  p->restore();
}

// ---- the screen ----

ReadyDocumentsScreen::ReadyDocumentsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ReadyDocumentsScreen"));
  paintCanvas(this);
  // The ids are read once, here. Without a database, a business or a user they stay empty; then no
  // watch is started below and render shows neither the list nor the empty text.
  if (historyHasDb(container)) {
    businessId_ = container.read(activeBusinessIdProvider).value().value_or(QString());
    userId_ = currentUserId().value_or(QString());
  }
  bar_ = new WalletAppBar(this);
  empty_ = new QWidget(this);
  auto* el = new QVBoxLayout(empty_);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyIcon_);
  emptyTitle_ = new QLabel(empty_);
  emptyTitle_->setObjectName(QStringLiteral("readyEmpty"));
  emptyTitle_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyTitle_);
  emptyHint_ = new QLabel(empty_);
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setWordWrap(true);
  el->addWidget(emptyHint_);
  el->addStretch(2);

  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("readyList"));
  // Rows are told apart by key: the request id for a card, and a fixed text starting with # for a
  // header. The model supplies no role data, because the delegate reads the item itself through
  // rowAt.
  model_ = new WatchedListModel<ReadyDocItem>(
      nullptr, [](const ReadyDocItem& i) { return i.key; }, [](const ReadyDocItem&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  list_->setItemDelegate(new ReadyDocDelegate(model_, list_));
  // An item view gets its mouse events on the viewport, so the filter has to sit there and not on
  // the list.
  list_->viewport()->installEventFilter(this);
  // A click is taken where the pointer let go; a ready document's row opened by the keys
  // opens it as a click does.
  connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    // Mouse releases are already handled in eventFilter. Without this check a mouse click would
    // open the same document twice.
    if (!rowOpenedByKeys() || !index.isValid() || index.row() >= model_->rowCount()) return;
    // A copy, so the key passed to open stays valid even if the rows are replaced meanwhile.
    const ReadyDocItem item = model_->rowAt(index.row());
    if (item.type == ReadyDocItem::Type::ready) open(item.key);
  });

  auto* column = new QWidget(this);
  column->setMaximumWidth(900);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 4, 16, 0);
  // The empty text and the list share the column with equal stretch. render never shows both, so
  // the visible one gets the full height.
  cl->addWidget(empty_, 1);
  cl->addWidget(list_, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(centredBody(this, column), 1);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  if (!businessId_.isEmpty() && !userId_.isEmpty()) {
    AppDb& db = container.read(dbProvider);
    // Copies for the read functions, which run in the background and so must not reach into the
    // screen's members.
    const QString biz = businessId_, user = userId_;
    auto ready = db.watchInBackground<QList<db::ActionApproval>>(
        [biz, user](sqlite::Connection& c) { return readyDocsRead(c, biz, user, true); });
    // Each watch replaces only its own list and then rebuilds from both, so the two may answer in
    // any order and any number of times.
    ready->listen(this, [this](const QList<db::ActionApproval>& rows) {
      ready_ = rows;
      readyLoaded_ = true;
      rebuild();
    });
    auto waiting = db.watchInBackground<QList<db::ActionApproval>>(
        [biz, user](sqlite::Connection& c) { return readyDocsRead(c, biz, user, false); });
    waiting->listen(this, [this](const QList<db::ActionApproval>& rows) {
      waiting_ = rows;
      waitingLoaded_ = true;
      rebuild();
    });
    // Kept as members so that the watches are held for as long as the screen lives.
    readyWatch_ = ready;
    waitingWatch_ = waiting;
  }
  // Needed even when no watch was started, since otherwise nothing here would ask for the first
  // render.
  scheduleRender();
}

ReadyDocumentsScreen::~ReadyDocumentsScreen() = default;

// Builds the rows from the latest answer of both reads. A header is added only when its section
// has cards, so zero rows means no requests at all, which render relies on. Two ready requests and
// none waiting give three rows: one header and two cards.
void ReadyDocumentsScreen::rebuild() {
  QList<ReadyDocItem> items;
  if (!ready_.isEmpty()) items.append({ReadyDocItem::Type::header, QStringLiteral("#ready"), QStringLiteral("Ready to download"), {}});
  for (const auto& a : ready_) items.append({ReadyDocItem::Type::ready, a.id(), {}, a});
  if (!waiting_.isEmpty())
    items.append({ReadyDocItem::Type::header, QStringLiteral("#waiting"), QStringLiteral("Waiting for approval"), {}});
  for (const auto& a : waiting_) items.append({ReadyDocItem::Type::waiting, a.id(), {}, a});
  model_->setRows(items);
  list_->viewport()->update();
  // The change may have emptied or filled the list, and only render switches between the list and
  // the empty text.
  scheduleRender();
}

// Searches the ready list alone, so the id of a waiting request, or of one that has since left the
// list, finds nothing. The result is a copy that later refreshes do not touch.
std::optional<db::ActionApproval> ReadyDocumentsScreen::readyOf(const QString& id) const {
  for (const auto& a : ready_)
    if (a.id() == id) return a;
  return std::nullopt;
}

// Asks whether the text would show if the screen were shown, so the answer is right even while the
// screen itself is hidden.
QString ReadyDocumentsScreen::emptyText() const { return empty_->isVisibleTo(this) ? emptyTitle_->text() : QString(); }

// Looks the request up again by id, so a tap on a row that has just left the ready list does
// nothing.
void ReadyDocumentsScreen::open(const QString& requestId) {
  const auto a = readyOf(requestId);
  if (!a) return;
  if (!readyDocPlace(a->targetTable())) {
    download(requestId);
    return;
  }
  const QString kind = a->targetTable();
  // The screen and the kind go in as parameters, not captures: parameters are copied into the
  // coroutine's own frame, while captures would die with the temporary lambda once it is
  // suspended.
  spawn(
      [](QPointer<ReadyDocumentsScreen> self, QString k) -> QCoro::Task<> {
        if (!self) co_return;
        auto asking = confirmDialog(self, readyDocHint(k), QStringLiteral("Approved"), QStringLiteral("OK"), QString());
        co_await asking;
      }(this, kind),
      this, QStringLiteral("ready document hint"));
}

namespace {

// The work is held as a function and not as a running task, so nothing starts until the caller has
// counted the download and entered its try block. The result says whether a document was made.
struct ReadyDocJob {
  QString title;
  std::function<QCoro::Task<bool>()> task;
};

// Adapts a task without a result to the job's form. Finishing normally counts as made; an
// exception passes through to the caller, which counts it as not made.
QCoro::Task<bool> readyDocVoid(QCoro::Task<> task) {
  co_await task;
  co_return true;
}

// Runs a maker looked up by kind and passes on its own verdict. The arguments are taken by value
// so they live in the coroutine's frame until the maker is done.
QCoro::Task<bool> readyDocMake(ReadyDocMaker maker, QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                               db::ActionApproval a) {
  if (!screen || !container) co_return false;
  auto making = maker(screen, *container, a);
  const bool made = co_await making;
  co_return made;
}

}  // namespace

// Works in three steps: gather the records for the kind, run the job, mark the request used. A
// missing or deleted record ends the task during the first step, so the request stays ready. The
// request comes by value because ready_ can be replaced while the document is being made.
QCoro::Task<> readyDocDownloadTask(QPointer<ReadyDocumentsScreen> self, db::ActionApproval a) {
  if (!self || !self->container_) co_return;
  QPointer<ProviderContainer> container = self->container_;
  ProviderContainer& c = *container;
  AppDb& db = c.read(dbProvider);
  QString currency = query::scalar<QString>(db.connection(), QStringLiteral("SELECT currency FROM businesses WHERE id = ?"),
                                            a.businessId());
  if (currency.isEmpty()) currency = QStringLiteral("PKR");
  const QString kind = a.targetTable();
  const QString target = a.targetRowId();
  const QString biz = a.businessId();
  // The jobs below capture this guarded pointer and the container's, not raw ones, because the
  // screen can be closed before they finish.
  QPointer<QWidget> screen(self.data());
  std::optional<ReadyDocJob> job;
  Phase1Queries q(db);
  if (kind == u"invoice") {
    // For an invoice the target is an entry. The walk goes from the entry to its khata and on to
    // the party, and a gap at any step ends the task.
    const auto entry = q.getEntry(target);
    if (!entry) co_return;
    const auto khata = q.getKhata(entry->khataId());
    if (!khata) co_return;
    const auto party = q.getParty(khata->partyId());
    if (!party) co_return;
    const auto principal = RedesignHomeQueries(db).principalGaveEntry(khata->id());
    const pdf::PresentContext ctx = ledgerPresentContext(self);
    const pdf::DocEnv env = ledgerDocEnv(db, biz, currency);
    // The data is loaded here and captured by value, so the job prints the state of this moment.
    const pdf::KhataDocData data = pdf::loadKhataDocData(db.connection(), khata->id(), Clock::current().now());
    pdf::DocParty docParty;
    docParty.id = party->id();
    docParty.name = party->name();
    const QString title = entry->type() == u"received" ? QStringLiteral("Creating receipt") : QStringLiteral("Creating invoice");
    // When the requested entry is the khata's principal entry, the invoice for the whole sale is
    // made. Any other entry, such as a later one of type received, gets a document of its own with
    // the khata's balance.
    if (principal && principal->id() == entry->id()) {
      job = ReadyDocJob{title, [ctx, env, data, docParty] { return readyDocVoid(pdf::shareSaleInvoicePdf(ctx, env, data, docParty)); }};
    } else {
      const pdf::DocEntry de = pdf::docEntryOf(*entry);
      const qint64 balance = khata->balancePaisa();
      job = ReadyDocJob{title, [ctx, env, balance, de, data, docParty] {
                          return readyDocVoid(pdf::shareEntryInvoicePdf(ctx, env, balance, de, data, docParty));
                        }};
    }
  } else if (kind == u"statement_khata") {
    // Here the target is a khata, and the party is found through it.
    const auto khata = q.getKhata(target);
    if (!khata) co_return;
    const auto party = pdf::loadDocParty(db.connection(), khata->partyId());
    if (!party) co_return;
    const pdf::PresentContext ctx = ledgerPresentContext(self);
    const pdf::DocEnv env = ledgerDocEnv(db, biz, currency);
    const pdf::KhataDocData data = pdf::loadKhataDocData(db.connection(), khata->id(), Clock::current().now());
    const pdf::DocParty docParty = *party;
    job = ReadyDocJob{QStringLiteral("Creating statement"),
                      [ctx, env, data, docParty] { return readyDocVoid(pdf::shareStatementPdf(ctx, env, data, docParty)); }};
  } else if (kind == u"statement_person") {
    // Here the target is a party, and its khatas are loaded one by one into a single statement.
    // This share call returns its own result, so it is not wrapped in readyDocVoid like the
    // others.
    const auto party = pdf::loadDocParty(db.connection(), target);
    if (!party) co_return;
    const pdf::PresentContext ctx = ledgerPresentContext(self);
    const pdf::DocEnv env = ledgerDocEnv(db, biz, currency);
    QList<pdf::KhataDocData> khatas;
    for (const QString& id : pdf::loadPartyKhataIds(db.connection(), target))
      khatas << pdf::loadKhataDocData(db.connection(), id, Clock::current().now());
    const pdf::DocParty docParty = *party;
    // False when the party has nothing to print: then no document was made.
    job = ReadyDocJob{QStringLiteral("Creating statement"),
                      [ctx, env, khatas, docParty] { return pdf::sharePartyStatementPdf(ctx, env, khatas, docParty); }};
  } else if (kind == u"statement_wallet") {
    const auto wallet = c.read(walletRepoProvider).getWallet(target);
    // The lookup can return a deleted wallet, so the deletion mark is checked separately.
    if (!wallet || wallet->deletedAt()) co_return;
    const db::Wallet w = *wallet;
    job = ReadyDocJob{QStringLiteral("Creating statement"), [screen, container, w] {
                        return readyDocVoid(shareWalletStatement(screen, container, w, WalletTxFilter{}, std::nullopt, false));
                      }};
  } else if (kind == u"statement_wallets") {
    // Covers the business's live wallets in their set order. The request's target plays no part
    // for this kind.
    const QList<db::Wallet> wallets = query::queryList<db::WalletsTable>(
        db.connection(), QStringLiteral("SELECT * FROM wallets WHERE business_id = ? AND deleted_at IS NULL ORDER BY position"), biz);
    if (wallets.isEmpty()) co_return;
    job = ReadyDocJob{QStringLiteral("Creating statement"), [screen, container, wallets] {
                        return readyDocVoid(shareWalletsStatement(screen, container, wallets, WalletTxFilter{}, std::nullopt, false));
                      }};
  } else if (kind == u"statement_supplier") {
    const auto party = q.getParty(target);
    if (!party || party->deletedAt()) co_return;
    const db::Party p = *party;
    job = ReadyDocJob{QStringLiteral("Creating statement"), [screen, container, currency, p] {
                        return readyDocVoid(shareSupplierStatementPdf(container, screen, currency, p, false, std::nullopt, std::nullopt));
                      }};
  } else if (kind == u"roznamcha") {
    // Falls back to today when neither the summary nor the target gives a day, so the day book
    // always has one.
    const QDate day = readyDocDay(a.summary(), target).value_or(Clock::current().now().date());
    job = ReadyDocJob{QStringLiteral("Day Book"), [screen, container, biz, currency, day] {
                        return readyDocVoid(shareRoznamchaPdf(screen, container, biz, currency, day));
                      }};
  } else if (kind == u"expense_report" || kind == u"stock_report" || kind == u"buy_list") {
    // These kinds are made by functions registered under the kind's name. An unregistered kind
    // yields an empty maker; the user is told, and the request is left as it was.
    const ReadyDocMaker maker = c.read(readyDocMakersProvider).byKind.value(kind);
    if (!maker) {
      SnackOptions o;
      o.error = true;
      showSnack(self, currentStrings()[Txt::docGenUnavailableBody], o);
      co_return;
    }
    job = ReadyDocJob{kind == u"expense_report" ? currentStrings()[Txt::expenseReport]
                      : kind == u"stock_report" ? QStringLiteral("Stock Report")
                                                : QStringLiteral("What to buy"),
                      [screen, container, maker, a] { return readyDocMake(maker, screen, container, a); }};
  }
  // A kind that no branch above knows leaves the job empty and ends here, with the request still
  // ready.
  if (!job || !self) co_return;
  // Raised before the first wait and lowered after the catch blocks, so a failure cannot leave the
  // count too high. The tests wait on it.
  ++self->running_;
  bool made = false;
  try {
    // The day book and the account statements show their own progress.
    if (kind == u"roznamcha" || kind.startsWith(u"statement_wallet") || kind == u"statement_supplier") {
      auto running = job->task();
      made = co_await running;
    } else {
      auto running = runWithProgress<bool>(self, job->task, job->title, true, QStringList{});
      made = co_await running;
    }
  } catch (const std::exception& e) {
    // The request stays ready for another try; the user learns that this one failed.
    made = false;
    // The screen may have been closed during the wait; then there is nowhere to show the failure.
    if (self) showFailure(self, e, QStringLiteral("making a ready document"));
  } catch (...) {
    made = false;
    if (self) showFailure(self, std::runtime_error("unknown failure"), QStringLiteral("making a ready document"));
  }
  if (self) --self->running_;
  // Used only when a document was made: a request whose record gives nothing to print stays
  // ready. One deleted while the document was made is said to be gone.
  if (!made || !container) co_return;
  try {
    // Goes through the container and not the screen, so a request whose document was made is
    // marked used even if the user has left the screen.
    container->read(approvalRepoProvider).consumeDocGen(a.id());
  } catch (const std::exception& e) {
    if (self) showFailure(self, e, QStringLiteral("marking a ready document used"));
  }
}

// Repeats the checks of open because it can also be called directly: an id that is not ready, or a
// kind made elsewhere, does nothing.
void ReadyDocumentsScreen::download(const QString& requestId) {
  const auto a = readyOf(requestId);
  if (!a || readyDocPlace(a->targetTable())) return;
  spawn(readyDocDownloadTask(this, *a), this, QStringLiteral("ready document"));
}

// Opens the ready card under the pointer on release. The whole card reacts, not only the Download
// button; headers and waiting cards do not. The event then goes on to the base class.
bool ReadyDocumentsScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == list_->viewport() && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    const QModelIndex index = list_->indexAt(me->position().toPoint());
    if (index.isValid()) {
      const ReadyDocItem item = model_->rowAt(index.row());
      if (item.type == ReadyDocItem::Type::ready) open(item.key);
    }
  }
  return Screen::eventFilter(o, e);
}

// Settles what is visible and renews the colours and fonts, so it can run after any change of
// data, language or theme.
void ReadyDocumentsScreen::render() {
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(QStringLiteral("Ready to download"));
  const bool shown = !businessId_.isEmpty() && !userId_.isEmpty();
  const bool none = model_->rowCount() == 0;
  // The empty text waits for both reads. If the ready read answers with no rows while the waiting
  // one is still out, neither widget shows, so the message does not flash up before waiting
  // requests arrive.
  empty_->setVisible(shown && none && loaded());
  list_->setVisible(shown && !none);
  emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/download_done"), 48, t.muted, devicePixelRatioF()));
  emptyTitle_->setText(QStringLiteral("No documents waiting."));
  emptyTitle_->setFont(walletFont(15, 700));
  emptyHint_->setText(QStringLiteral("Approved documents show up here to download."));
  emptyHint_->setFont(walletFont(13, 500));
  QPalette mp = emptyHint_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  emptyHint_->setPalette(mp);
  // The cards take their colours and labels at paint time, so a change of theme or language
  // reaches them only through a repaint.
  list_->viewport()->update();
}

void registerReadyDocumentsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ReadyDocumentsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new ReadyDocumentsScreen(c, parent); });
}

}  // namespace qirvane
