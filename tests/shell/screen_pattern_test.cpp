// The screen of "How to build a screen" (docs/ARCHITECTURE.md), built and driven as
// the router builds it, so the documented pattern stays a working one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/screen.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"
#include "db/tables/businesses.h"
#include "core/text/auto_text.h"
#include "features/common/kit/auto_text_delegate.h"
#include "features/common/kit/watched_list_model.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Maps each list of rows the query watch yields to its length, so one inserted business turns 0
// into 1.
const Provider<AsyncCell<int>> businessCountProvider{QStringLiteral("businessCountProvider"), [](Ref& ref) {
  return watchCell(ref, Phase1Queries(ref.watch(dbProvider)).watchBusinesses(),
                   [](const QList<db::Business>& rows) { return int(rows.size()); });
}};

// The listeners only store state and ask for a render. render() is the one place that writes the
// title, from state_ and the current strings, so a change of either kind keeps the other part
// right.
class BusinessesScreen : public Screen {
 public:
  BusinessesScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
    title_ = new AutoText(this);
    list_ = new QListView(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(list_, 1);
    // A view does not take ownership of its model or its delegate, so both are handed list_ to go
    // with it.
    list_->setModel(new WatchedListModel<db::Business>(
        Phase1Queries(container.read(dbProvider)).watchBusinesses(), [](const db::Business& b) { return b.id(); },
        [](const db::Business& b, int role) { return role == Qt::DisplayRole ? QVariant(b.name()) : QVariant(); },
        list_));
    list_->setItemDelegate(new AutoTextDelegate(list_));
    // While the cell has no value yet, valueOr(0) gives 0 and the title reads "(0)".
    container.listen(businessCountProvider, this, [this](AsyncCell<int>& cell) {
      state_.count = cell.value().valueOr(0);
      scheduleRender();
    }, /*fireImmediately=*/true);
    // The new strings are not kept here: render() reads them from the container again.
    container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
    scheduleRender();
  }
  AutoText* title() const { return title_; }
  QListView* list() const { return list_; }

 protected:
  void render() override {
    // The container is not owned. QPointer turns null once it is destroyed, so a render that comes
    // later returns here instead of reading it.
    if (!container_) return;
    const AppStrings& s = container_->read(stringsProvider);
    title_->setText(s[Txt::myBusinesses] + QStringLiteral(" (") + QString::number(state_.count) + QLatin1Char(')'));
  }

 private:
  struct State {
    int count = 0;
  } state_;
  QPointer<ProviderContainer> container_;
  AutoText* title_;
  QListView* list_;
};

TEST(ScreenPattern, TheDocumentedScreenFollowsItsDataAndLanguage) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/screen.sqlite"), QStringLiteral("screen"));
  test::MemoryLanguage language(AppLanguage::en);
  // The empty deleters leave ownership with db and language. Both are declared before the
  // container and so are destroyed after it.
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                               languageProvider.overrideWithValue(
                                   std::shared_ptr<LanguageNotifier>(&language.notifier(), [](LanguageNotifier*) {}))});
  registerScreen(container, QStringLiteral("BusinessesScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new BusinessesScreen(c, parent);
                 });
  QWidget window;
  window.resize(400, 300);
  setProviderContainer(&window, &container);
  auto* stack = new NavStack(&window);
  stack->resize(400, 300);
  AppRouter::instance().setView(stack);
  // The route table has no route of this screen: build it as the router would.
  const ScreenFactory* factory = container.read(screenRegistryProvider).screen(QStringLiteral("BusinessesScreen"));
  ASSERT_NE(factory, nullptr);
  // The match for "/" only fills the factory's first parameter, which the factory registered above
  // ignores.
  auto* screen = dynamic_cast<BusinessesScreen*>((*factory)(*resolveLocation(QStringLiteral("/")), container, stack));
  ASSERT_NE(screen, nullptr);
  stack->pushPage(screen, QStringLiteral("/businesses"));
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(screen->title()->text(), QStringLiteral("My businesses (0)"));

  // One row has to arrive twice: in the title through the provider, and in the list through the
  // model's own watch of the same query.
  db->connection().exec(QStringLiteral(
      "INSERT INTO businesses (id, created_at, updated_at, owner_id, name) VALUES ('b1', 0, 0, 'u', 'Madina Traders')"));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(screen->title()->text(), QStringLiteral("My businesses (1)"));
  EXPECT_EQ(screen->list()->model()->rowCount(), 1);

  // The count must outlive the switch, so the expected title has new words and the same "(1)".
  language.notifier().setValue(AppLanguage::ur);
  QCoreApplication::processEvents();
  EXPECT_EQ(screen->title()->text(), Strings::romanUrdu()[Txt::myBusinesses] + QStringLiteral(" (1)"));
  // The router outlives this test, while the stack is a child of the local window. The view is
  // taken away before that window is destroyed.
  AppRouter::instance().setView(nullptr);
}

}  // namespace
}  // namespace qirvane
