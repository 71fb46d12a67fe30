#include "features/loans/loan_entry_view_screen.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/prefs/account_notifiers.h"
#include "core/l10n/language_notifier.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_ops.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/request_sync.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/snack_bar.h"
#include "features/common/loan_kit.h"
#include "features/common/loan_providers.h"
#include "features/common/loan_reads.h"
#include "features/common/money_screen_kit.h"

namespace qirvane {

LoanEntryViewScreen::LoanEntryViewScreen(ProviderContainer& container, QString personId, QString txnId, QWidget* parent)
    : Screen(parent), container_(&container), personId_(std::move(personId)), txnId_(std::move(txnId)) {
  setObjectName(QStringLiteral("LoanEntryViewScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  edit_ = bar_->addAction(QStringLiteral("loanLineEdit"), QStringLiteral("round/edit"), QString());
  delete_ = bar_->addAction(QStringLiteral("loanLineDelete"), QStringLiteral("round/delete"), QString());
  connect(edit_, &QToolButton::clicked, this, [this] {
    for (const auto& t : lines_)
      if (t.id() == txnId_) {
        const bool fix = t.kind() == u"opening" || t.kind() == u"adjust";
        AppRouter::instance().pushLocation(QStringLiteral("/loan/") + personId_ +
                                           (fix ? QStringLiteral("/fix?txn=") + t.id()
                                                : QStringLiteral("/money?kind=") + t.kind() + QStringLiteral("&txn=") + t.id()));
      }
  });
  connect(delete_, &QToolButton::clicked, this, &LoanEntryViewScreen::remove);
  body_ = new QLabel(this);
  body_->setObjectName(QStringLiteral("loanLineBody"));
  body_->setWordWrap(true);
  body_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  body_->setContentsMargins(20, 16, 20, 16);
  body_->setTextFormat(Qt::RichText);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(body_, 1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(canEditLoanMoneyProvider, this, [this](bool&) { scheduleRender(); });
  container.listen(canSeeLoansProvider, this, [this](bool&) { scheduleRender(); });
  container.listen(
      loanTxnsOfProvider(personId_), this,
      [this](AsyncCell<QList<db::LoanTxn>>& cell) {
        lines_ = cell.value().valueOr({});
        scheduleRender();
      },
      true);
  scheduleRender();
}

QString LoanEntryViewScreen::bodyText() const { return body_->text(); }

void LoanEntryViewScreen::remove() {
  if (busy_ || !container_) return;
  busy_ = true;
  spawn([](QPointer<LoanEntryViewScreen> self) -> QCoro::Task<> {
    const Strings& s = currentStrings();
    auto asking = confirmDialog(self, loanText(s, "loanDeleteLineAsk", "Delete this line? The money it moved goes back too."),
                                s[Txt::deleteAction], s[Txt::deleteAction]);
    const bool yes = co_await asking;
    if (!self) co_return;
    self->busy_ = false;
    if (yes) self->removeNow();
  }(this), this, QStringLiteral("loan line delete"));
}

void LoanEntryViewScreen::removeNow() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  LoanRepo& repo = container_->read(loanRepoProvider);
  const auto row = repo.getTxn(txnId_);
  if (!row) return;
  try {
    repo.deleteTxn(*row, loanActor());
  } catch (const std::exception& e) {
    // The delete failed: say so and stay.
    showSnack(this, s[Txt::somethingWentWrong] + QStringLiteral(": ") + errorText(e), SnackOptions{std::nullopt, true, {}});
    return;
  }
  requestSync(*container_, this);
  closeWalletPage(this);
}

void LoanEntryViewScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(loanText(s, "loanEntryTitle", "Entry"));
  QPalette bp = body_->palette();
  bp.setColor(QPalette::WindowText, t.ink);
  body_->setPalette(bp);
  body_->setFont(walletFont(14));
  edit_->hide();
  delete_->hide();
  if (!container_->read(canSeeLoansProvider)) {
    body_->setAlignment(Qt::AlignCenter);
    body_->setText(loanText(s, "loanNotAllowed", "You do not have permission to see loans."));
    return;
  }
  const auto it = std::find_if(lines_.begin(), lines_.end(), [this](const db::LoanTxn& l) { return l.id() == txnId_; });
  if (it == lines_.end()) {
    body_->setAlignment(Qt::AlignCenter);
    body_->setText(s[Txt::noResults]);
    return;
  }
  body_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  const db::LoanTxn& line = *it;
  const bool canEdit = container_->read(canEditLoanMoneyProvider);
  edit_->setVisible(canEdit && loanTxnKindOf(line.kind()) && line.kind() != u"dead");
  delete_->setVisible(canEdit);
  edit_->setToolTip(s[Txt::editEntry]);
  delete_->setToolTip(s[Txt::deleteAction]);
  const QString cur = loanCurrency(*container_);
  const QColor color = loanLineColor(line.kind(), line.amountPaisa());
  const qint64 balance = loanBalanceOf(loanLinesOf(lines_));
  const bool late = !loanOverdueLines(loanDueLinesOf({line}), Clock::current().now().toLocalTime(), balance).isEmpty();
  const qint64 a = line.amountPaisa();
  QString html = QStringLiteral("<p><b style='color:%1'>%2</b><br><span style='color:%3'>%4</span></p>")
                     .arg(color.name(), loanKindLabel(s, line.kind()).toHtmlEscaped(), t.muted.name(),
                          line.txDate().toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
  html += QStringLiteral("<p><span style='color:%1'>%2</span><br><span style='font-size:26px; font-weight:800; color:%3'>%4</span></p>")
              .arg(t.muted.name(), s[Txt::colAmount].toHtmlEscaped(), color.name(), formatPaisa(a < 0 ? -a : a, cur).toHtmlEscaped());
  if (line.dueDate())
    html += QStringLiteral("<p style='color:%1; font-weight:%2'>%3: %4</p>")
                .arg((late ? money().negative : t.muted).name(), late ? QStringLiteral("700") : QStringLiteral("400"),
                     loanText(s, "loanDueDate", "Give back by").toHtmlEscaped(),
                     line.dueDate()->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
  const QString note = line.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(note.toHtmlEscaped());
  const auto dir = loanWalletDirectionOf(line.kind());
  if (!dir) {
    html += QStringLiteral("<p style='color:%1'>\u24D8 %2</p>")
                .arg(t.muted.name(), loanText(s, "loanNoAccountWhy", "This does not touch Cash & Bank").toHtmlEscaped());
  } else {
    const auto legs = WalletOps(container_->read(dbProvider)).liveLegsFor(QStringLiteral("loan"), line.id());
    if (!legs.isEmpty()) {
      html += QStringLiteral("<p><b>%1</b><br>").arg((dir == u"in" ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom]).toHtmlEscaped());
      for (const auto& leg : legs) {
        const auto w = container_->read(walletRepoProvider).getWallet(leg.walletId());
        const qint64 la = leg.amountPaisa();
        html += QStringLiteral("%1 &nbsp; <b style='color:%2'>%3</b><br>")
                    .arg((w ? w->name() : keyedText(s, "walletSrcLoan", "Loan")).toHtmlEscaped(),
                         (leg.direction() == u"in" ? money().positive : money().negative).name(),
                         formatPaisa(la < 0 ? -la : la, cur).toHtmlEscaped());
      }
      html += QStringLiteral("</p>");
    }
  }
  for (int i = 0; i < decodeLoanPhotos(line.imagesJson()).size(); ++i)
    html += QStringLiteral("<p>\U0001F4CE %1</p>").arg(loanText(s, "loanPaperRow", "Photo (paper / receipt)").toHtmlEscaped());
  body_->setText(html);
}

void registerLoanEntryViewScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LoanEntryViewScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new LoanEntryViewScreen(c, m.args.str(QStringLiteral("id")), m.args.str(QStringLiteral("txn")),
                                                  parent);
                 });
}

}  // namespace qirvane
