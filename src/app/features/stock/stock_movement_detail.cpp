/*
 * Shows one stock movement on a card and lets a transfer be taken back. showStockMovementDetail
 * opens the card in a sheet and waits for the value the sheet closes with, which takeBackTask
 * sends after a finished take-back. The card keeps its own copies of the movement and the product,
 * and render rebuilds the display from them plus the state that the watches and permission
 * listeners bring in. Work that waits for a dialog holds the card by QPointer, because the card
 * can be closed meanwhile.
 */
#include "features/stock/stock_movement_detail.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/expense_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/transfer_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/auto_text.h"
#include "features/common/kit/control_support.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// The id is worked out from the movement's own id, with no lookup, so it can name an expense that
// was never written or was trashed since. That is why the card watches the expenses table before
// it shows the link.
std::optional<QString> lossExpenseIdOf(const db::StockMovement& m) {
  const QString r = m.reason();
  if (r == u"lost" || r == u"broken" || r == u"waste") return stockLossExpenseIdFor(m.id());
  return std::nullopt;
}

QString movementQtyText(const db::StockMovement& m, const std::optional<db::Product>& product) {
  const double q = m.qty();
  // NaN and the infinities get the same dash as 0, so no sign or number is built from them.
  if (q == 0 || !std::isfinite(q)) return QStringLiteral("\u2014");
  const double a = std::abs(q);
  const QString body = product ? packQtyLabel(*product, a) : formatQty(a);
  // The body was formatted from the absolute value, so the sign is added here once: −2.5 gives a =
  // 2.5 and then U+2212 in front of the body. That is the typographic minus, not the ASCII hyphen,
  // so a text comparison must use the same character.
  return (q > 0 ? QStringLiteral("+") : QString(QChar(0x2212))) + body;
}

