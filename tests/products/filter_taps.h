#pragma once
// Taps a filter chip of a page by its key, after the chips a rebuild replaced are gone.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "features/common/kit/filter_kit.h"

namespace qirvane::test {

inline void tapFilterChip(QWidget& page, const QString& key) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* chip = page.findChild<FilterChip*>(key);
  ASSERT_TRUE(chip) << key.toStdString();
  const QPointF at(chip->width() / 2.0, chip->height() / 2.0);
  QMouseEvent release(QEvent::MouseButtonRelease, at, chip->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(chip, &release);
}

}  // namespace qirvane::test
