/*
 * Runs the e-mailed code dialog, the bulk delete question and the document approval gate against
 * stubbed seams in place of a server. Each test sets the answers the stubs will give, starts the
 * question as a coroutine, and lets into() copy its result to a shared Answer while the test
 * clicks through the dialogs. The stubs read their answers when called, so a test can change them
 * between two steps. What reached the stubs is recorded, which shows when a question was settled
 * without asking them.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <qcoro/qcorotimer.h>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/account/approval_gate.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/sync_refresh_button.h"
#include "support/memory_language.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::settle;

// An empty code succeeds, "boom" throws a plain exception as a broken connection would, and
// anything else becomes an AppError with that code. Because this is a coroutine, the exception
// comes out where the caller awaits the task.
QCoro::Task<> answeredCall(QString code) {
  if (code == u"boom") throw std::runtime_error("transport");
  if (!code.isEmpty()) throw AppError::withCode(code);
  co_return;
}

// done is kept apart from value because a false value alone could mean "refused" or "not answered
// yet".
struct Answer {
  bool done = false;
  bool value = false;
};
// Both parameters are taken by value, so they live in the coroutine while it waits. The caller can
// drop the returned task and still read the result through its own pointer.
QCoro::Task<> into(QCoro::Task<bool> t, std::shared_ptr<Answer> out) {
  out->value = co_await t;
  // Set last, so done implies that value is final. If the awaited task throws, done stays false.
  out->done = true;
}

// ---- E-mailed code --------------------------------------------------------------

class EmailCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(420, 760);
    window.show();
    auto& seam = container.read(emailCodeSeamProvider);
    // Records each request for a code, the first and the resent ones, and answers with whatever
    // sendAnswer holds at that moment.
    seam.sendOtp = [this](QString purpose) {
      purposes << purpose;
      return answeredCall(sendAnswer);
    };
  }
  // The result goes to the current answer object. Before a second open() a test puts a new one in
  // place, or done would still be true from the time before.
  void open() {
    std::function<QCoro::Task<>(QString)> action = [this](QString code) {
      codes << code;
      return answeredCall(actionAnswer);
    };
    auto r = into(confirmWithEmailOtp(&window, container, action, QStringLiteral("Delete account"),
                                      QStringLiteral("We sent a 6-digit code to your email."),
                                      QStringLiteral("delete_account"), QStringLiteral("Confirm with email code")),
                  answer);
    settle();
  }
  // Null once the dialog has closed, so tests assert it before they use type() or button(), which
  // go through it.
  EmailCodeDialog* dialog() { return window.findChild<EmailCodeDialog*>(QStringLiteral("emailCodeDialog")); }
  // The spinner shown while the first code is asked for, while it is still up.
  bool spinnerShown() {
    const QWidget* spinner = window.findChild<QWidget*>(QStringLiteral("emailCodeSpinner"));
    return spinner && spinner->isVisible();
  }
  void type(const QString& text) {
    // The text is inserted at the cursor, as a paste arrives, so the field's own filtering is part
    // of what is tested.
    dialog()->codeField()->clear();
    dialog()->codeField()->insert(text);
    settle();
  }
  QPushButton* button(const char* name) { return dialog()->findChild<QPushButton*>(QString::fromLatin1(name)); }
  // Members are destroyed in reverse order: the window with its dialogs first, then the container
  // they use, and the virtual time last.
  ScopedVirtualTime time;
  ProviderContainer container;
  QWidget window;
  // Empty means success, as in answeredCall().
  QString sendAnswer, actionAnswer;
  QStringList purposes, codes;
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
};

TEST_F(EmailCodeTest, ShortCodeIsRefusedRefusalsShowUnderTheFieldAndTypingClearsThem) {
  test::ThemeScope theme(false);
  open();
  ASSERT_TRUE(dialog());
  EXPECT_FALSE(spinnerShown()) << "the spinner goes once the code is sent";
  EXPECT_EQ(purposes, QStringList{"delete_account"});
  // One digit short: the dialog refuses it by itself, and the empty codes list shows that the
  // action was not called.
  type(QStringLiteral("12345"));
  test::click(button("emailCodeConfirm"));
  EXPECT_EQ(dialog()->messageLine(), QStringLiteral("Enter the 6-digit code."));
  EXPECT_TRUE(codes.isEmpty());
  // Letters and symbols are dropped; a paste keeps its digits, at most 6.
  type(QStringLiteral("12a-3 4567890"));
  // The digits typed are 1234567890; the letter, the dash and the space drop out and the first six
  // stay.
  EXPECT_EQ(dialog()->codeField()->text(), QStringLiteral("123456"));
  EXPECT_EQ(dialog()->messageLine(), QString()) << "typing clears the message";
  struct Case {
    const char* code;
    const char* text;
  };
  // The first code has a text of its own, the second gets the general one, and "boom", which is no
  // AppError, reads as a network problem.
  const Case cases[] = {
      {"wrong_code", "That code is wrong. Please check and try again."},
      {"server_error", "Something went wrong. Please try again."},
      {"boom", "Network problem. Check your internet and try again."},
  };
  for (const Case& c : cases) {
    actionAnswer = QString::fromLatin1(c.code);
    test::click(button("emailCodeConfirm"));
    settle();
    // A refusal leaves the dialog open and no longer busy, so the code can be corrected or sent
    // again.
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->messageLine(), QString::fromLatin1(c.text));
    EXPECT_FALSE(dialog()->isBusy());
  }
  test::savePng(dialog(), QStringLiteral("email_code_error_light"));
  // Resend shows its notice in the same line.
  test::click(button("emailCodeResend"));
  settle();
  EXPECT_EQ(dialog()->messageLine(), QStringLiteral("New code sent."));
  // One request from opening the dialog and one from the resend button.
  EXPECT_EQ(purposes.size(), 2);
  actionAnswer.clear();
  test::click(button("emailCodeConfirm"));
  settle();
  // The field was not retyped: the same six digits, refused three times above, are accepted now
  // that the action succeeds.
  EXPECT_EQ(dialog(), nullptr);
  ASSERT_TRUE(answer->done);
  EXPECT_TRUE(answer->value);
  EXPECT_EQ(codes.last(), QStringLiteral("123456"));
}

// The resend button and the notes under the field read in the shop's language.
// An action the test holds open until it lets it go.
QCoro::Task<> heldCall(std::shared_ptr<bool> release) {
  while (!*release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

// While the action runs, the confirm button is disabled and its spinner turns in place of
// its label; the dialog closes when the action has ended.
TEST_F(EmailCodeTest, TheConfirmButtonSpinsWhileTheActionRuns) {
  auto release = std::make_shared<bool>(false);
  // The lambda itself is no coroutine. It passes release to heldCall(), which keeps its own copy
  // while it waits, so nothing depends on the lambda staying alive.
  std::function<QCoro::Task<>(QString)> action = [release](QString) { return heldCall(release); };
  auto r = into(confirmWithEmailOtp(&window, container, action, QStringLiteral("Delete account"),
                                    QStringLiteral("We sent a 6-digit code to your email."), QStringLiteral("delete_account"),
                                    QStringLiteral("Confirm with email code")),
                answer);
  settle();
  ASSERT_TRUE(dialog());
  type(QStringLiteral("123456"));
  QPushButton* confirm = button("emailCodeConfirm");
  test::click(confirm);
  settle();
  ASSERT_TRUE(dialog()->isBusy());
  EXPECT_FALSE(confirm->isEnabled());
  // A still label would give two equal pictures; 120 ms apart, a turning spinner does not.
  const QImage first = confirm->grab().toImage();
  QTest::qWait(120);
  EXPECT_NE(confirm->grab().toImage(), first) << "the spinner turns";
  *release = true;
  // heldCall() looks at the flag every 5 ms, so the dialog closes a moment after the release and
  // has to be waited for.
  ASSERT_TRUE(test::waitFor([&] { return answer->done; }));
  EXPECT_TRUE(answer->value);
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(EmailCodeTest, ResendAndItsNotesReadInTheCurrentLanguage) {
  struct Case {
    AppLanguage language;
    const char* resend;
    const char* shortCode;
    const char* sent;
  } const cases[] = {
      {AppLanguage::en, "Resend code", "Enter the 6-digit code.", "New code sent."},
      {AppLanguage::ur, "Code dobara bhejein", "6 hindson ka code likhein.", "Naya code bhej diya gaya."},
      {AppLanguage::hi, "Resend code", "6-digit code daalein.", "Naya code bhej diya."},
  };
  for (const Case& c : cases) {
    // Lasts for one pass of the loop and must be set before open(), so that the dialog is built in
    // that language.
    test::MemoryLanguage language(c.language);
    // Each pass needs its own answer, or the final check would be met by the pass before.
    answer = std::make_shared<Answer>();
    open();
    ASSERT_TRUE(dialog()) << appLanguageName(c.language).toStdString();
    EXPECT_EQ(button("emailCodeResend")->text(), QString::fromUtf8(c.resend));
    type(QStringLiteral("123"));
    test::click(button("emailCodeConfirm"));
    EXPECT_EQ(dialog()->messageLine(), QString::fromUtf8(c.shortCode));
    test::click(button("emailCodeResend"));
    settle();
    EXPECT_EQ(dialog()->messageLine(), QString::fromUtf8(c.sent));
    // Cancelling ends the pending question, so the next pass starts without an open dialog.
    test::click(button("emailCodeCancel"));
    settle();
    EXPECT_TRUE(answer->done);
  }
}

TEST_F(EmailCodeTest, UnsentCodeGivesASnackAndCancelAnswersFalse) {
  // Set before open(), because the first code is asked for before the dialog appears. When that
  // fails there is no dialog, just an error snack and the answer false.
  sendAnswer = QStringLiteral("unauthorized");
  open();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_FALSE(spinnerShown()) << "nor does a refused code leave it blocking the window";
  ASSERT_TRUE(answer->done);
  EXPECT_FALSE(answer->value);
  ASSERT_TRUE(SnackBarHost::of(&window)->current());
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), QStringLiteral("Please sign in again, then retry."));
  EXPECT_TRUE(SnackBarHost::of(&window)->current()->isError());

  // The same fixture is used again with sending allowed, to show that the user's own cancel also
  // answers false.
  sendAnswer.clear();
  answer = std::make_shared<Answer>();
  test::ThemeScope theme(true);
  open();
  ASSERT_TRUE(dialog());
  test::savePng(dialog(), QStringLiteral("email_code_dark"));
  test::click(button("emailCodeCancel"));
  settle();
  ASSERT_TRUE(answer->done);
  EXPECT_FALSE(answer->value);
}

// Codes that have no text of their own fall back to the general message.
TEST(EmailCodeMessages, KnownCodesAndTheRest) {
  EXPECT_EQ(emailCodeMessage(QStringLiteral("expired")), QStringLiteral("That code has expired. Tap Resend for a new one."));
  EXPECT_EQ(emailCodeMessage(QStringLiteral("too_many_codes")), QStringLiteral("Too many codes sent. Please wait a few minutes."));
  EXPECT_EQ(emailCodeMessage(QStringLiteral("anything")), QStringLiteral("Something went wrong. Please try again."));
}

// ---- Bulk delete ------------------------------------------------------------------

TEST(BulkDelete, NoneAskNothingFewAskPlainlyManyNeedTheOwnersCode) {
  // Walks through the three ways with the counts 0, 5 and 6; the change from a plain question to
  // the stricter one lies between 5 and 6.
  ScopedVirtualTime time;
  ProviderContainer container;
  QWidget window;
  window.resize(900, 700);
  window.show();
  std::optional<QString> mode = QStringLiteral("employee");
  // The mode is captured by reference, so assigning to it later turns the same container from
  // staff to owner.
  container.read(controlAccessSeamProvider).appMode = [&mode] { return mode; };
  QStringList verified;
  auto& codes = container.read(emailCodeSeamProvider);
  codes.sendOtp = [](QString) { return answeredCall(QString()); };
  // Purpose and code are joined in one entry, so a single comparison at the end covers both.
  codes.verifyOtp = [&verified](QString purpose, QString code) {
    verified << purpose + u':' + code;
    return answeredCall(QString());
  };
  auto ask = [&](int n) {
    // Every question gets its own answer, so the earlier results stay readable while later ones
    // are open.
    auto a = std::make_shared<Answer>();
    auto r = into(confirmBulkDelete(&window, container, n, QStringLiteral("khatas")), a);
    settle();
    return a;
  };
  // Nothing to delete is answered false at once, without a dialog.
  auto a0 = ask(0);
  EXPECT_TRUE(a0->done);
  EXPECT_FALSE(a0->value);
  EXPECT_EQ(window.findChild<QDialog*>(), nullptr);

  auto a5 = ask(5);
  auto* plain = window.findChild<QDialog*>(QStringLiteral("confirmDialog"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->windowTitle(), QStringLiteral("Delete 5 khatas"));
  test::click(plain->findChild<QPushButton*>(QStringLiteral("confirmYes")));
  settle();
  EXPECT_TRUE(a5->value);

  // Staff: refused with the limit in the message, whatever is pressed.
  auto a6 = ask(6);
  auto* refusal = window.findChild<QDialog*>(QStringLiteral("confirmDialog"));
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->windowTitle(), QStringLiteral("Delete 6 khatas"));
  bool hasLimit = false;
  for (auto* w : refusal->findChildren<QWidget*>())
    if (w->objectName() == u"confirmMessage") hasLimit = true;
  EXPECT_TRUE(hasLimit);
  // The button that confirmed five above only closes the notice here, and the answer stays false.
  test::click(refusal->findChild<QPushButton*>(QStringLiteral("confirmYes")));
  settle();
  EXPECT_TRUE(a6->done);
  EXPECT_FALSE(a6->value);

  // The owner: the e-mailed code, checked with the "bulk_delete" purpose.
  mode = QStringLiteral("shopkeeper");
  // Same count as for staff, so the different outcome comes from the mode alone.
  auto owner = ask(6);
  auto* code = window.findChild<EmailCodeDialog*>(QStringLiteral("emailCodeDialog"));
  ASSERT_TRUE(code);
  code->codeField()->insert(QStringLiteral("654321"));
  code->confirm();
  settle();
  EXPECT_TRUE(owner->done);
  EXPECT_TRUE(owner->value);
  EXPECT_EQ(verified, QStringList{"bulk_delete:654321"});
}

// ---- Document approval gate -------------------------------------------------------

class DocGateTest : public ::testing::Test {
 protected:
  // Sets up one shop, 'b1', owned by 'owner', with no rows for members; tests add the member they
  // need. Gate and sync are stubs that record their calls.
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/docgate.sqlite"), QStringLiteral("docgate"));
    auto& c = db->connection();
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('b1', 'owner', 'Shop', 0, 0)"));
    // The code under test reads the same database object the tests write to, so a row inserted in
    // a test is seen by the next ask().
    container = std::make_unique<ProviderContainer>(std::vector<Override>{dbProvider.overrideWithValue(db)});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1"));
    // Answers with the value next holds when the gate is asked. The recorded entry has the form
    // "owner/statement_khata/k1".
    container->read(docGenGateSeamProvider).gate = [this](AppDb&, QString user, QString, QString kind, QString,
                                                            QString target) {
      asked << user + u'/' + kind + u'/' + target;
      return answer(next);
    };
    container->read(syncNowSeamProvider).run = [this] {
      ++syncs;
      return syncAnswer();
    };
    window.resize(900, 700);
    window.show();
  }
  // The last known user id is kept outside the fixture, so it is cleared here to keep one test's
  // user out of the next.
  void TearDown() override { forgetLastKnownUserId(); }
  static QCoro::Task<DocGenGate> answer(DocGenGate g) { co_return g; }
  static QCoro::Task<SyncNowOutcome> syncAnswer() { co_return SyncNowOutcome{}; }
  // Starts one question and returns its answer, which may still be open: with a notice on screen,
  // done turns true after closeNotice().
  std::shared_ptr<Answer> ask() {
    auto a = std::make_shared<Answer>();
    auto r = into(docGenApprovalOk(&window, *container, QStringLiteral("statement_khata"), QStringLiteral("Statement for Ali"),
                                   QStringLiteral("k1")),
                  a);
    settle();
    return a;
  }
  // Null when no notice is open. noticeTitle() and closeNotice() read through it, so tests assert
  // it first.
  QDialog* notice() { return window.findChild<QDialog*>(QStringLiteral("docGenNotice")); }
  QString noticeTitle() { return notice()->findChild<QLabel*>(QStringLiteral("docGenNoticeTitle"))->text(); }
  void closeNotice() {
    test::click(notice()->findChild<QPushButton*>(QStringLiteral("docGenNoticeOk")));
    settle();
  }
  // The order matters at teardown: the window goes first, then the container, then this test's
  // hold on the database, and the virtual time last.
  ScopedVirtualTime time;
  std::shared_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  QWidget window;
  DocGenGate next = DocGenGate::allow;
  QStringList asked;
  int syncs = 0;
};

TEST_F(DocGateTest, NobodySignedInIsAllowedWithoutAsking) {
  forgetLastKnownUserId();
  // With no known user the document is allowed, and the gate is not even called.
  auto a = ask();
  EXPECT_TRUE(a->done && a->value);
  EXPECT_TRUE(asked.isEmpty());
}

// A staff member whose member row has not reached this device is not let through.
TEST_F(DocGateTest, AMissingMemberRowMeansNotAllowed) {
  test::ThemeScope theme(false);
  setLastKnownUserId(QStringLiteral("staff"));
  auto a = ask();
  ASSERT_TRUE(notice());
  EXPECT_EQ(noticeTitle(), currentStrings()[Txt::docGenNoMemberTitle]);
  test::savePng(notice(), QStringLiteral("doc_gate_no_member_light"));
  closeNotice();
  EXPECT_TRUE(a->done);
  EXPECT_FALSE(a->value);
  // The refusal comes before the gate: the stub would have answered allow, but it was not asked.
  EXPECT_TRUE(asked.isEmpty());
}

TEST_F(DocGateTest, OwnerAndMembersGoThroughTheGate) {
  test::ThemeScope theme(true);
  setLastKnownUserId(QStringLiteral("owner"));
  auto a = ask();
  EXPECT_TRUE(a->done && a->value);
  // The owner is let through because the gate answered allow, not by a way round it. No row in
  // business_members is needed for that.
  EXPECT_EQ(asked, QStringList{"owner/statement_khata/k1"});

  db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) "
                                      "VALUES ('m1', 'b1', 'staff', 'employee', 0, 0)"));
  setLastKnownUserId(QStringLiteral("staff"));
  // A new request shows a notice, answers false for now and starts one sync. The allowed owner
  // before it started none, so the count is exactly 1.
  next = DocGenGate::requested;
  auto sent = ask();
  ASSERT_TRUE(notice());
  EXPECT_EQ(noticeTitle(), QStringLiteral("Sent for approval"));
  EXPECT_EQ(syncs, 1);
  test::savePng(notice(), QStringLiteral("doc_gate_sent_dark"));
  closeNotice();
  EXPECT_TRUE(sent->done);
  EXPECT_FALSE(sent->value);

  next = DocGenGate::waiting;
  auto waiting = ask();
  ASSERT_TRUE(notice());
  EXPECT_EQ(noticeTitle(), QStringLiteral("Waiting for approval"));
  closeNotice();
  EXPECT_FALSE(waiting->value);
  // Still 1: a request that is already waiting shows its notice but does not start another sync.
  EXPECT_EQ(syncs, 1);
}

// Without the approvals bound nothing is let through: the staff member is told the
// check is not available, and no document is made.
TEST_F(DocGateTest, AnUnboundGateLetsNothingThrough) {
  // The member row is added below, so the refusal can only come from the empty gate and not from a
  // missing member. Both cases show the same title.
  container->read(docGenGateSeamProvider).gate = nullptr;
  db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) "
                                      "VALUES ('m1', 'b1', 'staff', 'employee', 0, 0)"));
  setLastKnownUserId(QStringLiteral("staff"));
  auto a = ask();
  ASSERT_TRUE(notice());
  EXPECT_EQ(noticeTitle(), currentStrings()[Txt::docGenNoMemberTitle]);
  closeNotice();
  EXPECT_TRUE(a->done);
  EXPECT_FALSE(a->value);
}

// The boot's binding: a member whose rights ask approval for statements gets a request
// written for the owner, and the document waits for it.
TEST_F(DocGateTest, TheBootBindingAsksTheOwnersApproval) {
  // Replaces the recording stub from SetUp() with the program's own gate, so the answers now come
  // from the rows in the database.
  bindDocGenGateSeam(*container);
  // The right that asks for approval sits in permissions_json, with the string "true" as its
  // value. It applies to statements, the kind that ask() requests.
  db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, "
                                      "is_active, created_at, updated_at) "
                                      "VALUES ('m1', 'b1', 'staff', 'employee', '{\"approve_doc_statement\":\"true\"}', 1, 0, 0)"));
  setLastKnownUserId(QStringLiteral("staff"));
  auto sent = ask();
  ASSERT_TRUE(notice());
  EXPECT_EQ(noticeTitle(), QStringLiteral("Sent for approval"));
  closeNotice();
  EXPECT_FALSE(sent->value);
  // The first question has written exactly one request, tied to this employee, this kind of
  // document and this target.
  EXPECT_EQ(query::scalar<qint64>(db->connection(),
                                  QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE employee_id = 'staff' "
                                                 "AND target_table = 'statement_khata' AND target_row_id = 'k1'")),
            1);
  // The same question again finds the open request and reports it as waiting; next plays no part
  // any more.
  auto waiting = ask();
  ASSERT_TRUE(notice());
  EXPECT_EQ(noticeTitle(), QStringLiteral("Waiting for approval"));
  closeNotice();
  EXPECT_FALSE(waiting->value);
  // The owner is never held up.
  setLastKnownUserId(QStringLiteral("owner"));
  // Passes with the request of the staff member still open, and without a notice to close.
  auto owner = ask();
  EXPECT_TRUE(owner->done && owner->value);
}

}  // namespace
}  // namespace qirvane
