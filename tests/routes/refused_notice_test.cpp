// While a change the backend refused waits to be looked at, the window never reads as
// all sent: the shell's chip and the home's banner count the refusals in the user's
// language and open the pending uploads; once each is sent again they stop speaking
// of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/text/auto_text.h"
#include "features/home/outbox_warning_banner.h"
#include "features/shell/sync_state_chip.h"
#include "route_fixture.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::runUntil;
using test::settle;

class RefusedNotice : public test::RouteFixture {
 protected:
  template <class T>
  T* shown() {
    for (T* w : window->findChildren<T*>())
      if (w->isVisible()) return w;
    return nullptr;
  }
  void refuse(const QString& row) {
    run(u"INSERT INTO sync_refusals (table_name, row_id, payload_json, error, kind, refused_at) "
        "VALUES ('parties', '%1', '{\"name\":\"Zara\"}', 'denied', 'rls', 0)"_s.arg(row));
  }
};

TEST_F(RefusedNotice, TheChipAndTheBannerCountTheRefusalsUntilEachIsSentAgain) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  run(u"DELETE FROM outbox"_s);
  ASSERT_TRUE(runUntil([&] { return !shown<SyncStateChip>(); }));
  EXPECT_FALSE(shown<OutboxWarningBanner>());

  struct Case {
    AppLanguage language;
    int refusals;
  };
  for (const Case c : {Case{AppLanguage::en, 1}, Case{AppLanguage::en, 2}, Case{AppLanguage::ur, 2}, Case{AppLanguage::hi, 1}}) {
    SCOPED_TRACE(appLanguageName(c.language).toStdString() + " " + std::to_string(c.refusals));
    run(u"DELETE FROM sync_refusals"_s);
    for (int i = 0; i < c.refusals; ++i) refuse(u"p-refused-%1"_s.arg(i));
    container->read(languageProvider).setValue(c.language);
    const Strings& s = stringsFor(c.language);
    const QString words = fill(s[c.refusals == 1 ? Txt::nChangesRefusedOne : Txt::nChangesRefused],
                               {{u"{n}"_s, QString::number(c.refusals)}});
    ASSERT_TRUE(runUntil([&] {
      SyncStateChip* chip = shown<SyncStateChip>();
      OutboxWarningBanner* banner = shown<OutboxWarningBanner>();
      // The language itself is a change of the user's that waits to go up beside them.
      return chip && chip->text().split(u" \u00b7 "_s).contains(words) && banner && banner->titleText() == words;
    })) << "the chip and the banner do not both say " << words.toStdString() << "; the chip says "
        << (shown<SyncStateChip>() ? shown<SyncStateChip>()->text().toStdString() : "nothing") << ", the banner "
        << (shown<OutboxWarningBanner>() ? shown<OutboxWarningBanner>()->titleText().toStdString() : "nothing");
    EXPECT_FALSE(shown<SyncStateChip>()->text().contains(s[Txt::syncedJustNow]));
    test::savePng(window.get(), u"refused_notice_%1_%2"_s.arg(appLanguageName(c.language)).arg(c.refusals));
  }
  container->read(languageProvider).setValue(AppLanguage::en);
  settle();

  // A click on either opens the refusals rather than uploading again.
  for (const bool chip : {true, false}) {
    SCOPED_TRACE(chip ? "chip" : "banner");
    while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();
    settle();
    QWidget* w = chip ? static_cast<QWidget*>(shown<SyncStateChip>()) : shown<OutboxWarningBanner>();
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
    EXPECT_EQ(AppRouter::instance().currentLocation(), u"/more/pending-uploads"_s);
  }
  while (AppRouter::instance().locations().size() > 1) AppRouter::instance().pop();

  // Sent again, one by one: the count follows, and with none left both are gone.
  run(u"UPDATE sync_refusals SET retried_at = 1 WHERE row_id = 'p-refused-0'"_s);
  const QString one = fill(stringsFor(AppLanguage::en)[Txt::nChangesRefusedOne], {{u"{n}"_s, u"1"_s}});
  ASSERT_TRUE(runUntil([&] { return shown<SyncStateChip>() && shown<SyncStateChip>()->text().split(u" \u00b7 "_s).contains(one); }));
  run(u"UPDATE sync_refusals SET retried_at = 1"_s);
  run(u"DELETE FROM outbox"_s);
  ASSERT_TRUE(runUntil([&] { return !shown<SyncStateChip>() && !shown<OutboxWarningBanner>(); }));
}

}  // namespace
}  // namespace qirvane
