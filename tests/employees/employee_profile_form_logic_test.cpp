// The employee form's rules without its screen: the record a save writes from what
// is typed, the extra-field rows a form opens with and what each stores, the edit's
// changes, the refusal and the unsaved-input test.
#include <gtest/gtest.h>

#include <functional>

#include "core/employees/salary_periods.h"
#include "core/repos/investor_repo.h"
#include "features/employees/employee_profile_form_logic.h"

namespace qirvane {
namespace {

// Only the id, label and type vary between the definitions made here, so a test that merges them
// with stored fields can turn on nothing else. Business, scope and dates are the same for each.
db::CustomFieldDef savedField(const QString& id, const QString& label, const QString& type) {
  const QDateTime t(QDate(2025, 1, 1), QTime(9, 0));
  return db::CustomFieldDef(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "b1", "employee", label,
                            type, 0, true);
}

EmployeeExtraRow photoRow(const QString& label, std::optional<QString> current, std::optional<QString> stored) {
  EmployeeExtraRow r;
  r.label = label;
  r.type = "photo";
  r.currentPhoto = std::move(current);
  r.storedPhoto = std::move(stored);
  return r;
}

// Each case edits a fresh input through `type`, and `check` then reads the record built from it,
// so no case sees what another one typed.
TEST(EmployeeProfileLogic, TheRecordASaveWritesFollowsWhatIsTyped) {
  const struct {
    const char* what;
    std::function<void(EmployeeProfileInput&)> type;
    std::function<void(const NewEmployee&)> check;
  } cases[] = {
      {"texts are trimmed and blank ones are none",
       [](EmployeeProfileInput& in) {
         in.name = "  Ali Raza ";
         in.phone = "   ";
         in.whatsapp = " 0300 1234567 ";
         in.work = "\tCashier";
         in.note = "";
       },
       [](const NewEmployee& e) {
         EXPECT_EQ(e.name, "Ali Raza");
         // Three spaces trim to nothing and become `std::nullopt` rather than an empty string, the
         // same as the untouched note below.
         EXPECT_EQ(e.phone, std::nullopt);
         EXPECT_EQ(e.whatsapp, "0300 1234567");
         EXPECT_EQ(e.designation, "Cashier");
         EXPECT_EQ(e.note, std::nullopt);
       }},
      {"the salary and an old balance owed to him in paisa",
       [](EmployeeProfileInput& in) {
         in.rate = "25,000";
         in.opening = " 1,500.50 ";
       },
       [](const NewEmployee& e) {
         // Grouping commas are dropped and the amount is multiplied by 100: 25,000 becomes
         // 2,500,000 paisa, and 1,500.50 becomes 150,050.
         EXPECT_EQ(e.salaryPaisa, 2500000);
         EXPECT_EQ(e.openingPaisa, 150050);
       }},
      {"an advance is a negative old balance",
       [](EmployeeProfileInput& in) {
         in.opening = "700";
         // The sign comes from this flag and not from the text: 700 is 70,000 paisa, and the flag
         // turns it into -70,000.
         in.advance = true;
       },
       [](const NewEmployee& e) { EXPECT_EQ(e.openingPaisa, -70000); }},
      {"a monthly salary keeps its pay day",
       [](EmployeeProfileInput& in) {
         in.kind = SalaryKind::monthly;
         in.payDay = 28;
       },
       [](const NewEmployee& e) {
         EXPECT_EQ(e.salaryKind, SalaryKind::monthly);
         EXPECT_EQ(e.payDay, 28);
       }},
      {"a daily wage keeps no pay day",
       [](EmployeeProfileInput& in) {
         in.kind = SalaryKind::daily;
         // A day is set here although a daily wage has no use for one, to show that the record
         // drops it and does not rely on the form to clear it.
         in.payDay = 5;
       },
       [](const NewEmployee& e) { EXPECT_EQ(e.payDay, std::nullopt); }},
      {"week offs are written sorted, the first also alone",
       [](EmployeeProfileInput& in) { in.weekOffs = {5, 0, 3}; },
       [](const NewEmployee& e) {
         // {5, 0, 3} sorts to {0, 3, 5}, so the single day is 0. Zero is a real weekday here and
         // must not be read as "no week off", which is `std::nullopt` in the next case.
         EXPECT_EQ(e.weekOff, 0);
         EXPECT_EQ(e.weekOffs, encodeWeekOffs({0, 3, 5}));
       }},
      {"no week off",
       [](EmployeeProfileInput& in) { in.weekOffs = {}; },
       [](const NewEmployee& e) {
         EXPECT_EQ(e.weekOff, std::nullopt);
         EXPECT_EQ(e.weekOffs, encodeWeekOffs({}));
       }},
      {"the joining day at midnight",
       [](EmployeeProfileInput& in) { in.joining = QDate(2024, 3, 9); },
       [](const NewEmployee& e) { EXPECT_EQ(e.joiningDate, QDateTime(QDate(2024, 3, 9), QTime(0, 0))); }},
      {"free leaves that are no whole number count as none",
       [](EmployeeProfileInput& in) { in.freeLeaves = "two"; },
       [](const NewEmployee& e) { EXPECT_EQ(e.freeLeaves, 0); }},
      {"the switches",
       [](EmployeeProfileInput& in) {
         in.autoSalary = true;
         in.absentDeduct = true;
         in.showKhata = false;
       },
       [](const NewEmployee& e) {
         EXPECT_TRUE(e.autoAdd);
         // `attendanceBased` was not switched on, yet `absentDeduct` is still written as true: the
         // record keeps a dependent rule even while the switch it belongs to is off.
         EXPECT_FALSE(e.attendanceBased);
         EXPECT_TRUE(e.absentDeduct);
         EXPECT_FALSE(e.showKhata);
       }},
      {"extra fields: typed text trimmed, a photo's key, a photo still uploading keeps the stored key",
       [](EmployeeProfileInput& in) {
         EmployeeExtraRow text;
         text.label = "Blood group";
         text.type = "text";
         // "Face" shows a placeholder, so its stored key is written instead. "Empty" has no
         // current photo, so the row is dropped even though a stored key exists; falling back
         // there would bring back a photo that was taken away.
         in.extras = {text, photoRow("Card", "media/k2", std::nullopt), photoRow("Face", "local://9", "media/k1"),
                      photoRow("Empty", std::nullopt, "media/gone")};
         // Texts are matched to rows by position, so photo rows need an empty entry to keep the
         // two lists in step.
         in.extraTexts = {"  B+ ", "", "", ""};
       },
       [](const NewEmployee& e) {
         const QList<InvestorField> f = decodeInvestorFields(e.extraJson);
         // Stops the case on a wrong count, since the lines below index up to `f[2]`.
         ASSERT_EQ(f.size(), 3);  // a field without a value is not stored
         EXPECT_EQ(f[0].label, "Blood group");
         EXPECT_EQ(f[0].value, "B+");
         EXPECT_EQ(f[1].value, "media/k2");
         EXPECT_EQ(f[2].label, "Face");
         EXPECT_EQ(f[2].value, "media/k1");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeProfileInput in;
    in.name = "Ali";
    c.type(in);
    c.check(employeeProfileRecord(in));
  }
}

TEST(EmployeeProfileLogic, APlaceholderPhotoIsSentAgainOrLeftOut) {
  int sent = 0;
  // Stands in for the photo store: it counts its calls, and a null string is its answer for a
  // failed send.
  const EmployeePhotoUpload upload = [&sent](const QByteArray& bytes) {
    ++sent;
    return bytes == "fail" ? QString() : QStringLiteral("biz/b/party_photo/new.jpg");
  };
  const struct {
    const char* what;
    std::optional<QString> current, stored;
    QByteArray picked;
    bool canUpload;
    // An empty `want` means there is no value to store. Qt compares a null and an empty `QString`
    // as equal, so either result passes.
    QString want;
    int sends;
  } cases[] = {
      {"a key is kept as it is", "media/k2", "media/k1", "abc", true, "media/k2", 0},
      {"picked bytes behind a placeholder are sent now", "local://9", "local://9", "abc", true, "biz/b/party_photo/new.jpg", 1},
      {"a failed send keeps the stored key", "local://9", "media/k1", "fail", true, "media/k1", 1},
      {"nothing to send: the stored key", "local://9", "media/k1", "", true, "media/k1", 0},
      {"a placeholder is never written back", "local://9", "local://9", "", true, "", 0},
      {"no photo store: the placeholder is still left out", "local://9", "local://9", "abc", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The lambda counts into this one shared variable, so without the reset a case would also
    // count the sends of those before it.
    sent = 0;
    EmployeeExtraRow r = photoRow("Card", c.current, c.stored);
    r.pickedBytes = c.picked;
    // An empty `std::function` is how the caller says there is no photo store. With a placeholder
    // as the current value, the order is to send the picked bytes, then use the stored key, then
    // give nothing if that key is a placeholder too.
    EXPECT_EQ(employeeExtraValue(r, QString(), c.canUpload ? upload : EmployeePhotoUpload{}), c.want);
    EXPECT_EQ(sent, c.sends);
  }
}

TEST(EmployeeProfileLogic, AnEditWritesTheSameRecordAsChanges) {
  EmployeeProfileInput in;
  in.name = " Sana ";
  in.kind = SalaryKind::weekly;
  in.payDay = 2;
  in.rate = "900";
  in.opening = "50";
  in.weekOffs = {6, 1};
  const NewEmployee r = employeeProfileRecord(in);
  // The changes are made from the finished record and not from the input, so trimming, paisa and
  // sorting are settled once for both adding and editing.
  const db::EmployeesCompanion c = employeeProfileChanges(r);
  EXPECT_EQ(c.name.value(), "Sana");
  EXPECT_EQ(c.salaryKind.value(), salaryKindText(SalaryKind::weekly));
  EXPECT_EQ(c.salaryPaisa.value(), 90000);
  // A weekly salary keeps its pay day just as a monthly one does; here the number is a weekday.
  EXPECT_EQ(c.payDay.value(), 2);
  EXPECT_EQ(c.weekOff.value(), 1);
  EXPECT_EQ(c.weekOffs.value(), encodeWeekOffs({1, 6}));
  // Cleared texts and days are written as empty, not left as they were.
  EXPECT_TRUE(c.phone.present() && c.phone.isNull());
  EXPECT_TRUE(c.joiningDate.present() && c.joiningDate.isNull());
  EXPECT_EQ(c.extraJson.value(), "[]");
}

TEST(EmployeeProfileLogic, TheFormOpensWithItsStoredFieldsThenTheSavedOnesItLacks) {
  // The first entry has no `type`, and is expected to open as a text row.
  const QString stored =
      R"([{"label":"Blood group","value":"B+"},{"label":"Card","type":"photo","value":"media/k1"},)"
      R"({"label":"Blank photo","type":"photo","value":""}])";
  // "BLOOD GROUP" matches the stored "Blood group" without regard to case and adds no row, so
  // three stored fields and two saved ones give five rows.
  const QList<EmployeeExtraRow> rows = employeeExtraRows(
      stored, {savedField("d1", "BLOOD GROUP", "text"), savedField("d2", "Shirt size", "number"),
               savedField("d3", "Licence", "photo")});
  const struct {
    QString label, type, value;
    // `photo` is checked against both the current and the stored key, which start out equal.
    // `defId` is set only on rows that come from a saved definition.
    std::optional<QString> photo, defId;
  } want[] = {
      {"Blood group", "text", "B+", std::nullopt, std::nullopt},
      {"Card", "photo", "media/k1", "media/k1", std::nullopt},
      {"Blank photo", "photo", "", std::nullopt, std::nullopt},
      {"Shirt size", "number", "", std::nullopt, "d2"},
      {"Licence", "photo", "", std::nullopt, "d3"},
  };
  ASSERT_EQ(rows.size(), std::size(want));
  for (qsizetype i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(want[i].label.toStdString());
    EXPECT_EQ(rows[i].label, want[i].label);
    EXPECT_EQ(rows[i].type, want[i].type);
    EXPECT_EQ(rows[i].value, want[i].value);
    EXPECT_EQ(rows[i].currentPhoto, want[i].photo);
    EXPECT_EQ(rows[i].storedPhoto, want[i].photo);
    EXPECT_EQ(rows[i].defId, want[i].defId);
  }
  // A new employee's form holds the saved fields only.
  EXPECT_EQ(employeeExtraRows(QString(), {savedField("d2", "Shirt size", "number")}).size(), 1);
}

TEST(EmployeeProfileLogic, RefusalAndUnsavedInput) {
  EXPECT_EQ(employeeProfileRefusal(EmployeeProfileInput{"  "}), EmployeeProfileRefusal::noName);
  EXPECT_EQ(employeeProfileRefusal(EmployeeProfileInput{"Ali"}), EmployeeProfileRefusal::none);
  // Input counts as unsaved only on a new, not yet saved form whose name or phone holds more than
  // white space. The last two rows have both filled in, yet stay clean because the form was saved
  // or is an edit.
  const struct {
    bool isEdit, saved;
    QString name, phone;
    bool dirty;
  } cases[] = {
      {false, false, "", "", false},       {false, false, "  ", " \t", false}, {false, false, "Ali", "", true},
      {false, false, "", "0300", true},    {false, true, "Ali", "0300", false}, {true, false, "Ali", "0300", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(employeeProfileDirty(c.isEdit, c.saved, c.name, c.phone), c.dirty)
        << c.isEdit << c.saved << c.name.toStdString() << "|" << c.phone.toStdString();
}

}  // namespace
}  // namespace qirvane
