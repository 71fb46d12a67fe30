#pragma once
// What the road tests share: a device (the app in a process of its own, over the folders
// the parent named, driven through its widgets) and the parent's side (the local backend
// on a loopback port with its first owner, the device processes, the rows of a device's
// database in their wire form).
//
// A device is the test program started again with the road's device test (a disabled
// test named in `RoadTest::deviceTest`) and the phase in the environment.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/backend/http_backend_client.h"
#include "core/platform/plugin_registry.h"
#include "entry/app_runner.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"

namespace qirvane {
class AppDb;
class ProviderContainer;
}  // namespace qirvane

namespace qirvane::test {

inline constexpr char kHomeVar[] = "QIRVANE_ROAD_HOME";
inline constexpr char kPhaseVar[] = "QIRVANE_ROAD_PHASE";
inline constexpr char kDeviceVar[] = "QIRVANE_ROAD_DEVICE";

// The shop's first owner, made with the backend program's create-owner command.
extern const QString kEmail;
extern const QString kPassword;

// Turns the event loop until `done` holds or ms pass.
bool until(const std::function<bool()>& done, int ms = 30000);

// A line the parent process reads from a device's standard output.
void tell(const QString& what);

// ---------------------------------------------------------------------------------
// One device: the app in this process over the folders the parent named. Its pictures
// are saved as "<prefix>_<device>_<step>".
class RoadDevice {
 public:
  RoadDevice(const QString& home, const QString& name, const QString& prefix = QStringLiteral("main_road"));
  ~RoadDevice();
  bool hasBackend() const { return client_ != nullptr; }
  HttpBackendClient* client() { return client_.get(); }

  void start();
  // The page the app shows once it has left the splash and every page in `passing`.
  QString landing(const QStringList& passing = {}, int ms = 60000);
  // A shown widget by name: on the page, or on a dialog or sheet over it.
  template <typename W = QWidget>
  W* find(const QString& name) {
    for (W* w : window_.findChildren<W*>(name))
      if (w->isVisibleTo(&window_) && w->window()->isVisible()) return w;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top == &window_ || !top->isVisible()) continue;
      if (auto* self = qobject_cast<W*>(top); self && (name.isEmpty() || top->objectName() == name)) return self;
      for (W* w : top->findChildren<W*>(name))
        if (w->isVisibleTo(top)) return w;
    }
    return nullptr;
  }
  // The one shown widget of a class (cards that carry no name of their own).
  template <typename W>
  W* findOf() {
    for (W* w : window_.findChildren<W*>())
      if (w->isVisibleTo(&window_)) return w;
    return nullptr;
  }
  // A click in the middle of any widget (rows and cards that are not buttons).
  void tap(const QString& name);
  // Clicks a door of the home's door cards where it is drawn.
  void openDoor(const QString& id);
  // Clicks into a field and types, as a person does.
  void type(const QString& field, const QString& text);
  void click(const QString& button);
  // Lets the screen finish what the last input started (rebuilt rows replace old ones).
  static void settle();
  // settle(), and the reads off the UI thread delivered with what they set off: the
  // screen as it stays until the next input.
  static void idle();
  QString textOf(const QString& name);
  // Saves the window as it stands (1280x800) for review.
  void shot(const QString& step);
  AppDb& db();
  ProviderContainer& container();
  bool hasScreen(const QString& id);
  qint64 waiting();
  qint64 count(const QString& sql);
  QString text(const QString& sql);
  // What still waits, for a failure message.
  std::string waitingRows();
  // Waits until the device has handed every change to the backend.
  bool synced(int ms = 60000);
  // A sync run awaited to its end (the one under way, or a new one): true when it ended
  // without errors, so that what the backend held when it started has arrived.
  bool pulled(int ms = 60000);
  // The sign-in page filled and sent (the first owner unless another login is named).
  void signIn(const QString& login = kEmail, const QString& password = kPassword);
  QWidget& window() { return window_; }

 private:
  QString home_;
  QString name_;
  QString prefix_;
  QWidget window_;
  std::unique_ptr<HttpBackendClient> client_;
  PluginRegistry plugins_;
  std::unique_ptr<AppRunner> runner_;
};

// The body of a road's device test: in a device process (the parent set the home) the
// device over that home, its pictures under `prefix`, and the step of the road the
// phase names; a line "done" for the parent once the step passed. In the test
// program's own run (no home) the test is skipped.
using RoadPhases = std::vector<std::pair<const char*, std::function<void(RoadDevice&)>>>;
void runRoadDevice(const QString& prefix, const RoadPhases& phases);

// The create-business page filled with the shop's name and numbers and sent; the home
// shows the shop.
void createShop(RoadDevice& d, const QString& shop);
// A customer added from the customer list. The offer of an app login is declined, or
// taken: then it ends on the sheet that shows the new login.
void addCustomer(RoadDevice& d, const QString& name, const QString& phone, bool appLogin = false);
// A khata of one line sold on credit to the shop's only customer, from the khata board;
// ends on the new khata's ledger.
void addCreditKhata(RoadDevice& d, const QString& customer, const QString& item, const QString& qty, const QString& rate);

// Tells the parent the last write shows ("shown") and waits for the parent's SIGKILL;
// a device still running two minutes later fails.
void waitToBeKilled();

// The document the last action made, saved from its "ready" dialog with "Download"
// under `path`: the dialog's picture under `readyPng` and, when `saveDialogPng` is
// given, the save dialog's, empty and then filled ("_filled").
void downloadReadyDocument(RoadDevice& d, const QString& path, const QString& readyPng, const QString& saveDialogPng = {});

// The login the credential sheet shows, kept in a file for the device that signs in
// with it, and read back there (user name, then password).
void keepShownLogin(RoadDevice& d, const QString& file);
QStringList keptLogin(const QString& file);

// ---------------------------------------------------------------------------------
// The parent: the backend, the device processes and the checks across them.
class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override;

  struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString output;
    bool done() const { return output.contains(QStringLiteral("ROAD:done")); }
  };

  // Starts a device phase; `killOn` ends the process with SIGKILL when it tells that line.
  Run device(const QString& name, const QString& phase, const QString& killOn = {});
  // Starts a device phase and returns at once, for devices that run side by side.
  std::unique_ptr<QProcess> launch(const QString& name, const QString& phase);

  // What a device found missing or odd on the road, for the log.
  static void printNotes(const Run& run);

  // The first account's database of a device.
  std::unique_ptr<AppDb> databaseOf(const QString& name);

  // The rows of a business's tables both devices must hold alike, in their wire form.
  static QStringList rowsOf(AppDb& db, const QString& table);

  // The device test this road starts.
  QString deviceTest = QStringLiteral("MainRoadDevice.DISABLED_Run");
  QTemporaryDir dir;
  QString backendFile;
  std::unique_ptr<localbackend::BackendStore> store;
  std::unique_ptr<localbackend::BackendServer> server;
};

}  // namespace qirvane::test
