// The investor form: the work share as stored, the WhatsApp number following the
// phone, an edit that keeps the capital the ledger wrote meanwhile, delete, and looks.
#include "wallets/wallet_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

#include "core/repos/investor_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/text/auto_field.h"
#include "core/util/async.h"
#include "core/text/auto_text.h"
#include "features/common/kit/calc_kit.h"
#include "features/tools/investor_form_screen.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "support/dialogs.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

TEST(InvestorFormLogic, WorkShareValues) {
  EXPECT_EQ(investorWorkShareValue(true, WorkShareKind::percent, "12.5"), 1250);
  EXPECT_EQ(investorWorkShareValue(true, WorkShareKind::percent, "150"), 10000);
  EXPECT_EQ(investorWorkShareValue(true, WorkShareKind::percent, ""), 0);
  EXPECT_EQ(investorWorkShareValue(true, WorkShareKind::amount, "1,250.5"), 125050);
  EXPECT_EQ(investorWorkShareValue(false, WorkShareKind::amount, "1,250"), 0);
  EXPECT_EQ(workSharePercentText(2500), "25");
  EXPECT_EQ(workSharePercentText(1250), "12.50");
}

class InvestorFormTest : public test::WalletFixture {
 protected:
  InvestorRepo& inv() { return container->read(investorRepoProvider); }
  std::unique_ptr<InvestorFormScreen> open(std::optional<QString> id, QSize size = {390, 844}) {
    auto s = std::make_unique<InvestorFormScreen>(*container, std::move(id));
    s->resize(size);
    s->show();
    s->renderNow();
    return s;
  }
};

TEST_F(InvestorFormTest, NewWorkingPartnerWithAPercentShare) {
  auto form = open(std::nullopt);
  EXPECT_FALSE(form->dirty());
  EXPECT_FALSE(form->save());  // the name is required
  form->nameField()->setText("Sana");
  QTest::keyClicks(form->phoneField(), "0300");
  EXPECT_EQ(form->whatsappField()->text(), "0300");
  QTest::keyClicks(form->startField(), "250000");
  EXPECT_EQ(form->startField()->text(), "250,000");
  EXPECT_TRUE(form->dirty());
  form->setWorking(true);
  form->renderNow();
  form->workShareField()->setText("1,000");
  form->setWorkShareKind(WorkShareKind::percent);
  EXPECT_TRUE(form->workShareField()->text().isEmpty());  // a new kind empties the value
  form->renderNow();
  QTest::keyClicks(form->workShareField(), "12.5");
  ASSERT_TRUE(form->save());
  const auto rows = inv().watchInvestors("biz")->value();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().workShareKind(), "percent");
  EXPECT_EQ(rows.first().workShareValue(), 1250);
  EXPECT_EQ(rows.first().amountPaisa(), 25'000'000);
  EXPECT_EQ(rows.first().whatsapp().value_or(""), "0300");
}

// A refused save makes the name's error follow the typing from then on.
TEST_F(InvestorFormTest, AfterARefusedSaveTheNameErrorFollowsTheTyping) {
  auto form = open(std::nullopt);
  const auto errorShown = [&] {
    settle();
    for (QWidget* e : form->findChildren<QWidget*>(QStringLiteral("calcFieldError")))
      if (e->isVisibleTo(form.get())) return true;
    return false;
  };
  EXPECT_FALSE(errorShown());
  form->nameField()->setText("x");
  form->nameField()->clear();
  EXPECT_FALSE(errorShown()) << "no error before the first save";
  EXPECT_FALSE(form->save());
  EXPECT_TRUE(errorShown());
  QTest::keyClicks(form->nameField(), "S");
  EXPECT_FALSE(errorShown());
  form->nameField()->clear();
  EXPECT_TRUE(errorShown()) << "clearing the name again shows the error at once";
}

TEST_F(InvestorFormTest, AnEditKeepsALineWrittenWhileTheFormWasOpen) {
  InvestorDetails d;
  d.name = "Sana";
  d.amountPaisa = 10000;
  d.kind = InvestorKind::working;
  d.workShareKind = WorkShareKind::amount;
  d.workShareValue = 50000;
  const QString id = inv().createInvestor("u1", "biz", d);
  auto form = open(id);
  EXPECT_EQ(form->workShareField()->text(), "500");
  inv().addTxn("u1", 5000, "biz", *inv().getInvestor(id), InvestorTxnKind::investIn, QDateTime::currentDateTime());
  form->nameField()->setText("Sana Bibi");
  form->setWorking(false);  // a sleeping partner stores no work share
  ASSERT_TRUE(form->save());
  const auto row = *inv().getInvestor(id);
  EXPECT_EQ(row.amountPaisa(), 15000);
  EXPECT_EQ(row.name(), "Sana Bibi");
  EXPECT_EQ(row.workShareKind(), "none");
  EXPECT_EQ(row.workShareValue(), 0);
  auto gone = open(QStringLiteral("missing"));
  EXPECT_TRUE(gone->notFound());
}


