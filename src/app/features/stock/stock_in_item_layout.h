#pragma once
// The order and on/off state of the optional sections of the stock-in item page, kept
// per user and business, and the page that rearranges them.
#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qirvane {

class ProviderContainer;

struct StockInItemSection {
  QString id;
  bool on = true;
  friend bool operator==(const StockInItemSection&, const StockInItemSection&) = default;
};
using StockInItemLayout = QList<StockInItemSection>;

// "stockin.item.layout:" followed by the business id.
QString stockInItemLayoutKey(const QString& businessId);
// "variations", "saleRate", "condition", "status", "stockAlert", "moreInfo", all on.
StockInItemLayout defaultStockInItemLayout();
// Never fails: unknown ids and repeats are dropped, a missing section is put back on
// near its default place, text that is not a JSON array gives the default.
StockInItemLayout parseStockInItemLayout(const std::optional<QString>& text);
// A JSON array of {"id", "on"} in list order.
QString encodeStockInItemLayout(const StockInItemLayout& layout);
// The user's layout for the business (the default without a business).
StockInItemLayout stockInItemLayoutOf(ProviderContainer& container, const QString& businessId);
void setStockInItemLayout(ProviderContainer& container, const QString& businessId, const StockInItemLayout& layout);
// Whether the first entry with this id is on; true when there is none.
bool stockInSectionOn(const StockInItemLayout& layout, const QString& id);
// The section's name on the customise page.
QString stockInSectionName(const QString& id);

// "Customize this page": every change is stored at once; nothing comes back.
QCoro::Task<> openStockInItemCustomize(QWidget* context, ProviderContainer& container, QString businessId);

}  // namespace qirvane
