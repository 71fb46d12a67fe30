#pragma once
// The painted thread of one complaint, the same on the shop's page and the customer's:
// day separators, status changes and message bubbles with their photos, in a list whose
// photo taps open the photo full size.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "db/tables/complaint_updates.h"
#include "features/common/kit/watched_list_model.h"

class QListView;

namespace qirvane {

// One line of the thread: a day separator, a status change or a message bubble.
struct ComplaintThreadItem {
  enum class Kind { day, status, bubble };
  Kind kind = Kind::bubble;
  db::ComplaintUpdate update;
  bool shop = true;  // a bubble's side: the shop's on the right
  QString key() const;
};
// The updates (oldest first) with a day separator before the first update of each
// local day; a bubble is the customer's only when its author is the party's login.
QList<ComplaintThreadItem> buildComplaintThread(const QList<db::ComplaintUpdate>& updates,
                                                const std::optional<QString>& linkedUserId);
// "Status changed to Working on it": the label of the new status ("pending" when none).
QString complaintStatusLine(const Strings& s, const db::ComplaintUpdate& update);

class ComplaintThreadDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ComplaintThreadDelegate(ProviderContainer* container, const WatchedListModel<ComplaintThreadItem>* model,
                          QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The bubble and its photo boxes for a row drawn in `rect`.
  QRectF bubbleRect(const ComplaintThreadItem& item, const QRect& rect) const;
  QList<QRectF> photoRects(const ComplaintThreadItem& item, const QRect& rect) const;
  // A status change as one line, "Status changed to Done — ok", in a fully rounded pill
  // (the customer's thread); else the label over its note in a bordered box.
  void setOneLineStatus(bool on) { oneLineStatus_ = on; }
  bool oneLineStatus() const { return oneLineStatus_; }
  // The customer's bubbles: 96-pixel photos in a wrapping row over the text and the
  // date, all corners round; the own bubble tinted without a border, the shop's on the
  // card colour with a thin one. Else the shop's page: photos stacked, the clock time.
  void setCustomerBubbles(bool on) { customerBubbles_ = on; }
  bool customerBubbles() const { return customerBubbles_; }

 private:
  // Where a customer bubble's parts go, relative to the bubble's top left.
  struct CustomerBubble {
    QSizeF size;
    QList<QRectF> photos;
    QRectF text;
    QRectF date;
  };
  CustomerBubble customerBubble(const ComplaintThreadItem& item, int width) const;
  QSizeF bubbleSize(const ComplaintThreadItem& item, int width) const;
  // One stored photo cropped into `box` with round corners; a placeholder until its bytes are here.
  void paintPhoto(QPainter* p, const QRectF& box, const QString& key, qreal radius) const;
  bool oneLineStatus_ = false;
  bool customerBubbles_ = false;
  QPointer<ProviderContainer> container_;
  const WatchedListModel<ComplaintThreadItem>* model_;
};

// The painted thread of a complaint inside `parent`: the list, its model (owned by
// `owner`) and its delegate; a click on a photo opens it full size.
struct ComplaintThreadView {
  QListView* list;
  WatchedListModel<ComplaintThreadItem>* model;
  ComplaintThreadDelegate* delegate;
};
ComplaintThreadView newComplaintThreadView(ProviderContainer& container, QWidget* parent, QWidget* owner, const QString& objectName);

}  // namespace qirvane
