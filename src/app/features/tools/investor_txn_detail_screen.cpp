/*
 * Shows one line of an investor's ledger as a record page that stays in step with the database.
 * The watch delivers the investor's lines, the callback picks the wanted one by id into line_, and
 * render then chooses between the locked body, a message and the filled page, whose rows rebuild
 * lays out from scratch. Editing and deleting go through the repositories and come back by way of
 * the watch, not by changing the widgets here. Deleting runs as a coroutine that holds the page by
 * QPointer, and busy_ keeps edits and further deletes out while the write is under way.
 */
#include "features/tools/investor_txn_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/watch.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/investor_repo.h"
#include "core/repos/money_directions.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ops.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/money/detail_rows.h"
#include "features/common/people/person_line_kit.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/tools/investor_kind_words.h"
#include "features/tools/investor_line_delete.h"
#include "features/tools/investor_money_screen.h"
#include "features/common/money/tools_support.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::Investor;
using db::InvestorTxn;

InvestorTxnDetailScreen::InvestorTxnDetailScreen(ProviderContainer& container, Investor investor, QString lineId,
                                                 QWidget* parent)
    : Screen(parent), container_(&container), investor_(std::move(investor)), lineId_(std::move(lineId)) {
  setObjectName(QStringLiteral("InvestorTxnDetailScreen"));
  paintCanvas(this);
  // Must come before the connects and the first render, since both use the widgets held in page_.
  page_ = buildRecordPageFrame(this, {QStringLiteral("invLineMessage"), QStringLiteral("invLineScroll"),
                                 QStringLiteral("invLineDeleteButton"), QStringLiteral("invLineEditButton")});
  connect(page_.remove, &QPushButton::clicked, this, &InvestorTxnDetailScreen::remove);
  connect(page_.edit, &QPushButton::clicked, this, &InvestorTxnDetailScreen::edit);
  redrawOnToolsInputs(this, container);
  // The watch covers the investor's whole list of lines, not the single line, so a missing id in a
  // delivery can be read as a deleted line.
  watch_ = container.read(investorRepoProvider).watchTxns(investor_.id());
  watch_->listen(this, [this](const QList<InvestorTxn>& rows) {
    // Set even when the list is empty: it tells "not read yet" from "read, and the line is not
    // there".
    emitted_ = true;
    // Cleared before the search, or a line that has left the list would stay on the page with its
    // last values.
    line_.reset();
    for (const InvestorTxn& t : rows)
      if (t.id() == lineId_) {
        line_ = t;
        break;
      }
    scheduleRender();
  });
  scheduleRender();
}

InvestorTxnDetailScreen::~InvestorTxnDetailScreen() = default;

QWidget* InvestorTxnDetailScreen::group(const QString& name) { return addDetailGroup(page_.body, page_.bodyLayout, name); }

void InvestorTxnDetailScreen::addRow(QWidget* g, const QString& icon, const QString& label, const QString& value,
                                     std::function<void()> onTap, const QString& key) {
  // Keeps the text of the row just drawn, so rowTexts_ has the same order as the rows on the page.
  rowTexts_ << addDetailRow(g, icon, label, value, std::move(onTap), key);
}

// The accounts its money went through; lines that move no money say so.
void InvestorTxnDetailScreen::accounts(const Strings& s, const InvestorTxn& line, const QString& currency) {
  // The group comes first because the three outcomes below put their rows in the same one.
  QWidget* money = group(QStringLiteral("invLineAccounts"));
  // A kind without a wallet direction is answered here and its legs are not looked up. A kind that
  // has a direction but no live legs gets the different wording further down.
  if (!investorWalletDirectionOf(line.kind())) {
    addRow(money, QStringLiteral("outlined/info"), s[Txt::account],
           keyedText(s, "invNoAccountWhy", "This does not touch Cash & Bank"), {}, QStringLiteral("invNoAccountWhy"));
    return;
  }
  const QList<db::WalletTransaction> legs =
      WalletOps(container_->read(dbProvider)).liveLegsFor(QStringLiteral("investor"), line.id());
  if (legs.isEmpty()) {
    addRow(money, QStringLiteral("outlined/block"), s[Txt::account], keyedText(s, "invNoAccount", "No account"), {},
           QStringLiteral("invNoAccount"));
    return;
  }
  // The leg rows are sent back through addRow so that they land in rowTexts_ like the facts above
  // them.
  addWalletLegRows(
      s, container_->read(walletRepoProvider), legs, currency, QStringLiteral("invLineLeg_"),
      [&s](const db::Wallet& w) { return walletOneLine(s, w); },
      [this, money](const QString& icon, const QString& label, const QString& value, std::function<void()> tap,
                    const QString& key) { addRow(money, icon, label, value, std::move(tap), key); });
}

