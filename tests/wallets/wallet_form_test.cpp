// The account form: names by kind, branch fields, upper-case IBAN, extra details,
// the unsaved-change test, editing the built-in accounts, the drawer and access.
#include "wallet_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QVariantAnimation>

#include "core/db/queries/phase1_queries.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/wallet_fields.h"
#include "core/util/animation_speed.h"
#include "features/common/account/control_seams.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_form_screen.h"
#include "features/common/money/wallet_screen_logic.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::WalletFixture;

// Drives the form as a user would: build it, fill its boxes, call `save()`, let events run with
// `settle()`, then look at `savedId()` and the stored row. A null id opens a form for a new
// account, while an id loads that account through the event loop, so those tests settle before
// they look at the fields.
class WalletFormTest : public WalletFixture {
 protected:
  // Replaces the box's text key by key, so the handling of typed input takes part; `setText` would
  // not emit `textEdited`.
  void type(WalletFormScreen& f, const QString& key, const QString& text) {
    QLineEdit* e = f.box(key)->edit();
    e->clear();
    QTest::keyClicks(e, text);
  }
  // Reads the row back through the repo, trashed rows included. The id must exist, as the result
  // is dereferenced unchecked.
  db::Wallet stored(const QString& id) { return *repo().getWallet(id); }
};

TEST_F(WalletFormTest, BankNamesFromHolderOrProviderAndOtherNeedsAName) {
  {
    // No kind is picked, so the form stays on "bank". The name box is left alone: with both a
    // provider and a holder given, the holder becomes the name.
    WalletFormScreen f(*container, std::nullopt, false);
    f.renderNow();
    type(f, "provider", "HBL");
    type(f, "holder", "Ali Traders");
    type(f, "iban", "pk36scbl");
    // Checked before Save, so the capitals are already in the box and not only in the stored row.
    EXPECT_EQ(f.box("iban")->edit()->text(), "PK36SCBL");
    type(f, "branchCode", "0042");
    f.save();
    settle();
    ASSERT_TRUE(f.savedId());
    const auto w = stored(*f.savedId());
    EXPECT_EQ(w.name(), "Ali Traders");
    EXPECT_EQ(w.providerName(), QString("HBL"));
    EXPECT_EQ(w.iban(), QString("PK36SCBL"));
    EXPECT_EQ(w.branchCode(), QString("0042"));
  }
  {
    // With no holder typed, the provider is the next choice for the name.
    WalletFormScreen f(*container, std::nullopt, false);
    type(f, "provider", "Meezan");
    f.save();
    settle();
    ASSERT_TRUE(f.savedId());
    EXPECT_EQ(stored(*f.savedId()).name(), "Meezan");
  }
  {
    WalletFormScreen f(*container, std::nullopt, false);
    // For "other" the provider does not stand in for a name, so Save stops at the box's error and
    // `savedId()` stays empty.
    f.setKind("other");
    f.renderNow();
    type(f, "provider", "Committee");
    f.save();
    settle();
    EXPECT_FALSE(f.savedId());
    EXPECT_EQ(f.box("name")->error(), QString("Name is required"));
    QTest::keyClicks(f.box("name")->edit(), "B");
    EXPECT_FALSE(f.box("name")->error());  // typing clears it
  }
  {
    // A digital wallet keeps no branch, even when one was typed under "bank".
    WalletFormScreen f(*container, std::nullopt, false);
    type(f, "provider", "JazzCash");
    type(f, "branchName", "Mall Road");
    // The kind at the time of Save decides which fields are kept, not the kind under which they
    // were typed.
    f.setKind("mobile_wallet");
    f.save();
    settle();
    ASSERT_TRUE(f.savedId());
    EXPECT_FALSE(stored(*f.savedId()).branchName());
    EXPECT_EQ(stored(*f.savedId()).kind(), "mobile_wallet");
  }
}

