#pragma once
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace qirvane {

// The font of an avatar's initial in a circle of the radius: Nastaliq for a
// right-to-left letter, fitted inside 0.16 of the radius on every side; otherwise
// 0.9 of the radius, bold.
QFont avatarInitialFont(const QString& initial, qreal radius);

// An avatar as AvatarCircle shows it, for list rows that paint their own: the photo
// cut to the circle and covering it when one is given, else the name's initial in the
// primary ink on the selected fill.
void paintAvatarCircle(QPainter* p, const QRectF& circle, const QString& name, const QImage& photo = {});

}  // namespace qirvane
