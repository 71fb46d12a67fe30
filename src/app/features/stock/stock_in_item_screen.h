#pragma once
// The per-item page of a stock-in bill: one product's lines with their packs, loose
// units and rate, the shared buying rate, the sale rate, condition, status and whether
// the goods go on the shelf now. It hands the filled lines back to the bill; lines it
// made and did not hand back die with it, the bill's own lines are never dropped here.
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "features/stock/stock_in_item_layout.h"
#include "features/stock/stock_in_line.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

struct StockInItemResult {
  bool another = false;
  QList<StockInLinePtr> lines;
};

struct StockInItemArgs {
  bool isReturn = false;
  QString businessId;
  QList<StockInLinePtr> lines;  // one product's; never empty
  bool seeded = false;
  bool allowAnother = true;
};

class StockInItemScreen : public Screen {
  Q_OBJECT
 public:
  StockInItemScreen(ProviderContainer& container, StockInItemArgs args, QWidget* parent = nullptr);

  // The done bar: hands the filled lines back, or stays with "Write how many".
  void done(bool another);
  // The total of the filled lines at the rates shown.
  qint64 typedTotal() const;
  QList<StockInLinePtr> filledLines() const;
  const QString& status() const { return status_; }
  bool toShelf() const { return toShelf_; }
  QLineEdit* rateField() const { return rate_; }
  QLineEdit* saleField() const { return sale_; }
  QLineEdit* alertField() const { return alert_; }
  // The sections shown, top to bottom, as their layout ids ("condition+status" when merged).
  QStringList shownSections() const { return shown_; }
  // The shared extra fields: label, type, value.
  struct Extra {
    QString label;
    QString type = QStringLiteral("text");
    QString value;
    std::optional<QString> defId;
    bool autoAdd = false;
    bool hasValue() const { return !value.trimmed().isEmpty(); }
  };
  const QList<Extra>& extras() const { return extras_; }
  // "Add extra field": a new field, and with `forEveryItem` an auto-add definition.
  void addExtra(const QString& label, const QString& type, bool forEveryItem);
  QCoro::Task<> removeExtra(int index);
  QCoro::Task<> promptAddField();

 protected:
  void render() override;

 private:
  QString effRateText(const StockInLine& line) const;
  void applyRate();
  void buildLines();
  void buildExtras();
  void placeSections();
  void writeStockAlert();
  bool canEdit() const;

  QPointer<ProviderContainer> container_;
  StockInItemArgs args_;
  db::Product product_;
  QList<StockInLinePtr> all_;
  qint64 saleBasePaisa_ = 0;
  QString condition_ = QStringLiteral("new");
  QString status_ = QStringLiteral("received");
  bool toShelf_ = true;
  bool tried_ = false;
  QList<StockInStatus> statuses_;
  std::optional<double> alertWas_;
  QList<Extra> extras_;
  QStringList shown_;

  WalletAppBar* bar_;
  QLabel* name_;
  QVBoxLayout* linesBox_;
  QLineEdit* rate_;
  QLineEdit* sale_;
  QLabel* saleLabel_;
  QPushButton* condNew_;
  QPushButton* condOld_;
  QComboBox* statusBox_;
  QCheckBox* shelf_;
  QLabel* statusNote_;
  QPushButton* addNext_;
  QPushButton* done_;
  QList<QLabel*> qtyWarnings_;
  QWidget* saleBox_;
  QVBoxLayout* sectionsBox_;
  QWidget* condSec_;
  QWidget* statusSec_;
  QWidget* merged_;
  QWidget* alertSec_;
  QLineEdit* alert_;
  QLabel* alertUnit_;
  QWidget* moreSec_;
  QVBoxLayout* extrasBox_;
  QPushButton* addField_;
  QList<QLabel*> captions_;
};

// Pushes the page on the stack of `context`; the result, or none when backed out.
QCoro::Task<std::optional<StockInItemResult>> openStockInItem(QWidget* context, ProviderContainer& container,
                                                              StockInItemArgs args);

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::StockInItemResult)
