// The employee form: its stored section layout and the customise page, the plain
// rules of its fields, the day sheets, and the form itself: loading, the salary
// card, adding and editing with the old balance and extra fields, the refusals,
// the discard question and how it looks.
#include "wallets/wallet_fixture.h"

#include <QAction>
#include <QImage>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/employee_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "features/employees/employee_day_pickers.h"
#include "features/employees/employee_form_layout.h"
#include "features/employees/employee_profile_form_screen.h"
#include "features/common/people/employee_providers.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/calc_kit.h"
#include "support/keyboard.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

QStringList idsOf(const EmployeeFormLayout& l) {
  QStringList out;
  for (const LayoutEntry& e : l) out << (e.on ? e.id : e.id + "-off");
  return out;
}

TEST(EmployeeFormLayoutRules, StoredTextIsRepairedIntoElevenSections) {
  const QStringList def = idsOf(defaultEmployeeFormLayout());
  ASSERT_EQ(def.size(), 11);
  const struct {
    std::optional<QString> stored;
    QStringList want;
  } cases[] = {
      {std::nullopt, def},
      {QString(""), def},
      {QString("   "), def},
      {QString("[]"), def},
      {QString("{}"), def},
      {QString("not json"), def},
      // The first of a repeated id wins.
      {QString(R"([{"id":"cnic","on":false},{"id":"cnic","on":true}])"),
       {"name", "work", "phone", "whatsapp", "salary", "opening", "cnic-off", "address", "joining", "note", "extras"}},
      // Name and phone are always on.
      {QString(R"([{"id":"name","on":false},{"id":"phone","on":false}])"), def},
      // Unknown ids and elements that are no objects are dropped; "false" as text counts as on.
      {QString(R"([{"id":"photo","on":true},{"id":7},3,{"id":"note","on":"false"}])"), def},
      {QString(R"([{"id":"note","on":false}])"),
       {"name", "work", "phone", "whatsapp", "salary", "opening", "cnic", "address", "joining", "note-off", "extras"}},
      // Missing ids come back one by one at their default places.
      {QString(R"([{"id":"extras"},{"id":"name"}])"),
       {"extras", "work", "phone", "whatsapp", "salary", "opening", "cnic", "address", "joining", "note", "name"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(idsOf(parseEmployeeFormLayout(c.stored)), c.want) << c.stored.value_or("<none>").toStdString();
  EXPECT_EQ(encodeEmployeeFormLayout({{"name", true}, {"note", false}}),
            R"([{"id":"name","on":true},{"id":"note","on":false}])");
  EXPECT_EQ(employeeFormLayoutKey("b1"), "employee.form.layout:b1");
  for (const QString& id : employeeFormSections()) EXPECT_TRUE(IconRegistry::has(employeeFormSectionIcon(id))) << id.toStdString();
}

TEST(EmployeeFormRules, OpeningLeavesAndPayDay) {
  EXPECT_EQ(employeeOpeningPaisa("1,500.50", false), 150050);
  EXPECT_EQ(employeeOpeningPaisa(" 1,500.50 ", true), -150050);
  EXPECT_EQ(employeeOpeningPaisa("", true), 0);
  EXPECT_EQ(employeeOpeningPaisa("-20", false), 2000);  // a typed minus never turns the sign
  const struct {
    const char* text;
    qint64 want;
  } leaves[] = {{"3", 3}, {" 3 ", 3}, {"2.5", 0}, {"abc", 0}, {"", 0}};
  for (const auto& c : leaves) EXPECT_EQ(employeeFreeLeavesFrom(c.text), c.want) << c.text;
  EXPECT_EQ(employeePayDayFor(SalaryKind::monthly, 31), 31);
  EXPECT_EQ(employeePayDayFor(SalaryKind::weekly, 0), 0);
  EXPECT_EQ(employeePayDayFor(SalaryKind::daily, 5), std::nullopt);
  EXPECT_EQ(employeePayDayFor(SalaryKind::hourly, 5), std::nullopt);
  EXPECT_EQ(employeePayDayFor(SalaryKind::monthly, std::nullopt), std::nullopt);
}

class EmployeeFormTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([denied = denied_](Ref&, const QString& key) { return std::make_shared<bool>(!denied->contains(key)); })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    container->read(appModeProvider).set(appmode::kShopkeeper);
  }
  const Strings& en() { return *container->read(stringsProvider); }
  void deny(const QString& key) {
    denied_->insert(key);
    container->invalidate(hasPermProvider(key));
  }
  void hire(const QString& id, const QString& name, const QString& extra = "[]") {
    NewEmployee e;
    e.name = name;
    e.id = id;
    e.phone = QStringLiteral("03001234567");
    e.salaryPaisa = 2'500'000;
    e.payDay = 5;
    e.autoAdd = true;
    e.extraJson = extra;
    e.queueApproval = false;
    container->read(employeeRepoProvider).createEmployee("u1", "biz", e);
  }
  std::unique_ptr<EmployeeProfileFormScreen> open(std::optional<QString> id = std::nullopt, QSize size = {390, 844}) {
    auto s = std::make_unique<EmployeeProfileFormScreen>(*container, id);
    s->resize(size);
    s->show();
    settle();
    redraw(*s);
    return s;
  }
  // Renders and lets the replaced widgets go, so lookups see only the new ones.
  static void redraw(EmployeeProfileFormScreen& f) {
    f.renderNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void type(QLineEdit* f, const QString& text) {
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, text);
  }
  // The named visible widget of any window (sheets open over the screen).
  template <typename T = QWidget>
  static T* shown(const QString& name) {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && w->isVisible())
        if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
  }
  static bool tap(const QString& name) {
    QWidget* w = nullptr;
    if (!test::waitFor([&] { return (w = shown(name)) != nullptr; }, 2000)) return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
    return true;
  }
  bool save(EmployeeProfileFormScreen& f) {
    bool done = false, ok = false;
    spawn([](EmployeeProfileFormScreen* form, bool* d, bool* o) -> QCoro::Task<> {
      *o = co_await form->save();
      *d = true;
    }(&f, &done, &ok), &f, "test save");
    EXPECT_TRUE(test::waitFor([&] { return done; }, 3000));
    return ok;
  }
  QString col(const QString& column, const QString& where = "1") {
    return text("SELECT IFNULL(CAST(" + column + " AS TEXT), '<null>') FROM employees WHERE " + where);
  }
  std::shared_ptr<QSet<QString>> denied_ = std::make_shared<QSet<QString>>();
};