QStringList rowLabels(const InvestorFormScreen& form) {
  QStringList out;
  for (const auto& r : form.fieldRows()) out << r.label + u'/' + r.type + (r.defId ? u"*"_s : QString());
  return out;
}

// "Add extra field": Cancel and a blank name add nothing; a field saved for all future
// investors is a saved field of the investors, made once, that every new form then
// starts with; removing it asks first and stops it; a row of this form alone goes at once.
TEST_F(InvestorFormTest, ExtraFieldsAddedSavedForAllAndRemoved) {
  auto form = open(std::nullopt);
  const auto add = [&](const QString& name, int segment, bool forAll, bool save) {
    form->renderNow();
    settle();  // a rebuilt page's widgets show on the next turn
    QWidget* tile = nullptr;
    for (QWidget* w : form->findChildren<QWidget*>("invAddField"))
      if (w->isVisible()) tile = w;
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QDialog* d = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (d = test::shownDialog("invAddFieldDialog")) != nullptr; }));
    d->findChild<QLineEdit*>("invFieldName")->setText(name);
    auto* types = d->findChild<CalcSegmented*>("invFieldType");
    QTest::mouseClick(types, Qt::LeftButton, {}, types->segmentRect(segment).center().toPoint());
    d->findChild<QCheckBox*>("invFieldForAll")->setChecked(forAll);
    if (save && forAll) {
      EXPECT_GT(QFileInfo(test::savePng(d, "tools_investor_add_field")).size(), 0);
    }
    d->findChild<QPushButton*>(save ? "invFieldSave" : "invFieldCancel")->click();
    settle();
  };
  add("Bank", 0, false, false);
  add("   ", 0, true, true);
  EXPECT_TRUE(form->fieldRows().isEmpty());
  add(" Bank account ", 1, false, true);
  add("CNIC photo", 2, true, true);
  EXPECT_EQ(rowLabels(*form), (QStringList{"Bank account/number", "CNIC photo/photo*"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'CNIC photo' AND type = 'photo' AND scope = 'investor' "
                  "AND auto_add = 1"),
            1);
  form->renderNow();
  settle();
  bool photoRow = false;
  for (QWidget* w : form->findChildren<QWidget*>("invFieldPhoto1")) photoRow |= w->isVisible();
  EXPECT_TRUE(photoRow);

  // The next new investor starts with the saved field, empty.
  auto next = open(std::nullopt);
  EXPECT_EQ(rowLabels(*next), QStringList{"CNIC photo/photo*"});

  // Removing the saved field asks; "Remove" stops it being added.
  spawn(form->removeRow(1), form.get());
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Remove this saved field?");
  EXPECT_EQ(dialogText("confirmMessage"), "It will stop appearing on new investors. Investors who already have a value keep it.");
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return form->fieldRows().size() == 1; }));
  EXPECT_EQ(count("SELECT auto_add FROM custom_field_defs WHERE label = 'CNIC photo'"), 0);
  EXPECT_TRUE(open(std::nullopt)->fieldRows().isEmpty());
  // A row of this form alone goes at once; what is left is saved with the investor.
  add("Bike no", 0, false, true);
  spawn(form->removeRow(0), form.get());
  settle();
  EXPECT_EQ(rowLabels(*form), QStringList{"Bike no/text"});
  form->fieldRows().first().input->setText(" LEA-1234 ");
  form->nameField()->setText("Sana");
  ASSERT_TRUE(form->save());
  const auto rows = inv().watchInvestors("biz")->value();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(decodeInvestorFields(rows.first().extraJson()), (QList<InvestorField>{{"Bike no", "text", "LEA-1234"}}));
  // A field for all future investors that cannot be written adds no row and says why.
  db->connection().exec("CREATE TEMP TRIGGER boom BEFORE INSERT ON custom_field_defs BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  add("Licence", 0, true, true);
  EXPECT_EQ(rowLabels(*form), QStringList{"Bike no/text"});
  auto* snack = SnackBarHost::of(form.get())->current();
  ASSERT_TRUE(snack);
  EXPECT_TRUE(snack->isError());
  EXPECT_EQ(snack->message().toStdString(), "Something went wrong") << "the program's words, never the database's";
}

