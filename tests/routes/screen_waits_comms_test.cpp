// Screen actions of the comms and tools pages that wait and then write, run through the
// table of waits: a broadcast to a group sent after its question, a photo sent in a chat
// after its picker, a customer's app login made after its question, a profit calculation
// saved under the name asked for, a ready document made and marked used, and the quick
// view's "Hide from home" after its choices. Each with the world moved while it waits.
#include "screen_waits.h"

#include <QDialog>

#include <qcoro/qcorosignal.h>

#include "core/auth/team_logins.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/hooks/ready_doc_makers.h"
#include "features/comms/broadcast_screen.h"
#include "features/common/khata/khata_quick_view.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/people/party_support.h"
#include "features/history/ready_docs_screen.h"
#include "features/tools/investor_profit_screen.h"

namespace qirvane {
// Named apart: the suite is built as one unit with the other tables of waits.
namespace comms_waits {
namespace {

// A wait the test answers: a plain dialog of that name, shown until it is accepted.
QCoro::Task<bool> waitForDialog(QWidget* context, QString name) {
  QPointer<QDialog> dialog(new QDialog(context ? context->window() : nullptr));
  dialog->setObjectName(name);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  co_return result == QDialog::Accepted;
}

void acceptDialog(const QString& name) {
  if (QDialog* d = ScreenWaits::shownDialog(name)) d->accept();
  settle();
}

// The photo picker of the chat: it answers with a staged photo once the test accepts it.
void photoPickerWaits(ScreenWaits& t) {
  t.app().read(partyImageSeamProvider).pick = [](QWidget* context, QString, QString) -> QCoro::Task<std::optional<PartyImagePick>> {
    auto waiting = waitForDialog(context, u"photoPickDialog"_s);
    if (!co_await waiting) co_return std::nullopt;
    co_return PartyImagePick{QByteArray("jpeg"), u"chat/photo-1.jpg"_s};
  };
}

// The names and customers the login service was asked to make a login for.
QStringList& loginsAsked() {
  static QStringList asked;
  return asked;
}

void loginServiceAnswers(ScreenWaits& t) {
  loginsAsked().clear();
  t.app().read(customerLoginSeamProvider).create = [](QString, QString name, QString partyId, QString) -> QCoro::Task<CustomerLogin> {
    loginsAsked() << name + u" / "_s + partyId;
    co_return CustomerLogin{u"asif01"_s, u"secret"_s};
  };
}

// The ready document's making: it ends, with a document made, once the test accepts it.
void documentMakingWaits(ScreenWaits& t) {
  t.app().read(readyDocMakersProvider).byKind.insert(
      u"expense_report"_s, [](QWidget* context, ProviderContainer&, db::ActionApproval) -> QCoro::Task<bool> {
        auto waiting = waitForDialog(context, u"docMakingDialog"_s);
        co_return co_await waiting;
      });
}

// The progress of a long task holds its "Done" a moment before it closes and the task
// goes on: waited out, so what follows it happens within the case.
void progressEnds() {
  const auto shown = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<LoginProgressDialog*>(w) && w->isVisible()) return true;
    return false;
  };
  EXPECT_TRUE(ScreenWaits::waitShown([&] { return !shown(); })) << "the progress closes";
  settle();
}

// The profit of 10,000 divided for the investor, then Save: its name is asked.
void calculateAndSave(ScreenWaits&, QWidget* p) {
  auto* screen = ScreenWaits::page<InvestorProfitScreen>(p);
  ASSERT_TRUE(ScreenWaits::waitShown([screen] { return !screen->shownInvestors().isEmpty(); }));
  screen->toggle(u"inv-1"_s);
  screen->profitField()->setText(u"10000"_s);
  ASSERT_EQ(screen->calculate(), QString());
  spawn(screen->saveFlow(), screen, u"save split"_s);
  ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QLineEdit>(u"splitNameField"_s) != nullptr; }));
}

void nameTheSplit(ScreenWaits&) {
  if (auto* field = findShown<QLineEdit>(u"splitNameField"_s)) {
    field->setText(u"June"_s);
    findShown<QPushButton>(u"splitNameSave"_s)->click();
  }
  settle();
}