TEST_F(EmployeeFormTest, DaySheetsAnswerWhatWasPicked) {
  QWidget host;
  host.resize(390, 844);
  host.show();
  EXPECT_EQ(employeeWeekOffWords(en(), {6, 0}), QStringLiteral("Sunday \u00B7 Saturday"));
  EXPECT_EQ(employeeWeekOffWords(en(), {}), std::nullopt);
  EXPECT_EQ(employeeWeekdayName(en(), 7), "Sunday");
  EXPECT_EQ(employeeWeekdayName(en(), -1), "Saturday");

  // Week-offs: the caller's days first, then each newly ticked day; untick drops.
  std::optional<std::optional<QList<int>>> offs;
  spawn([](QWidget* h, const Strings* s, std::optional<std::optional<QList<int>>>* out) -> QCoro::Task<> { QList<int> five{5}; auto t = showEmployeeWeekOffSheet(h, *s, five); *out = co_await t; }(&host, &en(), &offs),
        &host, "t");
  ASSERT_TRUE(tap("empWeekOffRow0"));
  ASSERT_TRUE(tap("empWeekOffRow6"));
  ASSERT_TRUE(tap("empWeekOffSave"));
  ASSERT_TRUE(test::waitFor([&] { return offs.has_value(); }));
  EXPECT_EQ(*offs, (QList<int>{5, 0, 6}));
  offs.reset();
  spawn([](QWidget* h, const Strings* s, std::optional<std::optional<QList<int>>>* out) -> QCoro::Task<> { QList<int> five{5}; auto t = showEmployeeWeekOffSheet(h, *s, five); *out = co_await t; }(&host, &en(), &offs),
        &host, "t");
  ASSERT_TRUE(tap("empWeekOffRow5"));
  ASSERT_TRUE(tap("empWeekOffSave"));
  ASSERT_TRUE(test::waitFor([&] { return offs.has_value(); }));
  // Saved empty: every week-off cleared (compared by size: two empty lists compared
  // element-wise hand memcmp a null pointer).
  ASSERT_TRUE(offs->has_value());
  EXPECT_TRUE((*offs)->isEmpty());

  // The weekday sheet: "None" answers -1; no row is marked without a current day.
  std::optional<std::optional<int>> day;
  spawn([](QWidget* h, const Strings* s, std::optional<std::optional<int>>* out) -> QCoro::Task<> {
    *out = co_await showEmployeeWeekdaySheet(h, *s, std::nullopt, "Pay day");
  }(&host, &en(), &day), &host, "t");
  ASSERT_TRUE(test::waitFor([] { return shown("empWeekdayRow3") != nullptr; }));
  for (int d = 0; d < 7; ++d) EXPECT_FALSE(shown<EmployeeWeekdayRow>("empWeekdayRow" + QString::number(d))->selected());
  ASSERT_TRUE(tap("empWeekdayNone"));
  ASSERT_TRUE(test::waitFor([&] { return day.has_value(); }));
  EXPECT_EQ(*day, -1);

  // The day of the month: the current one is marked, a tap answers at once.
  day.reset();
  spawn([](QWidget* h, const Strings* s, std::optional<std::optional<int>>* out) -> QCoro::Task<> { *out = co_await showEmployeeDayOfMonthSheet(h, *s, 31); }(&host, &en(), &day),
        &host, "t");
  ASSERT_TRUE(test::waitFor([] { return shown("empDayCell31") != nullptr; }));
  test::savePng(shown("empDayOfMonthSheet")->window(), "employee_pay_day_sheet");
  ASSERT_TRUE(tap("empDayCell30"));
  ASSERT_TRUE(test::waitFor([&] { return day.has_value(); }));
  EXPECT_EQ(*day, 30);
}

