// The "Add field" tile and the "Add extra field" dialog of the loan person, employee and
// investor forms speak each form's own words in each language: the loan and employee
// forms the text table's, the investor form its own tile, title, name hint and "Cancel";
// and the investor form's words that read the same in every language.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>

#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/calc_kit.h"
#include "features/employees/employee_profile_form_screen.h"
#include "features/loans/loan_form_screen.h"
#include "features/tools/investor_form_screen.h"
#include "money_screens/loan_shop.h"
#include "support/dialogs.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// The texts expected of one form in one language. Each member is a const char* filled by position
// in the table below, so two texts swapped there still compile and only show up as a failed
// comparison. `tile` is checked on the form itself, the rest inside the dialog.
struct DialogWords {
  const char* tile;
  const char* title;
  const char* nameHint;
  const char* typeCaption;
  const char* forAll;
  const char* cancel;
  const char* save;
};

// `prefix` is the start of the object names the test looks up: "emp" finds "empAddFieldDialog",
// "empFieldName" and "empFieldCancel". `form` only labels the trace and the picture.
struct FormCase {
  const char* form;
  const char* prefix;
  // Opens the form and its dialog; the form stays alive in `keep`.
  std::function<void(test::LoanShop&, std::unique_ptr<QWidget>& keep)> open;
  DialogWords en, ur, hi;
};

// `Form` is named by the caller because nothing in the arguments reveals it; `Ask` is deduced. The
// form must be constructible from the container and an empty optional, and `ask` must return
// something spawn can start.
template <typename Form, typename Ask>
auto opener(Ask ask) {
  // `ask` is captured by value because the returned lambda is kept in the case table and runs
  // after opener has returned.
  return [ask](test::LoanShop& shop, std::unique_ptr<QWidget>& keep) {
    auto form = std::make_unique<Form>(*shop.container, std::nullopt);
    form->resize(390, 844);
    form->show();
    shop.settle();
    // The plain pointer is taken before the move, which leaves `form` null. It stays valid because
    // `keep` then owns the same object.
    Form* f = form.get();
    keep = std::move(form);
    spawn(ask(*f), f, QStringLiteral("add field"));
  };
}


// Eighteen looks in all: two themes, three forms, three languages. Each one gets a fresh shop and
// form.
TEST(ExtraFieldWords, EachFormsDialogSpeaksItsOwnWords) {
  const QList<FormCase> cases = {
      {"loan", "loan", opener<LoanFormScreen>([](LoanFormScreen& f) { return f.addFieldRow(); }),
       {"Add field", "Add extra field", "Field name", "Type", "Save for all future people", "Cancel", "Save"},
       {"Khana jorein", "Izafi khana jorein", "Khane ka naam", "Qisam", "Aane wale sab logon ke liye mehfooz karein",
        "Cancel", "Save karein"},
       {"Field add karein", "Extra field add karein", "Field name", "Type", "Aage ke sab logon ke liye save karein", "Cancel",
        "Save karein"}},
      {"employee", "emp", opener<EmployeeProfileFormScreen>([](EmployeeProfileFormScreen& f) { return f.addFieldDialog(); }),
       {"Add field", "Add extra field", "Field name", "Type", "Save for all future employees", "Cancel", "Save"},
       {"Khana jorein", "Izafi khana jorein", "Khane ka naam", "Qisam", "Aane wale sab mulazimeen ke liye mehfooz karein",
        "Cancel", "Save karein"},
       {"Field add karein", "Extra field add karein", "Field name", "Type", "Aage ke sab employees ke liye save karein",
        "Cancel", "Save karein"}},
      {"investor", "inv", opener<InvestorFormScreen>([](InvestorFormScreen& f) { return f.addFieldRow(); }),
       {"Add field", "Add extra field", "Field name", "Type", "Save for all future investors", "Cancel", "Save"},
       {"Field shamil karein", "Field shamil karein", "Field ka naam", "Qisam", "Aane wale sab investors ke liye save karein",
        "Cancel", "Save karein"},
       {"Field shamil karein", "Extra field jodein", "Field ka naam", "Type", "Aage ke sab investors ke liye save karein",
        "Cancel", "Save karein"}},
  };
  for (const bool dark : {false, true}) {
    // The theme controller is one shared instance, so the theme is set before any form of this
    // round is built.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const FormCase& c : cases) {
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        const QString look = QStringLiteral("%1_%2_%3").arg(c.form, appLanguageName(lang), dark ? "dark" : "light");
        SCOPED_TRACE(look.toStdString());
        const DialogWords& want = lang == AppLanguage::en ? c.en : lang == AppLanguage::ur ? c.ur : c.hi;
        // Declared before `form`, so that on leaving the loop body the form is destroyed first,
        // while the container it was built on still exists.
        test::LoanShop shop;
        // The language is set before the form opens, so the form and its dialog are built in it.
        shop.language.notifier().setValue(lang);
        std::unique_ptr<QWidget> form;
        c.open(shop, form);
        // The names of all visible tiles are joined, so a second visible tile gives "Add field |
        // Add field" and fails, as does no tile, which gives an empty text.
        QStringList tiles;
        for (auto* tile : form->findChildren<CalcDashedAdd*>())
          if (tile->isVisibleTo(form.get())) tiles << tile->accessibleName();
        EXPECT_EQ(tiles.join(u" | ").toStdString(), want.tile);
        const QString prefix = QString::fromLatin1(c.prefix);
        QDialog* d = nullptr;
        // The dialog is started through spawn and may not be up yet, so the test waits for it; the
        // assignment inside the condition leaves `d` pointing at the dialog found.
        ASSERT_TRUE(test::waitFor([&] { return (d = test::shownDialog(prefix + "AddFieldDialog")) != nullptr; }));
        EXPECT_EQ(d->windowTitle().toStdString(), want.title);
        QStringList labels;
        for (auto* l : d->findChildren<QLabel*>()) labels << l->text();
        // Comparing the joined list also fixes the number and order of labels: the English loan
        // dialog must give exactly "Add extra field | Type".
        EXPECT_EQ(labels.join(u" | ").toStdString(), std::string(want.title) + " | " + want.typeCaption);
        EXPECT_EQ(d->findChild<QLineEdit*>(prefix + "FieldName")->placeholderText().toStdString(), want.nameHint);
        EXPECT_EQ(d->findChild<CalcSegmented*>(prefix + "FieldType")->labels().join(u" | ").toStdString(),
                  lang == AppLanguage::ur ? "Likhai | Number | Photo" : "Text | Number | Photo");
        EXPECT_EQ(d->findChild<QCheckBox*>(prefix + "FieldForAll")->text().toStdString(), want.forAll);
        EXPECT_EQ(d->findChild<QPushButton*>(prefix + "FieldCancel")->text().toStdString(), want.cancel);
        EXPECT_EQ(d->findChild<QPushButton*>(prefix + "FieldSave")->text().toStdString(), want.save);
        test::savePng(d, QStringLiteral("add_field_") + look);
        // The dialog is closed and seen gone before the next look, which searches for the same
        // object name and could otherwise find this one.
        d->findChild<QPushButton*>(prefix + "FieldCancel")->click();
        ASSERT_TRUE(test::waitFor([&] { return !test::shownDialog(prefix + "AddFieldDialog"); }));
        shop.settle();
      }
    }
  }
  // Puts the light theme back, since the shared controller outlives this test.
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