// A write the form makes beside its Save (a field saved for all investors, a saved field
// stopped, the investor deleted), refused by the database: the snack says the program's
// own words, never the database's; the form stays with what was typed, and nothing of
// the refused change is stored.
TEST_F(InvestorFormTest, ARefusedWriteBesideSaveSpeaksOwnWordsAndKeepsTheForm) {
  struct Case {
    const char* name;
    const char* refuse;  // the trigger that refuses the table
    std::function<void(InvestorFormScreen&)> act;
  };
  const auto confirmed = [](InvestorFormScreen&) {
    ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
    ASSERT_TRUE(answer(true));
  };
  const QList<Case> cases = {
      {"a field for all future investors",
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON custom_field_defs BEGIN SELECT RAISE(ABORT, 'database is locked'); END",
       [](InvestorFormScreen& form) {
         spawn(form.addFieldRow(), &form);
         QDialog* d = nullptr;
         ASSERT_TRUE(test::waitFor([&] { return (d = test::shownDialog("invAddFieldDialog")) != nullptr; }));
         d->findChild<QLineEdit*>("invFieldName")->setText("Licence");
         d->findChild<QCheckBox*>("invFieldForAll")->setChecked(true);
         d->findChild<QPushButton*>("invFieldSave")->click();
       }},
      {"a saved field stopped",
       "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON custom_field_defs BEGIN SELECT RAISE(ABORT, 'database is locked'); END",
       [&](InvestorFormScreen& form) {
         spawn(form.removeRow(0), &form);
         confirmed(form);
       }},
      {"the investor deleted",
       "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON investors BEGIN SELECT RAISE(ABORT, 'database is locked'); END",
       [&](InvestorFormScreen& form) {
         spawn(form.deleteInvestor(), &form);
         confirmed(form);
       }},
  };
  InvestorDetails d;
  d.name = "Sana";
  const QString id = inv().createInvestor("u1", "biz", d);
  container->read(partyRepoProvider).createFieldDef("u1", "biz", "CNIC", "text", true, 0, "investor");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = open(id);
    ASSERT_EQ(rowLabels(*form), QStringList{"CNIC/text*"});
    form->nameField()->setText("Sana Bibi");
    db->connection().exec(c.refuse);
    c.act(*form);
    settle();
    db->connection().exec("DROP TRIGGER refuse");
    auto* snack = SnackBarHost::of(form.get())->current();
    ASSERT_TRUE(snack);
    EXPECT_TRUE(snack->isError());
    EXPECT_EQ(snack->message().toStdString(), "Something went wrong") << "the program's words, never the database's";
    EXPECT_EQ(form->nameField()->text(), "Sana Bibi");
    EXPECT_EQ(rowLabels(*form), QStringList{"CNIC/text*"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM investors WHERE deleted_at IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE auto_add = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs"), 1);
  }
}

// The form's delete pressed after the investor went (trashed on another page, trashed by
// a pull of another device's delete, or removed for good) writes nothing, turns the page
// to its gone state rather than an error, and keeps the typed name.
TEST_F(InvestorFormTest, ADeleteAfterTheInvestorWentSaysSoAndWritesNothing) {
  const std::pair<const char*, std::function<void(const QString&)>> ways[] = {
      {"trashed here", [this](const QString& id) { inv().deleteInvestor(*inv().getInvestor(id), "u1"); }},
      {"trashed by a pull",
       [this](const QString& id) {
         db->connection().run("UPDATE investors SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?", id);
       }},
      {"removed for good",
       [this](const QString& id) { db->connection().run("DELETE FROM investors WHERE id = ?", id); }},
  };
  for (const auto& [way, goAway] : ways) {
    SCOPED_TRACE(way);
    InvestorDetails d;
    d.name = "Sana";
    const QString id = inv().createInvestor("u1", "biz", d);
    auto form = open(id);
    form->nameField()->setText("Sana Bibi");
    goAway(id);  // the form hears of it only later
    const qint64 outbox = count("SELECT COUNT(*) FROM outbox");
    const QString stamp = query::scalar<QString>(
        db->connection(), "SELECT COALESCE(MAX(deleted_at), '') || COUNT(*) FROM investors WHERE id = ?", id);
    spawn(form->deleteInvestor(), form.get());
    ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
    ASSERT_TRUE(answer(true));
    settle();
    EXPECT_TRUE(form->notFound()) << "the page says the investor went";
    const auto* snack = SnackBarHost::of(form.get())->current();
    EXPECT_FALSE(snack && snack->isError()) << "no error for a row that went";
    EXPECT_EQ(form->nameField()->text(), "Sana Bibi");
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), outbox);
    EXPECT_EQ(query::scalar<QString>(
                  db->connection(), "SELECT COALESCE(MAX(deleted_at), '') || COUNT(*) FROM investors WHERE id = ?", id),
              stamp);
    form.reset();
    settle();
  }
}

