#pragma once
// The first shown widget of a kind, for the stock sheet tests that open a sheet
// through its coroutine and then reach into it.
#include <QApplication>
#include <QWidget>

namespace qirvane::test {

template <typename T>
T* shown() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

}  // namespace qirvane::test