qint64 splitsSaved(ScreenWaits& t) { return t.count(u"SELECT COUNT(*) FROM profit_splits WHERE id <> ?"_s, u"split-1"_s); }

class CommsScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    // The customer is a member of the group; a document of his expenses is ready.
    run(u"INSERT INTO party_tags (id, business_id, tag_id, party_id, created_at, updated_at) "
        "VALUES ('pt-1', '%1', 'tag-1', '%2', 0, 0)"_s.arg(biz.businessId, customerParty));
    run(u"INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, summary, status, "
        "decided_at, created_at, updated_at) VALUES ('req-ready', '%1', 'owner', 'document_generate', 'expense_report', '%1', "
        "'Expense Report', 'approved', 1718000060, 1718000000, 1718000000)"_s.arg(biz.businessId));
  }
};

// A photo for the chat: its picker shows.
void pickChatPhoto(ScreenWaits& t, QWidget* p) {
  photoPickerWaits(t);
  ScreenWaits::page<ChatScreen>(p)->sendImage();
  ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"photoPickDialog"_s) != nullptr; }));
}

// A customer deleted while the photo was picked takes no message, and the shop is told why.
void photoGone(ScreenWaits& t, const QString& said) {
  EXPECT_EQ(said, kRowGoneWords);
  EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM messages WHERE image_url = ?"_s, u"chat/photo-1.jpg"_s), 0);
}

