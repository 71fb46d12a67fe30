// The khata list PDF while its list is read (off the UI thread) and its pages drawn: the
// made file is offered to save or print; the page closed, or another shop opened, meanwhile
// ends the export with nothing offered and no dialog left over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSemaphore>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "board_fixture.h"
#include "core/db/long_job.h"
#include "core/pdf/pdf_images.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"
#include "features/common/account/control_seams.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/kit/progress_runner.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khatas_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::BoardFixture;

// Finds the first visible widget of type T, or null. Pending deleteLater calls are carried out
// first, so a dialog already closed and awaiting deletion is not mistaken for one left over.
template <typename T>
T* shown() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Every thread of the background reads held until release(): a read asked for meanwhile
// waits for one.
struct HeldReads {
  // Starts one blocking read per pool thread. Since each job signals once and then blocks, n
  // signals mean n threads are occupied at the same time: with a pool of 4, the fourth signal can
  // only come from the fourth thread. If they do not all arrive within the minute, held stays
  // false.
  explicit HeldReads(AppDb& db) {
    const int n = longjob::readPool().maxThreadCount();
    for (int i = 0; i < n; ++i) {
      auto reading = db.runBackgroundRead([this](sqlite::Connection&, const LongJobControl&) {
        started.release();
        go.acquire();
      });
      spawn(counted(std::move(reading), &ended), QCoreApplication::instance(), QStringLiteral("held read"));
    }
    held = started.tryAcquire(n, 60000);
    count = n;
  }
  // Also frees the threads when a failed ASSERT leaves the test early; the jobs use this object's
  // semaphores, so they must end before it goes.
  ~HeldReads() { release(); }
  void release() {
    // The test calls release() itself and the destructor calls it again; the flag keeps the
    // permits from being handed out twice.
    if (released) return;
    released = true;
    go.release(count);
    EXPECT_TRUE(test::waitFor([this] { return ended == count; }, 60000));
  }
  // The task is moved into the coroutine's own frame, but done points into HeldReads, which is why
  // release() waits until ended reaches count.
  static QCoro::Task<> counted(QCoro::Task<> reading, int* done) {
    co_await reading;
    ++*done;
  }
  QSemaphore started, go;
  int count = 0, ended = 0;
  bool held = false, released = false;
};

