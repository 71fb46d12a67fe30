// A complaint that goes while its thread is open (deleted on this device, trashed by a
// pull of another device's delete, or removed for good) takes nothing more: a reply, a
// photo, a status saved in the sheet or a delete asked for after it went writes and
// stages nothing, never closes as if it had saved, says what the page says for a gone
// complaint ("No results") and keeps what was typed.
#include "portal/payform_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include "core/account/app_mode.h"
#include "core/nav/nav_stack.h"
#include "features/comms/complaint_detail_screen.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/people/party_support.h"
#include "features/portal/customer_complaint_detail.h"
#include "support/background_reads.h"
#include "support/refused_writes.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

QCoro::Task<std::optional<PartyImagePick>> goneThreadPick(QWidget*, QString businessId, QString kind) {
  static int n = 0;
  co_return PartyImagePick{QByteArray(), u"biz/%1/%2/gone%3.jpg"_s.arg(businessId, kind).arg(++n)};
}

// How the complaint went.
enum class ComplaintWent { deletedHere, pulledTrash, removedForGood };
const ComplaintWent kComplaintWays[] = {ComplaintWent::deletedHere, ComplaintWent::pulledTrash,
                                        ComplaintWent::removedForGood};
const char* complaintWentName(ComplaintWent how) {
  switch (how) {
    case ComplaintWent::deletedHere: return "deleted on this device";
    case ComplaintWent::pulledTrash: return "trashed by a pull";
    case ComplaintWent::removedForGood: return "removed for good";
  }
  return "";
}

class ComplaintGoneTest : public test::PayformFixture {
 protected:
  void SetUp() override {
    PayformFixture::SetUp();
    container->read(partyImageSeamProvider).pick = goneThreadPick;
  }
  void TearDown() override {
    closeSheets();
    page.reset();
    PayformFixture::TearDown();
  }
  // The shop's page or the customer's, showing the live thread.
  ComplaintThreadScreen* open(bool shop, const QString& id) {
    container->read(appModeProvider).set(shop ? appmode::kShopkeeper : appmode::kCustomer);
    settle();
    if (shop) page = std::make_unique<ComplaintDetailScreen>(*container, id);
    else page = std::make_unique<CustomerComplaintDetailScreen>(*container, id);
    page->resize(390, 844);
    page->show();
    EXPECT_TRUE(test::waitFor([&] {
      page->renderNow();
      return page->sendButton()->isVisibleTo(page.get());
    })) << "the thread shows";
    settle();  // the header card is shown a turn after it is laid in
    page->renderNow();
    return page.get();
  }
  // The complaint goes; the open page hears of it only on a later turn.
  void goAway(const QString& id, ComplaintWent how) {
    switch (how) {
      case ComplaintWent::deletedHere: complaints().softDelete(u"u1"_s, complaintRow(id)); break;
      case ComplaintWent::pulledTrash:
        db->connection().run(u"UPDATE complaints SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?"_s, id);
        db->announce({u"complaints"_s});
        break;
      case ComplaintWent::removedForGood:
        db->connection().run(u"DELETE FROM complaints WHERE id = ?"_s, id);
        db->announce({u"complaints"_s});
        break;
    }
  }
  // Everything a write leaves behind: its rows and what it queues.
  qint64 written() {
    return count(u"SELECT COUNT(*) FROM outbox"_s) + count(u"SELECT COUNT(*) FROM edit_logs"_s) +
           count(u"SELECT COUNT(*) FROM complaint_updates"_s);
  }
  // The complaint as the going left it (empty when removed).
  QString stateOf(const QString& id) {
    return text(u"SELECT status || '|' || COALESCE(deleted_at, '') || '|' || COALESCE(deleted_by, '') || '|' || "
                "COALESCE(updated_at, '') FROM complaints WHERE id = '%1'"_s.arg(id));
  }
  template <typename W>
  static W* shownAnywhere() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* x = qobject_cast<W*>(w); x && x->isVisible()) return x;
    return nullptr;
  }
  static void closeSheets() {
    while (auto* s = shownAnywhere<ComplaintStatusSheet>()) {
      NavStack* nav = NavStack::of(s);
      if (!nav) break;
      nav->pop();
      settle();
    }
  }

  std::unique_ptr<ComplaintThreadScreen> page;
  QPointer<ComplaintStatusSheet> sheet;
  bool asked = false;  // the delete's question was put
};

// One action of the thread: on which page, what the user has under way when the
// complaint goes, the action pressed after it went, and what stays on screen.
struct GoneThreadCase {
  const char* name;
  bool shop;
  std::function<void(ComplaintThreadScreen*)> underWay;
  std::function<void(ComplaintThreadScreen*)> press;
  std::function<void(ComplaintThreadScreen*)> shows;
};