TEST_F(WalletFormTest, ExtraDetailsSavedFieldsAndLimits) {
  PartyRepo& parties = container->read(partyRepoProvider);
  // The id is kept to check, further down, that removing the row retires this very definition.
  const QString textDef = parties.createFieldDef("u1", "biz", "Card holder", "text", true, 0, "wallet");
  parties.createFieldDef("u1", "biz", "Cheque", "photo", true, 1, "wallet");
  WalletFormScreen f(*container, std::nullopt, false);
  f.renderNow();
  ASSERT_EQ(f.rowCount(), 2);  // the saved fields, text first
  ASSERT_TRUE(f.rowEdit(0));
  EXPECT_EQ(f.rowEdit(0)->maxLength(), 200);
  EXPECT_FALSE(f.rowEdit(1));  // the photo row has no text
  // The last value false makes a one-off row for this account alone; true, as for "Future" below,
  // also records a definition.
  f.addField({"Limit", "number", false});
  ASSERT_EQ(f.rowCount(), 3);
  // The length limit follows the row's type: 20 for a number against 200 for text.
  EXPECT_EQ(f.rowEdit(2)->maxLength(), 20);
  f.rowEdit(2)->setText("50000");
  f.addField({"Empty label kept", "text", false});
  f.rowEdit(3)->setText(" ");  // a label alone is not kept
  f.addField({"Future", "text", true});  // recorded for later accounts at once
  // The three are "Card holder", "Cheque" and "Future". The one-off rows are not among them, and
  // the count is taken before Save, so recording does not depend on saving the account.
  EXPECT_EQ(Phase1Queries(*db).autoAddFieldDefs("biz", "wallet").size(), 3);
  type(f, "provider", "UBL");
  f.save();
  settle();
  ASSERT_TRUE(f.savedId());
  const auto fields = decodeWalletFields(stored(*f.savedId()).customFieldsJson());
  // The form holds five rows at Save, but only "Limit" has a value: the others are empty or blank,
  // so one field is stored.
  ASSERT_EQ(fields.size(), 1);
  EXPECT_EQ(fields[0].label, "Limit");
  EXPECT_EQ(fields[0].value, "50000");
  EXPECT_EQ(fields[0].type, "number");

  // A one-off row goes at once; a saved one asks, then stops appearing on new accounts.
  WalletFormScreen g(*container, std::nullopt, false);
  // A new form starts with the three recorded definitions, which puts the one-off row added next
  // at index 3.
  ASSERT_EQ(g.rowCount(), 3);
  g.addField({"One-off", "text", false});
  g.removeRow(3);
  EXPECT_EQ(g.rowCount(), 3);
  // Row 0 is "Card holder", a recorded definition. The removal waits on the confirm dialog, so the
  // row stays until `answer(true)` and only then does the count drop to 2.
  g.removeRow(0);
  settle();
  EXPECT_EQ(g.rowCount(), 3);  // waiting for the answer
  EXPECT_EQ(dialogText("confirmMessage"),
            "This field will stop appearing on new accounts. Accounts that already filled it keep their value.");
  ASSERT_TRUE(answer(true));
  EXPECT_EQ(g.rowCount(), 2);
  const auto left = Phase1Queries(*db).autoAddFieldDefs("biz", "wallet");
  // Compares ids, so that retiring the wrong definition would fail even with the right number
  // left.
  for (const auto& d : left) EXPECT_NE(d.id(), textDef);

  // Editing an existing account adds, empty, the saved fields it does not have yet (here
  // "Cheque" and "Future" after its own "Limit"); empty rows change nothing to save.
  WalletFormScreen edit(*container, *f.savedId(), false);
  settle();
  // "Card holder" was retired above and the account has no value for it, so it is not added;
  // otherwise there would be four rows.
  EXPECT_EQ(edit.rowCount(), 3);
  ASSERT_TRUE(edit.rowEdit(0));
  EXPECT_EQ(edit.rowEdit(0)->text(), "50000");
  EXPECT_FALSE(edit.dirty());
}