StockMovementDetail::StockMovementDetail(ProviderContainer& container, std::optional<QString> billNo,
                                         db::StockMovement movement, std::optional<db::Product> product, QWidget* parent)
    : QWidget(parent),
      container_(&container),
      billNo_(std::move(billNo)),
      move_(std::move(movement)),
      product_(std::move(product)) {
  setObjectName(QStringLiteral("stockMovementDetail"));
  AppDb& db = container.read(dbProvider);
  // The staff names follow the members while the card is open.
  if (const auto biz = activeBizOf(container)) {
    const QString b = *biz;
    // The query runs again on later changes, so it holds the db pointer and its own copy of the
    // business id. With no active business there is no watch, actorNames_ stays empty and the
    // "who" line is left out.
    namesWatch_ = db.watch<QHash<QString, QString>>([d = &db, b] { return Phase4ReportQueries(*d).walletActorNames(b); });
  }

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(18, 14, 18, 18);
  l->setSpacing(10);
  // The product's name on one line, cut with an ellipsis at the card's width.
  name_ = new AutoText(this);
  name_->setObjectName(QStringLiteral("mdItemName"));
  l->addWidget(name_);
  auto* row = new QHBoxLayout();
  reason_ = new QLabel(this);
  reason_->setObjectName(QStringLiteral("mdReason"));
  qty_ = stockSheetText(this, 20, 800);
  qty_->setObjectName(QStringLiteral("mdQty"));
  qty_->setWordWrap(false);
  row->addWidget(reason_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(qty_, 0, Qt::AlignVCenter);
  l->addLayout(row);
  linesBox_ = new QWidget(this);
  linesLayout_ = new QVBoxLayout(linesBox_);
  linesLayout_->setContentsMargins(0, 4, 0, 4);
  linesLayout_->setSpacing(8);
  l->addWidget(linesBox_);
  const QString photo = move_.photoUrl().value_or(QString()).trimmed();
  if (!photo.isEmpty()) {
    photo_ = new UploadableImage(container, photo, ImageFit::cover, this);
    photo_->setObjectName(QStringLiteral("mdPhoto"));
    photo_->setFixedHeight(160);
    l->addWidget(photo_);
  }
  expense_ = new QPushButton(this);
  expense_->setObjectName(QStringLiteral("mdSeeKharcha"));
  expense_->setFont(walletFont(14, 600));
  connect(expense_, &QPushButton::clicked, this, [this] {
    const auto id = lossExpenseIdOf(move_);
    if (!id) return;
    // The id sits in a local before the page closes, and nothing of the card is used after that.
    // The expense page is pushed once the sheet has been told to go.
    closeWalletPage(this);
    AppRouter::instance().pushLocation(QStringLiteral("/expense/") + *id);
  });
  l->addWidget(expense_);
  takeBack_ = new QPushButton(this);
  takeBack_->setObjectName(QStringLiteral("phTakeBack"));
  takeBack_->setFont(walletFont(15, 700));
  connect(takeBack_, &QPushButton::clicked, this, [this] { takeBack(); });
  l->addWidget(takeBack_);
  error_ = stockSheetText(this, 13, 600);
  error_->setObjectName(QStringLiteral("mdError"));
  l->addWidget(error_);
  l->addStretch(1);
  render();
  if (namesWatch_)
    namesWatch_->listen(this, [this](const QHash<QString, QString>& names) {
      actorNames_ = names;
      render();
    });
  // So do the rights: a right granted or taken shows or hides the rate lines, the
  // expense link and "Take back" at once.
  for (const char* key : {"view_buy_rate", "view_cost", "view_expenses", "manage_stock"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { render(); });
  // The shop's row: a currency changed elsewhere shows on the rate and the loss.
  container.listen(activeBusinessProvider, this, [this](auto&) { render(); });
  // expenseLive_ starts false, so the link stays hidden until the count finds the row. Trashing
  // the expense drops the count from 1 to 0 and hides the link again; restoring it brings it back.
  if (const auto expenseId = lossExpenseIdOf(move_)) {
    const QString id = *expenseId;
    expenseWatch_ = db.watch<bool>([d = &db, id] {
      return query::scalar<qint64>(d->connection(),
                                   QStringLiteral("SELECT COUNT(*) FROM expenses WHERE id = ? AND deleted_at IS NULL"), id) > 0;
    });
    expenseWatch_->listen(this, [this](const bool& live) {
      expenseLive_ = live;
      render();
    });
  }
}

// Lines whose value is empty or that the member may not see are left out rather than shown blank,
// so the length varies. Without a container the list is empty.
QList<std::pair<QString, QString>> StockMovementDetail::lines() const {
  QList<std::pair<QString, QString>> out;
  if (!container_) return out;
  const QString currency = activeCurrencyOf(*container_);
  out.append({currentStrings()[Txt::date], formatDate(move_.createdAt())});
  const QString bill = billNo_.value_or(QString()).trimmed();
  if (!bill.isEmpty()) out.append({QStringLiteral("Bill / invoice no"), bill});
  const QString who = actorNames_.value(move_.createdBy().value_or(QString()));
  if (!who.isEmpty()) out.append({moveText("phWho", "Who"), who});
  const QString note = move_.reason() == u"sale" ? QString() : move_.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) out.append({QStringLiteral("Note"), note});
  if (stockPerm(*container_, "view_buy_rate") && move_.unitCostPaisa())
    out.append({moveText("moveCostRate", "Buying rate"), formatPaisa(*move_.unitCostPaisa(), currency)});
  // The stored value may carry a sign; the label already says it is a loss, so −4500 paisa is
  // shown as the amount for 4500.
  if (stockPerm(*container_, "view_cost") && move_.costValuePaisa())
    out.append({moveText("moveLoss", "Loss"), formatPaisa(std::abs(*move_.costValuePaisa()), currency)});
  return out;
}

// The colours are baked into style sheets and the texts are set by hand, so neither follows a new
// palette or language without another render.
void StockMovementDetail::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::LanguageChange) render();
}

