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
class QVBoxLayout;
class QWidget;

namespace qirvane {

class ScrollTopFab;

// The row's card: filled (the hover colour under the pointer) and outlined.
void paintPersonRowCard(QPainter* p, const QRect& card, bool hovered);
// The round avatar with the name's initial at the card's start, faded when `faded`; answers
// where it stands.
QRectF paintPersonRowAvatar(QPainter* p, const QRect& card, const QString& name, bool faded);

// The list and its message in one cell, with a bottom bar floating over them that
// holds the scroll-to-top button (named `fabName`); the owner adds its buttons to
// `column`.
struct PeopleListHost {
  QWidget* host = nullptr;
  QWidget* bottom = nullptr;
  QVBoxLayout* column = nullptr;
  ScrollTopFab* fab = nullptr;
};
// With `emptyIcon` (an icon name) the message stands under that icon, drawn large in the
// muted colour; the icon shows and hides with the message.
PeopleListHost buildPeopleListHost(QWidget* owner, QListView* list, QWidget* message, const QString& fabKey,
                                   const QString& fabName, const QString& emptyIcon = {});

// The page: the bar, the refusal, the widgets above the list, then the list.
void layoutPeopleList(QWidget* owner, QWidget* bar, QWidget* denied, const QList<QWidget*>& top, QWidget* listHost);

// The muted colour of the page's message labels.
void mutePeopleLabels(const QList<QLabel*>& labels);

}  // namespace qirvane
