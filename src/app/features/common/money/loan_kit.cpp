/*
 * Translates loan line kinds and signed balances into icons, words and colours, and draws them on
 * the person card. The icon and label helpers follow one order: the specially named kinds first,
 * then kinds loanTxnKindOf does not know, then the sign of loanEffectOf. The card is built empty
 * and takes all its content from its show method, which works out the balance from the lines
 * passed in. The container helpers read the current value at each call, while followLoanShopAndDay
 * is what tells a screen to ask again.
 */
#include "features/common/money/loan_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/loans/loan_ledger.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/loan_reads.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

QString loanText(const Strings& s, const char* key, const char* fallback) { return keyedText(s, key, fallback); }

// Asks loanEffectOf about an amount of 1 because only the sign matters: below zero gives the
// south-west arrow, otherwise north-east. "dead", "adjust" and "opening" must be caught first, or
// they could end up with a receipt or an arrow.
QString loanKindIcon(const QString& kind) {
  if (kind == u"dead") return QStringLiteral("outlined/money_off");
  if (kind == u"adjust" || kind == u"opening") return QStringLiteral("round/tune");
  if (!loanTxnKindOf(kind)) return QStringLiteral("outlined/receipt_long");
  return loanEffectOf(kind, 1) < 0 ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east");
}

QString loanKindLabel(const Strings& s, const QString& kind) {
  if (kind == u"opening") return loanText(s, "loanKindOpening", "Old balance");
  if (kind == u"dead") return loanText(s, "loanKindDead", "Marked dead");
  if (kind == u"adjust") return loanText(s, "loanKindAdjust", "Balance corrected");
  // An unknown kind shows its stored text, so the line still has a label.
  if (!loanTxnKindOf(kind)) return kind;
  return loanEffectOf(kind, 1) < 0 ? s[Txt::received] : s[Txt::gave];
}

// The wallet direction goes first, so money in or out is coloured by what happens to the wallet,
// not to the balance. Only kinds that move no wallet reach the later tests, where the amount can
// decide between muted and the settled grey.
QColor loanLineColor(const QString& kind, qint64 amountPaisa) {
  const auto dir = loanWalletDirectionOf(kind);
  if (dir == u"in") return money().positive;
  if (dir == u"out") return money().negative;
  if (kind == u"opening" || kind == u"adjust") return correctionInk();
  return loanEffectOf(kind, amountPaisa) != 0 ? sky().muted : money().zero;
}

QString loanCurrency(ProviderContainer& c) {
  return walletCurrencyOf(c.read(dbProvider), c.read(activeBusinessIdProvider).value());
}

// `redraw` is called unchecked and must be set. `dayTurned` may be empty: then no day listener is
// added, as calling an empty std::function throws. Both are copied into listeners tied to `owner`,
// so what they capture has to live as long as it does.
void followLoanShopAndDay(ProviderContainer& c, QObject* owner, std::function<void()> redraw,
                          std::function<void()> dayTurned) {
  c.listen(activeBusinessProvider, owner, [redraw](auto&) { redraw(); });
  if (dayTurned) onNewDay(c, owner, [dayTurned](const QDate&) { dayTurned(); });
}

std::optional<QString> loanBusinessId(ProviderContainer& c) { return c.read(activeBusinessIdProvider).value(); }

// The person is checked before the line, so when both are gone the text speaks of the person. A
// row marked deleted counts the same as a missing one.
std::optional<QString> loanGoneText(ProviderContainer& c, const Strings& s, const QString& personId,
                                    const std::optional<QString>& lineId) {
  LoanRepo& repo = c.read(loanRepoProvider);
  const auto p = repo.getPerson(personId);
  if (!p || p->deletedAt()) return loanText(s, "loanPersonGone", "This person was deleted");
  if (lineId) {
    const auto t = repo.getTxn(*lineId);
    if (!t || t->deletedAt()) return s[Txt::entryWasDeleted];
  }
  return std::nullopt;
}

