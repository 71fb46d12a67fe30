// Every form's Save stands in the window as the form opens, on a wide and on a narrow
// window: inside the window and not hidden below the end of a scrolled body.
#include "route_fixture.h"

#include <QAbstractScrollArea>

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

class SaveInReach : public test::RouteFixture {
 public:
  // The named control on the page at the top of the stack (a panel or a page).
  QWidget* onTop(const QString& name) {
    QWidget* top = AppRouter::instance().view()->top();
    if (!top) return nullptr;
    for (QWidget* w : top->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
};

// Where the control can be seen: its rectangle in the window, cut by every scrolled
// viewport it stands in.
QRect seenPart(QWidget* w, QWidget* window) {
  QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
      r &= QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
  return r & window->rect();
}

TEST_F(SaveInReach, EveryFormsSaveIsInTheWindowWithoutScrolling) {
  const struct {
    QString location;
    QString save;
  } forms[] = {
      {u"/party/new"_s, u"partyFormSave"_s},
      {u"/party/%1/edit"_s, u"partyFormSave"_s},
      {u"/product/new"_s, u"productFormSave"_s},
      {u"/product/product-000000/edit"_s, u"productFormSave"_s},
      {u"/employee/new"_s, u"empSave"_s},
      {u"/employee/emp-1/edit"_s, u"empSave"_s},
      {u"/team/new"_s, u"formSave"_s},
      {u"/loan/new"_s, u"loanSaveBtn"_s},
      {u"/loan/loan-1/edit"_s, u"loanSaveBtn"_s},
      {u"/loan/loan-1/money"_s, u"loanMoneySave"_s},
      {u"/loan/loan-1/dead"_s, u"loanDeadSave"_s},
      {u"/loan/loan-1/fix"_s, u"loanFixSave"_s},
      {u"/offer/new"_s, u"offerSave"_s},
      {u"/offer/offer-1/edit"_s, u"offerSave"_s},
      {u"/tools/investor/new"_s, u"calcSaveButton"_s},
      {u"/tools/investor/inv-1/edit"_s, u"calcSaveButton"_s},
      {u"/reminder/new"_s, u"reminderSave"_s},
      {u"/reminder/rem-self/edit"_s, u"reminderSave"_s},
      {u"/wallets/new"_s, u"walletSave"_s},
      {u"/wallet/wallet-cash/edit"_s, u"walletSave"_s},
      {u"/expense/new"_s, u"expenseFormSave"_s},
      {u"/expense/exp-1/edit"_s, u"expenseFormSave"_s},
      {u"/expenses/categories/new"_s, u"categoryFormSave"_s},
      {u"/expenses/templates/new"_s, u"expenseTemplateSave"_s},
      {u"/expenses/recurring/new"_s, u"expenseRecurringSave"_s},
      {u"/products/folders/new"_s, u"folderFormSave"_s},
  };
  // A note to self, the kind the reminder form edits.
  run(u"INSERT INTO reminders (id, business_id, kind, due_at, note, created_by, created_at, updated_at) "
      "VALUES ('rem-self', '%1', 'self', 1718450000, 'Call the bank', 'owner', 0, 0)"_s.arg(biz.businessId));
  for (const QSize size : {QSize(1280, 720), QSize(390, 844)}) {
    boot(size, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    for (const auto& f : forms) {
      const QString location = f.location.contains(u"%1"_s) ? f.location.arg(customerParty) : f.location;
      SCOPED_TRACE(testing::Message() << location.toStdString() << " at " << size.width() << "x" << size.height());
      AppRouter::instance().pushLocation(location);
      ASSERT_TRUE(settle());
      ASSERT_EQ(AppRouter::instance().currentLocation(), location);
      QWidget* save = onTop(f.save);
      ASSERT_TRUE(save);
      const QRect whole(save->mapTo(window.get(), QPoint(0, 0)), save->size());
      EXPECT_EQ(seenPart(save, window.get()), whole)
          << "save at " << whole.y() << ".." << whole.bottom() << " in a window of height " << size.height();
      AppRouter::instance().back();
      ASSERT_TRUE(settle());
    }
  }
}

}  // namespace
}  // namespace qirvane