TEST_F(EmployeeFormTest, AddingWithNameAndPhoneWritesTheDefaultsAndOffersALogin) {
  auto form = open();
  EXPECT_FALSE(form->isEdit());
  EXPECT_FALSE(form->dirty());
  // Typing the phone fills WhatsApp until WhatsApp itself is typed into.
  type(form->phoneField(), "0300");
  EXPECT_EQ(form->whatsappField()->text(), "0300");
  EXPECT_TRUE(shown("empWhatsappOpen"));
  {
    // The WhatsApp field leads with the WhatsApp mark, in its green, as the other
    // WhatsApp rows draw it.
    ASSERT_FALSE(form->whatsappField()->actions().isEmpty());
    const QImage mark = form->whatsappField()->actions().first()->icon().pixmap(18).toImage();
    bool green = false;
    for (int y = 0; y < mark.height() && !green; ++y)
      for (int x = 0; x < mark.width() && !green; ++x) {
        const QColor c = mark.pixelColor(x, y);
        green = c.alpha() > 200 && c.green() > c.red() + 80 && c.green() > c.blue() + 40;
      }
    EXPECT_TRUE(green);
  }
  EXPECT_TRUE(form->dirty());
  QTest::keyClicks(form->whatsappField(), "9");
  type(form->phoneField(), "03001112223");
  EXPECT_EQ(form->whatsappField()->text(), "03009");

  // No name: the error shows and nothing is written.
  EXPECT_FALSE(save(*form));
  redraw(*form);
  EXPECT_EQ(form->findChild<CalcField*>("empNameBox")->errorText(), "Name is required");
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), 0);

  type(form->nameField(), "  Bilal  ");
  EXPECT_TRUE(save(*form));
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), 1);
  EXPECT_EQ(col("name"), "Bilal");
  EXPECT_EQ(col("phone"), "03001112223");
  EXPECT_EQ(col("whatsapp"), "03009");
  EXPECT_EQ(col("salary_kind") + col("salary_paisa") + col("pay_day"), "monthly0<null>");
  EXPECT_EQ(col("auto_add") + col("attendance_based") + col("absent_deduct") + col("free_leaves"), "0000");
  EXPECT_EQ(col("week_offs") + col("week_off"), "<null><null>");
  EXPECT_EQ(col("show_khata") + col("extra_json"), "1[]");
  EXPECT_EQ(col("half_day_bp") + "/" + col("daily_minutes") + "/" + col("overtime_bp"), "5000/480/10000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns"), 0);
  EXPECT_FALSE(form->dirty());
  // The owner is offered a login for the new employee.
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }, 3000));
  EXPECT_EQ(dialogText("confirmTitle"), "Create a login for him?");
  ASSERT_TRUE(answer(false));
}

