/*
 * Drives a PluginRegistry from the caller's side: the tests call methods and emit events on named
 * channels and check what comes back. The fixture registers an echo plugin with synchronous
 * handlers and a launcher that answers after a timer. Failing calls go through failureCode, which
 * awaits the task and returns the code of the AppError it threw, while successful ones are awaited
 * directly. Facades work on a registry passed to them or, when built without one, on the
 * process-wide instance, which one test sets and clears itself.
 */
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "core/platform/channels.h"
#include "core/platform/facades.h"
#include "core/platform/plugin_registry.h"
#include "platform/plugin_test_util.h"
#include "support/await.h"

namespace qirvane {
namespace {

using test::await;
using test::failureCode;

// Answers after a real turn of the event loop, so a caller is suspended meanwhile.
QCoro::Task<QVariant> answerLater(QVariant value) {
  // Both the timer and the by-value argument live in the coroutine frame, so they survive the
  // suspension at co_await.
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(5);
  co_await timer;
  co_return value;
}

class PluginChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& echo = registry.registrarFor(QStringLiteral("EchoPlugin"))->channel(QStringLiteral("test/echo"));
    // Three handlers throw in different ways: a std::exception, a plain int that is no exception
    // object, and an ArgumentError, which the table below expects as "bad_arguments" and not as
    // "plugin_failed".
    echo.onSync(QStringLiteral("upper"),
                [](const QVariantMap& a) -> QVariant { return pluginargs::string(a, "text").toUpper(); })
        .onSync(QStringLiteral("twice"), [](const QVariantMap& a) -> QVariant { return pluginargs::integer(a, "n") * 2; })
        .onSync(QStringLiteral("crash"), [](const QVariantMap&) -> QVariant { throw std::runtime_error("boom"); })
        .onSync(QStringLiteral("oddThrow"), [](const QVariantMap&) -> QVariant { throw 42; })
        .onSync(QStringLiteral("precondition"), [](const QVariantMap&) -> QVariant { throw ArgumentError(QStringLiteral("bad")); });
    // A fake URL launcher that remembers what it was asked to open.
    registry.registrarFor(QStringLiteral("UrlLauncherPlugin"))
        ->channel(channels::urlLauncher())
        .on(QStringLiteral("launch"), [this](QVariantMap a) {
          // The URL is noted before the delayed answer starts, so the list shows that the call
          // arrived, separately from its result.
          launched.append(a.value(QStringLiteral("url")).toString());
          return answerLater(true);
        });
  }

  PluginRegistry registry;
  QStringList launched;
};

TEST_F(PluginChannelTest, BrokenCallsFailWithTheirCodes) {
  struct Case {
    const char* channel;
    const char* method;
    QVariant args;
    const char* code;
  };
  // Types are strict: the string "7" is no integer, and the largest quint64 does not fit a signed
  // 64-bit value. The last row is the control, a good call that must give "none".
  const Case cases[] = {
      {"test/nothing", "upper", QVariantMap{{"text", "a"}}, "unknown_channel"},
      {"test/echo", "lower", QVariantMap{{"text", "a"}}, "unknown_method"},
      {"test/echo", "upper", QVariant(QStringLiteral("not a map")), "bad_arguments"},
      {"test/echo", "upper", QVariantMap{}, "bad_arguments"},
      {"test/echo", "upper", QVariantMap{{"text", 5}}, "bad_arguments"},
      {"test/echo", "twice", QVariantMap{{"n", "7"}}, "bad_arguments"},
      {"test/echo", "twice", QVariantMap{{"n", QVariant::fromValue(std::numeric_limits<quint64>::max())}}, "bad_arguments"},
      {"test/echo", "precondition", QVariantMap{}, "bad_arguments"},
      {"test/echo", "crash", QVariantMap{}, "plugin_failed"},
      {"test/echo", "oddThrow", QVariantMap{}, "plugin_failed"},
      {"test/echo", "upper", QVariantMap{{"text", "ok"}}, "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureCode(registry.call(QString::fromLatin1(c.channel), QString::fromLatin1(c.method), c.args)),
              QString::fromLatin1(c.code))
        << c.channel << "." << c.method;
  }
  EXPECT_EQ(await(registry.call(QStringLiteral("test/echo"), QStringLiteral("twice"), QVariantMap{{"n", 21}})).toInt(), 42);
}

TEST_F(PluginChannelTest, FacadeCallOutlivesTheFacadeObject) {
  // The facade is a temporary gone before the plugin answers.
  auto task = UrlLauncher(&registry).launch(QUrl(QStringLiteral("tel:+923001234567")));
  // The launcher answers about 5 ms later, so the task resumes when the facade is already
  // destroyed and must not depend on it.
  EXPECT_TRUE(await(std::move(task)));
  EXPECT_EQ(launched, QStringList{QStringLiteral("tel:+923001234567")});
}

TEST_F(PluginChannelTest, MissingRegistryOrChannelIsReportedNotCrashed) {
  PluginRegistry::setInstance(nullptr);
  EXPECT_EQ(failureCode(UrlLauncher().launch(QUrl(QStringLiteral("https://example.com")))), QStringLiteral("unavailable"));
  // A facade whose plugin was never registered.
  EXPECT_EQ(failureCode(Clipboard(&registry).text()), QStringLiteral("unknown_channel"));
  PluginRegistry::setInstance(&registry);
  EXPECT_EQ(await(UrlLauncher().launch(QUrl(QStringLiteral("https://example.com")))), true);
  // The instance pointer is global while the registry dies with the fixture, so leaving it set
  // would hand later tests a dangling pointer.
  PluginRegistry::setInstance(nullptr);
}

TEST_F(PluginChannelTest, EventsReachListenersWhileTheirContextLives) {
  QStringList received;
  // Held by a raw pointer because the test itself ends its life between two events.
  auto* context = new QObject;
  DragAndDrop(&registry).onFilesDropped(context, [&](const QStringList& files) { received += files; });
  registry.emitEvent(channels::dragAndDrop(), QStringLiteral("files"), QStringList{QStringLiteral("/tmp/a.csv")});
  registry.emitEvent(channels::dragAndDrop(), QStringLiteral("other"), QStringList{QStringLiteral("/tmp/b.csv")});
  registry.emitEvent(channels::connectivity(), QStringLiteral("files"), QStringList{QStringLiteral("/tmp/c.csv")});
  delete context;
  registry.emitEvent(channels::dragAndDrop(), QStringLiteral("files"), QStringList{QStringLiteral("/tmp/d.csv")});
  // Only a.csv passes: b.csv has another event name, c.csv another channel, and d.csv comes after
  // the context was deleted.
  EXPECT_EQ(received, QStringList{QStringLiteral("/tmp/a.csv")});
}

TEST_F(PluginChannelTest, RegistrarsKeepFirstRequestOrder) {
  registry.registrarFor(QStringLiteral("EchoPlugin"));  // asked again: same place
  EXPECT_EQ(registry.registeredKeys(), (QStringList{QStringLiteral("EchoPlugin"), QStringLiteral("UrlLauncherPlugin")}));
}

}  // namespace
}  // namespace qirvane
