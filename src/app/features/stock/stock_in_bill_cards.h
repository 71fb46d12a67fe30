#pragma once
// The item cards of the stock-in bill: one card per product, in the bill's order. The
// cards are keyed by product: a change of the bill updates only the cards whose figures
// changed, adds a card for a new product and drops the card of one gone, so a scan into
// a long bill touches one card. Every card takes its look from the one style of its host.
#include <QColor>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "features/common/stock/stock_in_line.h"

class QLabel;
class QPushButton;
class QWidget;
class QVBoxLayout;

namespace qirvane {

class ChipFlow;
class ProviderContainer;
class StockInBill;
class Strings;

// What one product's card shows; an empty text leaves its row out.
struct StockInCardFacts {
  QString name;
  QString amount;
  QColor amountColour;
  QStringList chips;  // one per line: "Red × 2 dozen"
  QString tags;       // condition and status labels, joined by " · "
  QColor lineColour;
  QString needText;
  QColor needColour;
  QString overText;
  QColor overColour;
  QString markText;
  QString heldText;  // beside the mark-received door
  QColor heldColour;
  QString photo;     // the product's photo key; empty: the box sign

  bool operator==(const StockInCardFacts&) const = default;
};

struct StockInCard {
  QString productId;
  StockInCardFacts facts;
};

// The cards of `bill` in its order: a product's lines summed, their chips and tags, the
// quantity warning, a return over what was bought from the supplier (`net`: bought per
// product) and the mark-received door of the saved bill's waiting lines.
QList<StockInCard> stockInCards(const StockInBill& bill, const QHash<QString, double>& net,
                                const QList<StockInStatus>& statuses, const Strings& s);

// One product's card.
class StockInBillCard : public QFrame {
 public:
  StockInBillCard(ProviderContainer* container, const QString& productId, QWidget* parent);
  const StockInCardFacts& facts() const { return facts_; }
  // Brings the card in line with `facts`; what did not change is left alone.
  void present(const StockInCardFacts& facts);
  QPushButton* title() const { return title_; }
  QPushButton* removeButton() const { return remove_; }
  QPushButton* markButton() const { return mark_; }
  QLabel* heldLabel() const { return held_; }
  QLabel* thumb() const { return thumb_; }
  // The quantity pills, one per line, in line order.
  QStringList chipTexts() const;
  QLabel* tagsLabel() const { return tags_; }
  const QString& productId() const { return id_; }
  std::function<void()> onMark;

 private:
  void showThumb(const QString& photo);
  ProviderContainer* container_;
  QString id_;
  StockInCardFacts facts_;
  bool shown_ = false;
  QVBoxLayout* layout_;
  QPushButton* title_;
  QLabel* amount_;
  QPushButton* remove_;
  ChipFlow* chips_;
  QLabel* tags_ = nullptr;
  QLabel* need_ = nullptr;
  QLabel* over_ = nullptr;
  QWidget* heldRow_ = nullptr;
  QLabel* held_ = nullptr;
  QPushButton* mark_ = nullptr;
  QLabel* thumb_;
};

// The column of cards with their one style.
class StockInBillCards : public QWidget {
 public:
  StockInBillCards(ProviderContainer* container, QWidget* parent);
  // The product's tapped door: its title (open), its ✕ (remove), its mark-received.
  std::function<void(const QString&)> onOpen, onRemove, onMark;
  // Keeps the card of every product still in `cards`, updates what changed, inserts a
  // card for a new product, removes the cards of products gone, and follows the order.
  void sync(const QList<StockInCard>& cards);
  StockInBillCard* cardOf(const QString& productId) const { return cards_.value(productId); }
  QStringList order() const;

 private:
  void retheme();
  ProviderContainer* container_;
  QVBoxLayout* layout_;
  QHash<QString, StockInBillCard*> cards_;
  QString sheet_;
};

}  // namespace qirvane
