#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QBuffer>
#include <QImage>
#include <QUrl>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <QTest>

#include <QToolButton>

#include "core/db/queries/phase1_queries.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/tag_repo.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/text/auto_field.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/snack_bar.h"
#include "features/parties/parties_register.h"
#include "features/common/kit/filter_kit.h"
#include "features/parties/party_form_screen.h"
#include "parties/party_screens_fixture.h"
#include "support/memory_language.h"
#include "support/event_wait.h"
#include "support/routed_stack.h"

namespace qirvane {
namespace {

using test::settle;

class PartyFormScreenTest : public test::PartyScreensTest {
 protected:
  PartyFormScreenTest() : PartyScreensTest({420, 860}) {}
  PartyFormScreen* open(const QString& kind, std::optional<QString> id = std::nullopt) {
    auto* screen = new PartyFormScreen(*f.container, kind, id);
    slot = stack->pushPage(screen, QStringLiteral("PartyFormScreen"));
    settle();
    screen->renderNow();
    return screen;
  }
  AutoFormField* field(PartyFormScreen* s, const QString& key) { return s->findChild<AutoFormField*>(QStringLiteral("partyField_") + key); }
  QLabel* error(PartyFormScreen* s, const QString& key) { return s->findChild<QLabel*>(QStringLiteral("partyError_") + key); }
  void save(PartyFormScreen* s) {
    test::click(s->findChild<QPushButton*>(QStringLiteral("partyFormSave")));
    settle();
  }
  QString snack() {
    QString shown;
    for (SnackBar* bar : window.findChildren<SnackBar*>())
      if (bar->isVisible()) shown = bar->message();
    return shown;
  }

  std::shared_ptr<NavResultSlot> slot;
};

TEST_F(PartyFormScreenTest, ANewCustomerNeedsAPhoneAndSavesWithItsId) {
  PartyFormScreen* s = open("customer");
  EXPECT_EQ(s->title(), "Add customer");
  field(s, "name")->setText("Ali Raza");
  save(s);
  ASSERT_TRUE(error(s, "phone0"));
  EXPECT_TRUE(error(s, "phone0")->isVisible());
  EXPECT_EQ(error(s, "phone0")->text(), "Phone number is required");
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties"), 0);
  // Typing the first phone fills the WhatsApp number until it is edited by hand.
  field(s, "phone0")->setText("0300-1234567");
  EXPECT_EQ(field(s, "whatsapp")->text(), "0300-1234567");
  EXPECT_FALSE(error(s, "phone0")->isVisible());  // checked again as it changes
  save(s);
  // With the login service bound, a new customer with a phone is offered an app login.
  QDialog* offer = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) offer = d;
  ASSERT_TRUE(offer);
  // The offer is headed by the QR-code icon.
  auto* icon = offer->findChild<QLabel*>("confirmIcon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->property("iconName").toString(), "round/qr_code");
  EXPECT_FALSE(icon->pixmap().isNull());
  offer->reject();
  settle();
  ASSERT_TRUE(slot->isDone());
  const QString id = slot->result().value->toString();
  const auto p = Phase1Queries(*f.db).getParty(id);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->whatsapp(), "0300-1234567");
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM party_phones"), 1);
}

TEST_F(PartyFormScreenTest, AGuarantorWithALiveDuplicateOnlyGoesBackToTheForm) {
  f.party("Old Guarantor", "guarantor", {"0300-1234567"});
  PartyFormScreen* s = open("guarantor");
  field(s, "name")->setText("New Guarantor");
  field(s, "phone0")->setText("+92 300 1234567");
  save(s);
  auto* dlg = s->findChild<QDialog*>("partyDuplicateDialog");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->findChild<QPushButton*>("dupFilled")->text(), "Change number");
  EXPECT_EQ(dlg->findChild<QPushButton*>("dupText")->text(), "Change number");
  // A live match: the contact-phone icon, and answers as wide as the dialog's column.
  EXPECT_EQ(dlg->findChild<QLabel*>("dupIcon")->property("iconName").toString(), QString("outlined/contact_phone"));
  EXPECT_EQ(dlg->findChild<QPushButton*>("dupFilled")->width(), dlg->findChild<QLabel*>("dupIcon")->parentWidget()->contentsRect().width() -
                                                                     dlg->layout()->contentsMargins().left() - dlg->layout()->contentsMargins().right());
  test::click(dlg->findChild<QPushButton*>("dupText"));
  settle();
  EXPECT_FALSE(slot->isDone());
  EXPECT_FALSE(s->isSaving());
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties"), 1);
}