// "Open", "Sleeping partner" and "Percent" read the same in every language on the
// investor form; "Shopkeeper" and "Fixed amount" are the language's.
TEST(InvestorFormWords, TheSwitchesAndOpenInEachLanguage) {
  // `kinds` and `shares` hold the labels of a whole switch joined by " | ", so the order of its
  // segments is checked too.
  struct Case {
    AppLanguage lang;
    const char* kinds;
    const char* shares;
  };
  for (const Case& c : {Case{AppLanguage::en, "Sleeping partner | Shopkeeper", "Fixed amount | Percent"},
                        Case{AppLanguage::ur, "Sleeping partner | Dukandar", "Muqarrar raqam | Percent"},
                        Case{AppLanguage::hi, "Sleeping partner | Dukandar", "Fixed rakam | Percent"}}) {
    SCOPED_TRACE(appLanguageName(c.lang).toStdString());
    test::LoanShop shop;
    shop.language.notifier().setValue(c.lang);
    InvestorFormScreen form(*shop.container, std::nullopt);
    form.resize(390, 844);
    form.show();
    // Set before the drawing below, because labelsOf counts a switch only when it is visible and
    // the work share switch is one of the two checked.
    form.setWorking(true);
    form.renderNow();
    shop.settle();
    // Returns the labels of the first visible switch of that name. The fallback text turns a
    // missing switch into a readable mismatch.
    const auto labelsOf = [&](const char* name) {
      for (auto* w : form.findChildren<CalcSegmented*>(QString::fromLatin1(name)))
        if (w->isVisibleTo(&form)) return w->labels().join(u" | ").toStdString();
      return std::string("(none shown)");
    };
    EXPECT_EQ(labelsOf("invKindSwitch"), c.kinds);
    EXPECT_EQ(labelsOf("invWorkShareSwitch"), c.shares);
    // Each button of this name must read "Open". The emptiness check is needed because with no
    // button found the count and the size would both be 0 and agree.
    QStringList open;
    for (auto* w : form.findChildren<QWidget*>(QStringLiteral("invWhatsappOpen"))) open << w->accessibleName();
    EXPECT_TRUE(!open.isEmpty() && open.count(QStringLiteral("Open")) == open.size()) << open.join(u", ").toStdString();
  }
}

}  // namespace
}  // namespace qirvane