TEST_F(WalletFormTest, EditKeepsZeroOpeningEmptyAndBuiltInCashShowsOnlyItsBalance) {
  // `bank` leaves the opening at 0, which the form shows as an empty box instead of "0".
  const QString id = bank("hbl", "HBL");
  WalletFormScreen f(*container, id, false);
  settle();
  f.renderNow();
  ASSERT_TRUE(f.formShown());
  EXPECT_EQ(f.box("opening")->edit()->text(), "");
  EXPECT_FALSE(f.dirty());
  // The unsaved-change test compares amounts, not texts: empty and "0" both mean 0 paisa. "12.5"
  // is 1250 paisa and so does count as a change.
  f.box("opening")->edit()->setText("0");
  EXPECT_FALSE(f.dirty());  // still 0 paisa
  f.box("opening")->edit()->setText("12.5");
  EXPECT_TRUE(f.dirty());
  type(f, "provider", "HBL");
  f.save();
  settle();
  EXPECT_EQ(stored(id).openingPaisa(), 1250);

  NewWallet hand;
  hand.actorUserId = "u1";
  hand.businessId = "biz";
  hand.kind = "cash";
  hand.name = "Cash";
  // The built-in cash account has an id derived from the business, and the `isCashDefault` flag
  // below marks it as built in.
  hand.id = cashWalletIdFor("biz");
  hand.isCashDefault = true;
  const std::optional<QString> cash = repo().createWallet(hand);
  // The extra detail is put straight into the row, to show that a save from the reduced form does
  // not wipe fields it leaves out.
  db->connection().exec(QStringLiteral("UPDATE wallets SET custom_fields_json = '[{\"label\":\"Box\",\"value\":\"2\",\"type\":\"text\"}]' WHERE id = '") + *cash + "'");
  WalletFormScreen c(*container, *cash, false);
  settle();
  c.renderNow();
  // The form is never shown, so `isVisible` would be false for each box; `isVisibleTo` tells
  // whether the box would appear along with the form.
  EXPECT_FALSE(c.box("provider")->isVisibleTo(&c));
  EXPECT_TRUE(c.box("opening")->isVisibleTo(&c));
  // 300 typed is 30000 paisa stored.
  c.box("opening")->edit()->setText("300");
  c.save();
  settle();
  EXPECT_EQ(stored(*cash).openingPaisa(), 30000);
  EXPECT_EQ(stored(*cash).kind(), "cash");
  EXPECT_EQ(decodeWalletFields(stored(*cash).customFieldsJson()).size(), 1);  // saved back unchanged
}

TEST_F(WalletFormTest, MissingOrHiddenAccountAndNoAccess) {
  const QString id = bank("hbl", "HBL");
  // Trashed before the form opens, so loading ends in a message in place of the fields.
  repo().trashWallet(id, "u1");
  WalletFormScreen f(*container, id, false);
  settle();
  f.renderNow();
  EXPECT_FALSE(f.formShown());
  EXPECT_EQ(f.message()->text(), "This account was deleted");
  // Being allowed to view accounts is not enough to add one: the form for a new account shows the
  // refusal.
  asStaff({{"view_wallets", "true"}});
  WalletFormScreen g(*container, std::nullopt, false);
  g.renderNow();
  EXPECT_EQ(g.message()->text(), "You don't have access to this");
}

