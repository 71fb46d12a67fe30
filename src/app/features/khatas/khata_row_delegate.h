#pragma once
// Draws one khata of the board per row as the khata tile does (avatar, name, "#number
// · item", the field a search matched, the balance over its one pill, the quick-view
// eye); a tick box in front while the board selects. No widget per row.
#include <QDateTime>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>

#include "core/db/queries/redesign_home_queries.h"
#include "features/common/kit/list_tiles.h"
#include "features/common/kit/watched_list_model.h"

namespace qirvane {

using KhataBoardModel = WatchedListModel<KhataBoardItem>;

struct KhataRowStyle {
  int height = kTileHeight;
  int insetH = 16;
  int tickSize = 20;
  int tickGap = 12;
  int eyeSize = 32;  // the quick-view eye at the end of the row, as the tile places it
};

class KhataRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  KhataRowDelegate(const KhataBoardModel* model, QObject* parent = nullptr);
  void setSelecting(bool on, const QSet<QString>* selected) {
    selecting_ = on;
    selected_ = selected;
  }
  // Dense check-box rows (the group pickers): the box, "#number · khata name" over the
  // customer's name, and the balance at the end only with "view_balances".
  void setDense(bool on) { dense_ = on; }
  static constexpr int kDenseHeight = 56;
  // The dense row's title.
  static QString denseTitle(const KhataBoardItem& item);
  void setCurrency(const QString& currency) { currency_ = currency; }
  void setAsOf(const QDateTime& asOf) { asOf_ = asOf; }
  void setCurrentKey(const QString& key) { currentKey_ = key; }
  // The list's search text: a row names the contact field or item that matched it.
  void setQuery(const QString& query) { query_ = query; }
  // Rows carry the quick-view eye (not while the board selects).
  void setQuickView(bool on) { quickView_ = on; }
  bool quickView() const { return quickView_ && !selecting_; }
  // Rows carry the remove icon at their end (a group's page, for those who manage groups).
  void setRemovable(bool on) { removable_ = on; }
  bool removable() const { return removable_ && !selecting_; }
  // Where the eye sits in a row's rectangle (empty without it).
  QRect eyeRect(const QRect& row) const;
  // Where the remove icon sits in a row's rectangle (empty without it).
  QRect removeRect(const QRect& row) const;
  // "view_balances" and the balances switch: the amount reads "—" or bullets.
  void setMoneyMask(bool canSee, bool hidden) {
    canSeeBalances_ = canSee;
    hidden_ = hidden;
  }
  // "view_customer_contact": without it a search's matched phone is not printed.
  void setContactVisible(bool canSee) { canSeeContact_ = canSee; }
  // The amount text a row shows.
  QString amountText(const KhataBoardItem& item) const;
  // The lines under the name: "#number · item" and, during a search, the field that
  // matched (a phone only with the contact right).
  QString secondLineText(const KhataBoardItem& item) const;
  // What a row shows (the balances switch hides the amount and the pill's money).
  TileView viewOf(const KhataBoardItem& item) const;
  static const KhataRowStyle& style();

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const KhataBoardModel* model_;
  bool selecting_ = false;
  const QSet<QString>* selected_ = nullptr;
  QString currency_ = QStringLiteral("PKR");
  QDateTime asOf_;
  QString currentKey_;
  QString query_;
  bool canSeeBalances_ = false;
  bool hidden_ = false;
  bool canSeeContact_ = false;
  bool quickView_ = false;
  bool removable_ = false;
  bool dense_ = false;
  void paintDense(QPainter* p, QRect r, const KhataBoardItem& item, bool ticked) const;
};

}  // namespace qirvane