TEST_F(PartyFormScreenTest, ATrashedDuplicateIsRestoredAndOpened) {
  const QString old = f.party("Trashed Tariq", "customer", {"03001234567"});
  ASSERT_EQ(f.container->read(partyRepoProvider).moveToTrash(old, "u1"), LedgerResult::Written);
  PartyFormScreen* s = open("customer");
  field(s, "name")->setText("Tariq");
  field(s, "phone0")->setText("0300 1234567");
  save(s);
  auto* dlg = s->findChild<QDialog*>("partyDuplicateDialog");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->findChild<QPushButton*>("dupFilled")->text(), "Restore");
  EXPECT_EQ(dlg->findChild<QLabel*>("dupIcon")->property("iconName").toString(), QString("outlined/restore_from_trash"));
  test::click(dlg->findChild<QPushButton*>("dupFilled"));
  settle();
  EXPECT_TRUE(slot->isDone());
  EXPECT_FALSE(slot->result().hasValue());
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/customer/" + old);
}

TEST_F(PartyFormScreenTest, AFailedSaveIsShownAndWritesNothing) {
  f.db->connection().run("CREATE TRIGGER fail_parties BEFORE INSERT ON parties BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  PartyFormScreen* s = open("guarantor");
  field(s, "name")->setText("Gul");
  save(s);
  EXPECT_FALSE(slot->isDone());
  EXPECT_FALSE(s->isSaving());
  EXPECT_EQ(snack(), currentStrings()[Txt::ptySaveFailed]);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM outbox"), 0);
}

TEST_F(PartyFormScreenTest, SaveFollowsThePermissionsAndTheLayout) {
  f.perms.remove("add_customer");
  PartyFormScreen* s = open("customer");
  EXPECT_FALSE(s->canSave());
  PartyFormScreen* sup = open("supplier");
  EXPECT_FALSE(field(sup, "profession"));
  EXPECT_TRUE(field(sup, "shopName"));
  EXPECT_TRUE(field(sup, "opening"));
  EXPECT_TRUE(sup->canSave());  // manage_suppliers
  // Switching off a section in the stored layout takes it off the open form.
  PartyFormLayout layout = sup->layout();
  for (LayoutEntry& e : layout)
    if (e.id == "cnic") e.on = false;
  setPartyFormLayout(f.container->read(userPrefsProvider), "b1", "supplier", layout);
  settle();
  EXPECT_FALSE(field(sup, "cnic"));
  EXPECT_TRUE(field(s, "cnic"));  // customers keep their own layout
}

// An edited party's stored pictures fill their slots (the profile photo and the CNIC
// sides); an empty slot still offers to add one.
TEST_F(PartyFormScreenTest, StoredPicturesShowInTheirSlots) {
  const QString id = f.party("Zahid Khan", "customer", {"0300 1234567"});
  f.db->connection().run("UPDATE parties SET photo_url = 'biz/b1/party_photo/p.jpg', cnic_photo_url = "
                         "'biz/b1/cnic_photo/f.jpg' WHERE id = ?",
                         id);
  PartyFormScreen* s = open("customer", id);
  settle();
  const auto stored = [&](const QString& slot) {
    auto* b = s->findChild<QToolButton*>("partyImage_" + slot);
    return b ? b->findChild<QWidget*>("partyImageStored") : nullptr;
  };
  ASSERT_TRUE(s->findChild<QToolButton*>("partyImage_photo"));
  EXPECT_TRUE(stored("photo"));
  ASSERT_TRUE(s->findChild<QToolButton*>("partyImage_cnic_front"));
  EXPECT_TRUE(stored("cnic_front"));
  EXPECT_FALSE(stored("cnic_back"));
}

// The profile photo is a round 84 picture whose badge shows a plus while empty and a
// pencil once filled.
TEST_F(PartyFormScreenTest, ThePhotoIsRoundWithABadge) {
  const QString id = f.party("Zahid Khan", "customer", {"0300 1234567"});
  f.db->connection().run("UPDATE parties SET photo_url = 'biz/b1/party_photo/p.jpg' WHERE id = ?", id);
  const struct {
    std::optional<QString> id;
    const char* badge;
  } cases[] = {{std::nullopt, "round/add"}, {id, "round/edit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.badge);
    PartyFormScreen* s = open("customer", c.id);
    auto* photo = s->findChild<QToolButton*>("partyImage_photo");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), QSize(84, 84));
    auto* badge = photo->findChild<QLabel*>("partyImageBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->property("iconName").toString(), QString(c.badge));
    EXPECT_EQ(badge->geometry().bottomRight(), photo->rect().bottomRight());
  }
}

// An image file dropped on the avatar is staged as the party's photo through the
// program's own staging, and the avatar shows it with the pencil badge.
TEST_F(PartyFormScreenTest, AnImageDroppedOnThePhotoBecomesThePartyPhoto) {
  bindLocalMedia(*f.container);
  const QString picture = test::testDir() + "/dropped.png";
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));
  PartyFormScreen* s = open("customer");
  auto* drop = s->findChild<DropAndPasteImage*>("partyPhotoDrop");
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->size(), QSize(84, 84));
  drop->drop({QUrl::fromLocalFile(picture)});
  settle();
  ASSERT_TRUE(s->values().photo.current);
  EXPECT_TRUE(s->values().photo.current->startsWith("biz/b1/party_photo/"));
  EXPECT_FALSE(s->values().photo.bytes.isEmpty());
  auto* badge = s->findChild<QToolButton*>("partyImage_photo")->findChild<QLabel*>("partyImageBadge");
  EXPECT_EQ(badge->property("iconName").toString(), "round/edit");
}

