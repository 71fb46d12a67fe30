#pragma once
#include <QStyledItemDelegate>

#include "core/text/auto_text.h"

namespace qirvane {

// Paints a list row's display text as an AutoTextItem (Urdu-script runs in the
// Nastaliq font, direction from the text, the last allowed line elided), so list
// screens show mixed-script names the way every label does.
class AutoTextDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit AutoTextDelegate(QObject* parent = nullptr, int maxLines = 1);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // What a row's text item shows: its display text, elided after the line limit.
  AutoTextContent contentFor(const QModelIndex& index) const;

 private:
  int maxLines_;
  int padding_ = 12;
};

}  // namespace qirvane