// The sign is seen from the shop's side: 500 reads "Will get", -500 "Will give" and 0 "Settled".
QString loanSideWord(const Strings& s, qint64 balance) {
  if (balance > 0) return loanText(s, "loanSideGet", "Will get");
  if (balance < 0) return loanText(s, "loanSideGive", "Will give");
  return loanText(s, "loanSettled", "Settled");
}

LoanPersonCard::LoanPersonCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loanPersonCard"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute, so
  // the card's fill and border would be missing.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  name_ = new AutoText(this);
  name_->setObjectName(QStringLiteral("loanPersonName"));
  balance_ = new QLabel(this);
  balance_->setObjectName(QStringLiteral("loanPersonBalance"));
  foot_ = new QLabel(this);
  foot_->setObjectName(QStringLiteral("loanPersonFoot"));
  foot_->setWordWrap(true);
  col->addWidget(name_);
  col->addWidget(balance_);
  col->addWidget(foot_);
  row->addLayout(col, 1);
}

// Fills the card and can be called again with new data. It hides QWidget::show() on this type and
// leaves the card's own visibility alone; setVisible(true) does that job.
void LoanPersonCard::show(const Strings& s, const QString& currency, const db::LoanPerson& person,
                          const QList<db::LoanTxn>& lines, const std::optional<QString>& foot) {
  const SkyTokens& t = sky();
  // The selector uses the object name set in the constructor, which keeps the border off the child
  // labels. Renaming the card would drop its frame. Colours are taken anew on each call, so a
  // theme change appears with the next one.
  setStyleSheet(QStringLiteral("#loanPersonCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                    .arg(t.card.name(), t.line.name()));
  // The avatar is rebuilt only when the name differs from the one it was made for. Deleting it
  // also takes it out of the layout, and the QPointer makes the first call, with no avatar yet,
  // harmless.
  if (!avatar_ || avatarName_ != person.name()) {
    delete avatar_;
    avatar_ = new AvatarCircle(person.name(), 20, std::nullopt, this);
    avatarName_ = person.name();
    // The cast relies on the constructor having installed a QHBoxLayout; index 0 puts the avatar
    // before the text column.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, avatar_);
  }
  const qint64 b = loanBalanceOf(loanLinesOf(lines));
  // The name on one line; a long one ends in an ellipsis rather than widening the card.
  name_->setContent(controls::labelContent(person.name(), walletFont(15, 700), t.ink));
  const QColor ink = b > 0 ? money().positive : b < 0 ? money().negative : money().zero;
  // The minus sign is dropped because the side word carries it: -50000 paisa is formatted as
  // 50000, followed by "Will give". A zero balance shows the word alone, without an amount.
  balance_->setText(b == 0 ? loanSideWord(s, 0)
                           : formatPaisa(b < 0 ? -b : b, currency) + QStringLiteral("  ") + loanSideWord(s, b));
  balance_->setFont(walletFont(13, 600));
  QPalette bp = balance_->palette();
  bp.setColor(QPalette::WindowText, ink);
  balance_->setPalette(bp);
  // Without a foot the label is hidden, so the bare sign set on the next line is not seen.
  foot_->setVisible(foot.has_value());
  foot_->setText(QStringLiteral("\u24D8 ") + foot.value_or(QString()));
  foot_->setFont(walletFont(12));
  QPalette fp = foot_->palette();
  fp.setColor(QPalette::WindowText, t.muted);
  foot_->setPalette(fp);
}

// The text as displayed, amount and side word together; empty until the card has been filled.
QString LoanPersonCard::balanceText() const { return balance_->text(); }

// Comes back without a text, and no colour is set here.
QLabel* loanLockLabel(QWidget* parent, const QString& objectName) {
  auto* l = new QLabel(parent);
  l->setObjectName(objectName);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setContentsMargins(24, 24, 24, 24);
  return l;
}

}  // namespace qirvane
