// The shell's note on changes not uploaded yet: hidden while everything is sent, the
// number of waiting changes once something waits, "Offline" while the last run found
// no network. Pictures in both themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/shell/sync_state_chip.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

bool waitFor(const std::function<bool()>& done) { return qirvane::test::sleepUntil(done); }

TEST(SyncStateChip, SaysWhatWaitsAndWhenTheNetworkIsAway) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/chip.sqlite"), QStringLiteral("chip"));
  auto status = std::make_shared<SyncStatusNotifier>();
  // The shared_ptr gets a deleter that does nothing, because db keeps ownership; a normal deleter
  // would free the database a second time. Locals are destroyed in reverse order, so the page and
  // its chip go first, then the container, then db.
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                               syncStatusProvider.overrideWithValue(status)});
  QWidget page;
  page.resize(236, 120);
  auto* l = new QVBoxLayout(&page);
  auto* chip = new SyncStateChip(container, &page);
  l->addWidget(chip);
  l->addStretch();
  page.show();
  // Runs several rounds because handling one event can post further ones, such as a relayout after
  // a text change.
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  settle();
  // isVisibleTo asks whether the chip itself is hidden within the page, whatever the state of the
  // window.
  EXPECT_FALSE(chip->isVisibleTo(&page));
  // Adds rows r0 and r1 straight to the table, without telling the chip, so the count of 2 has to
  // come from the database.
  for (int i = 0; i < 2; ++i)
    db->connection().run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('parties', ?, '{}')"),
                         QStringLiteral("r%1").arg(i));
  EXPECT_TRUE(waitFor([&] { return chip->isVisibleTo(&page); }));
  EXPECT_EQ(chip->text(), QStringLiteral("2 changes not uploaded yet"));
  // The two rows stay in place, so the offline text must still carry their count.
  status->set(SyncStatus{SyncStatus::Phase::waitingForNetwork, QStringLiteral("network")});
  settle();
  EXPECT_EQ(chip->text(), QStringLiteral("Offline \u00b7 2 changes not uploaded yet"));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    settle();
    test::savePng(&page, dark ? QStringLiteral("sync_state_chip_dark") : QStringLiteral("sync_state_chip_light"));
  }
  // The theme controller is shared by the whole process, so the dark theme from the last pass
  // would otherwise carry over into later tests.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  db->connection().run(QStringLiteral("DELETE FROM outbox"));
  status->set(SyncStatus{});
  EXPECT_TRUE(waitFor([&] { return !chip->isVisibleTo(&page); }));
}

}  // namespace
}  // namespace qirvane