TEST_F(WalletFormTest, AnAccountTrashedWhileItsFormIsOpenIsNotSavedAndTheFormStays) {
  const QString id = bank("hbl", "HBL", 5000);
  // Loaded while the account still exists, so the form has its fields up when the row is trashed
  // under it.
  WalletFormScreen f(*container, id, false);
  f.show();
  settle();
  f.renderNow();
  ASSERT_TRUE(f.formShown());
  ASSERT_TRUE(repo().trashWallet(id, "u1"));  // on another screen or device
  // Lets the deletion reach the open form before typing, which must still work afterwards.
  settle();
  type(f, "provider", "Meezan");
  f.box("opening")->edit()->setText("80");
  f.save();
  settle();
  auto* host = SnackBarHost::of(&f);
  // Both the host and its current message may be null, so they are checked before the text is
  // read.
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), "This account was deleted");
  // Refused, but no longer saving, so the form is not left stuck in the middle of a save.
  EXPECT_FALSE(f.saving());
  EXPECT_FALSE(f.savedId());
  EXPECT_EQ(f.box("provider")->edit()->text(), "Meezan");  // the typing is kept
  EXPECT_EQ(f.box("opening")->edit()->text(), "80");
  // Nothing was written, not even in part: "80" would be 8000 paisa and the row still has 5000,
  // with its old name and no provider.
  const db::Wallet w = stored(id);
  EXPECT_TRUE(w.deletedAt());
  EXPECT_EQ(w.name(), "HBL");
  EXPECT_FALSE(w.providerName());
  EXPECT_EQ(w.openingPaisa(), 5000);
}

TEST_F(WalletFormTest, DrawerTwinRestoresTheOldDrawerWithItsOwnOpening) {
  // The old drawer has an opening of 70000 paisa, unlike the 999 typed below, so the stored amount
  // shows which of the two won.
  const QString drawer = repo().ensureDrawerWallet("biz", "u1", std::nullopt, std::nullopt, 70000);
  // Only `deleted_at` is changed, so the rest of the drawer's row is as it was created.
  db->connection().exec(QStringLiteral("UPDATE wallets SET deleted_at = 1700000000 WHERE id = '") + drawer + "'");
  WalletFormScreen f(*container, std::nullopt, true);
  f.renderNow();
  f.box("opening")->edit()->setText("999");
  f.save();
  settle();
  // Save found the trashed drawer and is waiting for the answer; the form counts as saving for as
  // long as the question is open.
  EXPECT_TRUE(f.saving());
  ASSERT_TRUE(answer(false));  // cancelled: nothing written, not saving
  EXPECT_FALSE(f.saving());
  EXPECT_TRUE(stored(drawer).deletedAt());
  // A cancelled save can be repeated: it asks again instead of remembering the earlier answer.
  f.save();
  settle();
  ASSERT_TRUE(answer(true));
  // The saved id is the old drawer's own, so the row was brought back and no second drawer made.
  // The typed 999, which would be 99900 paisa, is dropped.
  ASSERT_EQ(f.savedId(), drawer);
  EXPECT_FALSE(stored(drawer).deletedAt());
  EXPECT_EQ(stored(drawer).openingPaisa(), 70000);
}

// One form state and whether leaving it should count as losing changes; `what` names the case in a
// failure.
struct DirtyCase {
  const char* what;
  WalletFormInput in;
  bool dirty;
};

// Calls the rule directly on plain values, so it needs no fixture, database or widget. Each case
// differs from an untouched form in one thing.
TEST(WalletFormRulesTest, NewFormUnsavedChanges) {
  WalletFormInput base;
  WalletFormInput kind = base;
  kind.kind = "mobile_wallet";
  WalletFormInput dated = base;
  dated.openingAsOf = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
  WalletFormInput spaces = base;
  // Spaces alone count as nothing typed.
  spaces.holder = "   ";
  WalletFormInput row = base;
  row.rows.append(WalletFormRow{"Label", "text", "v", std::nullopt});
  WalletFormInput labelOnly = base;
  // A label without a value is not a change, which matches Save dropping such rows.
  labelOnly.rows.append(WalletFormRow{"Label", "text", "", std::nullopt});
  const std::vector<DirtyCase> cases{{"untouched", base, false},  {"another kind", kind, true},
                                     {"a date", dated, true},      {"blank text", spaces, false},
                                     {"a row value", row, true},   {"a row label only", labelOnly, false}};
  for (const auto& c : cases) EXPECT_EQ(walletFormDirty(c.in, std::nullopt, false, false), c.dirty) << c.what;
  // The same input was dirty in the table above; only the last argument, saving, differs.
  EXPECT_FALSE(walletFormDirty(kind, std::nullopt, false, true));  // never while saving
}