TEST_F(EmployeeFormTest, SalaryCardOldBalanceAndExtraFieldsAreSaved) {
  // Two saved fields of employees, one of customers.
  PartyRepo& parties = container->read(partyRepoProvider);
  parties.createFieldDef("u1", "biz", "Shirt size", "text", true, 1, "employee");
  parties.createFieldDef("u1", "biz", "Shoe size", "number", true, 2, "employee");
  parties.createFieldDef("u1", "biz", "Shop name", "text", true, 0, "party");
  container->read(appModeProvider).set(appmode::kEmployee);
  auto form = open();
  ASSERT_EQ(form->extraRows().size(), 2);
  EXPECT_EQ(form->extraRows()[0].label, "Shirt size");
  EXPECT_EQ(form->extraRows()[1].label, "Shoe size");

  type(form->nameField(), "Sana");
  form->setSalaryKind(SalaryKind::weekly);
  redraw(*form);
  EXPECT_EQ(form->findChild<QLabel*>() != nullptr, true);
  type(form->rateField(), "25000");
  EXPECT_EQ(form->rateField()->text(), "25,000");
  form->findChild<QCheckBox*>("empAutoAddSwitch")->click();
  settle();
  redraw(*form);
  ASSERT_TRUE(form->findChild<QWidget*>("empPayWeekdayRow"));
  EXPECT_FALSE(form->findChild<QWidget*>("empPayDayRow"));
  form->setPayDay(4);
  // The kind tapped again clears the pay day.
  form->setSalaryKind(SalaryKind::weekly);
  EXPECT_EQ(form->payDay(), std::nullopt);
  form->setSalaryKind(SalaryKind::monthly);
  redraw(*form);
  ASSERT_TRUE(form->findChild<QWidget*>("empPayDayRow"));
  form->setPayDay(31);
  redraw(*form);
  EXPECT_EQ(form->findChild<AutoText*>("empPayDayRowValue")->text(), "Day 31");
  // Switching auto salary off hides the row; the day is still stored.
  form->findChild<QCheckBox*>("empAutoAddSwitch")->click();
  settle();
  redraw(*form);
  EXPECT_FALSE(form->findChild<QWidget*>("empPayDayRow"));

  // Attendance rules: hidden until switched on, kept while hidden.
  EXPECT_FALSE(form->findChild<QWidget*>("empWeekOffRow"));
  form->setAttendanceBased(true);
  form->setAbsentDeduct(true);
  redraw(*form);
  type(form->freeLeavesField(), "2");
  form->setWeekOffs({6, 0});
  redraw(*form);
  EXPECT_EQ(form->findChild<AutoText*>("empWeekOffRowValue")->text(), QStringLiteral("Sunday \u00B7 Saturday"));
  form->setAttendanceBased(false);
  redraw(*form);
  EXPECT_FALSE(form->findChild<QWidget*>("empWeekOffRow"));

  // Old balance as an advance.
  type(form->openingField(), "2,000");
  EXPECT_TRUE(form->findChild<QWidget*>("empOpenPay"));
  form->toggleOpeningSign();
  redraw(*form);
  EXPECT_TRUE(form->findChild<QWidget*>("empOpenAdvance"));
  EXPECT_EQ(form->findChild<AutoText*>("empOpeningSub")->text(), "He is already carrying your money.");
  EXPECT_EQ(form->openingPaisa(), -200000);

  // One saved field filled, the other left empty, one field of this form only.
  type(form->extraRows()[0].input, " L ");
  form->addFieldRow("  Blood group ", "text", false);
  redraw(*form);
  ASSERT_EQ(form->extraRows().size(), 3);
  type(form->extraRows()[2].input, "O+");
  form->setJoiningDate(QDate(2024, 3, 1));

  EXPECT_TRUE(save(*form));
  EXPECT_EQ(col("salary_kind") + "/" + col("salary_paisa") + "/" + col("pay_day"), "monthly/2500000/31");
  EXPECT_EQ(col("auto_add") + col("attendance_based") + col("absent_deduct") + col("free_leaves"), "0012");
  EXPECT_EQ(col("week_offs") + "/" + col("week_off"), "0,6/0");
  EXPECT_EQ(col("extra_json"), R"([{"label":"Shirt size","type":"text","value":"L"},{"label":"Blood group","type":"text","value":"O+"}])");
  EXPECT_EQ(text("SELECT date(joining_date, 'unixepoch', 'localtime') FROM employees"), "2024-03-01");
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE kind = 'opening' AND amount_paisa = -200000"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns"), 1);
  // Working as staff: no login is offered.
  settle(20);
  EXPECT_TRUE(dialogText("confirmTitle").isEmpty());
}

