/*
 * Draws one wallet transaction, called a leg below, as a detail page and starts the edit or delete
 * of the record behind it. The constructor builds the fixed widgets and sends changes of language,
 * viewer, wallets and the leg itself to scheduleRender(). render() checks permission, calls load()
 * to fill tx_, other_ and source_, then builds the cards and sets canEdit_ and canDelete_. edit()
 * and remove() rely on those members, so they act on what the last render left there. Deleting
 * runs as a coroutine that asks first, writes through the repository matching the leg's source,
 * and leaves the page on success.
 */
#include "features/wallets/wallet_tx_detail_screen.h"

#include "core/hooks/entry_form_seam.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/employee_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/wallet_ops.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "db/tables/employee_txns.h"
#include "db/tables/employees.h"
#include "features/common/people/employee_doors.h"
#include "features/common/money/investor_doors.h"
#include "db/tables/investor_txns.h"
#include "db/tables/investors.h"
#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/money_changed_note.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/supplier_pay_logic.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using db::Wallet;
using db::WalletTransaction;

namespace {

// Splits the legs in two groups: those changed directly as wallet rows, and those changed through
// the record that produced them. render(), edit() and removeTask() must agree on this split, so
// they ask here.
bool manualKind(const QString& source) { return walletTxDeletable(source); }

// The table whose edit log records a change of the leg's amount.
QString logTableFor(const QString& source) {
  // Built once, on the first call. A source not listed falls back to wallet_transactions, which
  // fits the id render() passes along: the source id, or the leg's own id when it has none.
  static const QHash<QString, QString> tables{{QStringLiteral("supplier_payment"), QStringLiteral("supplier_payments")},
                                              {QStringLiteral("expense"), QStringLiteral("expenses")},
                                              {QStringLiteral("entry"), QStringLiteral("entries")},
                                              {QStringLiteral("employee"), QStringLiteral("employee_txns")},
                                              {QStringLiteral("investor"), QStringLiteral("investor_txns")},
                                              {QStringLiteral("loan"), QStringLiteral("loan_txns")}};
  return tables.value(source, QStringLiteral("wallet_transactions"));
}

// Looks a text up by its string key instead of a Txt value. Callers that give no fallback pass an
// empty string on.
QString txKeyed(const Strings& s, const char* key, const QString& fallback = {}) {
  return textOr(s.extraTexts(), QString::fromLatin1(key), fallback);
}

SnackOptions txErrorSnack() { return SnackOptions{std::nullopt, true, {}}; }

// Trashed rows are returned too, since the query does not filter on deleted_at. load() tests
// deletedAt() itself.
std::optional<WalletTransaction> txById(AppDb& db, const QString& id) {
  return query::queryOne<db::WalletTransactionsTable>(
      db.connection(), QStringLiteral("SELECT * FROM wallet_transactions WHERE id = ? LIMIT 1"), id);
}

// The user's own note of a leg (a khata leg's note carries the party and khata first).
std::optional<QString> shownNote(const WalletTransaction& tx) {
  // Trimmed before the test for empty, so a note of blanks counts as no note and gets no row.
  QString note = tx.note().value_or(QString()).trimmed();
  if (tx.source() == u"entry") {
    const EntryLegNoteParts parts = entryLegNoteParts(note);
    // The shorter note is taken only when the parser found a khata number. Otherwise the text is
    // not in the generated form and is shown whole. A leg note holding just the khata part ends up
    // empty and yields nothing.
    if (parts.khataNo) note = parts.note.value_or(QString()).trimmed();
  }
  if (note.isEmpty()) return std::nullopt;
  return note;
}

// One other leg of a split payment, as a pill: the account's name, cut with an
// ellipsis when the row is too narrow, its masked number always whole after it, the
// leg's amount when amounts may be shown, then a small chevron.
class SplitLegPill : public QAbstractButton {
 public:
  SplitLegPill(QString name, QString tail, QString amount, QWidget* parent)
      : QAbstractButton(parent), name_(std::move(name)), tail_(std::move(tail)), amount_(std::move(amount)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() draws the three pieces itself, so the joined text is not painted. It serves as
    // the button's text and as its accessible name, for example "Cash 500" when there is no masked
    // number.
    QStringList parts{name_};
    if (!tail_.isEmpty()) parts << tail_;
    if (!amount_.isEmpty()) parts << amount_;
    setText(parts.join(QLatin1Char(' ')));
    setAccessibleName(text());
    // Maximum makes sizeHint() the upper limit: the pill may shrink towards minimumSizeHint() in a
    // narrow row but does not grow past its content.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    // Must add up the same parts paintEvent() lays out. With a name 60 wide, a tail of 30 and an
    // amount of 50 this is 28 + 60 + 16 + 8, then 34 and 58 more, so 204 in all.
    qreal w = kPad * 2 + controls::textWidth(name_, nameFont()) + kChevron + kGap;
    if (!tail_.isEmpty()) w += kTailGap + controls::textWidth(tail_, nameFont());
    if (!amount_.isEmpty()) w += kGap + controls::textWidth(amount_, amountFont());
    // The 2 extra pixels pay for the one pixel paintEvent() adds to the tail and one to the
    // amount. In the example above the width is 206, and the name is left exactly its 60.
    return {int(std::ceil(w)) + 2, kHeight};
  }
  // Far below the full width on purpose of layout: 72 by 36, which lets the name be cut instead of
  // forcing the row wider.
  QSize minimumSizeHint() const override { return {kHeight * 2, kHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1 pixel outline on pixel centres and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? t.primary : t.line, 1));
    p.setBrush(isDown() ? controls::withAlpha(t.primary, 0.10) : t.card);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // Layout runs from the right edge inwards, and right marks the end of the space still free.
    // Chevron and amount take their full width first, so a shortage of room falls on the name.
    qreal right = width() - kPad;
    const QRectF chevron(right - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron);
    IconRegistry::paint(&p, chevron, QStringLiteral("round/chevron_right"), kChevron, t.muted);
    right = chevron.left() - kGap;
    if (!amount_.isEmpty()) {
      // One pixel more than measured, so rounding does not cut the last digit.
      const qreal aw = controls::textWidth(amount_, amountFont()) + 1;
      controls::drawText(&p, QRectF(right - aw, 0, aw, height()), amount_, amountFont(), t.ink);
      right -= aw + kGap;
    }
    const qreal tw = tail_.isEmpty() ? 0 : controls::textWidth(tail_, nameFont()) + 1;
    // The name gets what remains after the left padding, the tail and its gap. Clamped at 0,
    // because a very narrow pill would otherwise give a negative width.
    const qreal nameW = std::max<qreal>(0, right - kPad - (tail_.isEmpty() ? 0 : tw + kTailGap));
    // The width the name really fills, which places the tail directly behind a short name. With
    // nameW 100 and a text 40 wide the tail starts at 14 + 41 + 4 = 59, not at the far end.
    const qreal shownName = std::min(nameW, controls::textWidth(name_, nameFont()) + 1);
    controls::drawText(&p, QRectF(kPad, 0, nameW, height()), name_, nameFont(), t.ink);
    if (!tail_.isEmpty()) controls::drawText(&p, QRectF(kPad + shownName + kTailGap, 0, tw, height()), tail_, nameFont(), t.muted);
  }

