#pragma once
// Pieces the loan screens share: the kind icons and labels, the person card at the top
// of the money, correction and write-off forms, the screens' currency and the texts of
// a refused write.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"

class QLabel;

namespace qirvane {

class AutoText;
class AvatarCircle;
class ProviderContainer;
class Strings;

// "dead" money off, "adjust" and "opening" tune, an unknown kind a receipt, else an
// arrow by the side the line moves the balance to.
QString loanKindIcon(const QString& kind);
// "Old balance", "Marked dead", "Balance corrected", "Received", "Gave", or the stored text.
QString loanKindLabel(const Strings& s, const QString& kind);
// The colour of a line: green in, red out, the correction ink for opening and adjust,
// else muted (or the settled grey for no effect).
QColor loanLineColor(const QString& kind, qint64 amountPaisa);
// The active business's currency, "PKR" when none.
QString loanCurrency(ProviderContainer& c);
// The active business id, or none.
std::optional<QString> loanBusinessId(ProviderContainer& c);
// Why a loan write was refused when it was because the person or the line is gone
// meanwhile (trashed on another device); none when both still stand.
std::optional<QString> loanGoneText(ProviderContainer& c, const Strings& s, const QString& personId,
                                    const std::optional<QString>& lineId);
// Word for a balance: "Will get", "Will give" or "Settled".
QString loanSideWord(const Strings& s, qint64 balance);
// A keyed loan text with its English fallback.
QString loanText(const Strings& s, const char* key, const char* fallback);

// The card of who the form is about: avatar, name and the balance with its side, and
// an optional foot line.
class LoanPersonCard : public QWidget {
  Q_OBJECT
 public:
  explicit LoanPersonCard(QWidget* parent = nullptr);
  void show(const Strings& s, const QString& currency, const db::LoanPerson& person, const QList<db::LoanTxn>& lines,
            const std::optional<QString>& foot = std::nullopt);
  QString balanceText() const;

 private:
  QPointer<AvatarCircle> avatar_;
  QString avatarName_;
  AutoText* name_;
  QLabel* balance_;
  QLabel* foot_;
};

// While `owner` lives: `redraw` runs each time the active shop's row changes (its
// currency with it), and `dayTurned` (when given) each time the local day changes, so a loan screen
// left open shows the shop's currency and the late marks of the day that is.
void followLoanShopAndDay(ProviderContainer& c, QObject* owner, std::function<void()> redraw,
                          std::function<void()> dayTurned);

// A muted centred text in place of a screen's body (no access, nothing to show).
QLabel* loanLockLabel(QWidget* parent, const QString& objectName);

}  // namespace qirvane