// The identity card slots: an empty one shows its add mark and caption; a picture, the one
// just picked or the stored one, fills the slot and carries a small edit mark.
TEST_F(PartyFormScreenTest, ACardPictureFillsItsSlotWithAnEditMark) {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  PartyFormScreen* s = open("customer");
  test::click(s->findChild<QToolButton*>("partyCnicPhotos"));
  settle();
  s->mutableValues().cnicFront.bytes = png;
  s->mutableValues().cnicFront.current = QString("biz/b1/cnic_photo/new.jpg");
  s->mutableValues().cnicBack.current = QString("biz/b1/cnic_photo/old.jpg");
  s->rebuildBody();
  settle();
  const struct {
    const char* slot;
    const char* picture;  // the child that fills the slot, or none
  } cases[] = {{"cnic_front", "partyImagePicked"}, {"cnic_back", "partyImageStored"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    auto* b = s->findChild<QToolButton*>(QString("partyImage_") + c.slot);
    ASSERT_TRUE(b);
    QWidget* picture = b->findChild<QWidget*>(c.picture);
    ASSERT_TRUE(picture);
    EXPECT_GE(picture->width(), b->width() - 6);
    EXPECT_GE(picture->height(), b->height() - 6);
    EXPECT_TRUE(b->findChild<QLabel*>("partyImageEditMark"));
  }
  s->mutableValues().cnicBack.current.reset();
  s->rebuildBody();
  settle();
  auto* empty = s->findChild<QToolButton*>("partyImage_cnic_back");
  EXPECT_FALSE(empty->findChild<QLabel*>("partyImageEditMark"));
  EXPECT_EQ(empty->text(), currentStrings()[Txt::cnicBack]);
}

// Names, a father's name, a shop's name and a new group start each typed word with a capital.
TEST_F(PartyFormScreenTest, NamesStartEachWordWithACapital) {
  PartyFormScreen* s = open("supplier");
  test::click(s->findChild<QToolButton*>("partyShowFather"));
  settle();
  for (const char* key : {"name", "father", "shopName"}) {
    SCOPED_TRACE(key);
    AutoFormField* f = field(s, key);
    ASSERT_TRUE(f);
    f->setFocus();
    QTest::keyClicks(f, "ali raza  khan");
    EXPECT_EQ(f->text(), "Ali Raza  Khan");
  }
}

// A supplier's opening chip shows the side's arrow with the swap mark, and a tap swaps the side.
TEST_F(PartyFormScreenTest, TheOpeningChipShowsItsSideAndSwapsIt) {
  PartyFormScreen* s = open("supplier");
  const struct {
    const char* key;
    const char* arrow;
    const char* next;
  } cases[] = {{"openDena", "round/north_east", "openAdvance"}, {"openAdvance", "round/south_west", "openDena"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto* chip = s->findChild<QToolButton*>(c.key);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->property("arrowIcon").toString(), c.arrow);
    test::click(chip);
    settle();
    EXPECT_TRUE(s->findChild<QToolButton*>(c.next));
  }
}

// The groups tile: a tag icon, the caption "Groups" and the chosen groups as chips.
TEST_F(PartyFormScreenTest, TheGroupsTileShowsTheChosenGroupsAsChips) {
  const QString id = f.party("Zahid Khan", "customer", {"0300 1234567"});
  TagRepo& tags = f.container->read(tagRepoProvider);
  tags.addMember("b1", tags.create("b1", "u1", "Street"), id, "u1");
  tags.create("b1", "u1", "Market");
  PartyFormScreen* s = open("customer", id);
  auto* tile = s->findChild<QPushButton*>("partyGroupsPicker");
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->findChild<QLabel*>("partyGroupsCaption")->text(), currentStrings()[Txt::toolbarGroups]);
  QStringList chips;
  for (QLabel* chip : tile->findChildren<QLabel*>("partyGroupChip")) chips << chip->text();
  EXPECT_EQ(chips, QStringList{"Street"});
  EXPECT_TRUE(tile->findChild<QLabel*>("partyGroupsNone")->isHidden());
  // The tile follows the live groups: a group renamed elsewhere shows its new name at
  // once, and a deleted one leaves the tile with its "Add group" hint.
  const QString street = query::scalar<QString>(f.db->connection(), "SELECT id FROM tags WHERE name = 'Street'");
  f.db->connection().run("UPDATE tags SET name = 'Main street' WHERE id = ?", street);
  f.db->announce({"tags"});
  settle();
  const auto shownChips = [&] {
    QStringList out;  // chips taken away are hidden at once and deleted later
    for (QLabel* chip : tile->findChildren<QLabel*>("partyGroupChip"))
      if (!chip->isHidden()) out << chip->text();
    return out;
  };
  EXPECT_EQ(shownChips(), QStringList{"Main street"});
  f.db->connection().run("UPDATE tags SET deleted_at = 9 WHERE id = ?", street);
  f.db->announce({"tags"});
  settle();
  EXPECT_TRUE(shownChips().isEmpty());
  EXPECT_FALSE(tile->findChild<QLabel*>("partyGroupsNone")->isHidden());
  // The sheet shows each live group as a chip, selected when chosen; a tap chooses or
  // lets go of it, and the tile follows. Memberships wait for the save.
  const QString market = query::scalar<QString>(f.db->connection(), "SELECT id FROM tags WHERE name = 'Market'");
  test::click(tile);
  FilterChip* chip = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (chip = window.findChild<FilterChip*>("partyGroupChip_" + market)) && chip->isVisible(); }, 2000));
  EXPECT_FALSE(chip->isSelected());
  EXPECT_EQ(window.findChild<QWidget*>("partyGroupChips")->findChildren<FilterChip*>().size(), 1);
  for (const bool chosen : {true, false}) {
    test::click(chip);
    settle();
    EXPECT_EQ(chip->isSelected(), chosen);
    tile = s->findChild<QPushButton*>("partyGroupsPicker");  // the form is built anew
    ASSERT_TRUE(tile);
    EXPECT_EQ(shownChips(), chosen ? QStringList{"Market"} : QStringList{});
  }
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM party_tags WHERE tag_id = '" + market + "'"), 0);
}