std::vector<WaitingAction> commsWaitingActions() {
  const auto investorGone = [](ScreenWaits& t, const QString& said) {
    EXPECT_EQ(said, kRowGoneWords);
    EXPECT_EQ(splitsSaved(t), 0) << "nothing saved for an investor who went";
  };
  return {
      // One alert to the group, asked first: a group another device deleted meanwhile
      // takes none, and the shop is told why.
      {"broadcast_group_send", "/comms", "tags", "tag-1",
       [](ScreenWaits&, QWidget* p) {
         auto* screen = ScreenWaits::page<CommsScreen>(p);
         screen->chooseAudience(u"group"_s);
         screen->toggleGroup(u"tag-1"_s);
         screen->titleField()->setText(u"Open on Friday"_s);
         screen->send();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Broadcast sent (0)"_s, u"Broadcast sent (1)"_s},
       "UPDATE tags SET name = 'Wholesale buyers', updated_at = 1718460000 WHERE id = ?", "name", "Wholesale buyers", {}, {},
       [](ScreenWaits& t, const QString& said) {
         EXPECT_EQ(said, kRowGoneWords);
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM shop_broadcasts WHERE business_id = ?"_s, t.biz.businessId), 0)
             << "no broadcast to a group that went";
       }},
      // A photo sent in the chat once it is picked: a customer deleted meanwhile takes no
      // message, and the shop is told why.
      {"chat_photo_send", "/chat?biz={biz}&party={customer}", "parties", "{customer}", pickChatPhoto,
       [](ScreenWaits&) { acceptDialog(u"photoPickDialog"_s); }, {},
       "UPDATE parties SET name = 'Asif Traders', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM parties WHERE id = ?"_s, t.customerParty), u"Asif Traders"_s);
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM messages WHERE image_url = ?"_s, u"chat/photo-1.jpg"_s), 1)
             << "the photo is sent to the customer as he stands";
       },
       photoGone},
      // The customer's app login moved to another account while the photo was picked:
      // the photo goes to him where he is now, never to the login he left.
      {"chat_photo_send_login_moved", "/chat?biz={biz}&party={customer}", "parties", "{customer}", pickChatPhoto,
       [](ScreenWaits&) { acceptDialog(u"photoPickDialog"_s); }, {},
       "UPDATE parties SET linked_user_id = 'user-elsewhere', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM messages WHERE image_url = ?"_s, u"chat/photo-1.jpg"_s), 1);
         EXPECT_EQ(t.value(u"SELECT COALESCE(group_concat(user_id), '') FROM notifications "
                           "WHERE kind = 'chat_message' AND business_id = ?"_s,
                           t.biz.businessId),
                   u"user-elsewhere"_s)
             << "the photo's notice goes to his login as it stands";
       },
       photoGone},
      // His app login removed while the photo was picked: the photo goes nowhere, and the
      // shop is told why instead of it vanishing without a word.
      {"chat_photo_send_login_removed", "/chat?biz={biz}&party={customer}", "parties", "{customer}", pickChatPhoto,
       [](ScreenWaits&) { acceptDialog(u"photoPickDialog"_s); }, {},
       "UPDATE parties SET linked_user_id = NULL, updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM messages WHERE image_url = ?"_s, u"chat/photo-1.jpg"_s), 0);
         EXPECT_EQ(test::shownSnack(/*errorsOnly=*/false), kRowGoneWords);
       },
       photoGone},
      // The profit calculation saved under the name asked for: an investor deleted
      // meanwhile saves nothing and says so; one renamed meanwhile is saved as he stands.
      {"investor_profit_saved", "/tools/investor-profit", "investors", "inv-1", calculateAndSave, nameTheSplit,
       {u"Calculation saved"_s}, "UPDATE investors SET name = 'Hamid Ali', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(splitsSaved(t), 1) << "the calculation is saved";
         EXPECT_EQ(t.value(u"SELECT COALESCE(group_concat(investor_name), '') FROM profit_split_shares WHERE investor_id = ?"_s, u"inv-1"_s),
                   u"Hamid Ali"_s)
             << "his share is saved under his name as it stands";
       },
       investorGone},
      // His stake changed while the name was asked: the shares shown no longer hold, so
      // nothing is saved and the shop is told, never that it was saved.
      {"investor_profit_saved_stake", "/tools/investor-profit", "investors", "inv-1", calculateAndSave, nameTheSplit,
       {u"Calculation saved"_s},
       "UPDATE investors SET kind = 'working', work_share_kind = 'percent', work_share_value = 20, updated_at = 1718460000 "
       "WHERE id = ?",
       nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(splitsSaved(t), 0) << "nothing saved from shares that no longer hold";
         const QString said = test::shownSnack(/*errorsOnly=*/true);
         EXPECT_FALSE(said.isEmpty()) << "the shop is told why nothing was saved";
       },
       investorGone},
      // A ready document made and then marked used: a request another device deleted
      // while the document was made is said to be gone and is not marked.
      {"ready_document_download", "/ready-documents", "action_approvals", "req-ready",
       [](ScreenWaits& t, QWidget* p) {
         documentMakingWaits(t);
         auto* screen = ScreenWaits::page<ReadyDocumentsScreen>(p);
         ASSERT_TRUE(ScreenWaits::waitShown([screen] { return screen->loaded() && !screen->items().isEmpty(); }));
         screen->download(u"req-ready"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"docMakingDialog"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         acceptDialog(u"docMakingDialog"_s);
         // The progress holds its "Done" a moment before the request is marked, with its
         // page shown or gone.
         progressEnds();
       },
       {},
       "UPDATE action_approvals SET summary = 'Expense Report June', updated_at = 1718460000 WHERE id = ?", "summary",
       "Expense Report June", {}, {},
       [](ScreenWaits& t, const QString& said) {
         EXPECT_EQ(said, kRowGoneWords);
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM doc_gen_consumed WHERE id = ?"_s, u"req-ready"_s), 0);
       }},
  };
}

TEST_P(CommsScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, CommsScreenWaits, ::testing::ValuesIn(waitCasesOf(commsWaitingActions())), waitCaseName);

// The login made shows its credentials on a sheet that waits for the shop to close it:
// closed once a case is done, so the offer's work ends with it.
QWidget* shownCredentials() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == u"credentialScroll"_s && w->isVisible()) return w;
  return nullptr;
}

void closeCredentialSheet() {
  const auto open = [] { return shownCredentials(); };
  QWidget* sheet = open();
  if (!sheet) return;
  QApplication::processEvents();
  QWidget* keys = QApplication::focusWidget();
  QTest::keyClick(keys && sheet->window()->isAncestorOf(keys) ? keys : sheet, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return open() == nullptr; }, 60000)) << "the credentials sheet closes by Escape";
  // What the offer does once the sheet is closed runs within the case.
  settle();
}

