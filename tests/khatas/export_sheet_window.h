/*
 * Puts a board into a shown window, starts its export sheet as a spawned task and works it by
 * mouse clicks on widgets found by object name. Opening, clicking and closing each settle the
 * fixture before they return, so the next lookup sees the result. Lookups consider only visible
 * widgets and give null when there is none.
 */
#pragma once
// The khatas board in a window of its own, with its export sheet opened and answered as
// a user has it.
#include <QCoreApplication>
#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "board_fixture.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane::test {

struct ExportSheetWindow {
  explicit ExportSheetWindow(BoardFixture& f, QSize size = {420, 1000}) {
    window.resize(size);
    auto* l = new QVBoxLayout(&window);
    board = new KhatasScreen(*f.container, {}, &window);
    l->addWidget(board);
    window.show();
    BoardFixture::settle();
  }
  void openSheet() {
    spawn(showKhataExportSheet(board), board, QStringLiteral("export test"));
    BoardFixture::settle();
  }
  // Opens the sheet; the sheet shown, or null.
  KhataExportSheet* openedSheet() {
    openSheet();
    for (auto* s : window.findChildren<KhataExportSheet*>())
      if (s->isVisible()) return s;
    return nullptr;
  }
  QWidget* visible(const QString& name) {
    // A widget already given to deleteLater is still a child of the window, so pending deletions
    // are carried out before the search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* w : window.findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  bool tap(const QString& name) {
    QWidget* w = visible(name);
    if (!w) return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    BoardFixture::settle();
    return true;
  }
  void closeSheet() {
    // With no sheet on show the cast yields null and nothing is popped.
    if (auto* sheet = qobject_cast<KhataExportSheet*>(visible("khataExportSheet"))) NavStack::of(sheet)->pop();
    BoardFixture::settle();
  }
  QWidget window;
  KhatasScreen* board = nullptr;
};

}  // namespace qirvane::test
