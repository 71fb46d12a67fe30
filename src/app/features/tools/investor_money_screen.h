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

#include "core/nav/screen.h"
#include "core/repos/investor_repo.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace qirvane {

class MoneyDirectionSwitch;
class MoneyFormBase;
class PersonKindChips;
class PersonNoAccountCard;
class ProviderContainer;
class Strings;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;

class InvestorMoneyScreen : public Screen {
  Q_OBJECT
 public:
  InvestorMoneyScreen(ProviderContainer& container, db::Investor investor, InvestorTxnKind kind,
                      std::optional<db::InvestorTxn> existing, QWidget* parent = nullptr);
  ~InvestorMoneyScreen() override;

  InvestorTxnKind kind() const { return kind_; }
  bool isMoney() const;
  bool isIn() const;
  bool saving() const { return saving_; }
  bool editing() const { return existing_.has_value(); }
  bool negativeAllowed() const;
  // The typed amount with its sign as it would be written; none without a digit.
  std::optional<qint64> typedAmount() const;
  MoneyFormBase& form() const { return *form_; }
  const QDateTime& date() const { return date_; }
  QColor fillColour() const;
  void setDate(const QDateTime& date);
  // The direction switch: an investment when in, a profit payment when out.
  void setDirection(bool in);
  void setKind(InvestorTxnKind kind);
  void setNote(const QString& text);
  // The amount or the note holds text (a new line only).
  bool dirty() const;
  void save();

 protected:
  void render() override;

 private:
  QString currency() const;

  QPointer<ProviderContainer> container_;
  db::Investor investor_;
  InvestorTxnKind kind_;
  std::optional<db::InvestorTxn> existing_;
  QDateTime date_;
  bool saving_ = false;

  WalletAppBar* bar_;
  QWidget* lock_;
  QScrollArea* scroll_;
  QWidget* body_;
  MoneyDirectionSwitch* switch_;
  PersonKindChips* chips_;
  PersonNoAccountCard* who_;
  WalletDateTile* dateTile_;
  MoneyFormBase* form_;
  QLineEdit* note_;
  WalletSaveButton* save_;
};

// Pushes the form over the page of `context` and answers true when it saved. An
// existing line opens with its stored kind (a correction when that is no known kind).
QCoro::Task<bool> openInvestorMoney(QPointer<QWidget> context, db::Investor investor, InvestorTxnKind kind,
                                    std::optional<db::InvestorTxn> existing = std::nullopt);

// Binds the investor door of the screens outside the tools area to the money form.
void registerInvestorMoneyScreen(ProviderContainer& container);

}  // namespace qirvane