// A photo row that holds a photo opens it with "Change" and "Delete"; "Delete" empties
// the row (it stays, and a tap then picks anew) and the investor is saved without the photo.
TEST_F(InvestorFormTest, APhotoRowOpensItsPhotoWithChangeAndDelete) {
  InvestorDetails d;
  d.name = "Sana";
  d.fields = {{"CNIC", "photo", "k/cnic.jpg"}, {"Bank", "text", "HBL"}};
  const QString id = inv().createInvestor("u1", "biz", d);
  auto form = open(id);
  ASSERT_EQ(rowLabels(*form), (QStringList{"CNIC/photo", "Bank/text"}));
  const auto shownNamed = [](const QString& name) -> QWidget* {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
  };
  form->tapRowPhoto(0);
  QWidget* remove = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (remove = shownNamed("viewerDelete")) != nullptr; }));
  EXPECT_TRUE(shownNamed("viewerChange")) << "the preview offers a new photo too";
  EXPECT_TRUE(form->fieldRows().first().photo) << "only looking changes nothing";
  QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
  ASSERT_TRUE(test::waitFor([&] { return !form->fieldRows().first().photo; }));
  EXPECT_EQ(rowLabels(*form), (QStringList{"CNIC/photo", "Bank/text"}));
  ASSERT_TRUE(test::waitFor([&] { return !shownNamed("viewerDelete"); }));
  ASSERT_TRUE(form->save());
  EXPECT_EQ(decodeInvestorFields(inv().getInvestor(id)->extraJson()), (QList<InvestorField>{{"Bank", "text", "HBL"}}));
}

// A photo row's second line says what a tap does; a placeholder of an older version
// shows the camera in place of a picture it cannot name.
TEST_F(InvestorFormTest, APhotoRowSaysChangeAndShowsWhatItHolds) {
  struct Case {
    const char* stored;
    const char* line;
    bool picture;
  };
  for (const Case& c : {Case{"k/cnic.jpg", "Change", true}, Case{"local://old-1", "Change", false}}) {
    SCOPED_TRACE(c.stored);
    InvestorDetails d;
    d.name = "Sana";
    d.fields = {{"CNIC", "photo", c.stored}};
    auto form = open(inv().createInvestor("u1", "biz", d));
    settle();
    form->renderNow();
    QWidget* tile = nullptr;
    for (QWidget* w : form->findChildren<QWidget*>("invFieldPhoto0"))
      if (w->isVisibleTo(form.get())) tile = w;
    ASSERT_TRUE(tile);
    QStringList texts;
    for (AutoText* t : tile->findChildren<AutoText*>()) texts << t->text();
    EXPECT_EQ(texts, (QStringList{"CNIC", c.line}));
    EXPECT_EQ(bool(tile->findChild<UploadableImage*>()), c.picture);
  }
}

// The WhatsApp "Open" button shows exactly while there is a number: typed, copied from
// the phone, or cleared.
TEST_F(InvestorFormTest, TheWhatsappOpenButtonFollowsTheNumber) {
  auto form = open(std::nullopt);
  settle();  // the page's widgets show on the next turn
  ASSERT_TRUE(form->whatsappOpenButton());
  EXPECT_FALSE(form->whatsappOpenButton()->isVisibleTo(form.get()));
  QTest::keyClicks(form->phoneField(), "0300");
  EXPECT_TRUE(form->whatsappOpenButton()->isVisibleTo(form.get()));
  form->whatsappField()->selectAll();
  QTest::keyClick(form->whatsappField(), Qt::Key_Backspace);
  EXPECT_FALSE(form->whatsappOpenButton()->isVisibleTo(form.get()));
  QTest::keyClicks(form->whatsappField(), "  ");
  EXPECT_FALSE(form->whatsappOpenButton()->isVisibleTo(form.get()));
  QTest::keyClicks(form->whatsappField(), "0321");
  EXPECT_TRUE(form->whatsappOpenButton()->isVisibleTo(form.get()));
  // Typed by hand: the phone no longer writes over it.
  QTest::keyClicks(form->phoneField(), "1");
  EXPECT_EQ(form->whatsappField()->text(), "  0321");
}

TEST_F(InvestorFormTest, Looks) {
  InvestorDetails d;
  d.name = "Bilal Ahmed";
  d.amountPaisa = 1'000'000;
  d.kind = InvestorKind::working;
  d.workShareKind = WorkShareKind::percent;
  d.workShareValue = 2500;
  d.phone = "03001234567";
  d.whatsapp = "03001234567";
  d.fields = {{"CNIC", "text", "35202-1234567-1"}, {"CNIC photo", "photo", ""}};
  const QString id = inv().createInvestor("u1", "biz", d);
  eachLook([&](const QString& suffix, QSize size) {
    auto form = open(id, size.width() > 1000 ? QSize(1280, 800) : size);
    settle();
    EXPECT_GT(QFileInfo(test::savePng(form.get(), "tools_investor_form" + suffix)).size(), 0);
    // The lower part: the extra fields, a photo row and "Add field".
    for (QScrollArea* scroll : form->findChildren<QScrollArea*>())
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_GT(QFileInfo(test::savePng(form.get(), "tools_investor_form_fields" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
