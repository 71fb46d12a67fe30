// The loan person form's custom fields: the saved fields of loan people come as empty
// rows, the rows go into extra_json at Save (empty ones dropped) and come back on
// edit; removing a row of a saved field asks and stops offering it; the add-field
// dialog.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/loans/loan_form_screen.h"
#include "features/common/people/party_form_settings.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/loan_reads.h"
#include "money_screens/loan_shop.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::LoanShop;


// Answers the open confirm question; false when none is open.
bool answerConfirm(bool yes) {
  QDialog* d = test::shownDialog(QStringLiteral("confirmDialog"));
  if (!d) return false;
  d->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
  return true;
}

// The shown one of the children of that name (a redraw hides the old ones before they go).
template <typename T>
T* shownChild(QWidget* in, const QString& name) {
  for (T* w : in->findChildren<T*>(name))
    if (w->isVisibleTo(in)) return w;
  return nullptr;
}

QString confirmTitle() {
  QDialog* d = test::shownDialog(QStringLiteral("confirmDialog"));
  auto* t = d ? d->findChild<AutoText*>(QStringLiteral("confirmTitle")) : nullptr;
  return t ? t->text() : QString();
}

struct FieldShop : LoanShop {
  int picks = 0;
  int saved = 0;
  FieldShop() {
    container->read(partyImageSeamProvider).pick = [this](QWidget*, QString, QString kind) -> QCoro::Task<std::optional<PartyImagePick>> {
      ++picks;
      co_return PartyImagePick{QByteArray("not a picture"), QStringLiteral("biz/%1/f%2.jpg").arg(kind).arg(picks)};
    };
  }
  QString savedField(const QString& label, const QString& type) {
    return container->read(partyRepoProvider).createFieldDef("owner", "biz", label, type, true, ++saved, "loan");
  }
  QStringList rowLabels(const LoanFormScreen& form) {
    QStringList out;
    for (const auto& r : form.fieldRows()) out << r.label + u'/' + r.type + (r.defId ? QStringLiteral("*") : QString());
    return out;
  }
};

TEST(LoanFields, SavedWithThePersonAndLoadedBackOnEdit) {
  FieldShop shop;
  shop.savedField("Shop", "text");
  // Two saved fields of one label both come; fields of other records do not.
  shop.savedField("Colour", "text");
  shop.savedField("colour", "text");
  shop.container->read(partyRepoProvider).createFieldDef("owner", "biz", "Route", "text", true, 0, "employee");
  QString id;
  {
    LoanFormScreen form(*shop.container, std::nullopt);
    EXPECT_EQ(shop.rowLabels(form), (QStringList{"Shop/text*", "Colour/text*", "colour/text*"}));
    form.field("loanName")->setText("Bilal");
    form.fieldRows()[0].input->setText("  Khan Store ");
    form.appendFieldRow("Age", "number", false);
    form.appendFieldRow(" Card ", "photo", false);
    form.appendFieldRow("Empty photo", "photo", false);
    form.appendFieldRow("   ", "text", false);  // a blank name makes no row
    ASSERT_EQ(form.fieldRows().size(), 6);
    form.fieldRows()[3].input->setText("about forty");  // a number row takes any text
    test::await(form.pickRowImage(4));
    form.save();
    shop.settle();
    id = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT id FROM loan_people WHERE name = 'Bilal'"));
  }
  ASSERT_FALSE(id.isEmpty());
  // Rows left empty (two saved texts and a photo never picked) are not stored.
  EXPECT_EQ(shop.row(id).extraJson(),
            R"([{"label":"Shop","type":"text","value":"Khan Store"},{"label":"Age","type":"number","value":"about forty"},)"
            R"({"label":"Card","type":"photo","value":"biz/party_photo/f1.jpg"}])");

  // Editing: the stored rows come back without their saved field; a saved field whose
  // label the person already has (any case) is not added again.
  shop.run("UPDATE custom_field_defs SET label = 'SHOP' WHERE label = 'Shop'");
  LoanFormScreen edit(*shop.container, id);
  EXPECT_EQ(shop.rowLabels(edit), (QStringList{"Shop/text", "Age/number", "Card/photo", "Colour/text*", "colour/text*"}));
  EXPECT_EQ(edit.fieldRows()[0].input->text(), "Khan Store");
  EXPECT_EQ(edit.fieldRows()[2].picture.loaded, QString("biz/party_photo/f1.jpg"));
  // A removed picture and a cleared text go; a filled saved field comes in.
  edit.clearRowPicture(2);
  edit.fieldRows()[1].input->clear();
  edit.fieldRows()[3].input->setText("Blue");
  edit.save();
  shop.settle();
  EXPECT_EQ(shop.row(id).extraJson(),
            R"([{"label":"Shop","type":"text","value":"Khan Store"},{"label":"Colour","type":"text","value":"Blue"}])");
}

