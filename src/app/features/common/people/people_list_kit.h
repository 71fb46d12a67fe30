#pragma once
// What the people lists (staff, loans) build alike: the rounded card and the faded
// initial of a painted row, the list with its buttons floating over its foot, the
// page's column, and the muted labels. Each list keeps its own rows, texts and doors.
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

class QLabel;
class QListView;
class QPainter;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class ScrollTopFab;

// The row's card: filled (the hover colour under the pointer) and outlined.
void paintPersonRowCard(QPainter* p, const QRect& card, bool hovered);
// The round avatar with the name's initial at the card's start, faded when `faded`; answers
// where it stands.
QRectF paintPersonRowAvatar(QPainter* p, const QRect& card, const QString& name, bool faded);

// One scrolling page holding the widgets above the list (`header`), the list at its whole
// height and its message, with a bottom bar floating over them that holds the
// scroll-to-top button (named `fabName`); the owner adds its buttons to `column`.
struct PeopleListHost {
  QWidget* host = nullptr;
  QScrollArea* scroll = nullptr;
  QVBoxLayout* header = nullptr;
  QWidget* bottom = nullptr;
  QVBoxLayout* column = nullptr;
  ScrollTopFab* fab = nullptr;
};
// With `emptyIcon` (an icon name) the message stands under that icon, drawn large in the
// muted colour; the icon shows and hides with the message. `listFoot` is room under the
// last row, for the rows to scroll clear of the floating buttons.
PeopleListHost buildPeopleListHost(QWidget* owner, QListView* list, QWidget* message, const QString& fabKey,
                                   const QString& fabName, const QString& emptyIcon = {}, int listFoot = 0);

// The page: the bar, the refusal, then the list's page, whose head holds the `top`
// widgets that scroll away with the rows.
void layoutPeopleList(QWidget* owner, QWidget* bar, QWidget* denied, const QList<QWidget*>& top,
                      const PeopleListHost& listHost);

// The muted colour of the page's message labels.
void mutePeopleLabels(const QList<QLabel*>& labels);

}  // namespace qirvane
