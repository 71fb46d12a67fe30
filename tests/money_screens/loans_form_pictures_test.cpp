// The loan person form's pictures: the photo and the identity card's two pictures are
// staged as "party_photo" when picked, stored at Save, and a removed picture stores
// nothing; a placeholder that never became a key keeps what the person had.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "features/common/account/control_seams.h"
#include "features/loans/loan_form_screen.h"
#include "features/common/people/party_support.h"
#include "money_screens/loan_shop.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::LoanShop;

TEST(LoanPictures, ResolvingASlotAtSave) {
  struct Case {
    const char* name;
    std::optional<QString> current, loaded;
    QByteArray bytes;
    // A null string is a send that was tried and failed, so it still counts as one send.
    QString uploaded;  // what sending the bytes now answers ("-": nothing can be sent)
    std::optional<QString> stored;
    int sends;
  };
  const QString a("biz/b/party_photo/a.jpg"), b("biz/b/party_photo/b.jpg"), n("biz/b/party_photo/n.jpg");
  // Two rows hold bytes and yet expect no send, because bytes alone are no reason to upload: one
  // slot was removed and the other already has its key. Both would be answered with n, so a
  // needless send that was used would show in the stored key as well as in the count.
  const Case cases[] = {
      {"never had one", std::nullopt, std::nullopt, {}, n, std::nullopt, 0},
      {"removed", std::nullopt, a, "new", n, std::nullopt, 0},
      {"staged key", b, a, "new", n, b, 0},
      {"placeholder, nothing picked", QString("local://x"), a, {}, n, a, 0},
      {"placeholder with picked bytes", QString("local://x"), a, "new", n, n, 1},
      {"the send fails", QString("local://x"), a, "new", QString(), a, 1},
      {"nothing can be sent", QString("local://x"), a, "new", "-", a, 0},
      {"a new person's failed send", QString("local://x"), std::nullopt, "new", QString(), std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sends = 0;
    LoanUploadNow upload;
    // For "-" the function stays empty, so the resolver has to test it before calling and keep the
    // loaded key.
    if (c.uploaded != u"-")
      upload = [&](const QByteArray& bytes) {
        ++sends;
        EXPECT_EQ(bytes, c.bytes);
        return c.uploaded;
      };
    EXPECT_EQ(loanResolvePicture(LoanPictureSlot{c.current, c.loaded, c.bytes}, upload), c.stored);
    EXPECT_EQ(sends, c.sends);
  }
}

// Replaces the picture picker with one that answers at once, so no dialog opens, and records the
// kind asked for. The callback holds this, so the shop has to stay in place for as long as its
// container may pick.
struct PictureShop : LoanShop {
  QStringList kinds;
  int picks = 0;
  PictureShop() {
    container->read(partyImageSeamProvider).pick = [this](QWidget*, QString, QString kind) -> QCoro::Task<std::optional<PartyImagePick>> {
      kinds << kind;
      // Counted before the key is built, so the first pick is p1.jpg and the second p2.jpg.
      ++picks;
      co_return PartyImagePick{QByteArray("not a picture"), QStringLiteral("biz/party_photo/p%1.jpg").arg(picks)};
    };
  }
};

TEST(LoanPictures, PickedPicturesAreStoredAndARemovedOneIsCleared) {
  PictureShop shop;
  // Kept outside the block so that the first form is destroyed before the person is opened again
  // by id.
  QString id;
  {
    LoanFormScreen form(*shop.container, std::nullopt);
    form.field("loanName")->setText("Bilal");
    EXPECT_FALSE(form.cnicPicturesShown());
    // The picks are awaited one after the other because their order sets the keys: the photo gets
    // p1 and the card's front p2. Neither needs the card's tiles to be showing.
    test::await(form.pickPicture(LoanPicture::photo));
    test::await(form.pickPicture(LoanPicture::cnicFront));
    EXPECT_EQ(form.picture(LoanPicture::photo).current, QString("biz/party_photo/p1.jpg"));
    form.save();
    // Lets the work started by the save finish before the table is read.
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
  // The front picture alone is enough to show the card's section, as the back was never stored.
  EXPECT_TRUE(edit.cnicPicturesShown());
  // The loaded key is what the row held on opening; it stays beside the current one as the
  // fallback at Save.
  EXPECT_EQ(edit.picture(LoanPicture::photo).loaded, QString("biz/party_photo/p1.jpg"));
  edit.clearPicture(LoanPicture::photo);
  edit.save();
  shop.settle();
  row = shop.row(id);
  EXPECT_FALSE(row.photoUrl());
  EXPECT_EQ(row.cnicPhotoUrl(), QString("biz/party_photo/p2.jpg"));
}

// A picture whose staging answered only a placeholder has its bytes sent at Save, as a
// "party_photo" of the business, for the person's pictures and a photo field alike.
TEST(LoanPictures, APlaceholderIsSentAtSave) {
  // The picker set by the shop is replaced here, so its kinds and picks stay untouched.
  PictureShop shop;
  shop.container->read(partyImageSeamProvider).pick = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<PartyImagePick>> {
    co_return PartyImagePick{QByteArray("picked"), QStringLiteral("local://pending")};
  };
  QStringList sent;
  // The list is captured by reference, so it is declared before the form that causes the sends.
  shop.container->read(mediaStageSeamProvider).stage = [&](const QString& biz, const QByteArray& bytes, const QString& kind) {
    sent << biz + u'|' + kind + u'|' + QString::fromLatin1(bytes);
    // The first arg call fills the business and kind, the second the running number, which is
    // taken after the append. With business "biz" the first key is biz/biz/party_photo/s1.jpg,
    // hence the doubled "biz" below.
    return QStringLiteral("biz/%1/%2/s%3.jpg").arg(biz, kind).arg(sent.size());
  };
  LoanFormScreen form(*shop.container, std::nullopt);
  form.field("loanName")->setText("Bilal");
  test::await(form.pickPicture(LoanPicture::cnicBack));
  form.appendFieldRow("Thumb", "photo", false);
  test::await(form.pickRowImage(0));
  form.save();
  shop.settle();
  const QString id = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT id FROM loan_people WHERE name = 'Bilal'"));
  ASSERT_FALSE(id.isEmpty());
  // Two sends for two picked pictures: the photo and front slots were left empty and send nothing.
  EXPECT_EQ(sent, (QStringList{"biz|party_photo|picked", "biz|party_photo|picked"}));
  const db::LoanPerson row = shop.row(id);
  EXPECT_EQ(row.cnicPhotoBackUrl(), QString("biz/biz/party_photo/s1.jpg"));
  // Compared as text, so the order of the JSON keys and the lack of spaces count too. The number
  // s2 shows that the person's own pictures are sent before the field rows.
  EXPECT_EQ(row.extraJson(), R"([{"label":"Thumb","type":"photo","value":"biz/biz/party_photo/s2.jpg"}])");
}

TEST(LoanPictures, TheTilesFollowTheLayoutAndTheSwitch) {
  PictureShop shop;
  LoanFormScreen form(*shop.container, std::nullopt);
  form.resize(390, 844);
  form.show();
  shop.settle();
  form.renderNow();
  EXPECT_TRUE(form.findChild<QPushButton*>("loanPhoto"));
  // Until the switch is clicked the card's tiles do not exist at all, so the lookup gives null and
  // not a hidden button.
  EXPECT_FALSE(form.findChild<QPushButton*>("loanCnicFront"));
  form.findChild<QPushButton*>("loanCnicPhotos")->click();
  shop.settle();
  form.renderNow();
  ASSERT_TRUE(form.findChild<QPushButton*>("loanCnicFront"));
  ASSERT_TRUE(form.findChild<QPushButton*>("loanCnicBack"));
  // An empty slot shows the add-photo mark over its label.
  auto* mark = form.findChild<QLabel*>("loanCnicFrontIcon");
  auto* caption = form.findChild<QLabel*>("loanCnicFrontLabel");
  ASSERT_TRUE(mark && caption);
  EXPECT_EQ(caption->text(), "CNIC front");
  EXPECT_FALSE(mark->pixmap().isNull());
  // Both points are mapped to the form so they can be compared whatever the parents are: the
  // mark's bottom edge may not pass the caption's top.
  EXPECT_LE(mark->mapTo(&form, QPoint(0, mark->height())).y(), caption->mapTo(&form, QPoint(0, 0)).y());
  // An empty tile picks at once.
  form.findChild<QPushButton*>("loanCnicBack")->click();
  // The click hands back no task to await, so the test waits for the slot to fill.
  ASSERT_TRUE(test::waitFor([&] { return form.picture(LoanPicture::cnicBack).has(); }));
  test::savePng(&form, "loans_form_pictures_390_light_en");
}

// The customer link's tile: a person-search mark and "Pick person" until linked, then a
// link mark and whose the linked party is.
TEST(LoanPictures, TheLinkTileSaysWhatItIsLinkedTo) {
  struct Case {
    const char* kind;  // nullptr: not linked
    QString icon, text;
  };
  // The guarantor row covers a kind with no wording of its own: it reads as a customer.
  const Case cases[] = {{nullptr, "outlined/person_search", "Pick person"},
                        {"supplier", "outlined/link", "Linked to your supplier"},
                        {"customer", "outlined/link", "Linked to your customer"},
                        {"guarantor", "outlined/link", "Linked to your customer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind ? c.kind : "none");
    // A fresh shop for each case lets the fixed party id p1 be inserted again without a clash.
    LoanShop shop;
    const QString id = shop.person(QStringLiteral("Rashid"));
    if (c.kind) {
      shop.run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', ?, 'Rashid', 0, 0)",
               QString::fromLatin1(c.kind));
      shop.run("UPDATE loan_people SET party_id = 'p1' WHERE id = ?", id);
    }
    LoanFormScreen form(*shop.container, id);
    form.resize(390, 844);
    form.show();
    shop.settle();
    form.renderNow();
    auto* tile = form.findChild<QPushButton*>("loanPickPersonBtn");
    ASSERT_TRUE(tile);
    // The tile carries its icon's name as a property, which can be compared where a drawn icon
    // could not.
    EXPECT_EQ(tile->property("loanIcon").toString(), c.icon);
    EXPECT_EQ(tile->text(), c.text);
  }
}

}  // namespace
}  // namespace qirvane