TEST(LoanFields, RemovingRowsAndSavingAFieldForEveryone) {
  FieldShop shop;
  const QString def = shop.savedField("Shop", "text");
  const QString id = shop.person("Sana");
  shop.run(R"(UPDATE loan_people SET extra_json = '[{"label":"Old","type":"text","value":"x"}]' WHERE id = ?)", id);
  LoanFormScreen form(*shop.container, id);
  form.resize(390, 844);
  form.show();
  ASSERT_EQ(shop.rowLabels(form), (QStringList{"Old/text", "Shop/text*"}));
  // A stored row goes without a question.
  test::await(form.removeRow(0));
  EXPECT_EQ(shop.rowLabels(form), (QStringList{"Shop/text*"}));
  // A saved field's row asks; Cancel keeps it and its field.
  spawn(form.removeRow(0), &form, "t");
  ASSERT_TRUE(test::waitFor([] { return !confirmTitle().isEmpty(); }));
  EXPECT_EQ(confirmTitle(), "Remove this saved field?");
  ASSERT_TRUE(answerConfirm(false));
  shop.settle();
  EXPECT_EQ(form.fieldRows().size(), 1);
  EXPECT_EQ(shop.count("SELECT auto_add FROM custom_field_defs WHERE id = ?", def), 1);
  // Remove: new people no longer get it, though this person is never saved.
  spawn(form.removeRow(0), &form, "t");
  ASSERT_TRUE(test::waitFor([] { return !confirmTitle().isEmpty(); }));
  ASSERT_TRUE(answerConfirm(true));
  ASSERT_TRUE(test::waitFor([&] { return form.fieldRows().isEmpty(); }));
  EXPECT_EQ(shop.count("SELECT auto_add FROM custom_field_defs WHERE id = ?", def), 0);
  EXPECT_TRUE(LoanFormScreen(*shop.container, std::nullopt).fieldRows().isEmpty());

  // "Save for all future people" writes the field at once; without a business the row
  // comes alone.
  form.appendFieldRow("Village", "text", true);
  ASSERT_TRUE(form.fieldRows().last().defId);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM custom_field_defs WHERE id = ? AND label = 'Village' AND scope = 'loan' "
                       "AND auto_add = 1",
                       *form.fieldRows().last().defId),
            1);
  shop.container->read(activeBusinessIdProvider).clear();
  form.appendFieldRow("Tehsil", "text", true);
  EXPECT_FALSE(form.fieldRows().last().defId);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Tehsil'"), 0);
}

