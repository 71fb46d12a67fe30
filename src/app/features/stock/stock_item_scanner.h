#pragma once
// The camera counterpart of the item picker: code after code, each accepted one adds
// one of its item to a list shown over the camera view; when the scanner closes the
// caller gets the list in the picker's form. The stock-in bill scans into its own
// lines instead and only shares the answer helpers here.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/stock/scan_feedback.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_in_picker.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

// The items of one scanner run. Never changed in place: each change publishes a new
// list. A product and type pair stands once, in first-scan order.
class ItemScanSession : public QObject {
  Q_OBJECT
 public:
  const QList<PickedItem>& items() const { return items_; }
  // One more of the pair; the pair's item after the add.
  PickedItem add(const db::Product& product, const std::optional<db::ProductVariant>& variant);
  // Out-of-range indexes change nothing.
  void removeAt(int index);

 signals:
  void changed();

 private:
  QList<PickedItem> items_;
};

// The live list over the camera view: newest pair on top, a count of pairs, a remove
// button per row.
class ItemScanPanel : public QWidget {
  Q_OBJECT
 public:
  ItemScanPanel(std::shared_ptr<ItemScanSession> session, QWidget* parent = nullptr);
  QLabel* countLabel() const { return count_; }

 private:
  void rebuild();

  std::shared_ptr<ItemScanSession> session_;
  QWidget* empty_;
  QWidget* full_;
  QLabel* count_;
  QVBoxLayout* rows_;
};

// "name · type ×qty", the label a scan's hit shows.
QString scanItemLabel(const PickedItem& item);

// The type of a scanned product that has live types: the variant picker when one is
// lent (its note under finished types as the caller asked), else a plain list. None
// when dismissed.
QCoro::Task<std::optional<db::ProductVariant>> chooseScannedVariant(QWidget* context, ProviderContainer& container,
                                                                    db::Product product,
                                                                    QList<db::ProductVariant> variants, bool outNote);

// One code of an item scanner run, answered for the scanner page (the context).
QCoro::Task<ScanAck> itemScanAnswer(QPointer<QWidget> scanner, QPointer<ProviderContainer> container,
                                    std::shared_ptr<ItemScanSession> session, ItemPickConfig config, QString code);

// The scanned items in first-scan order; none when nothing was left in the list or no
// scanner is lent (stockInHooks' scanItems).
QCoro::Task<std::optional<QList<PickedItem>>> openItemScanner(QWidget* context, ProviderContainer& container,
                                                               ItemPickConfig config);

}  // namespace qirvane