 private:
  static QFont nameFont() { return controls::fontPx(13, 600); }
  static QFont amountFont() { return controls::fontPx(13, 700); }
  static constexpr int kHeight = 36;
  static constexpr qreal kPad = 14;
  static constexpr qreal kGap = 8;
  static constexpr qreal kTailGap = 4;
  static constexpr qreal kChevron = 16;
  QString name_;
  QString tail_;
  QString amount_;
};

}  // namespace

// Builds the parts that live as long as the screen: app bar, message, scroll area and action bar.
// Everything inside bodyLayout_ is made anew by render().
WalletTxDetailScreen::WalletTxDetailScreen(ProviderContainer& container, QString walletId, QString txId,
                                           QWidget* parent)
    : Screen(parent), container_(&container), walletId_(std::move(walletId)), txId_(std::move(txId)) {
  setObjectName(QStringLiteral("WalletTxDetailScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("walletTxMessage"));
  message_->setAlignment(Qt::AlignCenter);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_ = new QWidget;
  body_->setMaximumWidth(760);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(16, 8, 16, 16);
  bodyLayout_->setSpacing(10);
  scroll_->setWidget(centredBody(scroll_, body_));
  actionsBar_ = new QWidget(this);
  auto* al = new QHBoxLayout(actionsBar_);
  al->setContentsMargins(16, 8, 16, 16);
  al->setSpacing(11);
  delete_ = new QPushButton(actionsBar_);
  delete_->setObjectName(QStringLiteral("walletTxDelete"));
  delete_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  edit_ = new QPushButton(actionsBar_);
  edit_->setObjectName(QStringLiteral("walletTxEdit"));
  edit_->setProperty("qirvaneButton", QStringLiteral("filled"));
  for (QPushButton* b : {delete_, edit_}) {
    b->setMinimumHeight(52);
    // Ignored width together with equal stretch gives both buttons the same share whatever their
    // text length. When render() hides one of them, the other takes the full row.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    al->addWidget(b, 1);
  }
  connect(delete_, &QPushButton::clicked, this, &WalletTxDetailScreen::remove);
  connect(edit_, &QPushButton::clicked, this, &WalletTxDetailScreen::edit);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The message and the scroll area both stretch because they stand in for each other: render()
  // shows one and hides the other.
  l->addWidget(message_, 1);
  l->addWidget(scroll_, 1);
  l->addWidget(actionsBar_);

  // The listeners schedule a redraw and do not touch widgets themselves, so render() stays the
  // single place that decides what is shown.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) { scheduleRender(); });
  container.listen(walletsProvider, this, [this](AsyncCell<QList<Wallet>>&) { scheduleRender(); }, true);
  // Any change of the wallet legs (an edit elsewhere, a delete) redraws the screen.
  auto watch = container.read(walletRepoProvider).watchTransaction(txId_);
  watch->listen(this, [this](const std::optional<WalletTransaction>&) { scheduleRender(); });
  // Keeps hold of the watch after the constructor ends; the local handle is gone by then.
  watchKeep_ = watch;
  // The first drawing does not wait for one of the listeners to fire.
  scheduleRender();
}

// Finds the record a leg came from and the place to open it. found is set only after the record
// and any owner it names proved live and the checks for that source passed. Each early return
// comes before the first field is filled, so a refusal hands back an untouched result and the
// caller cannot tell "deleted" from "not allowed".
WalletTxSource WalletTxDetailScreen::lookup(const WalletTransaction& tx) const {
  WalletTxSource out;
  // A leg without a source id has no record to look for.
  if (!container_ || !tx.sourceId()) return out;
  const QString sid = *tx.sourceId();
  AppDb& db = container_->read(dbProvider);
  auto& c = db.connection();
  const WalletViewer& v = walletViewerOf(*container_);
  const QString src = tx.source();
  if (src == u"entry") {
    struct Row {
      QString khataId, partyId, partyName, prefix, suffix;
      qint64 no = 0;
    };
    // Inner joins make the whole chain a condition: if the entry, its khata or the party is
    // missing or trashed, no row comes back and the leg counts as having no reachable record.
    const auto rows = query::queryMapped<Row>(
        c,
        QStringLiteral("SELECT k.id, p.id, p.name, k.khata_no_prefix, k.khata_no_suffix, k.khata_no FROM entries e JOIN "
                       "khatas k ON k.id = e.khata_id AND k.deleted_at IS NULL JOIN parties p ON p.id = k.party_id AND "
                       "p.deleted_at IS NULL WHERE e.id = ? AND e.deleted_at IS NULL LIMIT 1"),
        [](const sqlite::Statement& s) {
          return Row{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.i64(5)};
        },
        sid);
    if (rows.isEmpty()) return out;
    const Row& r = rows.first();
    // When the provider names a user, the viewer is limited to parties assigned to that user.
    // Without this test the title would show a party's name outside that limit.
    if (const auto scope = container_->read(assignedFilterUserIdProvider)) {
      const qint64 assigned = query::scalar<qint64>(
          c, QStringLiteral("SELECT COUNT(*) FROM party_assignments WHERE party_id = ? AND assigned_user_id = ? AND "
                            "deleted_at IS NULL"),
          r.partyId, *scope);
      if (assigned == 0) return out;
    }
    out.found = true;
    out.ownerId = r.khataId;
    // Reads as "#", the khata number label, a middle dot and the party's name. An empty prefix or
    // suffix is passed on as no value.
    out.title = QStringLiteral("#") +
                khataNoLabel(r.prefix.isEmpty() ? std::nullopt : std::optional<QString>(r.prefix), r.no,
                             r.suffix.isEmpty() ? std::nullopt : std::optional<QString>(r.suffix)) +
                QStringLiteral(" \u00B7 ") + r.partyName;
    out.linkTo = focusLocation(QStringLiteral("/ledger/") + r.khataId, sid, QStringLiteral("entry"));
  } else if (src == u"supplier_payment") {
    // Both the suppliers switch and the permission must be on before anything is read.
    if (!AppConfigRepo::notifiers().suppliersEnabled.value() || !v.hasPerm(QStringLiteral("view_suppliers"))) return out;
    // The second column reports whether the party id is NULL, because the id alone is read as
    // plain text. NULL is a valid case here, a payment with no supplier, and differs from the
    // empty list, which means the payment is gone.
    const auto party = query::queryMapped<std::pair<QString, bool>>(
        c,
        QStringLiteral("SELECT supplier_party_id, supplier_party_id IS NULL FROM supplier_payments WHERE id = ? AND "
                       "deleted_at IS NULL LIMIT 1"),
        [](const sqlite::Statement& s) { return std::make_pair(s.text(0), s.i64(1) != 0); }, sid);
    if (party.isEmpty()) return out;
    // A named supplier must still exist. Without one, partyId stays unset, and that is how
    // render() picks the Bazaar label and edit() the bazaar route.
    if (!party.first().second) {
      const auto name = query::scalarOpt<QString>(
          c, QStringLiteral("SELECT name FROM parties WHERE id = ? AND deleted_at IS NULL"), party.first().first);
      if (!name) return out;
      out.title = *name;
      out.partyId = party.first().first;
      out.linkTo = QStringLiteral("/supplier/") + party.first().first + QStringLiteral("?pay=") + sid;
    } else {
      out.linkTo = QStringLiteral("/suppliers/bazaar");
    }
    out.found = true;
  } else if (src == u"employee") {
    const auto txn = query::queryOne<db::EmployeeTxnsTable>(
        c, QStringLiteral("SELECT * FROM employee_txns WHERE id = ? AND deleted_at IS NULL LIMIT 1"), sid);
    // The line can outlive its employee, so the owner is checked as well; a link to a deleted
    // employee would lead nowhere.
    if (!txn || !query::scalarOpt<QString>(c, QStringLiteral("SELECT id FROM employees WHERE id = ? AND deleted_at IS NULL"),
                                           txn->employeeId()))
      return out;
    out.found = true;
    out.ownerId = txn->employeeId();
    out.lineKind = txn->kind();
    // For employee e1 and line t9 this gives /employee/e1?txn=t9.
    out.linkTo = QStringLiteral("/employee/") + txn->employeeId() + QStringLiteral("?txn=") + sid;
  } else if (src == u"investor") {
    const auto txn = query::queryOne<db::InvestorTxnsTable>(
        c, QStringLiteral("SELECT * FROM investor_txns WHERE id = ? AND deleted_at IS NULL LIMIT 1"), sid);
    if (!txn || !query::scalarOpt<QString>(c, QStringLiteral("SELECT id FROM investors WHERE id = ? AND deleted_at IS NULL"),
                                           txn->investorId()))
      return out;
    out.found = true;
    out.ownerId = txn->investorId();
    // The kind is stored as the record's own text. edit() uses it only for loans; for staff and
    // investors it reads the kind from the fresh row.
    out.lineKind = txn->kind();
    out.linkTo = QStringLiteral("/tools/investor/") + txn->investorId();
  } else if (src == u"loan") {
    // Checked before the query, so a viewer without this right gets the same answer as for a
    // deleted loan line.
    if (!v.hasPerm(QStringLiteral("view_loans"))) return out;
    const auto txn = query::queryOne<db::LoanTxnsTable>(
        c, QStringLiteral("SELECT * FROM loan_txns WHERE id = ? AND deleted_at IS NULL LIMIT 1"), sid);
    if (!txn || !query::scalarOpt<QString>(c, QStringLiteral("SELECT id FROM loan_people WHERE id = ? AND deleted_at IS NULL"),
                                           txn->loanPersonId()))
      return out;
    out.found = true;
    out.ownerId = txn->loanPersonId();
    out.lineKind = txn->kind();
    out.linkTo = QStringLiteral("/loan/") + txn->loanPersonId() + QStringLiteral("/line/") + sid;
  }
  // Sources without a branch above, expenses among them, arrive here with found still false.
  // render() judges an expense by its own link instead.
  return out;
}

// Reads the leg, the other side of a transfer and, once, the source record. Afterwards tx_ is
// either a live leg or empty, and the callers test nothing else.
void WalletTxDetailScreen::load() {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  // Set even when no row is found: it lets render() word an empty tx_ as a deleted entry instead
  // of leaving the message blank.
  answered_ = true;
  tx_ = txById(db, txId_);
  other_.reset();
  // A trashed leg is treated like a missing one. Returning here leaves sourceLoaded_ as it was, so
  // a leg that is live at a later load still gets its lookup.
  if (!tx_ || tx_->deletedAt()) {
    tx_.reset();
    return;
  }
  // The two legs of a transfer share the pair id, and excluding the own id leaves the other one.
  // The swap below changes tx_ but not txId_, so it is repeated at each load, and edit and delete
  // then act on the leg in the user's wallet.
  if (tx_->transferPairId()) {
    other_ = query::queryOne<db::WalletTransactionsTable>(
        db.connection(),
        QStringLiteral("SELECT * FROM wallet_transactions WHERE transfer_pair_id = ? AND id != ? LIMIT 1"),
        *tx_->transferPairId(), tx_->id());
    // This leg is always the one in the wallet the user came from.
    if (other_ && tx_->walletId() != walletId_ && other_->walletId() == walletId_) std::swap(*tx_, *other_);
  }
  // Done at the first load that finds a live leg, and after the swap, so it sees the leg on
  // display. Later redraws reuse source_; removeTask() reads employee, investor and loan lines
  // again before it deletes them.
  if (!sourceLoaded_) {
    source_ = lookup(*tx_);
    sourceLoaded_ = true;
  }
}

// Throws away the body and builds it again from current data, so no widget or flag from the
// previous state survives. The order matters: permission first, then load(), then the cards, and
// last the action flags, which depend on the links worked out for the rows.
void WalletTxDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  paintCanvas(this);
  bar_->retheme();
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  // takeAt() hands over the layout item, which has to be deleted here, but it leaves the widget
  // alone. deleteLater() keeps that widget alive until control is back in the event loop.
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  rows_.clear();
  pills_.clear();
  splitTotal_.clear();
  amountText_.clear();
  directionText_.clear();
  // Cleared before the early returns below. A screen that shows only a message therefore leaves
  // edit() and remove() refusing, even if tx_ still holds a leg from an earlier render.
  canEdit_ = canDelete_ = false;
  const WalletViewer& v = walletViewerOf(*container_);
  // Comes before load(), so nothing about the leg is read for a viewer who may not open this
  // screen.
  if (!walletScreenAllowed(*container_, QStringLiteral("view_wallet_entries"))) {
    bar_->setTitle(QString());
    message_->setText(s[Txt::noAccessToThis]);
    message_->show();
    scroll_->hide();
    actionsBar_->hide();
    return;
  }
  load();
  bar_->setTitle(s[Txt::entryDetails]);
  if (!tx_) {
    message_->setText(answered_ ? s[Txt::entryWasDeleted] : QString());
    message_->show();
    scroll_->hide();
    actionsBar_->hide();
    return;
  }
  message_->hide();
  scroll_->show();
  const WalletTransaction& tx = *tx_;
  AppDb& db = container_->read(dbProvider);
  const auto biz = container_->read(activeBusinessIdProvider).value();
  const QString currency = walletCurrencyOf(db, biz);
  // Gates each amount formatted in this method: the header, the split total, the pills and the
  // balance. The note about changed money is left out as well.
  const bool amounts = v.hasPerm(QStringLiteral("view_wallet_entry_amounts"));
  const bool canSeePersonal = v.hasPerm(QStringLiteral("view_personal_expenses"));
  const WalletGroupPerms groupPerms = walletGroupPermsOf(v);
  const auto allowed = v.allowedWalletIds();
  // Empty for a wallet that is missing, deleted or not visible to this viewer. Both sides of a
  // transfer and the split pills pass through it, so a hidden account's name is not built into the
  // page.
  const auto visible = [&](const QString& id) -> std::optional<Wallet> {
    const auto w = container_->read(walletRepoProvider).getWallet(id);
    if (!w || w->deletedAt() || !walletVisible(*w, w->businessId(), allowed, groupPerms)) return std::nullopt;
    return w;
  };
  const auto wallet = visible(tx.walletId());
  const auto otherWallet = other_ ? visible(other_->walletId()) : std::nullopt;
  // Three cases: an empty set for viewers who may see personal expenses, the ids of those expenses
  // for others, and no set at all when there is also no active business.
  std::optional<QSet<QString>> personal;
  if (canSeePersonal) personal = QSet<QString>{};
  else if (biz) personal = personalExpenseIdsOnce(db, *biz);
  // The result decides three things further down: the text of the kind row, whether an expense
  // gets a link, and whether the note appears.
  const ZaatiMask mask = zaatiMaskOf(canSeePersonal, personal, tx.source(), tx.sourceId());

  // Header card.
  const bool in = tx.direction() == u"in";
  const QColor color = in ? m.positive : m.negative;
  directionText_ = in ? s[Txt::moneyIn] : s[Txt::moneyOut];
  // Money out is marked with U+2212, the true minus sign, not a hyphen. Without the right to see
  // amounts the text stays empty.
  if (amounts) amountText_ = (in ? QStringLiteral("+ ") : QStringLiteral("\u2212 ")) + formatPaisa(tx.amountPaisa(), currency);
  // On a card tinted by the direction: its arrow icon and the amount on one line
  // (scaled down to fit a narrow window), then the direction's words.
  auto* head = new QFrame(body_);
  head->setObjectName(QStringLiteral("walletTxHeader"));
  head->setMinimumHeight(110);
  const QColor tint = controls::withAlpha(color, 0.12);
  // The id selector keeps the tint and the rounding on this frame; a bare rule would also reach
  // the labels inside it.
  head->setStyleSheet(QStringLiteral("#walletTxHeader { background: rgba(%1, %2, %3, %4); border-radius: 16px; }")
                          .arg(tint.red())
                          .arg(tint.green())
                          .arg(tint.blue())
                          .arg(tint.alpha()));
  // The same palette is given to the amount and the direction label below, so both take the
  // direction's colour.
  QPalette hp = head->palette();
  hp.setColor(QPalette::Window, tint);
  hp.setColor(QPalette::WindowText, color);
  head->setPalette(hp);
  auto* headCol = new QVBoxLayout(head);
  headCol->setContentsMargins(16, 14, 16, 14);
  headCol->setSpacing(4);
  auto* amountRow = new QHBoxLayout;
  amountRow->setSpacing(6);
  // This stretch and its twin after the amount keep arrow and amount centred as a pair.
  amountRow->addStretch(1);
  const QString arrowName = in ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east");
  auto* arrow = new QLabel(head);
  arrow->setObjectName(QStringLiteral("walletTxArrow"));
  // A pixmap does not tell which icon it was made from, so the name is kept beside it.
  arrow->setProperty("iconName", arrowName);
  // Drawn at the screen's pixel ratio, which keeps the icon sharp on scaled displays.
  arrow->setPixmap(IconRegistry::pixmap(arrowName, 26, color, devicePixelRatioF()));
  amountRow->addWidget(arrow, 0, Qt::AlignVCenter);
  if (amounts) {
    auto* amount = new ShrinkTitle(amountText_, head);
    amount->setObjectName(QStringLiteral("walletTxAmount"));
    amount->setFont(walletFont(30, 800));
    amount->setPalette(hp);
    amountRow->addWidget(amount, 0, Qt::AlignVCenter);
  }
  amountRow->addStretch(1);
  headCol->addLayout(amountRow);
  auto* dirLabel = new QLabel(directionText_, head);
  dirLabel->setObjectName(QStringLiteral("walletTxDirection"));
  dirLabel->setAlignment(Qt::AlignCenter);
  dirLabel->setFont(walletFont(14, 500));
  dirLabel->setPalette(hp);
  headCol->addWidget(dirLabel);
  bodyLayout_->addWidget(head);
  // Stays empty for a leg without a source id. One record can own several legs, and more than one
  // means the payment was split.
  QList<WalletTransaction> legs;
  if (tx.sourceId())
    legs = WalletOps(db).liveLegsFor(tx.source(), *tx.sourceId());
  // The id must belong to the table logTableFor() names: the record's id where there is one,
  // otherwise the leg's own. The size test is true for zero or one live leg, so a split payment
  // passes false.
  if (amounts)
    bodyLayout_->addWidget(new MoneyChangedNoteFor(*container_, logTableFor(tx.source()), tx.sourceId().value_or(tx.id()),
                                                   s, currency, legs.size() < 2, body_));

  // Split payment over several accounts.
  if (legs.size() > 1) {
    // Adds up the whole payment, this leg and legs in hidden accounts included. With legs of 300,
    // 200 and 100, this one being 300 and the last one hidden, the total says 600 while a single
    // pill shows 200.
    qint64 total = 0;
    for (const auto& leg : legs) total += leg.amountPaisa();
    if (amounts) splitTotal_ = s[Txt::cbTotal] + QLatin1Char(' ') + formatPaisa(total, currency);
    // The card: a split mark, "Split payment" and the total at the end; then "Rest of
    // this payment" over a wrap of the other legs' pills.
    auto* card = new QFrame(body_);
    card->setObjectName(QStringLiteral("walletTxSplit"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(14, 10, 14, 4);
    cl->setSpacing(8);
    // A layout local to this card; inside this block the name hides the header frame declared
    // above.
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* mark = new QLabel(card);
    mark->setObjectName(QStringLiteral("walletTxSplitIcon"));
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/call_split"), 20, t.primary, devicePixelRatioF()));
    head->addWidget(mark, 0, Qt::AlignTop);
    // The heading on at most two lines, the total on one; both end in an ellipsis.
    auto* title = new AutoText(controls::labelContent(txKeyed(s, "wtxSplit", QStringLiteral("Split payment")),
                                                      controls::fontPx(14, 700), t.ink, 2),
                               card);
    title->setObjectName(QStringLiteral("walletTxSplitTitle"));
    head->addWidget(title, 1);
    if (!splitTotal_.isEmpty()) {
      auto* totalLabel = new AutoText(controls::labelContent(splitTotal_, controls::fontPx(14, 700), t.ink, 1), card);
      totalLabel->setObjectName(QStringLiteral("walletTxSplitTotal"));
      head->addWidget(totalLabel, 0, Qt::AlignTop);
    }
    cl->addLayout(head);
    // Created at the first leg that can be shown. If the other legs are all in hidden accounts,
    // neither the heading nor an empty pill area appears.
    ChipFlow* flow = nullptr;
    for (const auto& leg : legs) {
      // The leg on display is already in the header, so it gets no pill.
      if (leg.id() == tx.id()) continue;
      const auto lw = visible(leg.walletId());
      if (!lw) continue;
      QString name = walletDisplayName(s, *lw);
      if (const auto head2 = walletSubHead(s, *lw)) name += QStringLiteral(" \u00B7 ") + *head2;
      const QString tail = walletMaskOf(*lw).value_or(QString());
      const QString amount = amounts ? formatPaisa(leg.amountPaisa(), currency) : QString();
      // The pill's content as one string, kept in pills_. Two spaces come before the amount here,
      // unlike the single one in the button's own text.
      QString pillText = name;
      if (!tail.isEmpty()) pillText += QLatin1Char(' ') + tail;
      if (!amount.isEmpty()) pillText += QStringLiteral("  ") + amount;
      pills_ << pillText;
      if (!flow) {
        auto* rest = new AutoText(controls::labelContent(txKeyed(s, "wtxSplitRest", QStringLiteral("Rest of this payment")),
                                                         font(), t.muted, 2),
                                  card);
        rest->setObjectName(QStringLiteral("walletTxSplitRest"));
        cl->addWidget(rest);
        flow = new ChipFlow(card, 8);
        flow->setObjectName(QStringLiteral("walletTxSplitPills"));
        cl->addWidget(flow);
      }
      // Leads to this same kind of page for the other leg: wallet w2 and leg t7 give
      // /wallet/w2?tx=t7. The string is captured by value, as the loop's leg is gone when the
      // click comes.
      const QString route = QStringLiteral("/wallet/") + leg.walletId() + QStringLiteral("?tx=") + leg.id();
      auto* pill = new SplitLegPill(name, tail, amount, flow);
      pill->setObjectName(QStringLiteral("wtxSplitLeg_") + leg.id());
      connect(pill, &QAbstractButton::clicked, this, [route] { AppRouter::instance().pushLocation(route); });
      flow->add(pill);
    }
    bodyLayout_->addWidget(card);
  }

  // Detail rows.
  const auto row = [&](const QString& key, const QString& label, const QString& value,
                       std::optional<QString> route = std::nullopt,
                       QString icon = {}) { rows_.append({key, label, value, route, std::move(icon)}); };
  row(QStringLiteral("date"), s[Txt::date], formatDate(tx.txDate()), std::nullopt, QStringLiteral("outlined/calendar_month"));
  const QString src = tx.source();
  // For an expense this link doubles as the test of whether it may be edited or deleted at all,
  // see the actions below. Loosening its conditions would therefore also open those buttons.
  std::optional<QString> kindLink;
  if (src == u"expense" && tx.sourceId() && AppConfigRepo::notifiers().expensesEnabled.value() &&
      v.hasPerm(QStringLiteral("view_expenses")) && mask == ZaatiMask::none)
    kindLink = QStringLiteral("/expenses?exp=") + *tx.sourceId();
  else if ((src == u"employee" || src == u"investor" || src == u"loan") && source_.found)
    kindLink = source_.linkTo;
  // A masked personal expense is named as such here, and its link and note are held back.
  row(QStringLiteral("kind"), s[Txt::kind], mask == ZaatiMask::personal ? s[Txt::personalExpense] : walletSourceLabel(s, src),
      kindLink, QStringLiteral("round/tag"));
  const auto walletRoute = [](const WalletTransaction& leg) {
    return QStringLiteral("/wallet/") + leg.walletId() + QStringLiteral("?tx=") + leg.id();
  };
  // This leg's account shows its kind; the other leg a swap.
  const QString swapIcon = QStringLiteral("round/swap_horiz");
  // If this leg's own account is hidden there is no kind to take the icon from.
  const QString kindIcon = wallet ? walletKindIcon(wallet->kind()) : swapIcon;
  // From and To need both accounts visible. The order follows the money, not the viewer: for a leg
  // "in" to account B whose other side is A, theirs comes first, giving From A and To B.
  if (wallet && otherWallet && other_) {
    const auto mine = std::make_tuple(walletOneLine(s, *wallet), walletRoute(tx), kindIcon);
    const auto theirs = std::make_tuple(walletOneLine(s, *otherWallet), walletRoute(*other_), swapIcon);
    const auto first = in ? theirs : mine;
    const auto second = in ? mine : theirs;
    row(QStringLiteral("from"), txKeyed(s, "walletFromAccount"), std::get<0>(first), std::get<1>(first), std::get<2>(first));
    row(QStringLiteral("to"), txKeyed(s, "walletToAccount"), std::get<0>(second), std::get<1>(second), std::get<2>(second));
  } else {
    // At most one of these two rows appears, because two visible accounts were handled above. A
    // transfer with one hidden side thus shows just the side the viewer may see.
    if (wallet) row(QStringLiteral("account"), s[Txt::account], walletOneLine(s, *wallet), walletRoute(tx), kindIcon);
    if (otherWallet && other_)
      row(QStringLiteral("other"), s[Txt::otherAccount], walletOneLine(s, *otherWallet), walletRoute(*other_), swapIcon);
  }
  // Needs a found record, so a trashed khata or a party outside the viewer's assignment adds no
  // row.
  if (src == u"entry" && source_.found)
    row(QStringLiteral("khata"), s[Txt::navKhata], source_.title, source_.linkTo, QStringLiteral("outlined/receipt_long"));
  // An unset partyId with a found payment means a bazaar purchase, which has its own label and
  // icon.
  if (src == u"supplier_payment" && source_.found)
    row(QStringLiteral("supplier"), txKeyed(s, "purSupplierRow", QStringLiteral("Supplier")),
        source_.partyId ? source_.title : txKeyed(s, "bazaar", QStringLiteral("Bazaar")), source_.linkTo,
        source_.partyId ? QStringLiteral("outlined/local_shipping") : QStringLiteral("outlined/storefront"));
  const auto note = shownNote(tx);
  // A note can repeat what the record says, such as names, so for these three sources it is
  // dropped when the record is gone or not open to this viewer.
  const bool recordMissing = (src == u"entry" || src == u"supplier_payment" || src == u"loan") && !source_.found;
  // A supplier payment whose note is just the supplier's name is skipped too, since the supplier
  // row already says it.
  if (mask == ZaatiMask::none && !recordMissing && note && !(src == u"supplier_payment" && *note == source_.title))
    row(QStringLiteral("note"), s[Txt::addNote], *note, std::nullopt, QStringLiteral("outlined/description"));
  // Three separate conditions: the account is visible, amounts may be shown, and this wallet's
  // balance is open to the viewer.
  if (wallet && amounts && walletBalanceAllowed(*wallet, wallet->businessId(), walletBalancePermsOf(v))) {
    const qint64 after = container_->read(walletRepoProvider).watchBalanceAfter(tx.walletId(), tx.id())->value();
    row(QStringLiteral("balance"), s[Txt::balanceAfterThis], formatPaisa(after, currency), std::nullopt,
        QStringLiteral("outlined/account_balance"));
  }
  if (tx.createdBy() && !tx.createdBy()->isEmpty()) {
    row(QStringLiteral("by"), s[Txt::addedBy], walletAddedByLabel(db, s, biz, *tx.createdBy()), std::nullopt,
        QStringLiteral("filled/person"));
  }
  // The moment the row was created. It can differ from the first row's date, which is the date
  // given to the transaction.
  row(QStringLiteral("on"), s[Txt::addedOn], formatDate(tx.createdAt()), std::nullopt, QStringLiteral("outlined/history"));
  // The rows on one card, rounded 16 with a thin border.
  auto* card = new QWidget(body_);
  card->setObjectName(QStringLiteral("walletTxRows"));
  // Makes Qt paint the style sheet's background and border on a plain QWidget.
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setStyleSheet(QStringLiteral("#walletTxRows { background: %1; border: 1px solid %2; border-radius: 16px; }")
                          .arg(t.card.name(), t.line.name()));
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(0, 4, 0, 4);
  cl->setSpacing(0);
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    const WalletTxRow& r = rows_.at(i);
    std::function<void()> tap;
    // Rows without a route pass an empty function on. The route is copied into the closure because
    // rows_ is cleared by the next render.
    if (r.route) {
      const QString route = *r.route;
      tap = [route] { AppRouter::instance().pushLocation(route); };
    }
    auto* line = new WalletDetailLine(r.label, r.value, tap, card);
    line->setIcon(r.icon);
    // True for each row but the last: with 5 rows, indexes 0 to 3 get a divider.
    line->setDivider(i + 1 < rows_.size());
    line->setObjectName(QStringLiteral("walletTxRow_") + r.key);
    cl->addWidget(line);
  }
  bodyLayout_->addWidget(card);
  // Takes up the spare height, so the cards stay at the top.
  bodyLayout_->addStretch(1);

  // Actions: hand-made rows through the wallet screens, the rest through their record.
  if (manualKind(src)) {
    canEdit_ = canDelete_ = v.hasPerm(QStringLiteral("wallet_manual_txn"));
  } else {
    // For other sources no button is offered unless the record behind the leg was reached; both
    // flags keep the false set at the start.
    bool found = source_.found;
    // lookup() has no branch for expenses, so the link stands in for found. It brings the expenses
    // switch, the view permission and the mask into the decision.
    if (src == u"expense") found = kindLink.has_value();
    if (found) {
      if (src == u"expense") {
        canEdit_ = v.hasPerm(QStringLiteral("manage_expenses"));
        canDelete_ = v.hasPerm(QStringLiteral("delete_expense"));
      } else if (src == u"entry") {
        canEdit_ = v.hasPerm(QStringLiteral("edit_entry"));
        canDelete_ = v.hasPerm(QStringLiteral("delete_entry"));
      } else if (src == u"supplier_payment") {
        canEdit_ = v.hasPerm(QStringLiteral("pay_suppliers"));
        // Deleting a supplier payment takes both rights; the delete right without the pay right
        // gives no button.
        canDelete_ = canEdit_ && v.hasPerm(QStringLiteral("delete_supplier_record"));
      } else if (src == u"employee") {
        canDelete_ = v.hasPerm(QStringLiteral("pay_employee"));
        // Editing also needs a money form set in the provider, because edit() calls it directly.
        // Deleting goes through the repository and works without one.
        canEdit_ = canDelete_ && bool(container_->read(employeeDoorsProvider).money);
      } else if (src == u"investor") {
        // The investors area belongs to the shop's owner; members never change its lines here.
        canDelete_ = !v.employeeMode;
        // Same rule as for staff: without a money form set, the line can be deleted but not
        // edited.
        canEdit_ = canDelete_ && bool(container_->read(investorDoorsProvider).money);
      } else if (src == u"loan") {
        canEdit_ = canDelete_ = v.hasPerm(QStringLiteral("edit_loan_money"));
      }
    }
  }
  actionsBar_->setVisible(canEdit_ || canDelete_);
  delete_->setVisible(canDelete_);
  edit_->setVisible(canEdit_);
  delete_->setText(s[Txt::deleteAction]);
  edit_->setText(s[Txt::cbEditEntry]);
  // Read at each drawing, so whoever changes busy_ has to schedule a render for the button to
  // follow.
  delete_->setEnabled(!busy_);
}

// Opens the form that fits the leg's source. The flag is tested again here because the leg or a
// permission may have changed since the button was drawn.
void WalletTxDetailScreen::edit() {
  if (!container_ || !tx_ || !canEdit_) return;
  const WalletTransaction& tx = *tx_;
  const QString src = tx.source();
  auto& router = AppRouter::instance();
  if (manualKind(src)) {
    // A leg with a partner opens the transfer form, a single one the move form:
    // /wallet/w1/transfer?tx=t3 against /wallet/w1/move?tx=t3.
    router.pushLocation(QStringLiteral("/wallet/") + tx.walletId() +
                        (tx.transferPairId() ? QStringLiteral("/transfer?tx=") : QStringLiteral("/move?tx=")) + tx.id());
    return;
  }
  if (!tx.sourceId()) return;
  const QString sid = *tx.sourceId();
  const Strings& s = *container_->read(stringsProvider);
  if (src == u"loan") {
    // Owner and kind come from source_. They are filled here, because canEdit_ is not set for a
    // loan unless lookup() found the line.
    router.pushLocation(QStringLiteral("/loan/") + source_.ownerId + QStringLiteral("/money?kind=") + source_.lineKind +
                        QStringLiteral("&txn=") + sid);
  } else if (src == u"employee") {
    // The staff money form edits the pay record behind the leg.
    const auto& money = container_->read(employeeDoorsProvider).money;
    EmployeeRepo& repo = container_->read(employeeRepoProvider);
    // Read again at the moment of the tap: the line or the employee may have been deleted since
    // the page was drawn, and the form would then open on a dead record.
    const auto record = repo.getTxn(sid);
    const auto person = record ? repo.getEmployee(record->employeeId()) : std::nullopt;
    if (!record || record->deletedAt() || !person || person->deletedAt())
      return showSnack(this, s[Txt::entryWasDeleted], txErrorSnack());
    if (!money) return;
    // A kind the code does not know is edited as an adjustment.
    const EmployeeTxnKind kind = employeeTxnKindOf(record->kind()).value_or(EmployeeTxnKind::adjust);
    spawn(money(this, *person, kind, *record), this, QStringLiteral("wallet staff edit"));
  } else if (src == u"investor") {
    // The investor money form edits the khata line behind the leg.
    const auto& money = container_->read(investorDoorsProvider).money;
    InvestorRepo& repo = container_->read(investorRepoProvider);
    std::optional<db::InvestorTxn> line;
    // Starts from the investor and searches that investor's lines for the id. With the investor
    // gone, line stays empty and the message below covers both cases.
    const auto person = repo.getInvestor(source_.ownerId);
    if (person && !person->deletedAt())
      for (const auto& t : repo.txnsOf(person->id()))
        if (t.id() == sid) line = t;
    if (!line || line->deletedAt() || !person || person->deletedAt())
      return showSnack(this, s[Txt::entryWasDeleted], txErrorSnack());
    if (!money) return;
    const InvestorTxnKind kind = investorTxnKindOf(line->kind()).value_or(InvestorTxnKind::adjust);
    // Everything is passed as a parameter, not captured. Parameters are copied into the
    // coroutine's own frame, while captures would die with this temporary lambda at the first
    // suspension. The copy of the form function likewise stays valid while the form is open.
    spawn([](QPointer<QWidget> self, std::function<QCoro::Task<bool>(QPointer<QWidget>, db::Investor, InvestorTxnKind,
                                                                     std::optional<db::InvestorTxn>)> open,
             db::Investor who, InvestorTxnKind k, db::InvestorTxn row) -> QCoro::Task<> {
      auto run = open(self, std::move(who), k, std::move(row));
      co_await run;
    }(this, money, *person, kind, *line), this, QStringLiteral("wallet investor edit"));
  } else if (src == u"expense") {
    router.pushLocation(QStringLiteral("/expense/") + sid + QStringLiteral("/edit"));
  } else if (src == u"supplier_payment") {
    // source_ may date from an earlier render, so the payment is checked afresh before the form
    // opens.
    const auto live = query::scalarOpt<QString>(
        container_->read(dbProvider).connection(),
        QStringLiteral("SELECT id FROM supplier_payments WHERE id = ? AND deleted_at IS NULL"), sid);
    if (!live) return showSnack(this, s[Txt::entryWasDeleted], txErrorSnack());
    // The same split as in lookup(): no party means the bazaar form.
    router.pushLocation(source_.partyId ? QStringLiteral("/supplier/") + *source_.partyId + QStringLiteral("/payment/") + sid
                                        : QStringLiteral("/suppliers/bazaar/payment/") + sid);
  } else if (src == u"entry") {
    AppDb& db = container_->read(dbProvider);
    const auto entry = Phase1Queries(db).getEntry(sid);
    if (!entry || entry->deletedAt()) return showSnack(this, s[Txt::entryWasDeleted], txErrorSnack());
    // If this entry is the khata's principal one, the khata's own edit page opens instead of the
    // entry form. Other entries of the same khata, or of a khata with no such entry, go to the
    // entry form.
    const auto principal = RedesignHomeQueries(db).principalGaveEntry(entry->khataId());
    if (principal && principal->id() == entry->id())
      router.pushLocation(QStringLiteral("/khata/") + entry->khataId() + QStringLiteral("/edit"));
    else {
      // The entry form itself, holding the entry to change.
      EntryScreenArgs args;
      args.businessId = entry->businessId();
      args.khataId = entry->khataId();
      args.currency = walletCurrencyOf(db, container_->read(activeBusinessIdProvider).value());
      args.type = entry->type();
      args.entry = *entry;
      openEntryForm(this, *container_, std::move(args));
    }
  }
}

// Refuses while a delete is being written or when the last render allowed none. The screen is
// passed as a guarded pointer, since it can be closed while the question is open.
void WalletTxDetailScreen::remove() {
  if (busy_ || !canDelete_) return;
  spawn(removeTask(this), this, QStringLiteral("wallet entry delete"));
}

// Shared ending for a delete that was turned down: the redraw enables the button again, and the
// page stays open with the reason on it.
void WalletTxDetailScreen::refuse(const QString& text) {
  busy_ = false;
  scheduleRender();
  showSnack(this, text, txErrorSnack());
}

// With a page underneath, this one is closed. As the only page on the stack it is replaced by its
// wallet, so the user is not left on a deleted entry. Outside a navigation stack nothing happens.
void WalletTxDetailScreen::leave() {
  NavStack* nav = NavStack::of(this);
  if (nav && nav->count() > 1) closeWalletPage(this);
  else if (nav) AppRouter::instance().go(QStringLiteral("/wallet/") + walletId_);
}

// Asks, deletes, then leaves. The wait for the answer splits it in two, and whatever was read from
// the screen before it may be outdated afterwards. From that point each path either leaves the
// page, or clears busy_ and keeps it open.
QCoro::Task<> WalletTxDetailScreen::removeTask(QPointer<WalletTxDetailScreen> self) {
  if (!self || !self->container_ || !self->tx_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  // A copy, because a render during the question may reset or replace tx_. The delete then still
  // concerns the leg the user was asked about.
  const WalletTransaction tx = *self->tx_;
  const QString src = tx.source();
  const QString currency =
      walletCurrencyOf(self->container_->read(dbProvider), self->container_->read(activeBusinessIdProvider).value());
  QString title, message, confirm = s[Txt::deleteAction];
  if (manualKind(src)) {
    title = s[Txt::deleteEntryQ];
    message = formatPaisa(tx.amountPaisa(), currency) + QStringLiteral(" \u00B7 ") + walletSourceLabel(s, src) +
              QStringLiteral(" \u00B7 ") + formatDate(tx.txDate());
  } else if (src == u"employee") {
    title = txKeyed(s, "empDeleteLineQ", QStringLiteral("Delete this line?"));
    message = txKeyed(s, "empDeleteLineBody");
  } else if (src == u"investor") {
    title = txKeyed(s, "invDeleteLineQ", QStringLiteral("Delete this line?"));
    message = txKeyed(s, "invDeleteLineBody");
  } else if (src == u"loan") {
    title = s[Txt::deleteAction];
    message = txKeyed(s, "loanDeleteLineAsk");
  } else if (src == u"expense") {
    title = s[Txt::deleteExpenseQ];
    message = s[Txt::moneyGoesBack];
  } else if (src == u"entry") {
    // Entries go to the trash, so the confirm button carries that wording in place of the default
    // delete text.
    title = s[Txt::moveToTrash];
    message = s[Txt::moveToTrashQ];
    confirm = s[Txt::moveToTrash];
  } else if (src == u"supplier_payment") {
    // A payment deleted meanwhile is only reported: there is nothing left to ask about.
    const auto live = query::scalarOpt<QString>(
        self->container_->read(dbProvider).connection(),
        QStringLiteral("SELECT id FROM supplier_payments WHERE id = ? AND deleted_at IS NULL"), tx.sourceId().value_or(QString()));
    // Checked before asking and handled without refuse(), as busy_ has not been set yet.
    if (!live) {
      showSnack(self, s[Txt::entryWasDeleted], txErrorSnack());
      co_return;
    }
    title = txKeyed(s, "supPayDelete", QStringLiteral("Delete payment")) + QLatin1Char('?');
    message = txKeyed(s, "supPayDeleteSub");
  } else {
    // An unknown source ends here, before a question is asked that no branch below could carry
    // out.
    co_return;
  }
  auto asking = confirmDialog(self, message, title, confirm, s[Txt::cancel]);
  const bool yes = co_await asking;
  const auto user = currentUserId();
  // Checks again what the wait may have changed: the screen can be destroyed or the user signed
  // out. busy_ is set only after the answer, so two questions could be open together; the second
  // yes stops here.
  if (!yes || !self || !self->container_ || !user || self->busy_) co_return;
  ProviderContainer& c = *self->container_;
  // No suspension lies between the test above and this line, so two tasks cannot both get past it.
  self->busy_ = true;
  self->scheduleRender();
  try {
    // Stays false when the record is no longer there, and the shared check after the branches then
    // reports the entry as deleted.
    bool ok = false;
    const QString sid = tx.sourceId().value_or(QString());
    AppDb& db = c.read(dbProvider);
    if (manualKind(src)) {
      ok = c.read(walletRepoProvider).deleteTransaction(tx.id(), *user);
    } else if (src == u"employee") {
      // Read afresh rather than taken from source_: the repository gets the row as it is now, and
      // a line deleted meanwhile leaves ok false.
      const auto txn = query::queryOne<db::EmployeeTxnsTable>(
          db.connection(), QStringLiteral("SELECT * FROM employee_txns WHERE id = ? AND deleted_at IS NULL"), sid);
      if (txn) {
        c.read(employeeRepoProvider).deleteTxn(*txn, *user);
        ok = true;
      }
    } else if (src == u"investor") {
      InvestorRepo& investors = c.read(investorRepoProvider);
      const auto txn = query::queryOne<db::InvestorTxnsTable>(
          db.connection(), QStringLiteral("SELECT * FROM investor_txns WHERE id = ? AND deleted_at IS NULL"), sid);
      // Looked up only when the line itself still exists; the delete needs both.
      const auto investor = txn ? investors.getInvestor(txn->investorId()) : std::nullopt;
      if (txn && investor) {
        // Caught here, inside the general handler, so that a withdrawal the capital rule forbids
        // gets its own message. A vanished row leaves ok false and falls through to the shared
        // check.
        try {
          investors.deleteTxn(*txn, *investor, *user);
          ok = true;
        } catch (const InvestorCapitalNegative&) {
          self->refuse(txKeyed(s, "invCantTrash"));
          co_return;
        } catch (const RowGone&) {
          // The line or its investor went while the question was open (here, or by a
          // pull): nothing was written, said as for a line gone before.
        }
      }
    } else if (src == u"loan") {
      const auto txn = query::queryOne<db::LoanTxnsTable>(
          db.connection(), QStringLiteral("SELECT * FROM loan_txns WHERE id = ? AND deleted_at IS NULL"), sid);
      if (txn) {
        c.read(loanRepoProvider).deleteTxn(*txn, *user);
        ok = true;
      }
    } else if (src == u"expense") {
      ok = c.read(expenseRepoProvider).trash(sid, *user);
    } else if (src == u"supplier_payment") {
      // The payment goes to the trash with its account entries; a refusal says why.
      if (!c.read(supplierRepoProvider).trashPayment(sid, *user)) {
        self->refuse(supplierPayRefusalText(s, supplierPayRefusal(db, sid, self->source_.partyId)));
        co_return;
      }
      // Said as the suppliers' own delete says it.
      showSnack(self, txKeyed(s, "supPayDeleted", QStringLiteral("Payment moved to Trash")));
      ok = true;
    } else if (src == u"entry") {
      // A refusal is reported with its reason; only a written move counts.
      const LedgerResult r = c.read(entryRepoProvider).moveToTrash(sid, *user, true);
      if (r != LedgerResult::Written) {
        // Starts from the "deleted" wording, and four results replace it with their own. A result
        // without a line here is therefore reported as a deleted entry.
        QString why = s[Txt::entryWasDeleted];
        if (r == LedgerResult::KhataClosed) why = txKeyed(s, "walTrashKhataClosed");
        else if (r == LedgerResult::SettlementEntry) why = txKeyed(s, "walTrashSettlement");
        else if (r == LedgerResult::BalanceRule) why = txKeyed(s, "walTrashBalanceRule");
        else if (r == LedgerResult::NoPermission) why = s[Txt::noAccessToThis];
        self->refuse(why);
        co_return;
      }
      ok = true;
    }
    // Common ending for the branches that found nothing to delete.
    if (!ok) {
      self->refuse(s[Txt::entryWasDeleted]);
      co_return;
    }
  } catch (const std::exception& e) {
    // An exception from a repository must clear busy_ as well, or the delete button would stay
    // disabled for the life of the page.
    self->busy_ = false;
    self->scheduleRender();
    showRefusalOrFailure(self, e, QStringLiteral("wallet entry delete"));
    co_return;
  }
  // Reached only after a successful delete. The sync is asked for first, because leave() may close
  // the page passed to it. busy_ stays set, so no second delete can start while the page goes
  // away.
  requestSync(c, self);
  self->leave();
}

// Makes the page reachable by name. The route supplies "id", the wallet the user came from, and
// "txId", the leg; load() may swap the legs of a transfer when the two do not match.
void registerWalletTxDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("WalletTxDetailScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new WalletTxDetailScreen(c, match.args.str(QStringLiteral("id")),
                                                   match.args.str(QStringLiteral("txId")), parent);
                 });
}

}  // namespace qirvane