// Empties the body and rowTexts_ before looking at line_, so a line that has gone leaves no old
// rows behind.
void InvestorTxnDetailScreen::rebuild() {
  clearLineBody(page_.bodyLayout);
  rowTexts_.clear();
  if (!line_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const InvestorTxn& r = *line_;
  const QString cur = toolsCurrency(*container_);
  const QString kind = r.kind();
  const qint64 amount = r.amountPaisa();
  // The hero: the colour carries the line's effect.
  const QColor colour = investorKindColor(kind, amount);
  LineHero hero;
  hero.name = QStringLiteral("invLineHero");
  hero.colour = colour;
  hero.icon = investorKindIcon(kind);
  // The figure is shown without its sign, which goes only to investorKindColor: an amount of -5000
  // is formatted as 5000.
  hero.figure = formatPaisa(amount < 0 ? -amount : amount, cur);
  // Large, and smaller when a long figure would not fit the narrow page.
  hero.figurePx = hero.figure.size() > 16 ? 22 : 30;
  hero.figureName = QStringLiteral("invLineAmount");
  hero.label = investorKindLabel(s, kind);
  hero.labelName = QStringLiteral("invLineKind");
  hero.labelWraps = true;
  addLineHero(page_.body, page_.bodyLayout, hero);

  QWidget* rows = group(QStringLiteral("invLineFacts"));
  addRow(rows, QStringLiteral("outlined/person_outline"), s[Txt::investor], investor_.name());
  addRow(rows, QStringLiteral("outlined/event"), s[Txt::date], formatDate(r.txDate()));
  addRow(rows, QStringLiteral("outlined/category"), s[Txt::kind], investorKindLabel(s, kind));
  // A missing note, an empty one and one of blanks only all end as an empty string here and get no
  // row.
  const QString note = r.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) addRow(rows, QStringLiteral("outlined/note_alt"), s[Txt::note], note);
  if (r.splitShareId() && !r.splitShareId()->isEmpty()) {
    // The row's tap handler can be called after this function has ended, so it holds the page
    // weakly and checks it first.
    QPointer<InvestorTxnDetailScreen> self(this);
    addRow(rows, QStringLiteral("outlined/pie_chart"), keyedText(s, "invFromCalc", "From a calculation"), s[Txt::view],
           [self] { if (self) self->openSplit(); }, QStringLiteral("invFromCalc"));
  }
  addRow(rows, QStringLiteral("outlined/schedule"), s[Txt::addedOn], formatDate(r.createdAt()));
  accounts(s, r, cur);
  page_.bodyLayout->addStretch(1);
}

void InvestorTxnDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(s[Txt::entryDetails]);
  detailInk(page_.message, sky().muted, 15);
  // Worked out anew on each render; edit and remove read the stored value, so they go by the state
  // last drawn.
  locked_ = !toolsAllowed(*container_);
  // The locked body is rebuilt on each render while locked. Clearing the pointer keeps a later
  // render from touching the widget handed to deleteLater.
  if (lockedBody_) {
    lockedBody_->deleteLater();
    lockedBody_ = nullptr;
  }
  // Three states: locked shows only the locked body, a present line shows scroll and actions, and
  // otherwise the message is visible, with empty text until the first read.
  const bool shown = !locked_ && line_.has_value();
  page_.message->setVisible(!shown && !locked_);
  page_.scroll->setVisible(shown);
  page_.actions->setVisible(shown);
  if (locked_) {
    // The cast is unchecked and relies on this widget's layout being a QVBoxLayout. Index 1 puts
    // the body straight after the layout's first item.
    lockedBody_ = toolsNotAllowedBody(s, this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, lockedBody_, 1);
  }
  // Nothing before the first read; afterwards a line that is not there was deleted.
  page_.message->setText(emitted_ && !line_ ? s[Txt::apDeleted] : QString());
  // Runs before the early return, so the rows are also cleared when there is no line to show.
  rebuild();
  if (!shown) return;
  renderLineActions(page_, s, busy_);
  // Outlined in the money-out red: the style's own outline is the neutral line colour.
  page_.remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1; border-radius: 24px; "
                                        "font-weight: 600; padding: 6px 12px; } QPushButton:pressed { background: %3; } "
                                        "QPushButton:disabled { color: %4; border-color: %5; }")
                             .arg(money().negative.name(), sky().card.name(), sky().fill.name(), sky().muted.name(),
                                  sky().line.name()));
}