// A photo detail takes a photo from its texts or its thumbnail, shows it, opens it once
// it has one (delete clears it) and stores what was picked; a placeholder of an older
// upload is sent again with the bytes picked here.
TEST_F(WalletFormTest, PhotoRowsPickShowAndStoreTheirPhoto) {
  // Gets one entry for each pick, so its size shows whether a click opened the picker or did
  // something else.
  QStringList kinds;
  // Captured by reference, so a new value here changes what the next pick returns.
  QString nextKey = "biz/party_photo/p1.jpg";
  QImage png(8, 8, QImage::Format_RGB32);
  png.fill(Qt::red);
  QByteArray pngBytes;
  QBuffer buffer(&pngBytes);
  png.save(&buffer, "PNG");
  // The picker is replaced by a coroutine that answers at once. Its captures live in the lambda,
  // not in the coroutine's own frame, so the lambda has to outlive each pick; storing it in the
  // seam does that.
  container->read(partyImageSeamProvider).pick = [&](QWidget*, QString, QString kind) -> QCoro::Task<std::optional<PartyImagePick>> {
    kinds << kind;
    co_return PartyImagePick{pngBytes, nextKey};
  };
  QStringList sent;
  // Records the kind and whether the bytes are those picked, then returns a fixed key, so the
  // stored value reveals whether a photo went through here.
  container->read(mediaStageSeamProvider).stage = [&](const QString&, const QByteArray& bytes, const QString& kind) {
    sent << kind + (bytes == pngBytes ? "|picked" : "|other");
    return QStringLiteral("biz/party_photo/sent.jpg");
  };
  // Looks through all the application's widgets, so the photo viewer is found wherever it is
  // parented.
  const auto shownNamed = [](const char* name) -> QWidget* {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
  };
  // Rebuilt rows replace the old ones once these are gone.
  const auto flush = [] {
    // Objects released with `deleteLater` may outlast `settle()`, so their deletion is sent
    // explicitly; until then a lookup by name could return a row already replaced. The second
    // round runs whatever the deletions queued.
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
  };
  // Clicks near the right end at mid-height, on the row's texts and away from the thumbnail. A
  // failed `ASSERT_TRUE` leaves only this lambda, not the test.
  const auto click = [&](QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 60, w->height() / 2));
    flush();
  };
  container->read(partyRepoProvider).createFieldDef("u1", "biz", "Cheque", "photo", true, 0, "wallet");

  QString id;
  {
    WalletFormScreen f(*container, std::nullopt, false);
    f.resize(420, 800);
    f.show();
    f.renderNow();
    flush();
    ASSERT_EQ(f.rowCount(), 1);
    EXPECT_FALSE(f.dirty());
    auto* state = f.findChild<QLabel*>("walletFieldPhotoState0");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->text(), "Tap to add photo");
    click(f.findChild<QWidget*>("walletFieldRow0"));  // the texts pick while empty
    EXPECT_EQ(kinds, QStringList{"party_photo"});
    EXPECT_TRUE(f.rowHasPhoto(0));
    EXPECT_TRUE(f.dirty());
    // Looked up again because the pick rebuilt the rows, so `state` may point to a deleted label.
    EXPECT_EQ(f.findChild<QLabel*>("walletFieldPhotoState0")->text(), "Photo");
    EXPECT_TRUE(f.findChild<QLabel*>("walletFieldPhotoPicked"));
    click(f.findChild<QWidget*>("walletFieldRow0"));  // and never replace a photo
    EXPECT_EQ(kinds.size(), 1);
    type(f, "provider", "HBL");
    f.save();
    settle();
    ASSERT_TRUE(f.savedId());
    id = *f.savedId();
  }
  auto fields = decodeWalletFields(stored(id).customFieldsJson());
  ASSERT_EQ(fields.size(), 1);
  EXPECT_EQ(fields[0].type, "photo");
  EXPECT_EQ(fields[0].value, "biz/party_photo/p1.jpg");
  EXPECT_TRUE(sent.isEmpty());  // a staged key is final

  {
    // The edit shows the stored photo; its thumbnail opens it, and Delete clears it.
    WalletFormScreen f(*container, id, false);
    f.resize(420, 800);
    f.show();
    settle();
    f.renderNow();
    flush();
    ASSERT_EQ(f.rowCount(), 1);
    EXPECT_TRUE(f.findChild<QWidget*>("walletFieldPhotoStored"));
    auto* thumb = f.findChild<QPushButton*>("walletFieldPhoto0");
    ASSERT_TRUE(thumb);
    thumb->click();
    // The viewer may take a while to appear, so this polls for up to 2000 ms instead of relying on
    // a fixed number of event rounds.
    ASSERT_TRUE(test::waitFor([&] { return shownNamed("viewerDelete") != nullptr; }, 2000));
    EXPECT_EQ(kinds.size(), 1);  // opened, not picked
    QWidget* del = shownNamed("viewerDelete");
    QTest::mouseClick(del, Qt::LeftButton, {}, del->rect().center());
    flush();
    EXPECT_FALSE(f.rowHasPhoto(0));
    EXPECT_EQ(f.findChild<QLabel*>("walletFieldPhotoState0")->text(), "Tap to add photo");
    // A thumbnail without a photo picks one: here a placeholder, sent again at Save.
    nextKey = "local://pending";
    // The photo was just deleted, so the same thumbnail that opened the viewer before now picks,
    // and the count goes from 1 to 2.
    f.findChild<QPushButton*>("walletFieldPhoto0")->click();
    flush();
    EXPECT_EQ(kinds.size(), 2);
    f.save();
    settle();
    ASSERT_TRUE(f.savedId());
  }
  // Closes any dialog still showing, so that none is left over for the tests that follow.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  EXPECT_EQ(sent, QStringList{"party_photo|picked"});
  fields = decodeWalletFields(stored(id).customFieldsJson());
  ASSERT_EQ(fields.size(), 1);
  // The row gets the key that staging returned, not the placeholder.
  EXPECT_EQ(fields[0].value, "biz/party_photo/sent.jpg");
}

