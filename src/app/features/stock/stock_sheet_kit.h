#pragma once
// Small pieces the stock sheets share: choice chips, section texts and the currency
// of the active business.
#include <QPushButton>
#include <QString>

#include <optional>

class QLabel;

namespace qirvane {

class ProviderContainer;

// A checkable, rounded chip; its look follows its checked state and the theme.
class StockChip : public QPushButton {
  Q_OBJECT
 public:
  explicit StockChip(const QString& text, QWidget* parent = nullptr);
  void setSelected(bool on);
  void restyle();
};

// A word-wrapping label in the theme's ink (muted for a hint).
QLabel* stockSheetText(QWidget* parent, qreal px, int weight, bool muted = false);
void restyleStockText(QLabel* label, qreal px, int weight, const QColor& color);

std::optional<QString> activeBizOf(ProviderContainer& c);
QString activeCurrencyOf(ProviderContainer& c);

}  // namespace qirvane