void StockMovementDetail::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  name_->setVisible(product_.has_value());
  if (product_) name_->setContent(controls::labelContent(product_->name(), walletFont(17, 700), t.ink, 1));
  const double q = move_.qty();
  const QColor dir = q > 0 ? m.positive : q < 0 ? m.negative : m.zero;
  reason_->setText(stockReasonLabel(s, move_.reason(), q));
  reason_->setFont(walletFont(13, 700));
  reason_->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:10px;padding:4px 10px;}")
                             .arg(dir.name(), (q > 0 ? m.positiveSoft : q < 0 ? m.negativeSoft : t.fill).name()));
  qty_->setText(movementQtyText(move_, product_));
  restyleStockText(qty_, 20, 800, dir);

  // Deleting a row's layout does not delete the labels in it, as they are children of linesBox_.
  // They are deleted one by one first, or old lines would stay painted under the new ones.
  while (QLayoutItem* it = linesLayout_->takeAt(0)) {
    if (QLayout* inner = it->layout())
      while (QLayoutItem* c = inner->takeAt(0)) {
        delete c->widget();
        delete c;
      }
    delete it->widget();
    delete it;
  }
  for (const auto& [label, value] : lines()) {
    auto* line = new QHBoxLayout();
    auto* k = stockSheetText(linesBox_, 13, 500, true);
    k->setText(label);
    k->setWordWrap(false);
    auto* v = stockSheetText(linesBox_, 14, 600);
    v->setText(value);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(k);
    line->addWidget(v, 1);
    linesLayout_->addLayout(line);
  }

  // All three are needed: a write-off reason, the right to view expenses and an expense row that
  // is live.
  const bool link = lossExpenseIdOf(move_) && stockPerm(*container_, "view_expenses") && expenseLive_;
  expense_->setVisible(link);
  expense_->setText(moveText("phSeeKharcha", "See the Expense"));
  const bool transfer = move_.reason() == u"transfer_out" || move_.reason() == u"transfer_in";
  takeBack_->setVisible(transfer && !move_.deletedAt() && stockPerm(*container_, "manage_stock"));
  takeBack_->setText(moveText("trUndoYes", "Take back"));
  takeBack_->setEnabled(!busy_);
  takeBack_->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:14px;padding:13px;background:%1;color:%2;}")
                               .arg(m.negative.name(), m.onNegative.name()));
  error_->setVisible(error_text_.has_value());
  error_->setText(error_text_.value_or(QString()));
  restyleStockText(error_, 13, 600, m.negative);
}

void StockMovementDetail::takeBack() {
  if (!container_ || busy_) return;
  spawn(takeBackTask(this), this, QStringLiteral("transfer take back"));
}

// Static, with the card passed as a QPointer: after the dialog's await the card or the container
// may be gone, so both are tested again before use.
QCoro::Task<> StockMovementDetail::takeBackTask(QPointer<StockMovementDetail> self) {
  const bool yes = co_await confirmDialog(self, moveText("trUndoBody", "The stock goes back where it was, in both shops."),
                                          moveText("trUndoTitle", "Take this transfer back?"),
                                          moveText("trUndoYes", "Take back"), currentStrings()[Txt::cancel]);
  if (!yes || !self || !self->container_) co_return;
  const auto actor = currentUserId();
  if (!actor) co_return;
  QPointer<ProviderContainer> cp = self->container_;
  std::optional<QDateTime> stamp;
  bool failed = false;
  try {
    stamp = cp->read(transferRepoProvider).trashLeg(*actor, self->move_.id());
  } catch (const std::exception&) {
    failed = true;
  }
  // A sync is asked for after a failure too, and even if the card has closed by now, so it goes
  // through cp and not through self.
  if (cp) requestSync(*cp);
  if (!self) co_return;
  if (failed) {
    // The card stays open and says so; nothing was taken back.
    self->error_text_ = moveText("moveFailed", "Could not save. Try once more.");
    self->render();
    co_return;
  }
  // Without a stamp there is nothing to hand over, so the card stays open and no result is sent.
  if (!stamp) co_return;
  QVariant v;
  // The order is a contract with showStockMovementDetail, which reads the id from place 0 and the
  // stamp from place 1.
  v.setValue(QVariantList{self->move_.id(), *stamp});
  closeWalletPage(self, v);
}

QCoro::Task<std::optional<TakeBackResult>> showStockMovementDetail(QWidget* context, ProviderContainer& container,
                                                                   std::optional<QString> billNo,
                                                                   db::StockMovement movement,
                                                                   std::optional<db::Product> product) {
  QPointer<ProviderContainer> c(&container);
  // The builder copies what it needs, so it does not lean on the arguments when it runs. A
  // container lost by then yields an empty widget, because a builder has to return one.
  SheetBuilder builder = [c, billNo, movement, product]() -> QWidget* {
    if (!c) return new QWidget();
    return new StockMovementDetail(*c, billNo, movement, product);
  };
  SheetOptions o;
  o.intent = SheetIntent::menu;
  o.showDragHandle = true;
  const NavResult r = co_await showAppSheet(context, builder, o);
  if (!r.value) co_return std::nullopt;
  const QVariantList parts = r.value->toList();
  if (parts.size() != 2) co_return std::nullopt;
  co_return TakeBackResult{parts[0].toString(), parts[1].toDateTime()};
}

}  // namespace qirvane