TEST_F(EmployeeFormTest, EditKeepsWhatTheFormDoesNotOwn) {
  hire("e1", "Bilal", R"([{"label":"shirt SIZE","type":"text","value":"M"},{"label":"Card","type":"photo","value":"k/card.jpg"}])");
  container->read(partyRepoProvider).createFieldDef("u1", "biz", "Shirt size", "text", true, 1, "employee");
  db->connection().run("UPDATE employees SET half_day_bp = 6000, daily_minutes = 420, overtime_bp = 15000, photo_url = 'p/1.jpg', "
                       "whatsapp = '0399' WHERE id = 'e1'");
  auto form = open(QString("e1"));
  ASSERT_TRUE(form->isEdit());
  EXPECT_EQ(form->nameField()->text(), "Bilal");
  EXPECT_EQ(form->rateField()->text(), "25,000");
  // The saved field is not added twice (labels compared without case).
  ASSERT_EQ(form->extraRows().size(), 2);
  EXPECT_FALSE(form->findChild<QWidget*>("empOpenAmountBox"));
  type(form->phoneField(), "0311");
  EXPECT_EQ(form->whatsappField()->text(), "0399");
  EXPECT_FALSE(form->dirty());  // the edit form never asks

  // The photo taken away in the preview: "Add photo", and the field is left out.
  spawn(form->tapPhotoRow(1), form.get(), "t");
  ASSERT_TRUE(tap("viewerDelete"));
  settle();
  redraw(*form);
  EXPECT_FALSE(form->extraRows()[1].hasPhoto());
  EXPECT_EQ(form->findChild<QWidget*>("empPhotoRow1")->findChild<AutoText*>("empPhotoState")->text(), "Add photo");

  form->setSalaryKind(SalaryKind::hourly);
  EXPECT_TRUE(save(*form));
  EXPECT_EQ(col("phone") + "/" + col("whatsapp"), "0311/0399");
  EXPECT_EQ(col("salary_kind") + "/" + col("pay_day"), "hourly/<null>");
  EXPECT_EQ(col("half_day_bp") + "/" + col("daily_minutes") + "/" + col("overtime_bp") + "/" + col("photo_url"),
            "6000/420/15000/p/1.jpg");
  EXPECT_EQ(col("extra_json"), R"([{"label":"shirt SIZE","type":"text","value":"M"}])");
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns"), 0);
  settle(20);
  EXPECT_TRUE(dialogText("confirmTitle").isEmpty());
}