TEST(KhataListExport, ThePdfIsOfferedOnlyWhileItsPageAndShopStay) {
  enum class Meanwhile { nothing, pageClosedInTheRead, shopChangedInTheRead, pageClosedInTheDrawing, shopChangedInTheDrawing };
  struct Case {
    const char* name;
    Meanwhile meanwhile;
  };
  const Case cases[] = {
      {"the page stays", Meanwhile::nothing},
      {"the page closed while the list is read", Meanwhile::pageClosedInTheRead},
      {"another shop opened while the list is read", Meanwhile::shopChangedInTheRead},
      {"the page closed while the pages are drawn", Meanwhile::pageClosedInTheDrawing},
      {"another shop opened while the pages are drawn", Meanwhile::shopChangedInTheDrawing},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate fixture name per round, export_closed_0 to export_closed_4.
    BoardFixture f(4, QStringLiteral("export_closed_%1").arg(round++));
    // The shop that the two shop-change cases switch to.
    f.db->connection().run(
        QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz2', 'owner-1', 'Other', 0, 0)"));
    f.container->read(docGenGateSeamProvider).gate = [](AppDb&, QString, QString, QString, QString,
                                                        QString) -> QCoro::Task<DocGenGate> { co_return DocGenGate::allow; };
    QWidget window;
    window.resize(420, 1000);
    auto* layout = new QVBoxLayout(&window);
    // Owned by window, yet some cases delete it directly; the QPointer then turns null.
    QPointer<KhatasScreen> board = new KhatasScreen(*f.container, {}, &window);
    layout->addWidget(board);
    window.show();
    BoardFixture::settle();
    spawn(showKhataExportSheet(board), board, QStringLiteral("export test"));
    BoardFixture::settle();
    QPointer<KhataExportSheet> sheet = nullptr;
    for (auto* s : window.findChildren<KhataExportSheet*>())
      if (s->isVisible()) sheet = s;
    ASSERT_TRUE(sheet);
    // The completer set below belongs to the PDF path, so an Excel export would never reach the
    // drawing cases.
    ASSERT_NE(board->exportSetup().format, QStringLiteral("excel"));

    bool drawn = false;
    // Runs in the middle of the drawing, which lets a case close the page or change the shop at
    // exactly that point.
    pdf::setChromeCompleter([&](pdf::ChromeInputs in) -> QCoro::Task<pdf::ChromeInputs> {
      drawn = true;
      if (c.meanwhile == Meanwhile::pageClosedInTheDrawing) delete board.data();
      if (c.meanwhile == Meanwhile::shopChangedInTheDrawing) f.container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz2"));
      co_return in;
    });
    // The completer captures this round's locals by reference, so it is removed before they go, on
    // an early return too.
    struct CompleterReset {
      ~CompleterReset() { pdf::setChromeCompleter({}); }
    } completerReset;
    std::unique_ptr<HeldReads> held;
    if (c.meanwhile == Meanwhile::pageClosedInTheRead || c.meanwhile == Meanwhile::shopChangedInTheRead) {
      held = std::make_unique<HeldReads>(*f.db);
      ASSERT_TRUE(held->held);
    }
    bool done = false;
    // Captures nothing: the sheet pointer and the flag are parameters, copied into the coroutine
    // frame, which outlives the call.
    auto run = [](QPointer<KhataExportSheet> s, bool* finished) -> QCoro::Task<> {
      auto exporting = s->exportNow();
      co_await exporting;
      *finished = true;
    };
    auto task = run(sheet, &done);
    if (held) {
      // The export waits behind its progress for its read.
      ASSERT_TRUE(test::waitFor([] { return shown<LoginProgressDialog>() != nullptr; }, 60000));
      // The change comes before the release; the other way round, the read could finish while the
      // page and shop were still in place.
      if (c.meanwhile == Meanwhile::pageClosedInTheRead) delete board.data();
      else f.container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz2"));
      held->release();
    }
    bool offered = false;
    // The condition also acts: an offer is recorded, since it will be gone by the checks below,
    // then rejected, and the wait goes on until the export ends.
    ASSERT_TRUE(test::waitFor([&] {
      if (auto* offer = shown<DocReadyDialog>()) {
        offered = true;
        offer->reject();
      }
      return done;
    }, 60000)) << [] {
      // Evaluated only on failure: names the visible windows, to show what the export was stuck
      // behind.
      std::string out;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out += std::string(w->metaObject()->className()) + " ";
      return out;
    }() << " drawn " << drawn;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown<LoginProgressDialog>()) << "no progress left";
    EXPECT_FALSE(shown<DocReadyDialog>());
    if (c.meanwhile == Meanwhile::nothing) {
      EXPECT_TRUE(drawn);
      EXPECT_TRUE(offered) << "the made list is offered to save or print";
      // A sheet already deleted counts as closed.
      EXPECT_FALSE(sheet && sheet->isVisible()) << "and the sheet closes";
    } else {
      EXPECT_FALSE(offered) << "nothing is offered for a page or shop no longer shown";
      const bool inTheDrawing = c.meanwhile == Meanwhile::pageClosedInTheDrawing || c.meanwhile == Meanwhile::shopChangedInTheDrawing;
      // Changed during the read, drawn must stay false; changed during the drawing, it must be
      // true, or the change never took place.
      EXPECT_EQ(drawn, inTheDrawing) << "a list read for a page gone is not drawn";
    }
    if (c.meanwhile == Meanwhile::shopChangedInTheRead || c.meanwhile == Meanwhile::shopChangedInTheDrawing) {
      // A shop change must leave the board alive and showing the new shop.
      ASSERT_TRUE(board);
      EXPECT_EQ(board->businessId(), std::optional<QString>(QStringLiteral("biz2")));
    }
    // Ends the held reads while the fixture and window still exist, then lets remaining events
    // run.
    held.reset();
    BoardFixture::settle();
  }
}

}  // namespace
}  // namespace qirvane
