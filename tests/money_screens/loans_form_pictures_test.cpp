// The loan person form's pictures: the photo and the identity card's two pictures are
// staged as "party_photo" when picked, stored at Save, and a removed picture stores
// nothing; a placeholder that never became a key keeps what the person had.
#include <QLineEdit>
#include <QPushButton>

#include "features/loans/loan_form_screen.h"
#include "features/parties/party_support.h"
#include "money_screens/loan_shop.h"
#include "support/await.h"

namespace qirvane {
namespace {

using test::LoanShop;

TEST(LoanPictures, ResolvingASlotAtSave) {
  struct Case {
    const char* name;
    std::optional<QString> current, loaded;
    std::optional<QString> stored;
  };
  const Case cases[] = {
      {"never had one", std::nullopt, std::nullopt, std::nullopt},
      {"removed", std::nullopt, QString("biz/party_photo/a.jpg"), std::nullopt},
      {"staged key", QString("biz/party_photo/b.jpg"), QString("biz/party_photo/a.jpg"), QString("biz/party_photo/b.jpg")},
      {"placeholder", QString("local://x"), QString("biz/party_photo/a.jpg"), QString("biz/party_photo/a.jpg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loanResolvePicture(LoanPictureSlot{c.current, c.loaded, {}}), c.stored);
  }
}

struct PictureShop : LoanShop {
  QStringList kinds;
  int picks = 0;
  PictureShop() {
    container->read(partyImageSeamProvider).pick = [this](QWidget*, QString, QString kind) -> QCoro::Task<std::optional<PartyImagePick>> {
      kinds << kind;
      ++picks;
      co_return PartyImagePick{QByteArray("not a picture"), QStringLiteral("biz/party_photo/p%1.jpg").arg(picks)};
    };
  }
};

TEST(LoanPictures, PickedPicturesAreStoredAndARemovedOneIsCleared) {
  PictureShop shop;
  QString id;
  {
    LoanFormScreen form(*shop.container, std::nullopt);
    form.field("loanName")->setText("Bilal");
    EXPECT_FALSE(form.cnicPicturesShown());
    test::await(form.pickPicture(LoanPicture::photo));
    test::await(form.pickPicture(LoanPicture::cnicFront));
    EXPECT_EQ(form.picture(LoanPicture::photo).current, QString("biz/party_photo/p1.jpg"));
    form.save();
    shop.settle();
    id = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT id FROM loan_people WHERE name = 'Bilal'"));
  }
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(shop.kinds, (QStringList{"party_photo", "party_photo"}));
  db::LoanPerson row = shop.row(id);
  EXPECT_EQ(row.photoUrl(), QString("biz/party_photo/p1.jpg"));
  EXPECT_EQ(row.cnicPhotoUrl(), QString("biz/party_photo/p2.jpg"));
  EXPECT_FALSE(row.cnicPhotoBackUrl());

  // Editing: the card's pictures show at once; removing the photo stores nothing.
  LoanFormScreen edit(*shop.container, id);
  EXPECT_TRUE(edit.cnicPicturesShown());
  EXPECT_EQ(edit.picture(LoanPicture::photo).loaded, QString("biz/party_photo/p1.jpg"));
  edit.clearPicture(LoanPicture::photo);
  edit.save();
  shop.settle();
  row = shop.row(id);
  EXPECT_FALSE(row.photoUrl());
  EXPECT_EQ(row.cnicPhotoUrl(), QString("biz/party_photo/p2.jpg"));
}

TEST(LoanPictures, TheTilesFollowTheLayoutAndTheSwitch) {
  PictureShop shop;
  LoanFormScreen form(*shop.container, std::nullopt);
  form.resize(390, 844);
  form.show();
  shop.settle();
  form.renderNow();
  EXPECT_TRUE(form.findChild<QPushButton*>("loanPhoto"));
  EXPECT_FALSE(form.findChild<QPushButton*>("loanCnicFront"));
  form.findChild<QPushButton*>("loanCnicPhotos")->click();
  shop.settle();
  form.renderNow();
  ASSERT_TRUE(form.findChild<QPushButton*>("loanCnicFront"));
  ASSERT_TRUE(form.findChild<QPushButton*>("loanCnicBack"));
  // An empty tile picks at once.
  form.findChild<QPushButton*>("loanCnicBack")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.picture(LoanPicture::cnicBack).has(); }));
  test::savePng(&form, "loans_form_pictures_390_light_en");
}

}  // namespace
}  // namespace qirvane