// With no group chosen the tile says "Add group" in the muted colour, as a hint, not in ink.
TEST_F(PartyFormScreenTest, TheGroupsTileHintsAddGroupInTheMutedColour) {
  f.container->read(tagRepoProvider).create("b1", "u1", "Market");
  PartyFormScreen* s = open("customer");
  auto* tile = s->findChild<QPushButton*>("partyGroupsPicker");
  ASSERT_TRUE(tile);
  auto* none = tile->findChild<QLabel*>("partyGroupsNone");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->text(), currentStrings()[Txt::addGroup]);
  EXPECT_EQ(none->palette().color(none->foregroundRole()), sky().muted);
  EXPECT_NE(sky().muted, sky().ink);
}

// Each input carries its icon in front; "Add field" is the dashed tile.
TEST_F(PartyFormScreenTest, InputsCarryTheirIconsAndAddFieldIsADashedTile) {
  PartyFormScreen* s = open("customer");
  const struct {
    const char* key;
    const char* icon;
  } cases[] = {{"phone0", "round/phone"},         {"whatsapp", "round/chat"}, {"cnic", "outlined/badge"},
               {"email", "round/alternate_email"}, {"profession", "round/work"}, {"address", "round/location_on"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    AutoFormField* f = field(s, c.key);
    ASSERT_TRUE(f);
    QAction* mark = nullptr;
    for (QAction* a : f->actions())
      if (a->objectName() == QStringLiteral("partyFieldIcon_") + c.key) mark = a;
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->property("iconName").toString(), QString(c.icon));
  }
  EXPECT_TRUE(s->findChild<CalcDashedAdd*>("partyAddField"));
}

