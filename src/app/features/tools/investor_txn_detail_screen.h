#pragma once
// One line of an investor's ledger on its own page: its kind and amount, the facts, the
// accounts its money went through, and edit and delete. It follows his live lines, so an
// edit redraws it and a line deleted elsewhere turns it into "Deleted".
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/common/money/detail_rows.h"
#include "core/nav/screen.h"
#include "db/tables/investor_txns.h"
#include "db/tables/investors.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

template <typename T>
class Watch;
class ProviderContainer;
class Strings;
class WalletAppBar;

class InvestorTxnDetailScreen : public Screen {
  Q_OBJECT
 public:
  InvestorTxnDetailScreen(ProviderContainer& container, db::Investor investor, QString lineId, QWidget* parent = nullptr);
  ~InvestorTxnDetailScreen() override;

  bool loaded() const { return emitted_; }
  const std::optional<db::InvestorTxn>& line() const { return line_; }
  bool busy() const { return busy_; }
  // "label: value" of every shown row, in order (facts, then accounts).
  QStringList rowTexts() const { return rowTexts_; }
  void edit();
  // Asks, then deletes the line with its wallet legs.
  void remove();
  // Without asking. A refusal or a failed write shows the error snack and answers its
  // words; empty when the line went.
  QString removeNow();
  // Opens the saved calculation the line was posted from; false when its share is gone.
  bool openSplit();

 protected:
  void render() override;

 private:
  void rebuild();
  QWidget* group(const QString& name);
  void addRow(QWidget* group, const QString& icon, const QString& label, const QString& value,
              std::function<void()> onTap = {}, const QString& key = {});
  void accounts(const Strings& s, const db::InvestorTxn& line, const QString& currency);
  static QCoro::Task<> removeTask(QPointer<InvestorTxnDetailScreen> self);

  QPointer<ProviderContainer> container_;
  db::Investor investor_;
  QString lineId_;
  std::shared_ptr<Watch<QList<db::InvestorTxn>>> watch_;
  bool emitted_ = false;
  std::optional<db::InvestorTxn> line_;
  bool busy_ = false;
  bool locked_ = false;
  QStringList rowTexts_;

  RecordPageFrame page_;
  QWidget* lockedBody_ = nullptr;
};

// Pushes the page of one line over the page of `context`; ends when it closes.
QCoro::Task<> openInvestorTxnDetail(QPointer<QWidget> context, db::Investor investor, QString lineId);

}  // namespace qirvane