TEST(LoanFields, TheAddFieldDialog) {
  FieldShop shop;
  LoanFormScreen form(*shop.container, std::nullopt);
  form.resize(390, 844);
  form.show();
  shop.settle();
  const auto fill = [&](const QString& name, int segment, bool forAll, bool save) {
    form.renderNow();
    auto* add = shownChild<CalcDashedAdd>(&form, "loanAddFieldBtn");
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    QDialog* d = nullptr;
    EXPECT_TRUE(test::waitFor([&] { return (d = test::shownDialog("loanAddFieldDialog")) != nullptr; }));
    if (!d) return;
    d->findChild<QLineEdit*>("loanFieldName")->setText(name);
    auto* types = d->findChild<CalcSegmented*>("loanFieldType");
    EXPECT_EQ(types->selected(), QVariant("text"));
    QTest::mouseClick(types, Qt::LeftButton, {}, types->segmentRect(segment).center().toPoint());
    d->findChild<QCheckBox*>("loanFieldForAll")->setChecked(forAll);
    if (save && name.trimmed() == u"Bike no") test::savePng(d, "loan_add_field_390_light_en");
    d->findChild<QPushButton*>(save ? "loanFieldSave" : "loanFieldCancel")->click();
    shop.settle();
  };
  fill("Bike no", 1, false, false);   // Cancel adds nothing
  fill("   ", 0, false, true);        // nor a blank name
  EXPECT_TRUE(form.fieldRows().isEmpty());
  fill(" Bike no ", 1, false, true);
  fill("Thumb", 2, true, true);
  EXPECT_EQ(shop.rowLabels(form), (QStringList{"Bike no/number", "Thumb/photo*"}));
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Thumb' AND type = 'photo' AND scope = 'loan'"), 1);
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM custom_field_defs"), 1);
}

// The bar's customise button opens the loan form's own layout; a section switched off
// there is gone from the form when it comes back, and one reordered moves.
TEST(LoanFields, TheCustomiseButtonLaysTheFormOut) {
  LoanShop shop;
  shop.open("/loan/new");
  auto* form = shop.window->findChild<LoanFormScreen*>();
  ASSERT_TRUE(form);
  auto* button = form->findChild<QToolButton*>("loanCustomizeBtn");
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->toolTip(), "Customize this page");
  EXPECT_TRUE(shownChild<QLineEdit>(form, "loanAddress"));
  button->click();
  shop.settle();
  auto* page = qobject_cast<PartyFormCustomizePage*>(shop.stack->top());
  ASSERT_TRUE(page);
  QStringList ids;
  for (const auto& e : page->rows()) ids << e.id;
  EXPECT_EQ(ids.first(), "photo");
  EXPECT_TRUE(ids.contains("guarantors"));  // the loan form's sections, not a customer's
  page->setOn("address", false);
  shop.stack->maybePop();
  shop.settle();
  form->renderNow();
  EXPECT_FALSE(shownChild<QLineEdit>(form, "loanAddress"));
  EXPECT_TRUE(shownChild<QLineEdit>(form, "loanName"));
}

// The guarantors block: a handshake before its title, the person-add mark on "Add" and a
// round avatar with each guarantor's initial.
TEST(LoanFields, GuarantorsBlockShowsItsMarksAndAvatars) {
  LoanShop shop;
  const QString p = shop.person("Rashid");
  shop.db->connection().run(QStringLiteral("UPDATE loan_people SET guarantors_json = ? WHERE id = ?"),
                            encodeLoanGuarantors({{"g1", "Aslam"}, {"g2", "Nadeem"}}), p);
  shop.settle();
  shop.open("/loan/" + p + "/edit");
  auto* form = shop.window->findChild<LoanFormScreen*>();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(test::waitFor([&] { return form->findChild<AvatarCircle*>("loanGuarantorAvatar1") != nullptr; }));
  EXPECT_TRUE(shownChild<QLabel>(form, "loanGuarantorIcon"));
  auto* add = form->findChild<QPushButton*>("loanGuarantorAdd");
  ASSERT_TRUE(add);
  EXPECT_FALSE(add->icon().isNull());
  EXPECT_EQ(form->findChild<AvatarCircle*>("loanGuarantorAvatar0")->initial(), "A");
  EXPECT_EQ(form->findChild<AvatarCircle*>("loanGuarantorAvatar1")->initial(), "N");
}