// The chat of a customer with no app login yet: a photo offers to make one first.
class LoginScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    run(u"UPDATE parties SET linked_user_id = NULL WHERE id = '%1'"_s.arg(customerParty));
    run(u"INSERT INTO party_phones (id, business_id, party_id, phone, created_at, updated_at) "
        "SELECT 'phone-login', business_id, id, '03001234567', 0, 0 FROM parties WHERE id = '%1' "
        "AND NOT EXISTS (SELECT 1 FROM party_phones WHERE party_id = '%1' AND deleted_at IS NULL)"_s.arg(customerParty));
  }
  void TearDown() override {
    closeCredentialSheet();
    ScreenWaits::TearDown();
  }
};

void offerLogin(ScreenWaits& t, QWidget* p) {
  loginServiceAnswers(t);
  ScreenWaits::page<ChatScreen>(p)->sendImage();
  ScreenWaits::confirmShows();
}

// Yes, and the login it makes runs to its end: its progress closes and its
// credentials show.
void yesThenLogin(ScreenWaits& t) {
  ScreenWaits::yes(t);
  progressEnds();
}

std::vector<WaitingAction> loginWaitingActions() {
  // The login is made for the customer as he stands when the question is answered: one
  // deleted meanwhile gets none and the shop is told why; one renamed gets his new name.
  const auto renamed = [](ScreenWaits& t) {
    EXPECT_EQ(loginsAsked(), QStringList{u"Asif Traders / "_s + t.customerParty});
    EXPECT_NE(shownCredentials(), nullptr) << "the login made shows its credentials";
  };
  const auto gone = [](ScreenWaits&, const QString& said) {
    EXPECT_EQ(said, kRowGoneWords);
    EXPECT_TRUE(loginsAsked().isEmpty()) << "a login asked for: " << loginsAsked().join(u", "_s).toStdString();
  };
  // One given a login on another device meanwhile gets no second one.
  const auto linked = [](ScreenWaits& t) {
    EXPECT_TRUE(loginsAsked().isEmpty()) << "a second login asked for: " << loginsAsked().join(u", "_s).toStdString();
    EXPECT_EQ(t.value(u"SELECT COALESCE(linked_user_id, '') FROM parties WHERE id = ?"_s, t.customerParty), u"user-elsewhere"_s);
  };
  return {
      {"chat_login_offer", "/chat?biz={biz}&party={customer}", "parties", "{customer}", offerLogin, yesThenLogin, {},
       "UPDATE parties SET name = 'Asif Traders', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {}, renamed, gone},
      {"chat_login_offer_linked", "/chat?biz={biz}&party={customer}", "parties", "{customer}", offerLogin, yesThenLogin, {},
       "UPDATE parties SET linked_user_id = 'user-elsewhere', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {}, linked,
       gone},
  };
}

TEST_P(LoginScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, LoginScreenWaits, ::testing::ValuesIn(waitCasesOf(loginWaitingActions())), waitCaseName);

// The login service holds its answer until the test accepts "loginAnswerDialog", then
// makes the login, or refuses it with `refusal` when one is given.
void loginServiceWaits(ScreenWaits& t, QString refusal) {
  loginsAsked().clear();
  t.app().read(customerLoginSeamProvider).create = [refusal](QString, QString name, QString partyId,
                                                             QString) -> QCoro::Task<CustomerLogin> {
    auto waiting = waitForDialog(nullptr, u"loginAnswerDialog"_s);
    co_await waiting;
    loginsAsked() << name + u" / "_s + partyId;
    if (!refusal.isEmpty()) throw AppError::withCode(refusal);
    co_return CustomerLogin{u"asif01"_s, u"secret"_s};
  };
}

// The page that asked for a login closed while the backend makes it: the login exists
// all the same, so its credentials show on the window instead of being lost with it; a
// refusal says why on the window.
TEST_F(LoginScreenWaits, ALoginAnsweredAfterItsPageClosedShowsHowItEndedOnTheWindow) {
  const struct {
    const char* what;
    const char* location;
    std::function<void(QWidget* page)> start;
  } cases[] = {
      {"the chat's login offer", "/chat?biz={biz}&party={customer}",
       [this](QWidget* p) {
         page<ChatScreen>(p)->sendImage();
         confirmShows();
         yes(*this);
       }},
      {"the customer page's login", "/customer/{customer}",
       [](QWidget* p) {
         auto* screen = page<CustomerDetailScreen>(p);
         spawn(screen->promptCreateLogin(), screen, u"create login"_s);
       }},
  };
  const struct {
    const char* what;
    QString refusal;  // none: the login is made
    QString said;
  } answers[] = {
      {"made", {}, {}},
      {"refused", u"not_owner"_s,
       u"You're signed in to a different account. Switch to the account that owns this shop, then create the login."_s},
  };
  for (const auto& c : cases) {
    for (const auto& a : answers) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(a.what);
      closeCredentialSheet();
      boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
      loginServiceWaits(*this, a.refusal);
      AppRouter::instance().pushLocation(placed(QString::fromLatin1(c.location)));
      ASSERT_TRUE(settle());
      QPointer<QWidget> shown = AppRouter::instance().view()->top();
      c.start(shown.data());
      ASSERT_TRUE(waitShown([] { return shownDialog(u"loginAnswerDialog"_s) != nullptr; })) << "the backend is asked";
      AppRouter::instance().pop();
      ASSERT_TRUE(waitShown([&] { return shown.isNull(); })) << "the page is gone";
      test::hideShownSnacks();
      acceptDialog(u"loginAnswerDialog"_s);
      progressEnds();
      EXPECT_EQ(loginsAsked(), QStringList{value(u"SELECT name FROM parties WHERE id = ?"_s, customerParty) + u" / "_s + customerParty});
      if (a.refusal.isEmpty()) {
        EXPECT_NE(shownCredentials(), nullptr) << "the login made shows its credentials on the window";
      } else {
        EXPECT_EQ(shownCredentials(), nullptr);
        EXPECT_EQ(test::shownSnack(/*errorsOnly=*/true), a.said);
      }
    }
  }
}