TEST_F(WalletFormTest, TappingADetailRowFocusesItsField) {
  WalletFormScreen f(*container, std::nullopt, false);
  f.addField({"Card", "text", false});
  f.resize(420, 800);
  f.show();
  f.renderNow();
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  settle();
  // `hasFocus` is true only in the active window, and showing a form does not by itself guarantee
  // that it is active.
  QApplication::setActiveWindow(&f);
  auto* row = f.findChild<QWidget*>("walletFieldRow0");
  ASSERT_TRUE(row);
  // The click lands outside the text box, so the focus must come from the row's own handling.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));  // on the icon
  EXPECT_TRUE(f.rowEdit(0)->hasFocus());
}

// The chosen kind's name is drawn in the brand fill's own text colour, in both themes;
// the others in the ink.
TEST_F(WalletFormTest, TheChosenKindReadsOnItsBrandFill) {
  // The theme is set before the form is built, and the expected colours are read from `sky()`
  // under that same theme.
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    WalletFormScreen form(*container, std::nullopt, false);
    form.resize(390, 844);
    form.show();
    settle();
    form.renderNow();
    for (const char* kind : {"bank", "mobile_wallet", "other"}) {
      auto* pill = form.findChild<QPushButton*>(QStringLiteral("walletKind_") + QString::fromLatin1(kind));
      ASSERT_TRUE(pill) << kind;
      auto* name = pill->findChild<QLabel*>(QStringLiteral("walletKindName"));
      ASSERT_TRUE(name);
      // "bank" is checked on a new form, so it is the one expected in `onBrand`. The colour is
      // read by the label's own foreground role, whichever role that is.
      EXPECT_EQ(name->palette().color(name->foregroundRole()), pill->isChecked() ? sky().onBrand : sky().ink) << kind;
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

// A new choice of kind blends the two pills over 220 ms: the picked one from the plain
// card to the brand fill, the one left from the brand fill back to the card.
TEST_F(WalletFormTest, PickingAKindBlendsThePillsFills) {
  WalletFormScreen form(*container, std::nullopt, false);
  form.resize(390, 844);
  form.show();
  settle();
  form.renderNow();
  auto pill = [&](const char* kind) {
    return form.findChild<QPushButton*>(QStringLiteral("walletKind_") + QString::fromLatin1(kind));
  };
  // The pill publishes its current fill as a property, so a colour halfway through the blend can
  // be read without rendering.
  auto fill = [](QPushButton* p) { return p->property("kindFill").value<QColor>(); };
  ASSERT_TRUE(pill("bank") && pill("mobile_wallet"));
  EXPECT_EQ(fill(pill("bank")), sky().brand);
  EXPECT_EQ(fill(pill("mobile_wallet")), sky().card);
  EXPECT_FALSE(form.dirty());  // opened and left at once: nothing to discard
  // Animations are turned on for this test only. The destructor makes them instant again even when
  // an `ASSERT` returns early, so later tests are not slowed or left with half-finished blends.
  struct LiveBlend {
    LiveBlend() { AnimationSpeed::setInstant(false); }
    ~LiveBlend() { AnimationSpeed::setInstant(true); }
  } live;
  QTest::mouseClick(pill("mobile_wallet"), Qt::LeftButton);
  form.renderNow();
  for (const char* kind : {"bank", "mobile_wallet"}) {
    SCOPED_TRACE(kind);
    // Direct children only, so an animation belonging to a widget deeper in the pill is not taken
    // for the blend.
    auto* blend = pill(kind)->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(blend);
    EXPECT_EQ(blend->state(), QAbstractAnimation::Running);
    EXPECT_EQ(blend->duration(), 220);
    // The clock is moved by hand, so the test does not wait: at 110 of 220 ms the fill must be
    // neither end colour, and at 220 it must be exactly the target.
    blend->setCurrentTime(110);
    const QColor mid = fill(pill(kind));
    EXPECT_NE(mid, sky().brand);
    EXPECT_NE(mid, sky().card);
    blend->setCurrentTime(220);
  }
  EXPECT_EQ(fill(pill("mobile_wallet")), sky().brand);
  EXPECT_EQ(fill(pill("bank")), sky().card);
  auto* name = pill("mobile_wallet")->findChild<QLabel*>(QStringLiteral("walletKindName"));
  EXPECT_EQ(name->palette().color(name->foregroundRole()), sky().onBrand);
  EXPECT_TRUE(form.dirty());  // another kind is a change worth asking about
}

// Saves two pictures for each of the 12 looks, 24 in all. It checks only that each file has
// content; how the screens look is not compared with anything.
TEST_F(WalletFormTest, Pictures) {
  const QString id = bank("hbl", "Ali Traders");
  // `bank` sets only the name, so the details are added by SQL to give the edit form filled boxes
  // to show.
  db->connection().exec("UPDATE wallets SET provider_name = 'HBL', account_no = '0012345678', iban = 'PK36HABB0012345678' WHERE id = 'hbl'");
  eachLook([&](const QString& suffix, QSize size) {
    WalletFormScreen fresh(*container, std::nullopt, false);
    fresh.addField({"Card", "text", false});
    fresh.resize(size);
    fresh.show();
    settle();
    fresh.renderNow();
    EXPECT_GT(QFileInfo(test::savePng(&fresh, "wallet_form_new" + suffix)).size(), 0);
    WalletFormScreen edit(*container, id, false);
    edit.resize(size);
    edit.show();
    settle();
    edit.renderNow();
    EXPECT_GT(QFileInfo(test::savePng(&edit, "wallet_form_edit" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