TEST_F(EmployeeFormTest, AnOlderUploadsPlaceholderIsNeverWrittenBack) {
  // Photos of an older version may still hold a "local://" placeholder that names no
  // stored photo: saving keeps the real keys and leaves the placeholder out.
  hire("e1", "Bilal",
       R"([{"label":"Card","type":"photo","value":"local://old-9"},{"label":"Face","type":"photo","value":"biz/biz/party_photo/f.jpg"}])");
  auto form = open(QString("e1"));
  ASSERT_EQ(form->extraRows().size(), 2);
  EXPECT_TRUE(save(*form));
  EXPECT_EQ(col("extra_json"), R"([{"label":"Face","type":"photo","value":"biz/biz/party_photo/f.jpg"}])");
}

TEST_F(EmployeeFormTest, RefusalsGoneEmployeesAndOneSaveAtATime) {
  hire("e1", "Bilal");
  hire("e2", "Sana");
  container->read(employeeRepoProvider).deleteEmployee(*container->read(employeeRepoProvider).getEmployee("e2"), "u1", false);
  // A trashed or unknown employee: "Deleted" and no form.
  for (const QString id : {"e2", "nobody"}) {
    auto gone = open(id);
    EXPECT_TRUE(gone->missing());
    EXPECT_TRUE(gone->findChild<AutoText*>("empFormDeleted"));
    EXPECT_FALSE(gone->findChild<QWidget*>("empSave"));
  }
  // Deleted while the form was open: the save says so and the form keeps its text.
  auto form = open(QString("e1"));
  type(form->nameField(), "Bilal Khan");
  container->read(employeeRepoProvider).deleteEmployee(*container->read(employeeRepoProvider).getEmployee("e1"), "u1", false);
  db->connection().run("DELETE FROM employees WHERE id = 'e1'");
  EXPECT_FALSE(save(*form));
  EXPECT_EQ(form->nameField()->text(), "Bilal Khan");
  EXPECT_FALSE(form->saving());

  // Two quick presses write one employee.
  auto add = open();
  type(add->nameField(), "Ali");
  bool a = false, b = false;
  spawn([](EmployeeProfileFormScreen* f, bool* d) -> QCoro::Task<> { co_await f->save(); *d = true; }(add.get(), &a), add.get(), "t");
  spawn([](EmployeeProfileFormScreen* f, bool* d) -> QCoro::Task<> { co_await f->save(); *d = true; }(add.get(), &b), add.get(), "t");
  ASSERT_TRUE(test::waitFor([&] { return a && b; }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE name = 'Ali'"), 1);
  settle();
  answer(false);

  // Without the right to manage staff only the permission line shows.
  deny("manage_employees");
  auto locked = open();
  EXPECT_TRUE(locked->findChild<AutoText*>("empFormNotAllowed"));
  EXPECT_FALSE(locked->findChild<QWidget*>("empSave"));
  EXPECT_FALSE(save(*locked));
}

TEST_F(EmployeeFormTest, SavedFieldsPhotosAndTheLayout) {
  PartyRepo& parties = container->read(partyRepoProvider);
  const QString def = parties.createFieldDef("u1", "biz", "Uniform", "text", true, 1, "employee");
  QByteArray png;
  {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QBuffer buf(&png);
    img.save(&buf, "PNG");
  }
  int picks = 0;
  container->read(partyImageSeamProvider).pick = [&picks, png](QWidget*, QString, QString kind) -> QCoro::Task<std::optional<PartyImagePick>> {
    ++picks;
    co_return PartyImagePick{png, "biz/" + kind + "/staged.jpg"};
  };
  auto form = open();
  type(form->nameField(), "Bilal");
  form->addFieldRow("Face", "photo", false);
  form->addFieldRow("Extra", "text", false);
  redraw(*form);
  ASSERT_EQ(form->extraRows().size(), 3);
  // A row of this form only goes without a question.
  spawn(form->removeRow(2), form.get(), "t");
  ASSERT_TRUE(test::waitFor([&] { return form->extraRows().size() == 2; }));
  // A saved field asks; no keeps it, yes stops adding it to new employees.
  spawn(form->removeRow(0), form.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Remove this saved field?");
  ASSERT_TRUE(answer(false));
  EXPECT_EQ(form->extraRows().size(), 2);
  spawn(form->removeRow(0), form.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return form->extraRows().size() == 1; }));
  EXPECT_EQ(count("SELECT auto_add FROM custom_field_defs WHERE id = '" + def + "'"), 0);

  // A photo picked is staged at once; its key is saved as it is.
  spawn(form->tapPhotoRow(0), form.get(), "t");
  ASSERT_TRUE(test::waitFor([&] { return form->extraRows()[0].hasPhoto(); }));
  EXPECT_EQ(picks, 1);
  redraw(*form);
  EXPECT_EQ(form->findChild<QWidget*>("empPhotoRow0")->findChild<AutoText*>("empPhotoState")->text(), "Change");

  // "Save for all" makes a saved field of employees.
  form->addFieldRow("Badge no", "number", true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Badge no' AND scope = 'employee' AND auto_add = 1"), 1);
  ASSERT_TRUE(form->extraRows()[1].defId.has_value());
  type(form->extraRows()[1].input, "17");

  // The layout turns the extras off: the rows are hidden yet saved.
  setEmployeeFormLayout(container->read(userPrefsProvider), "biz", parseEmployeeFormLayout(R"([{"id":"extras","on":false}])"));
  ASSERT_TRUE(test::waitFor([&] {
    redraw(*form);
    return !form->findChild<QWidget*>("empExtras");
  }));
  EXPECT_FALSE(form->layoutShown().last().on);
  EXPECT_TRUE(save(*form));
  EXPECT_EQ(col("extra_json"),
            R"([{"label":"Face","type":"photo","value":"biz/party_photo/staged.jpg"},{"label":"Badge no","type":"number","value":"17"}])");
  settle();
  answer(false);
}

TEST_F(EmployeeFormTest, CustomisePageStoresEveryChange) {
  EmployeeFormCustomizePage page(*container, "biz", defaultEmployeeFormLayout());
  page.resize(390, 844);
  page.show();
  settle();
  EXPECT_FALSE(page.findChild<QCheckBox*>("empCustomizeSwitch_name"));  // locked
  page.findChild<QCheckBox*>("empCustomizeSwitch_cnic")->click();
  ASSERT_TRUE(test::waitFor([&] { return !page.rows()[6].on; }));
  page.reorder(0, 3);  // the first row dropped below the third
  EXPECT_EQ(page.rows()[2].id, "name");
  page.reorder(3, 0);
  EXPECT_EQ(page.rows()[0].id, "whatsapp");
  const auto stored = container->read(userPrefsProvider).get(employeeFormLayoutKey("biz"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(idsOf(parseEmployeeFormLayout(stored)),
            (QStringList{"whatsapp", "work", "phone", "name", "salary", "opening", "cnic-off", "address", "joining", "note", "extras"}));
  // Another business keeps its own layout.
  EXPECT_EQ(container->read(userPrefsProvider).get(employeeFormLayoutKey("other")), std::nullopt);
  settle();
  test::savePng(&page, "employee_profile_form_customize");
  page.resetToDefault();
  EXPECT_EQ(parseEmployeeFormLayout(container->read(userPrefsProvider).get(employeeFormLayoutKey("biz"))),
            defaultEmployeeFormLayout());
}

TEST_F(EmployeeFormTest, ARowMovesOnlyByItsGripAndIsSeenMoving) {
  EmployeeFormCustomizePage page(*container, "biz", defaultEmployeeFormLayout());
  page.resize(390, 844);
  page.show();
  settle();
  auto* first = page.findChild<QWidget*>("empCustomize_name");
  auto* third = page.findChild<QWidget*>("empCustomize_phone");
  ASSERT_TRUE(first && third);
  auto* grip = first->findChild<QWidget*>("empCustomizeGrip");
  ASSERT_TRUE(grip);
  const QPoint belowThird = third->mapToGlobal(QPoint(10, third->height() + 4));
  // Pressed on the row's name and moved: nothing lifts, nothing moves.
  QWidget* name = first->findChild<AutoText*>();
  ASSERT_TRUE(name);
  test::sendLeftButton(name, QEvent::MouseButtonPress, name->rect().center());
  test::sendLeftButton(name, QEvent::MouseMove, name->mapFromGlobal(belowThird));
  EXPECT_FALSE(page.findChild<QWidget*>("rowLifted"));
  test::sendLeftButton(name, QEvent::MouseButtonRelease, name->mapFromGlobal(belowThird));
  EXPECT_EQ(page.rows()[0].id, "name");
  // By the grip: the row's picture follows the pointer, and lands below the third row.
  test::sendLeftButton(grip, QEvent::MouseButtonPress, grip->rect().center());
  test::sendLeftButton(grip, QEvent::MouseMove, grip->mapFromGlobal(belowThird));
  auto* lifted = page.findChild<QWidget*>("rowLifted");
  ASSERT_TRUE(lifted);
  EXPECT_GT(lifted->y(), third->geometry().center().y() - first->height());
  test::sendLeftButton(grip, QEvent::MouseButtonRelease, grip->mapFromGlobal(belowThird));
  EXPECT_FALSE(page.findChild<QWidget*>("rowLifted"));
  EXPECT_EQ(idsOf(page.rows()).mid(0, 3), (QStringList{"work", "phone", "name"}));
  EXPECT_EQ(idsOf(parseEmployeeFormLayout(container->read(userPrefsProvider).get(employeeFormLayoutKey("biz")))).mid(0, 3),
            (QStringList{"work", "phone", "name"}));
}

TEST_F(EmployeeFormTest, Looks) {
  hire("e1", "Bilal Ahmed", R"([{"label":"Shirt size","type":"text","value":"L"},{"label":"CNIC photo","type":"photo","value":""}])");
  db->connection().run("UPDATE employees SET attendance_based = 1, absent_deduct = 1, free_leaves = 2, week_offs = '0,5', "
                       "cnic = '35202-1234567-1', address = 'Shop 4, Anarkali Bazaar, Lahore', designation = 'Cashier' WHERE id = 'e1'");
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        const QString suffix = QStringLiteral("_%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width());
        auto add = open(std::nullopt, size);
        type(add->nameField(), "Sana");
        redraw(*add);
        test::savePng(add.get(), "employee_profile_form_new" + suffix);
        auto edit = open(QString("e1"), size);
        test::savePng(edit.get(), "employee_profile_form_edit" + suffix);
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// "Add extra field" is the dialog the investor and loan forms use: its caption reads
// "Type" in the table's language (Roman Urdu "Qisam"), the box is the employees' own,
// and the chosen type and name make the row.
TEST_F(EmployeeFormTest, AddExtraFieldIsTheSharedDialogWithTheEmployeesBox) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur}) {
    SCOPED_TRACE(appLanguageName(lang).toStdString());
    Language scope(*container, lang);
    auto form = open();
    const qsizetype before = form->extraRows().size();
    spawn(form->addFieldDialog(), form.get(), "t");
    QDialog* dlg = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dlg = shown<QDialog>("empAddFieldDialog")) != nullptr; }));
    QStringList labels;
    for (auto* l : dlg->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(lang == AppLanguage::ur ? "Qisam" : "Type")) << labels.join(" | ").toStdString();
    auto* box = dlg->findChild<QCheckBox*>("empFieldForAll");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), lang == AppLanguage::ur ? "Aane wale sab mulazimeen ke liye mehfooz karein" : "Save for all future employees");
    if (lang == AppLanguage::ur) test::savePng(dlg, "employee_add_field_ur");
    dlg->findChild<QLineEdit*>("empFieldName")->setText("  CNIC  ");
    auto* types = dlg->findChild<CalcSegmented*>("empFieldType");
    QTest::mouseClick(types, Qt::LeftButton, {}, types->segmentRect(2).center().toPoint());
    dlg->findChild<QPushButton*>("empFieldSave")->click();
    ASSERT_TRUE(test::waitFor([&] { return form->extraRows().size() == before + 1; }));
    EXPECT_EQ(form->extraRows().last().label, "CNIC");
    EXPECT_EQ(form->extraRows().last().type, "photo");
  }
}