TEST_F(ComplaintGoneTest, AnActionOnAComplaintThatWentWritesNothingAndSaysSo) {
  const auto reply = [](ComplaintThreadScreen* p) {
    p->attach();
    ASSERT_TRUE(test::waitFor([&] { return p->staged().size() == 1; }));
    p->replyField()->setText(u"We will visit today"_s);
  };
  // The page says what it says for a gone complaint, and the reply and photos stay.
  const auto turnedKeepingTheReply = [](ComplaintThreadScreen* p) {
    p->renderNow();
    EXPECT_EQ(p->messageText(), u"No results"_s);
    EXPECT_FALSE(p->busy());
    EXPECT_EQ(p->replyField()->text(), u"We will visit today"_s);
    EXPECT_EQ(p->staged().size(), 1);
  };
  const auto turnedWithNoPhoto = [](ComplaintThreadScreen* p) {
    p->renderNow();
    EXPECT_EQ(p->messageText(), u"No results"_s);
    EXPECT_TRUE(p->staged().isEmpty()) << "no photo staged for a gone complaint";
  };
  const GoneThreadCase cases[] = {
      {"the shop's reply with a photo", true, reply, [](ComplaintThreadScreen* p) { p->send(); }, turnedKeepingTheReply},
      {"the customer's reply with a photo", false, reply, [](ComplaintThreadScreen* p) { p->send(); },
       turnedKeepingTheReply},
      {"the shop's photo button", true, {}, [](ComplaintThreadScreen* p) { p->attach(); }, turnedWithNoPhoto},
      {"the customer's photo button", false, {}, [](ComplaintThreadScreen* p) { p->attach(); }, turnedWithNoPhoto},
      {"the status sheet's Save, the page beneath already turned", true,
       [this](ComplaintThreadScreen* p) {
         QPushButton* change = nullptr;
         for (auto* b : p->findChildren<QPushButton*>(u"complaintChangeStatus"_s))
           if (b->isVisibleTo(p)) change = b;
         ASSERT_TRUE(change);
         QTest::mouseClick(change, Qt::LeftButton);
         ASSERT_TRUE(test::waitFor([&] { return (sheet = shownAnywhere<ComplaintStatusSheet>()) != nullptr; }));
         sheet->choose(u"solving"_s);
         sheet->noteField()->setPlainText(u"Technician on the way"_s);
       },
       [this](ComplaintThreadScreen*) {
         ASSERT_TRUE(test::settleBackgroundReads());
         ASSERT_TRUE(sheet);
         QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
       },
       [this](ComplaintThreadScreen* p) {
         ASSERT_TRUE(sheet) << "the sheet closed as if it had saved";
         EXPECT_TRUE(sheet->isVisible()) << "the sheet stays";
         auto* goneText = sheet->findChild<QLabel*>(u"complaintStatusGone"_s);
         ASSERT_TRUE(goneText);
         EXPECT_TRUE(goneText->isVisibleTo(sheet));
         EXPECT_EQ(goneText->text(), u"No results"_s);
         EXPECT_FALSE(sheet->saveButton()->isVisibleTo(sheet)) << "no Save for a gone complaint";
         EXPECT_EQ(sheet->selected(), u"solving"_s);
         EXPECT_EQ(sheet->noteField()->toPlainText(), u"Technician on the way"_s);
         p->renderNow();
         EXPECT_EQ(p->messageText(), u"No results"_s);
       }},
      {"the status button", true, {},
       [this](ComplaintThreadScreen* p) {
         static_cast<ComplaintDetailScreen*>(p)->changeStatus();
         settle();
         sheet = shownAnywhere<ComplaintStatusSheet>();
       },
       [this](ComplaintThreadScreen* p) {
         EXPECT_FALSE(sheet) << "no sheet opens for a gone complaint";
         p->renderNow();
         EXPECT_EQ(p->messageText(), u"No results"_s);
       }},
      {"the shop's delete", true, {},
       [this](ComplaintThreadScreen* p) {
         static_cast<ComplaintDetailScreen*>(p)->deleteComplaint();
         settle();
         asked = !dialogText(u"confirmMessage"_s).isEmpty();
         if (asked) answer(true);
       },
       [this](ComplaintThreadScreen* p) {
         EXPECT_FALSE(asked) << "no question about deleting a complaint that is gone";
         p->renderNow();
         EXPECT_EQ(p->messageText(), u"No results"_s);
       }},
  };
  for (const GoneThreadCase& c : cases) {
    for (ComplaintWent how : kComplaintWays) {
      SCOPED_TRACE(std::string(c.name) + ", " + complaintWentName(how));
      sheet = nullptr;
      asked = false;
      const QString id = complaint(u"p1"_s, u"The fan stopped"_s, u"Fan"_s);
      ComplaintThreadScreen* p = open(c.shop, id);
      ASSERT_TRUE(p);
      if (c.underWay) c.underWay(p);
      goAway(id, how);
      const QString state = stateOf(id);
      const qint64 before = written();
      c.press(p);
      // Said at once, before the page hears of the change by itself.
      c.shows(p);
      ASSERT_TRUE(test::settleBackgroundReads());
      EXPECT_EQ(written(), before) << "nothing written, nothing queued";
      EXPECT_EQ(stateOf(id), state) << "the complaint stays as it went";
      EXPECT_EQ(test::shownSnack(/*errorsOnly=*/false), QString()) << "the page's own words, no snack";
      c.shows(p);
      closeSheets();
      page.reset();
      test::hideShownSnacks();
      settle();
    }
  }
}

}  // namespace
}  // namespace qirvane
