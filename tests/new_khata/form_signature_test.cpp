// When an edited khata's form counts as changed: its signature, without the form.
#include <gtest/gtest.h>

#include <functional>

#include "features/new_khata/new_khata_screen_logic.h"

namespace qirvane {
namespace {

using namespace qirvane::khata;
using namespace Qt::StringLiterals;

// Builds one filled-in form and checks which edits alter the string that khataFormSignature makes
// from it. The test takes the signature of the untouched sample as its base, then applies a single
// edit to a fresh copy and compares the two. The sample needs a line and an extra in place, since
// some edits reach into lines[0] and extras[0].
KhataForm sample() {
  KhataForm f;
  f.kind = KhataKind::FullPayment;
  f.actorUserId = u"u1"_s;
  f.partyId = u"p1"_s;
  f.guarantorIds = {u"g1"_s};
  f.description = u"Fridge"_s;
  f.khataNoText = u"12"_s;
  f.openedAt = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
  f.totalText = u"5000"_s;
  ItemLine line;
  line.name = u"Fridge"_s;
  line.rate = u"5000"_s;
  f.lines = {line};
  KhataExtra extra;
  extra.label = u"Serial"_s;
  extra.text = u"A-1"_s;
  f.extras = {extra};
  return f;
}

// Equal forms must give equal signatures, or an unedited form would count as changed; the second
// argument alone also makes a difference.
TEST(KhataFormSignature, ChangesWithWhatTheUserEdits) {
  const QString base = khataFormSignature(sample(), false);
  EXPECT_EQ(khataFormSignature(sample(), false), base);
  EXPECT_NE(khataFormSignature(sample(), true), base);  // the plan dropped

  struct Case {
    const char* what;
    std::function<void(KhataForm&)> edit;
    bool changes;
  };
  // The flag at the end of a row says whether the signature must differ. Adding 3600 seconds moves
  // the opening from 10:00 to 11:00 on the same day and must not count, while adding a day must.
  const QList<Case> cases = {
      {"kind", [](KhataForm& f) { f.kind = KhataKind::Installments; }, true},
      {"customer", [](KhataForm& f) { f.partyId = u"p2"_s; }, true},
      {"guarantor", [](KhataForm& f) { f.guarantorIds << u"g2"_s; }, true},
      {"description", [](KhataForm& f) { f.description = u"Fridge 2"_s; }, true},
      {"private note", [](KhataForm& f) { f.privateNote = u"x"_s; }, true},
      {"number", [](KhataForm& f) { f.khataNoText = u"13"_s; }, true},
      {"total", [](KhataForm& f) { f.totalText = u"5001"_s; }, true},
      {"received", [](KhataForm& f) { f.advanceText = u"100"_s; }, true},
      {"item name", [](KhataForm& f) { f.itemNameText = u"Cooler"_s; }, true},
      {"day opened", [](KhataForm& f) { f.openedAt = f.openedAt.addDays(1); }, true},
      {"due day", [](KhataForm& f) { f.dueDate = QDateTime(QDate(2024, 4, 5), QTime(0, 0)); }, true},
      {"line qty", [](KhataForm& f) { f.lines[0].qty = u"2"_s; }, true},
      {"line discount", [](KhataForm& f) { f.lines[0].discount = u"10"_s; }, true},
      {"line added", [](KhataForm& f) { f.lines << ItemLine{}; }, true},
      {"extra value", [](KhataForm& f) { f.extras[0].text = u"A-2"_s; }, true},
      {"extra photo", [](KhataForm& f) { f.extras[0].photoKey = u"k"_s; }, true},
      // A field's moving parts, and what the user does not see as a change, leave it alone.
      {"time of day", [](KhataForm& f) { f.openedAt = f.openedAt.addSecs(3600); }, false},
      {"blanks around an extra", [](KhataForm& f) { f.extras[0].text = u" A-1 "_s; }, false},
      {"who is acting", [](KhataForm& f) { f.actorUserId = u"u2"_s; }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row keeps an earlier edit from hiding whether the present one matters.
    KhataForm f = sample();
    c.edit(f);
    EXPECT_EQ(khataFormSignature(f, false) != base, c.changes) << c.what;
  }
}

}  // namespace
}  // namespace qirvane