// The form rebuilds on every switch: the switch under the pointer stays where it was,
// whether the form was scrolled or not, on a wide and on a narrow window.
TEST_F(EmployeeFormTest, TickingASwitchLeavesItUnderThePointer) {
  for (const QSize size : {QSize(1280, 720), QSize(390, 844)}) {
    for (const bool scrolled : {false, true}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << (scrolled ? " scrolled" : ""));
      auto form = open(std::nullopt, size);
      auto* scroll = form->findChild<QScrollArea*>();
      ASSERT_TRUE(scroll);
      const auto where = [&] {
        QCheckBox* box = form->findChild<QCheckBox*>("empAutoAddSwitch");
        return box ? QRect(box->mapTo(form.get(), QPoint(0, 0)), box->size()) : QRect();
      };
      if (scrolled) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        scroll->ensureWidgetVisible(form->findChild<QCheckBox*>("empAutoAddSwitch"));
        settle();
      }
      for (int tick = 0; tick < 2; ++tick) {
        const QRect before = where();
        ASSERT_TRUE(before.isValid());
        QTest::mouseClick(form->findChild<QCheckBox*>("empAutoAddSwitch"), Qt::LeftButton);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_EQ(where(), before) << "tick " << tick;
      }
    }
  }
}

}  // namespace
}  // namespace qirvane