void InvestorTxnDetailScreen::edit() {
  if (busy_ || !line_ || locked_) return;
  // A kind the enum does not know is opened as an adjustment.
  const InvestorTxnKind kind = investorTxnKindOf(line_->kind()).value_or(InvestorTxnKind::adjust);
  // The page redraws from the watched lines after a save; the answer is not needed.
  spawn([](QPointer<QWidget> self, Investor who, InvestorTxnKind k, InvestorTxn line) -> QCoro::Task<> {
    // The values arrive as parameters, not captures: parameters are kept in the coroutine frame,
    // while the lambda object may be gone once the coroutine suspends.
    auto run = openInvestorMoney(self, std::move(who), k, std::move(line));
    co_await run;
  }(this, investor_, kind, *line_), this, QStringLiteral("investor line edit"));
}

bool InvestorTxnDetailScreen::openSplit() {
  if (!container_ || !line_ || !line_->splitShareId()) return false;
  // The line stores the id of a share, and the route needs the id of its split, so the share is
  // read to get from one to the other.
  const auto share = container_->read(investorRepoProvider).shareOf(*line_->splitShareId());
  if (!share) return false;
  AppRouter::instance().pushLocation(QStringLiteral("/tools/profit-split/") + share->splitId());
  return true;
}

void InvestorTxnDetailScreen::remove() {
  if (busy_ || !line_ || locked_) return;
  spawn(removeTask(this), this, QStringLiteral("investor line delete"));
}

// Runs without suspending. With no line there is nothing to delete and the answer is empty too, so
// removeTask checks line_ before calling it.
QString InvestorTxnDetailScreen::removeNow() {
  if (!container_ || !line_) return {};
  return deleteInvestorLine(this, *container_, *line_, investor_);
}

// Static and given a QPointer because the page can be destroyed while the question is open.
QCoro::Task<> InvestorTxnDetailScreen::removeTask(QPointer<InvestorTxnDetailScreen> self) {
  if (!self || !self->container_ || !self->line_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  auto asking = confirmDialog(self,
                              keyedText(s, "invDeleteLineBody", "What it added or removed goes back \u2014 Cash & Bank too."),
                              keyedText(s, "invDeleteLineQ", "Delete this line?"), s[Txt::deleteAction], s[Txt::cancel]);
  const bool yes = co_await asking;
  // Checked again because, while the dialog waited, the page may have closed, the watch may have
  // dropped the line, or another delete may have started.
  if (!yes || !self || !self->line_ || self->busy_) co_return;
  // Rendered at once so the actions take in busy_, which is then cleared before the answer is
  // examined, so a refusal leaves the page usable.
  self->busy_ = true;
  self->renderNow();
  const QString refused = self->removeNow();
  self->busy_ = false;
  if (!refused.isEmpty()) {
    self->scheduleRender();  // its error snack is shown; the page stays
    co_return;
  }
  // The page is the context of both calls, so the snack comes before the close.
  showSnack(self, s[Txt::apDeleted]);
  closeWalletPage(self);
}

QCoro::Task<> openInvestorTxnDetail(QPointer<QWidget> context, Investor investor, QString lineId) {
  if (!context) co_return;
  ProviderContainer* c = providerContainerOf(context);
  NavStack* stack = NavStack::of(context);
  if (!c || !stack) co_return;
  // The stack is the page's Qt parent and so owns it.
  auto* page = new InvestorTxnDetailScreen(*c, std::move(investor), std::move(lineId), stack);
  auto pushing = pushLinePage(stack, page, QStringLiteral("InvestorTxnDetailScreen"));
  co_await pushing;
}

}  // namespace qirvane