// Every box has its leading mark (the WhatsApp box the WhatsApp logo), and the buttons in
// the boxes carry their icons; the cross that removes a phone box is a small round button.
TEST(LoanFields, BoxesWearTheirMarksAndTheirButtonsTheirIcons) {
  LoanShop shop;
  shop.open("/loan/new");
  auto* form = shop.window->findChild<LoanFormScreen*>();
  ASSERT_TRUE(form);
  form->addPhoneBox();
  shop.settle();
  form->renderNow();
  const struct {
    const char* box;
    const char* mark;
  } boxes[] = {{"loanName", "outlined/person_outline"}, {"loanPhone", "round/phone"},   {"loanPhone1", "round/phone"},
               {"loanWhatsapp", "whatsapp"},           {"loanAddress", "round/location_on"}, {"loanCnic", "outlined/badge"},
               {"loanProfession", "round/work"}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box);
    QLineEdit* f = form->field(QString::fromLatin1(b.box));
    ASSERT_TRUE(f);
    const QList<QAction*> marks = f->findChildren<QAction*>("loanLeadIcon", Qt::FindDirectChildrenOnly);
    ASSERT_EQ(marks.size(), 1) << "set once, whatever the rebuilds";
    EXPECT_EQ(marks.first()->property("loanIcon").toString(), QString::fromLatin1(b.mark));
    EXPECT_FALSE(marks.first()->icon().isNull());
  }
  const struct {
    const char* button;
    const char* icon;
    bool labelled;
  } buttons[] = {{"loanSoBtn", "outlined/family_restroom", true},
                 {"loanPhoneAdd", "round/add", true},
                 {"loanPhoneRemove1", "round/close", false},
                 {"loanWhatsappOpen", "round/open_in_new", true},
                 {"loanCnicPhotos", "round/photo_camera", true}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    auto* btn = shownChild<QPushButton>(form, QString::fromLatin1(b.button));
    ASSERT_TRUE(btn);
    EXPECT_EQ(btn->property("loanIcon").toString(), QString::fromLatin1(b.icon));
    EXPECT_FALSE(btn->icon().isNull());
    EXPECT_EQ(!btn->text().isEmpty(), b.labelled);
    if (!b.labelled) {
      EXPECT_EQ(btn->size(), QSize(34, 34));
    }
  }
}

// "S/O", "Open", "Photos" and "Note" are the form's fixed words: they read the same in
// every language, while the boxes around them take the chosen one.
TEST(LoanFields, TheFixedWordsStayInEveryLanguage) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    SCOPED_TRACE(appLanguageName(lang).toStdString());
    LoanShop shop;
    shop.language.notifier().setValue(lang);
    shop.open("/loan/new");
    auto* form = shop.window->findChild<LoanFormScreen*>();
    ASSERT_TRUE(form);
    form->field("loanWhatsapp")->setText("03001234567");
    shop.settle();
    form->renderNow();
    for (const char* key : {"loanSoBtn", "loanWhatsappOpen", "loanCnicPhotos"}) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(shownChild<QPushButton>(form, QString::fromLatin1(key)));
    }
    EXPECT_EQ(shownChild<QPushButton>(form, "loanSoBtn")->text(), "S/O");
    EXPECT_EQ(shownChild<QPushButton>(form, "loanWhatsappOpen")->text(), "Open");
    EXPECT_EQ(shownChild<QPushButton>(form, "loanCnicPhotos")->text(), "Photos");
    auto* note = form->findChild<ReplyBox*>("loanNote");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->placeholderText(), "Note");
    auto* noteMark = form->findChild<QLabel*>("loanNoteIcon");
    ASSERT_TRUE(noteMark);
    EXPECT_EQ(noteMark->property("loanIcon").toString(), "outlined/sticky_note_2");
    // Mark and note share one box, drawn like the other fields.
    EXPECT_EQ(noteMark->parentWidget(), note->parentWidget());
    EXPECT_EQ(note->parentWidget()->objectName(), "loanNoteFrame");
    // The note wraps, growing to three lines and no further.
    note->setText(QString("paid back half on Eid and the rest after the harvest ").repeated(8));
    EXPECT_EQ(note->shownLines(), 3);
  }
}

