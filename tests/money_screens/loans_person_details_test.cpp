// A loan person's details page (numbered phones, the identity card row and its
// pictures, custom fields, guarantors, rights, a trashed person) and the guarantors
// sheet of the loan screen's menu.
#include "money_screens/loan_shop.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "core/util/payload.h"
#include "features/loans/loan_detail_screen.h"
#include "features/loans/loan_guarantors_sheet.h"
#include "features/loans/loan_person_details_screen.h"
#include "features/common/money/loan_reads.h"

namespace qirvane {
namespace {

using test::LoanShop;

// Updates one person with just the columns that the callback puts into the companion. The current
// row is read again by id for each call, and the final settle lets the write finish before the
// caller reads the row back.
void setColumns(LoanShop& shop, const QString& id, const std::function<void(db::LoanPeopleCompanion&)>& fill) {
  db::LoanPeopleCompanion c;
  fill(c);
  shop.repo().updatePerson("owner", c, Payload{}, shop.row(id));
  shop.settle();
}

TEST(LoanPersonDetails, RowsOfAFullRecord) {
  LoanShop shop;
  // The number carries spaces at both ends. "Phone 1" is later expected without them, so the value
  // rows show it trimmed.
  const QString p = shop.person("Rashid", QStringLiteral(" 0300 1111111 "));
  setColumns(shop, p, [](db::LoanPeopleCompanion& c) {
    c.fatherName = QStringLiteral("Karim");
    // The blank middle entry must not use up a number. With the main phone first, the two real
    // extras become "Phone 2" and "Phone 3" with no gap.
    c.phonesJson = encodeLoanPhones({"0301 2222222", "  ", "0302 3333333"});
    c.whatsapp = QStringLiteral("0300 1111111");
    c.cnicPhotoBackUrl = QStringLiteral("biz/party_photo/back.jpg");
    c.note = QStringLiteral("   ");
    // Four fields cover text and photo, each once filled and once blank. Only the first and third
    // should come out of loanFieldItems.
    c.extraJson = QStringLiteral(
        R"([{"label":"Shop","type":"text","value":"Anarkali"},{"label":"Blank","type":"text","value":"  "},)"
        R"({"label":"Deed","type":"photo","value":"biz/party_photo/deed.jpg"},{"label":"None","type":"photo","value":""}])");
    // The second guarantor has an id but no name. He still counts, and loanGuarantorNames shows
    // "—" in his place.
    c.guarantorsJson = encodeLoanGuarantors({{"g1", "Aslam"}, {"g2", ""}});
  });
  const db::LoanPerson person = shop.row(p);
  const Strings& s = Strings::english();
  const QList<LoanInfoRow> rows = loanInfoRows(s, person);
  QStringList labels, values;
  for (const LoanInfoRow& r : rows) {
    labels << r.label;
    values << r.value;
  }
  // Three numbers: numbered from 1; a card picture without a number shows "—"; a blank note is left out.
  EXPECT_EQ(labels, (QStringList{"Father name", "Phone 1", "Phone 2", "Phone 3", "WhatsApp number", "CNIC number"}));
  // Index 0 is the father's name, so the three phones sit at positions 1 to 3.
  EXPECT_EQ(values.mid(1, 3), (QStringList{"0300 1111111", "0301 2222222", "0302 3333333"}));
  EXPECT_EQ(values.last(), "\u2014");
  // The indices rely on the label order checked above: 1 is the first phone and 4 is the WhatsApp
  // number.
  EXPECT_EQ(rows[1].action, "call");
  EXPECT_EQ(rows[4].action, "whatsapp");
  ASSERT_EQ(loanCardPhotos(s, person).size(), 1);
  EXPECT_EQ(loanCardPhotos(s, person)[0].caption, "CNIC back");
  const QList<LoanFieldItem> fields = loanFieldItems(person);
  ASSERT_EQ(fields.size(), 2);  // blank text and empty photo skipped
  // A text field is reached through row and a photo field through photo. The order of the stored
  // JSON is kept, so the text comes first.
  EXPECT_EQ(fields[0].row->value, "Anarkali");
  EXPECT_EQ(fields[1].photo->key, "biz/party_photo/deed.jpg");
  EXPECT_EQ(loanGuarantorNames(person), (QStringList{"Aslam", "\u2014"}));

  // One number only: the plain "Phone".
  const QString q = shop.person("Bilal", QStringLiteral("0311"));
  EXPECT_EQ(loanInfoRows(s, shop.row(q)).value(0).label, "Phone");

  // The cast gives null if the route opens another kind of screen, and the assertion then stops
  // the test before the pointer is used.
  auto* screen = qobject_cast<LoanPersonDetailsScreen*>(shop.open("/loan/" + p + "/details"));
  ASSERT_NE(screen, nullptr);
  const QStringList blocks = screen->shownBlocks();
  EXPECT_TRUE(blocks.contains("loanDetailsPicture"));
  EXPECT_TRUE(blocks.contains("loanCardPhotos"));
  EXPECT_TRUE(blocks.contains("loanDetailsGuarantors"));
  // Block names count from 0, so this is the second guarantor, the one without a name.
  EXPECT_TRUE(blocks.contains("loanGuarantorRow_1"));
  EXPECT_TRUE(screen->editButton()->isVisibleTo(screen));
  screen->editButton()->click();
  shop.settle();
  EXPECT_TRUE(shop.stack->top()->objectName().startsWith("LoanForm"));
}

TEST(LoanPersonDetails, RightsAndATrashedPerson) {
  {
    // Each case has its own scope, so one shop is destroyed before the next is built with other
    // rights. With view_loans alone the page opens but its edit button stays hidden.
    LoanShop shop(QSet<QString>{"view_loans"});
    const QString p = shop.person("Rashid");
    auto* screen = qobject_cast<LoanPersonDetailsScreen*>(shop.open("/loan/" + p + "/details"));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->editButton()->isVisibleTo(screen));
    EXPECT_TRUE(screen->shownBlocks().contains("loanDetailsName"));
  }
  {
    // An explicitly empty set means no rights at all, unlike the shop built without an argument,
    // whose user can edit.
    LoanShop shop(QSet<QString>{});
    const QString p = shop.person("Rashid");
    auto* screen = qobject_cast<LoanPersonDetailsScreen*>(shop.open("/loan/" + p + "/details"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->denied()->text(), "You do not have permission to see loans.");
    EXPECT_TRUE(screen->shownBlocks().isEmpty());
  }
  {
    LoanShop shop;
    const QString p = shop.person("Rashid");
    // The person is deleted before the page opens, so this covers arriving at a trashed person by
    // route, not a deletion under an open page.
    shop.repo().deletePerson(shop.row(p), "owner");
    shop.settle();
    auto* screen = qobject_cast<LoanPersonDetailsScreen*>(shop.open("/loan/" + p + "/details"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->shownBlocks().isEmpty());  // the app bar only
    // A refused user also sees no blocks. The hidden refusal text is what tells the trashed case
    // from that one.
    EXPECT_FALSE(screen->denied()->isVisibleTo(screen));
  }
}

TEST(LoanGuarantors, SheetWritesTheListAndExcludesWhoStands) {
  LoanShop shop;
  const QString p = shop.person("Rashid");
  auto* detail = qobject_cast<LoanDetailScreen*>(shop.open("/loan/" + p));
  ASSERT_NE(detail, nullptr);
  // The sheet is built from a row that has no guarantors yet. The second add must still keep the
  // first one, although the sheet is never given a newer row.
  LoanGuarantorsSheet sheet(*shop.container, shop.row(p));
  EXPECT_TRUE(sheet.findChild<QLabel*>("loanNoGuarantors"));
  // The set begins with the person's own id and gains the id of each guarantor added.
  EXPECT_EQ(sheet.excluded(), QSet<QString>{p});
  sheet.add({"g1", "Aslam"});
  sheet.add({"g2", "Nadeem"});
  shop.settle();
  EXPECT_EQ(decodeLoanGuarantors(shop.row(p).guarantorsJson()), (QList<LoanGuarantor>{{"g1", "Aslam"}, {"g2", "Nadeem"}}));
  EXPECT_EQ(sheet.excluded(), (QSet<QString>{p, "g1", "g2"}));
  // Line names count from 0, so finding _1 proves that the sheet shows both guarantors.
  EXPECT_TRUE(sheet.findChild<QWidget*>("loanGuarantorLine_1"));
  // Removing one writes the list without him; the edit log keeps the new count.
  sheet.findChild<QToolButton*>("loanGuarantorRemove_0")->click();
  shop.settle();
  EXPECT_EQ(decodeLoanGuarantors(shop.row(p).guarantorsJson()), (QList<LoanGuarantor>{{"g2", "Nadeem"}}));
  // One, two, one: the log follows the count of each write.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM edit_logs WHERE row_id = ? AND after_json LIKE '%\"guarantors\":1%'", p), 2);
  // Three writes leave three entries: the adds log counts 1 and 2, and the removal logs 1 again.
  // That gives two matches for 1 and one for 2.
  EXPECT_EQ(shop.count("SELECT COUNT(*) FROM edit_logs WHERE row_id = ? AND after_json LIKE '%\"guarantors\":2%'", p), 1);
}

TEST(LoanPersonDetails, Looks) {
  // The tail goes into the picture's file name, which keeps pictures of different looks apart.
  test::forEachLoanLook([](LoanShop& shop, const QString& tail) {
    const QString p = shop.person("Rashid Mehmood", QStringLiteral("0300 1111111"));
    // Nearly every optional column is filled here, so the picture shows the page at its fullest,
    // with both sides of the card.
    setColumns(shop, p, [](db::LoanPeopleCompanion& c) {
      c.fatherName = QStringLiteral("Karim Bakhsh");
      c.phonesJson = encodeLoanPhones({"0301 2222222"});
      c.whatsapp = QStringLiteral("0300 1111111");
      c.address = QStringLiteral("House 12, Street 4, Anarkali Bazaar, Lahore");
      c.cnic = QStringLiteral("35202-1234567-1");
      c.cnicPhotoUrl = QStringLiteral("biz/party_photo/front.jpg");
      c.cnicPhotoBackUrl = QStringLiteral("biz/party_photo/back.jpg");
      c.profession = QStringLiteral("Tailor");
      c.note = QStringLiteral("Pays after Eid");
      c.extraJson = QStringLiteral(R"([{"label":"Shop","type":"text","value":"Anarkali 14"}])");
      c.guarantorsJson = encodeLoanGuarantors({{"g1", "Aslam Pervaiz"}});
    });
    QWidget* screen = shop.open("/loan/" + p + "/details");
    // QFileInfo gives size 0 for a file that does not exist, so one check covers both a failed
    // save and an empty picture.
    EXPECT_GT(QFileInfo(test::savePng(shop.window.get(), "loan_person_details_" + tail)).size(), 0);
    (void)screen;
  });
}

}  // namespace
}  // namespace qirvane
