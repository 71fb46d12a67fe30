// The partner's note and the extra field's name as the tools' forms show them: the note
// grows from one line to three as it is typed and keeps its line breaks, the name of a
// new field keeps its label over the typing, and the window chip of the partner filters
// says "Any" in each language's own word.
#include "wallets/wallet_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/repos/investor_repo.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/util/async.h"
#include "features/common/kit/calc_lines.h"
#include "features/common/kit/filter_kit.h"
#include "features/tools/investor_filter_pages.h"
#include "features/tools/investor_form_screen.h"
#include "core/nav/screen.h"
#include "features/common/account/business_form.h"
#include "features/common/people/quick_employee_login.h"
#include "features/employees/employee_profile_form_screen.h"
#include "features/products/product_form_screen.h"
#include "features/settings/stamp_maker_screen.h"
#include "support/dialogs.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

class ToolsTextFields : public test::WalletFixture {
 protected:
  // Without an id the form is for a new partner, with one it opens the stored partner. Rendering
  // is forced after show() and the events are then settled, so heights read from the returned form
  // are those of a finished layout. The caller owns the form, which must go before the container
  // it was built on.
  std::unique_ptr<InvestorFormScreen> open(std::optional<QString> id = std::nullopt) {
    auto s = std::make_unique<InvestorFormScreen>(*container, std::move(id));
    s->resize(390, 844);
    s->show();
    s->renderNow();
    settle();
    return s;
  }
  // Returns the first editor of that name that is not hidden inside the form, or null when there
  // is none. isVisibleTo() leaves aside whether the form itself is on screen.
  static QPlainTextEdit* noteLines(QWidget* form) {
    for (auto* e : form->findChildren<QPlainTextEdit*>(u"invNoteLines"_s))
      if (e->isVisibleTo(form)) return e;
    return nullptr;
  }
};

TEST_F(ToolsTextFields, ThePartnersNoteGrowsToThreeLinesAndKeepsItsBreaks) {
  auto form = open();
  QPlainTextEdit* note = noteLines(form.get());
  ASSERT_TRUE(note);
  auto* box = qobject_cast<CalcLinesBox*>(note->parentWidget());
  ASSERT_TRUE(box);
  note->setFocus();
  QList<int> heights{box->height()};
  for (const char* line : {"Pays on the 1st", "Brother of Asad", "Met at the market", "Fourth line scrolls"}) {
    // An empty document already counts one character, its closing paragraph mark. So Return is
    // skipped before the first text and pressed before the other three, which gives four lines and
    // three breaks.
    if (note->document()->characterCount() > 1) QTest::keyClick(note, Qt::Key_Return);
    QTest::keyClicks(note, QString::fromLatin1(line));
    settle();
    heights << box->height();
  }
  // heights[0] is the empty box and heights[n] the box after n lines: the second and the third
  // line add height, the fourth adds none.
  EXPECT_LT(heights[1], heights[2]);
  EXPECT_LT(heights[2], heights[3]);
  EXPECT_EQ(heights[3], heights[4]) << "more than three lines scroll inside the field";
  // The empty box already has room for one line, so the first typed text must not make it jump.
  EXPECT_EQ(heights[0], heights[1]);
  EXPECT_EQ(box->shownLines(), 3);
  test::savePng(form.get(), u"tools_investor_note_lines"_s);
  form->nameField()->setText(u"Sana"_s);
  ASSERT_TRUE(form->save());
  const auto rows = container->read(investorRepoProvider).watchInvestors(u"biz"_s)->value();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().note().value_or(QString()),
            u"Pays on the 1st\nBrother of Asad\nMet at the market\nFourth line scrolls"_s);
  // Opened again, the note shows its lines as stored.
  auto again = open(rows.first().id());
  // The stored note may arrive after the form is shown, and until then the editor can be absent or
  // empty. The null check has to stand first because the wait calls this repeatedly.
  ASSERT_TRUE(test::waitFor([&] { return noteLines(again.get()) && !noteLines(again.get())->toPlainText().isEmpty(); }, 5000));
  EXPECT_EQ(noteLines(again.get())->toPlainText(), rows.first().note().value_or(QString()));
}

