// The new-khata form's fixture: the form's screens routed in a window over a khata
// database, with the helpers the form's tests share.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QPlainTextEdit>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "controls/controls_test_util.h"
#include "core/db/queries/phase1_queries.h"
#include "core/khata/khata_draft.h"
#include "core/khata/khata_opening.h"
#include "core/nav/app_router.h"
#include "core/text/auto_text.h"
#include "core/util/clock.h"
#include "db/tables/products.h"
#include "db/tables/wallets.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/account/control_seams.h"
#include "features/common/stock/item_scan_hook.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/kit/form_aids.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "core/util/async.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/common/kit/control_support.h"
#include <QVariantAnimation>
#include "features/common/stock/variant_picker.h"
#include "features/new_khata/planner_form.h"
#include "new_khata/khata_fixture.h"
#include "support/await.h"
#include "support/background_reads.h"
#include "support/dialogs.h"
#include "support/memory_language.h"
#include "core/account/resume_session.h"
#include "support/test_env.h"

namespace qirvane::test {

using namespace qirvane::khata;

class NewKhataScreenTest : public KhataFixture {
 protected:
  void SetUp() override {
    KhataFixture::SetUp();
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
        "VALUES ('g1', 'biz', 'guarantor', 'Bilal', 0, 0)");
    // This device has pulled its wallets, so the cash choice can become the cash wallet.
    db->setCursor(QStringLiteral("wallets"), QDateTime::currentDateTime());
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    container->read(activeBusinessIdProvider).set(QStringLiteral("biz"));
    root = std::make_unique<QWidget>();
    setProviderContainer(root.get(), container.get());
    auto* l = new QVBoxLayout(root.get());
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(root.get());
    l->addWidget(stack);
    registerNewKhataScreens(*container);
    AppRouter::instance().setView(stack);
    root->resize(1000, 900);
    root->show();
  }
  void TearDown() override {
    AppRouter::instance().setView(nullptr);
    root.reset();
    container.reset();
    KhataFixture::TearDown();
  }
  NewKhataScreen* open(const QString& location) {
    AppRouter::instance().go(location);
    settle();
    return root->findChild<NewKhataScreen*>();
  }
  db::Party party(const QString& id) { return *Phase1Queries(*db).getParty(id); }
  QString snackText() {
    auto* host = SnackBarHost::of(root.get());
    return host && host->current() ? host->current()->message() : QString();
  }
  // The edit form of a khata, opened from its ledger as the user does.
  NewKhataScreen* openEdit(const QString& id) {
    AppRouter::instance().go("/ledger/" + id);
    settle();
    AppRouter::instance().push("/khata/" + id + "/edit");
    settle();
    return root->findChild<NewKhataScreen*>();
  }
  // A khata of one line, "Fan" 2 × 50, saved through the form; its id.
  QString savedFanKhata(bool credit) {
    NewKhataScreen* s = open("/new-khata?party=p1");
    if (credit) click(s->findChild<QPushButton*>("khTypeCredit"));
    s->addManualLine();
    s->setLine(0, "Fan", "2", "50");
    return await(s->save()) ? newestKhata() : QString();
  }
  // A Credit form of one line, "Fan" 1 × 100, with 50 paid in advance, not saved yet.
  NewKhataScreen* creditFanWithAdvance() {
    NewKhataScreen* s = open("/new-khata?party=p1");
    click(s->findChild<QPushButton*>("khTypeCredit"));
    s->addManualLine();
    s->setLine(0, "Fan", "1", "100");
    s->findChild<QLineEdit*>("khAdvance")->setText("50");
    settle();
    return s;
  }
  // A new form of one line, "Fan" 2 × 50, with its discount row and the all-items one open.
  NewKhataScreen* fanWithDiscountRows() {
    NewKhataScreen* s = open("/new-khata?party=p1");
    s->addManualLine();
    s->setLine(0, "Fan", "2", "50");
    settle();
    click(s->findChild<QToolButton*>("khDiscountOpen0"));
    click(s->findChild<QToolButton*>("khDiscountAllOpen"));
    settle();
    return s;
  }
  // A new Installments form of one line, "Fridge" 1 × 1000, with its planner opened.
  InstallmentPlannerScreen* fridgePlanner(NewKhataScreen** form = nullptr) {
    NewKhataScreen* s = open("/new-khata?party=p1");
    if (form) *form = s;
    click(s->findChild<QPushButton*>("khTypeInstallments"));
    s->addManualLine();
    s->setLine(0, "Fridge", "1", "1000");
    settle();
    click(s->findChild<QPushButton*>("khPlan"));
    settle();
    return root->findChild<InstallmentPlannerScreen*>();
  }
  // Taps a date box of the form and picks `day` in the calendar it opens.
  void pickDay(NewKhataScreen* s, const char* box, QDate day) {
    s->renderNow();
    auto* b = s->findChild<QWidget*>(box);
    ASSERT_TRUE(b && b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    settle();
    auto* dialog = root->findChild<QDialog*>(QStringLiteral("datePickDialog"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    dialog->findChild<QCalendarWidget*>(QStringLiteral("datePickCalendar"))->setSelectedDate(day);
    dialog->accept();
    settle();
  }
  QString newestKhata() {
    return query::scalar<QString>(db->connection(),
                                  "SELECT id FROM khatas WHERE id != 'k1' ORDER BY created_at DESC, rowid DESC LIMIT 1");
  }

  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> root;
  NavStack* stack = nullptr;
};

}  // namespace qirvane::test
