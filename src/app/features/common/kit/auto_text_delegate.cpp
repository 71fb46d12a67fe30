#include "features/common/kit/auto_text_delegate.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace qirvane {

AutoTextDelegate::AutoTextDelegate(QObject* parent, int maxLines) : QStyledItemDelegate(parent), maxLines_(maxLines) {}

AutoTextContent AutoTextDelegate::contentFor(const QModelIndex& index) const {
  AutoTextContent content;
  content.text = index.data(Qt::DisplayRole).toString();
  content.maxLines = maxLines_;
  content.overflow = TextOverflow::ellipsis;
  return content;
}

void AutoTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  opt.text.clear();  // the background, selection and focus come from the style; the text from the item
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  AutoTextItem item(contentFor(index));
  item.setSurrounding(option.font, option.direction);
  const QRectF box = QRectF(option.rect).adjusted(padding_, 0, -padding_, 0);
  const QSizeF size = item.layout(box.width());
  const QColor color = option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
  item.draw(painter, QPointF(box.left(), box.top() + (box.height() - size.height()) / 2), color);
}

QSize AutoTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  AutoTextItem item(contentFor(index));
  item.setSurrounding(option.font, option.direction);
  // Rows take the width the view gives them (a long text is elided, never widens
  // the list); the height is that of the laid-out lines.
  const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget);
  const int available = view ? view->viewport()->width() : option.rect.width();
  const qreal width = available > 2 * padding_ ? available - 2 * padding_ : item.naturalSize().width();
  const QSizeF size = item.layout(width);
  return QSize(2 * padding_, int(std::ceil(size.height())) + padding_);
}

}  // namespace qirvane
