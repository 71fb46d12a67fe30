#pragma once
// One line of an investor's khata, new or edited: money he put in or took back and
// profit paid to him (with the accounts the money went through), or profit added,
// profit kept as investment, his starting money or a correction (which touch no
// account).
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/repos/investor_repo.h"
#include "features/common/people/person_money_screen.h"


namespace qirvane {

class ProviderContainer;
class Strings;

class InvestorMoneyScreen : public PersonMoneyForm<InvestorTxnKind> {
  Q_OBJECT
 public:
  InvestorMoneyScreen(ProviderContainer& container, db::Investor investor, InvestorTxnKind kind,
                      std::optional<db::InvestorTxn> existing, QWidget* parent = nullptr);

  bool negativeAllowed() const;
  // The typed amount with its sign as it would be written; none without a digit.
  std::optional<qint64> typedAmount() const override;
  QColor fillColour() const;

 protected:
  PersonMoneyState state() const override;
  void renderLock(const Strings& s) override;
  void renderAmountHints() override;
  void write(const Strings& s, const PersonMoneyWrite& line) override;

 private:
  QString currency() const;

  db::Investor investor_;
  std::optional<db::InvestorTxn> existing_;
};

// Pushes the form over the page of `context` and answers true when it saved. An
// existing line opens with its stored kind (a correction when that is no known kind).
QCoro::Task<bool> openInvestorMoney(QPointer<QWidget> context, db::Investor investor, InvestorTxnKind kind,
                                    std::optional<db::InvestorTxn> existing = std::nullopt);

// Binds the investor door of the screens outside the tools area to the money form.
void registerInvestorMoneyScreen(ProviderContainer& container);

}  // namespace qirvane
