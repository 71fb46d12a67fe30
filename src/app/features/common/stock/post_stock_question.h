#pragma once
// "Add this to your stock?", asked when a stored bill that never moved stock is saved
// again (the stock-in bill's edit and the supplier's purchase bill).
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qirvane {

// Yes, no ("only the rate"), or none when dismissed.
QCoro::Task<std::optional<bool>> askPostStock(QWidget* context);

}  // namespace qirvane
