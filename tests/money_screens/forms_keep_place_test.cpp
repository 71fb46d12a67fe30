// Forms that rebuild themselves when a switch or choice changes: the control tapped stays
// under the pointer, scrolled or not, on a wide and on a narrow window. Only its top edge in
// the window is compared: the scroll bar that comes when the page grows past the window
// narrows the column.
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "features/common/kit/calc_kit.h"
#include "features/loans/loan_form_screen.h"
#include "features/tools/investor_form_screen.h"
#include "money_screens/loan_shop.h"
#include "support/await.h"

namespace qirvane {
namespace {

using test::LoanShop;

QWidget* shownNamed(QWidget* in, const QString& name) {
  for (QWidget* w : in->findChildren<QWidget*>(name))
    if (w->isVisibleTo(in)) return w;
  return nullptr;
}

struct RebuildCase {
  const char* what;
  std::function<Screen*(ProviderContainer&)> open;
  QString control;
  // Where the tap lands in the control, tap by tap.
  std::function<QPoint(QWidget*, int)> at;
};

QPoint segment(QWidget* w, int tap) {
  auto* seg = qobject_cast<CalcSegmented*>(w);
  return seg ? seg->segmentRect(tap % 2 == 0 ? 1 : 0).center().toPoint() : QPoint();
}
QPoint middle(QWidget* w, int) { return w->rect().center(); }

TEST(FormRebuildTest, TheTappedControlStaysUnderThePointer) {
  const std::vector<RebuildCase> cases{
      {"investor kind", [](ProviderContainer& c) -> Screen* { return new InvestorFormScreen(c, std::nullopt); },
       QStringLiteral("invKindSwitch"), segment},
      {"investor work share",
       [](ProviderContainer& c) -> Screen* {
         auto* f = new InvestorFormScreen(c, std::nullopt);
         f->setWorking(true);
         return f;
       },
       QStringLiteral("invWorkShareSwitch"), segment},
      {"loan person card photos", [](ProviderContainer& c) -> Screen* { return new LoanFormScreen(c, std::nullopt); },
       QStringLiteral("loanCnicPhotos"), middle},
  };
  LoanShop shop;
  for (const RebuildCase& k : cases) {
    for (const QSize size : {QSize(1280, 720), QSize(390, 844)}) {
      for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(testing::Message() << k.what << " " << size.width() << "x" << size.height()
                                        << (scrolled ? " scrolled" : ""));
        std::unique_ptr<Screen> form(k.open(*shop.container));
        form->resize(size);
        form->show();
        form->renderNow();
        shop.settle();
        auto* scroll = form->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        // The control's top edge in the window; -1 when it is not shown.
        const auto where = [&] {
          QWidget* c = shownNamed(form.get(), k.control);
          return c ? c->mapTo(form.get(), QPoint(0, 0)).y() : -1;
        };
        if (scrolled) {
          scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
          scroll->ensureWidgetVisible(shownNamed(form.get(), k.control));
          shop.settle();
        }
        for (int tap = 0; tap < 2; ++tap) {
          const int before = where();
          ASSERT_GE(before, 0);
          QWidget* control = shownNamed(form.get(), k.control);
          QTest::mouseClick(control, Qt::LeftButton, {}, k.at(control, tap));
          shop.settle();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          shop.settle();
          // A pixel of rounding is no jump: the fonts other tests load round the rows differently.
          EXPECT_NEAR(where(), before, 1) << "tap " << tap;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qirvane