// A wrong number is named under its own box, which takes the error outline; the other
// boxes stay plain. Nothing is saved while one is wrong.
TEST(LoanFields, EachPhoneBoxSaysWhenItIsWrong) {
  struct Case {
    const char* first;
    const char* second;
    bool firstBad, secondBad;
  };
  const Case cases[] = {
      {"12345", "0300 1234567", true, false},
      {"0300 1234567", "123 456", false, true},
      {"12", "0300 12345a", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    LoanShop shop;
    shop.open("/loan/new");
    auto* form = shop.window->findChild<LoanFormScreen*>();
    ASSERT_TRUE(form);
    form->field("loanName")->setText(QStringLiteral("Bilal"));
    form->addPhoneBox();
    shop.settle();
    form->field("loanPhone")->setText(QString::fromLatin1(c.first));
    form->field("loanPhone1")->setText(QString::fromLatin1(c.second));
    form->save();
    shop.settle();
    form->renderNow();
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM loan_people"), 0);
    const auto messageShown = [&](const char* key) {
      auto* l = shownChild<QLabel>(form, QString::fromLatin1(key));
      return l && l->text() == "Phone";
    };
    EXPECT_EQ(messageShown("loanPhoneError"), c.firstBad);
    EXPECT_EQ(messageShown("loanPhoneError1"), c.secondBad);
    EXPECT_EQ(!form->field("loanPhone")->styleSheet().isEmpty(), c.firstBad);
    EXPECT_EQ(!form->field("loanPhone1")->styleSheet().isEmpty(), c.secondBad);
  }
}

TEST(LoanFields, ThePictures) {
  test::forEachLoanLook([](LoanShop& base, const QString& tail) {
    base.container->read(partyRepoProvider).createFieldDef("owner", "biz", "Shop name", "text", true, 1, "loan");
    base.container->read(partyRepoProvider).createFieldDef("owner", "biz", "Thumb print", "photo", true, 2, "loan");
    base.open("/loan/new");
    auto* form = base.window->findChild<LoanFormScreen*>();
    ASSERT_TRUE(form);
    form->field("loanName")->setText(QStringLiteral("Bilal Ahmed"));
    form->fieldRows()[0].input->setText(QStringLiteral("Ahmed Traders"));
    form->appendFieldRow("Age", "number", false);
    base.settle();
    form->renderNow();
    auto* scroll = form->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    base.settle();
    EXPECT_TRUE(shownChild<CalcDashedAdd>(form, "loanAddFieldBtn"));
    // Text and number rows are the kit's field, its box (the input) shown under the label,
    // again after a redraw.
    for (int redraw = 0; redraw < 2; ++redraw) {
      for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        auto* box = shownChild<CalcField>(form, QStringLiteral("loanField%1").arg(i));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->field(), form->fieldRows()[i].input);
        EXPECT_TRUE(form->fieldRows()[i].input->isVisibleTo(form));
        // The box around the input (and the tap area holding it) is as tall as the input.
        QWidget* inner = form->fieldRows()[i].input->parentWidget();
        EXPECT_GE(inner->height(), form->fieldRows()[i].input->height());
        EXPECT_GE(inner->parentWidget()->height(), inner->height()) << "the box has its height";
        EXPECT_EQ(form->fieldRows()[i].input->placeholderText(), form->fieldRows()[i].label);
      }
      form->appendFieldRow("Village", "text", false);
      base.settle();
      form->renderNow();
      base.settle();
    }
    EXPECT_FALSE(test::savePng(base.window.get(), "loan_form_fields_" + tail).isEmpty());
  });
}

}  // namespace
}  // namespace qirvane