// The quick view opened from home: "Hide from home" and a choice of how long. A
// customer deleted while the choices stand is hidden from nothing and the shop is told
// why; one renamed meanwhile is hidden as asked.
class QuickViewHideWaits : public ScreenWaits {};

TEST_F(QuickViewHideWaits, HideFromHomeTakesTheCustomerAsHeStands) {
  struct Case {
    const char* what;
    const char* meanwhile;  // on the customer `?`
    bool hidden;
    QString said;
  };
  const Case cases[] = {
      {"deleted", "UPDATE parties SET deleted_at = 1718460000, deleted_by = 'other-device', updated_at = 1718460000 WHERE id = ?",
       false, kRowGoneWords},
      {"renamed", "UPDATE parties SET name = 'Asif Traders', updated_at = 1718460000 WHERE id = ?", true, u"Hidden from home"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(u"DELETE FROM home_snoozes"_s);
    run(u"UPDATE parties SET deleted_at = NULL, deleted_by = NULL WHERE deleted_by = 'other-device'"_s);
    boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
    // The first khata the board shows, and its customer.
    std::optional<KhataBoardItem> item;
    for (const QString& id : query::queryMapped<QString>(db->connection(), u"SELECT id FROM khatas ORDER BY id"_s,
                                                        [](const sqlite::Statement& st) { return st.text(0); }))
      if ((item = RedesignHomeQueries(*db).khataBoardItemById(id, std::nullopt, biz.businessId))) break;
    ASSERT_TRUE(item);
    const QString customer = item->party.id();
    QWidget* home = AppRouter::instance().view()->top();
    spawn(showKhataQuickView(home, app(), *item, /*fromHome=*/true), home, u"quick view"_s);
    QPushButton* hide = nullptr;
    ASSERT_TRUE(waitShown([&] { return (hide = findShown<QPushButton>(u"qvHideFromHome"_s)) != nullptr; }));
    hide->click();
    QPushButton* day = nullptr;
    ASSERT_TRUE(waitShown([&] { return (day = findShown<QPushButton>(u"snooze:86400"_s)) != nullptr; }));
    test::hideShownSnacks();
    pulled(u"parties"_s, QString::fromLatin1(c.meanwhile), customer);
    if (QPushButton* still = findShown<QPushButton>(u"snooze:86400"_s)) still->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(test::shownSnack(/*errorsOnly=*/false), c.said);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM home_snoozes WHERE party_id = ?"_s, customer), c.hidden ? 1 : 0);
    test::hideShownSnacks();
  }
}

}  // namespace
}  // namespace comms_waits
}  // namespace qirvane