// The review of an edited party is a box of up to three lines, saved as typed.
TEST_F(PartyFormScreenTest, TheReviewTakesUpToThreeLines) {
  const QString id = f.party("Zahid Khan", "customer", {"0300 1234567"});
  PartyFormScreen* s = open("customer", id);
  auto* review = s->findChild<ReplyBox*>("partyField_review");
  ASSERT_TRUE(review);
  review->setFocus();
  QTest::keyClicks(review, "Pays on time");
  QTest::keyClick(review, Qt::Key_Return);
  QTest::keyClicks(review, "Buys in bulk");
  EXPECT_EQ(review->shownLines(), 2);
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(review, Qt::Key_Return);
    QTest::keyClicks(review, "more");
  }
  EXPECT_EQ(review->shownLines(), 3);
  review->setText("Pays on time\nBuys in bulk");
  save(s);
  const auto p = Phase1Queries(*f.db).getParty(id);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ratingNote().value_or(QString()), QString("Pays on time\nBuys in bulk"));
}

TEST_F(PartyFormScreenTest, Pictures) {
  const QString id = f.party("Zahid Khan", "customer", {"0300 1234567", "0311 7654321"}, 150000);
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const QSize size : {QSize(1000, 820), QSize(390, 844)}) {
        window.resize(size);
        PartyFormScreen* s = open("customer", id);
        settle();
        test::savePng(s, QStringLiteral("party_form_%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width()));
        stack->pop();
        settle();
      }
    }
  }
}

}  // namespace
}  // namespace qirvane
