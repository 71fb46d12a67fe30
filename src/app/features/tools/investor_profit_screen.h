#pragma once
// "/tools/investor-profit": the profit split calculator. The owner ticks investors,
// types a profit or a loss and taps Calculate; every ticked investor's part shows on
// his row. The result can be saved and its shares added to the investors' khatas.
// A result is hidden again as soon as its inputs change (typed, ticked, or an
// investor's capital, kind or work share changed elsewhere).
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "features/tools/investor_list_logic.h"
#include "features/common/money/tools_support.h"

class QLineEdit;
class QPushButton;
class QResizeEvent;

namespace qirvane {

class ProviderContainer;

// The sheet that asks for a split's name: the trimmed text, or none when dismissed.
QCoro::Task<std::optional<QString>> askSplitName(QWidget* context, QString current);

// The typed profit: digits and "." read as paisa, negative when the text starts with "-".
qint64 profitInputPaisa(const QString& text);
// One stake per ticked investor, in list order.
QList<InvestorStake> profitStakes(const InvestorBook& book, const QSet<QString>& ticked);
// The fingerprint of a split's inputs: the profit and each ticked investor's capital, kind and work share.
QString profitSplitBasis(const InvestorBook& book, const QSet<QString>& ticked, qint64 profitPaisa);

class InvestorProfitScreen : public Screen {
  Q_OBJECT
 public:
  explicit InvestorProfitScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~InvestorProfitScreen() override;
  bool loaded() const { return loaded_; }
  bool locked() const { return locked_; }
  QLineEdit* profitField() const { return profit_; }
  void toggle(const QString& investorId);
  void selectAllOrClear();
  // Runs the split; answers the message shown instead when it cannot.
  QString calculate();
  // The result as shown: none while there is none or its inputs changed.
  std::optional<ProfitSplitResult> shownResult() const;
  // Saves the shown result (once); answers the saved id.
  std::optional<QString> save();
  const QSet<QString>& ticked() const { return ticked_; }
  // The name the result is saved under (Calculate and Clear empty it).
  QString name() const { return name_; }
  void setName(const QString& name) { name_ = name; }
  std::optional<QString> savedId() const { return savedId_; }
  bool busy() const { return busy_; }
  // The buttons' actions: each asks for a name first when the result is not saved yet
  // (a dismissed name sheet ends it quietly), then saves, shares or opens the post sheet.
  QCoro::Task<> saveFlow();
  QCoro::Task<> shareFlow();
  QCoro::Task<> postFlow();
  // The money form for money he puts in; a save makes the shown result stale.
  void addMoney(const db::Investor& investor);
  QPushButton* addButton() const { return add_; }
  // The rows shown: every investor, or those the search keeps when there are more than 4.
  QList<db::Investor> shownInvestors() const;
  QLineEdit* searchField() const { return search_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void dropHero();
  void touch();
  void placeAdd();
  // The saved id, asking for the name when the result is not saved yet.
  QCoro::Task<std::optional<QString>> persistAsking();
  void setBusy(bool busy);
  QString name_;
  QPointer<ProviderContainer> container_;
  ToolsPage page_;
  QWidget* foot_;
  QPushButton* add_;
  QLineEdit* profit_;
  // The hero around profit_, kept while what it shows stays the same.
  QPointer<QWidget> hero_;
  QStringList heroKey_;
  QLineEdit* search_;
  std::shared_ptr<BackgroundWatch<InvestorBook>> watch_;
  InvestorBook book_;
  QSet<QString> ticked_;
  std::optional<ProfitSplitResult> result_;
  QString basis_;
  std::optional<QString> savedId_;
  bool stale_ = false;
  bool posted_ = false;
  bool busy_ = false;
  bool loaded_ = false;
  bool locked_ = false;
  QString currency_ = QStringLiteral("PKR");
};

void registerInvestorProfitScreen(ProviderContainer& container);

}  // namespace qirvane