TEST_F(ToolsTextFields, TheNewFieldsNameKeepsItsLabelOverTheTyping) {
  auto form = open();
  spawn(form->addFieldRow(), form.get(), u"add field"_s);
  QDialog* d = nullptr;
  // The dialog is polled for while addFieldRow() waits on it, and the condition itself stores it
  // in d, so d is set once the wait succeeds.
  ASSERT_TRUE(test::waitFor([&] { return (d = test::shownDialog(u"invAddFieldDialog"_s)) != nullptr; }));
  auto* label = d->findChild<AutoText*>(u"invFieldNameLabel"_s);
  auto* name = d->findChild<QLineEdit*>(u"invFieldName"_s);
  ASSERT_TRUE(label && name);
  QTest::keyClicks(name, u"Bank"_s);
  settle();
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), u"Field name"_s);
  // geometry() is relative to the parent, so this comparison means something only while label and
  // input share one.
  EXPECT_LT(label->geometry().bottom(), name->geometry().top()) << "the label stands over the input";
  // Closing the dialog and settling gives the spawned task its chance to end while the form still
  // lives.
  d->reject();
  settle();
}

TEST_F(ToolsTextFields, TheWindowChipSaysAnyInEachLanguagesWord) {
  const struct {
    AppLanguage lang;
    const char* any;
  } cases[] = {{AppLanguage::en, "Any"}, {AppLanguage::ur, "Koi bhi"}, {AppLanguage::hi, "Any"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(appLanguageName(c.lang).toStdString());
    // The language is switched before the two bodies are built, and they are destroyed before this
    // scope ends, so their texts come from one language only.
    Language scope(*container, c.lang);
    InvestorTxnFilterBody lines(u"PKR"_s, {}, [](const InvestorTxnFilter&) {}, std::nullopt);
    InvestorListFilterBody list({}, [](const InvestorListFilter&) {}, std::nullopt);
    for (const auto& [body, key] : {std::pair<QWidget*, QString>{&lines, u"invTxnDateAny"_s}, {&list, u"invListDateAny"_s}}) {
      FilterChip* chip = nullptr;
      for (FilterChip* f : body->findChildren<FilterChip*>())
        if (f->objectName() == key) chip = f;
      ASSERT_TRUE(chip) << key.toStdString();
      EXPECT_EQ(chip->label(), QString::fromUtf8(c.any));
    }
  }
}

// The name fields of people and shops start each typed word with a capital, and a name
// loaded into them is left as it was stored.
TEST_F(ToolsTextFields, NameFieldsCapitaliseEachTypedWord) {
  const struct {
    const char* field;
    std::function<QWidget*()> make;
  } cases[] = {
      {"invName", [&] { return new InvestorFormScreen(*container, std::nullopt); }},
      {"invShop", [&] { return new InvestorFormScreen(*container, std::nullopt); }},
      {"stampName", [&] { return new StampMakerScreen(*container); }},
      {"stampProprietor", [&] { return new StampMakerScreen(*container); }},
      {"bizName", [] { return new BusinessFormFields; }},
      {"quickName", [] { return new AddEmployeeSheet(QString(), std::nullopt); }},
      {"empName", [&] { return new EmployeeProfileFormScreen(*container, std::nullopt); }},
      {"empWork", [&] { return new EmployeeProfileFormScreen(*container, std::nullopt); }},
      {"pfName", [&] { return new ProductFormScreen(*container, ProductFormArgs{}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::unique_ptr<QWidget> host(c.make());
    host->resize(390, 844);
    host->show();
    // Only a Screen has a render to force; for other hosts the cast gives null and showing them is
    // enough.
    if (auto* screen = qobject_cast<Screen*>(host.get())) screen->renderNow();
    settle();
    auto* edit = host->findChild<QLineEdit*>(QString::fromLatin1(c.field));
    ASSERT_TRUE(edit);
    // A prefilled text would join the typed words and spoil the comparison.
    edit->clear();
    QTest::keyClicks(edit, u"ali raza"_s);
    settle();
    EXPECT_EQ(edit->text(), u"Ali Raza"_s);
    // Capitalising this would give "Store No. 5", so the check shows that the rule acts on typing
    // and not on setText().
    edit->setText(u"store no. 5"_s);
    settle();
    EXPECT_EQ(edit->text(), u"store no. 5"_s) << "a set text is kept as it came";
  }
}

}  // namespace
}  // namespace qirvane
