// The road tests' shared device and parent sides (see road_support.h).
#include "road_support.h"

#include <algorithm>

#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QListView>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

#include "core/account/account_store.h"
#include "core/account/token_store.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_catalogue.h"
#include "core/sync/sync_providers.h"
#include "core/util/payload.h"
#include "features/home/home_group_card.h"
#include "host_plugins.h"
#include "support/await.h"
#include "support/background_reads.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane::test {

// The parent hands this login to create-owner in SetUp, and signIn uses it by default in the
// device process. Both sides run the same test binary, so they agree without passing it through
// the environment.
const QString kEmail = QStringLiteral("owner@shop.test");
const QString kPassword = QStringLiteral("first-owner-pass");

// Turns the event loop until `done` holds; bounded only against a hang, or by `ms` when
// a step asks for longer.
bool until(const std::function<bool()>& done, int ms) {
  return qirvane::test::sleepUntil(done, ms);
}

// A line the parent process reads from a device's standard output.
void tell(const QString& what) {
  // The flush matters because standard output is a pipe here and would be buffered: a device about
  // to be killed in waitToBeKilled would lose the line, and the parent would never see its cue.
  std::fprintf(stdout, "ROAD:%s\n", qPrintable(what));
  std::fflush(stdout);
}

// Takes its orders from the environment that RoadTest::launch fills. The home is checked before a
// RoadDevice exists, because the constructor redirects HOME and replaces process-wide stores,
// which the test program's own run must not suffer.
void runRoadDevice(const QString& prefix, const RoadPhases& phases) {
  const QString home = qEnvironmentVariable(kHomeVar);
  const QString phase = qEnvironmentVariable(kPhaseVar);
  if (home.isEmpty()) GTEST_SKIP() << "started by its road's test only";
  RoadDevice d(home, qEnvironmentVariable(kDeviceVar), prefix);
  ASSERT_TRUE(d.hasBackend());
  const auto it = std::find_if(phases.begin(), phases.end(), [&](const auto& p) { return phase == QLatin1String(p.first); });
  if (it == phases.end()) FAIL() << "unknown phase " << phase.toStdString();
  it->second(d);
  // A failed ASSERT in a helper returns only from that helper, so the phase can come back normally
  // after a failure. The line that Run::done() looks for is therefore sent only when no check of
  // the test has failed.
  if (!::testing::Test::HasFailure()) tell(QStringLiteral("done"));
}

// ---------------------------------------------------------------------------------
RoadDevice::RoadDevice(const QString& home, const QString& name, const QString& prefix) : home_(home), name_(name), prefix_(prefix) {
  // Each phase is a new process, and launch gives the same device name the same home, so a later
  // phase finds the files an earlier one left. The XDG variables must point here before the app
  // runner is made below.
  for (const char* sub : {"config", "data", "cache", "state"}) QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
  qputenv("XDG_STATE_HOME", (home + QStringLiteral("/state")).toUtf8());
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(home + QStringLiteral("/tokens.json")));
  // The backend the environment names, as the program's entry point installs it.
  auto settings = BackendSettings::load(QString());
  // Without settings client_ stays null, hasBackend() answers false and runRoadDevice stops at its
  // assertion before any phase runs.
  if (settings) {
    settings->sessionFile = home + QStringLiteral("/backend-session.json");
    client_ = std::make_unique<HttpBackendClient>(*settings);
    // Only a raw pointer is handed over; client_ keeps the ownership, so the destructor has to
    // withdraw the pointer before the members go.
    setBackendClient(client_.get());
  }
  // The desktop's file dialog, as the program registers it: "Download" asks where to save.
  FileSelectorPlugin::registerWith(plugins_.registrarFor(QStringLiteral("FileSelectorPlugin")), HostEnvironment{});
  PluginRegistry::setInstance(&plugins_);
  window_.resize(1280, 800);
  auto* l = new QVBoxLayout(&window_);
  l->setContentsMargins(0, 0, 0, 0);
  AppRunner::setBackgroundSync(true);
  // Each device syncs in the background, as the program does.
  runner_ = std::make_unique<AppRunner>([this](QWidget* w) {
    if (w) window_.layout()->addWidget(w);
  });
  window_.show();
}
RoadDevice::~RoadDevice() {
  // The runner goes first, while the client, the plugins and the window it works with still exist.
  // The global pointers are cleared next, since client_ and plugins_ are destroyed only after this
  // body ends.
  runner_.reset();
  setBackendClient(nullptr);
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(nullptr);
  PluginRegistry::setInstance(nullptr);
}
void RoadDevice::start() { await(runner_->start()); }

// Returns the last location read, even when the time runs out, so callers must compare the result.
// With `passing` holding "/create-business", that page keeps the wait going and "/" ends it; a
// page that never changes comes back as "/create-business".
QString RoadDevice::landing(const QStringList& passing, int ms) {
  QString at;
  until(
      [&] {
        NavStack* stack = AppRouter::instance().view();
        // Waiting for boot() as well makes landing() the point after which db() and container()
        // may be used, as both dereference it unchecked.
        if (!stack || !stack->top() || !runner_->boot()) return false;
        at = AppRouter::instance().currentLocation();
        return !at.isEmpty() && at != QStringLiteral("/splash") && !passing.contains(at);
      },
      ms);
  return at;
}
// Waits up to ten seconds for the widget, unlike click(), which looks once.
void RoadDevice::tap(const QString& name) {
  QWidget* w = nullptr;
  ASSERT_TRUE(until([&] { return (w = find(name)) != nullptr; }, 10000)) << name.toStdString();
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  settle();
}
// The doors are areas of a card and not widgets, so find() cannot reach them. First the visible
// card that lists the id is sought, with the door's index in it; then the card is asked point by
// point where that index lies.
void RoadDevice::openDoor(const QString& id) {
  HomeGroupCard* card = nullptr;
  int index = -1;
  until(
      [&] {
        for (HomeGroupCard* c : window_.findChildren<HomeGroupCard*>()) {
          if (!c->isVisibleTo(&window_)) continue;
          for (int i = 0; i < c->shownDoors().size(); ++i)
            if (c->shownDoors()[i].id == id) {
              card = c;
              index = i;
            }
        }
        return card != nullptr;
      },
      10000);
  ASSERT_NE(card, nullptr) << id.toStdString();
  // Probes the card on a grid of 3 pixels and clicks the mean of the points that hit the door. A
  // door covering x 0 to 8 and y 0 to 5 is hit at x 0, 3, 6 and y 0, 3: six hits, sum (18, 9), so
  // the click lands on (3, 2) after rounding.
  QPoint sum;
  int hits = 0;
  for (int y = 0; y < card->height(); y += 3)
    for (int x = 0; x < card->width(); x += 3)
      if (card->doorAt(QPoint(x, y)) == index) {
        sum += QPoint(x, y);
        ++hits;
      }
  // Also guards the division below: a door that no grid point touches would leave hits at 0.
  ASSERT_GT(hits, 0) << id.toStdString();
  QTest::mouseClick(card, Qt::LeftButton, {}, sum / hits);
  settle();
}
// Serves both kinds of text field under one name. The line edit is looked for first, and the reply
// box only when there is none, so at most one of the two pointers is set.
void RoadDevice::type(const QString& field, const QString& text) {
  QLineEdit* e = nullptr;
  QPlainTextEdit* box = nullptr;  // a reply box of several lines
  // A field rebuilt by the last input shows again on a later turn.
  until([&] { return (e = find<QLineEdit>(field)) != nullptr || (box = find<QPlainTextEdit>(field)) != nullptr; }, 10000);
  if (box) {
    // The QPointer turns null when the box is deleted during processEvents(), so the assertion in
    // the loop stops the typing before a key goes to a dead widget.
    const QPointer<QPlainTextEdit> typing = box;
    // A plain text edit is a scroll area and takes its mouse input on the viewport, so the click
    // goes there and not to the box itself.
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    box->selectAll();
    for (const QChar c : text) {
      QTest::keyClicks(typing, QString(c));
      QApplication::processEvents();
      ASSERT_TRUE(typing) << field.toStdString() << ": the box was made again while typed in";
    }
    EXPECT_EQ(typing->toPlainText(), text) << field.toStdString();
    return;
  }
  ASSERT_NE(e, nullptr) << field.toStdString();
  // A box the screen takes away while it is typed in loses what a person types next.
  const QPointer<QLineEdit> typing = e;
  QTest::mouseClick(e, Qt::LeftButton);
  // With the old content selected, the first key replaces it, so the field ends up with the new
  // text alone and not with both.
  e->selectAll();
  // Key by key, with the screen catching up in between as it does for a person.
  for (const QChar c : text) {
    QTest::keyClicks(typing, QString(c));
    QApplication::processEvents();
    ASSERT_TRUE(typing) << field.toStdString() << ": the box was made again while typed in";
  }
  // Fails when the field reshaped or refused a key, for instance through a validator. EXPECT lets
  // the step go on, but the recorded failure still keeps "done" from being told.
  EXPECT_EQ(typing->text(), text) << field.toStdString();
}
// Looks the button up once without waiting, so a caller must first wait until it shows. The
// enabled check is needed because Qt drops a click on a disabled button silently, and the failure
// would surface only in some later step.
void RoadDevice::click(const QString& button) {
  auto* b = find<QAbstractButton>(button);
  ASSERT_NE(b, nullptr) << button.toStdString();
  ASSERT_TRUE(b->isEnabled()) << button.toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
  settle();
}
// The first pass runs the handlers of the last input, which may call deleteLater(). Plain
// processEvents() can leave such deletions pending, so they are sent explicitly; the second pass
// handles what the deletions posted, such as new layouts.
void RoadDevice::settle() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}
void RoadDevice::idle() {
  settle();
  settleBackgroundReads();
  settle();
}
// Reads the Qt property "text", so labels, buttons and line edits all work. A missing widget and
// an empty text both give an empty string; a wait for non-empty text therefore covers both.
QString RoadDevice::textOf(const QString& name) {
  QWidget* w = find(name);
  return w ? w->property("text").toString() : QString();
}
void RoadDevice::shot(const QString& step) {
  QApplication::processEvents();
  // For prefix "main_road", device "a" and step "05_home" the name is "main_road_a_05_home". The
  // parent learns the resulting path from the "png" line.
  const QString path = savePng(&window_, QStringLiteral("%1_%2_%3").arg(prefix_, name_, step));
  tell(QStringLiteral("png ") + path);
}
// Valid only once the runner has booted; boot() is not checked here. The query helpers below share
// this precondition, while synced() and pulled() test it themselves.
AppDb& RoadDevice::db() { return runner_->boot()->db(); }
ProviderContainer& RoadDevice::container() { return runner_->boot()->container(); }
bool RoadDevice::hasScreen(const QString& id) { return runner_->boot()->container().read(screenRegistryProvider).hasScreen(id); }
qint64 RoadDevice::waiting() { return query::scalar<qint64>(db().connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")); }
qint64 RoadDevice::count(const QString& sql) { return query::scalar<qint64>(db().connection(), sql); }
QString RoadDevice::text(const QString& sql) { return query::scalarOpt<QString>(db().connection(), sql).value_or(QString()); }
std::string RoadDevice::waitingRows() {
  // group_concat gives NULL over an empty outbox, so the optional form of the query is used and
  // NULL becomes an empty string.
  return query::scalarOpt<QString>(
             db().connection(), QStringLiteral("SELECT group_concat(table_name || ' ' || row_id || ' ' || payload_json, '; ') FROM outbox"))
      .value_or(QString())
      .toStdString();
}
// An outbox that has not been filled yet also counts as empty, so the change must already be in
// the database when this is called. boot() is tested first because waiting() relies on it.
bool RoadDevice::synced(int ms) {
  return until([&] { return runner_->boot() && waiting() == 0; }, ms);
}
bool RoadDevice::pulled(int ms) {
  // Before boot there is no container to ask, and the container may hold no engine; both cases
  // give false without a sync run.
  SyncEngine* engine = runner_->boot() ? container().read(syncEngineProvider).engine.get() : nullptr;
  return engine && await(engine->syncNow(), ms).ok();
}
void RoadDevice::signIn(const QString& login, const QString& password) {
  type(QStringLiteral("loginIdentifier"), login);
  type(QStringLiteral("loginPassword"), password);
  shot(QStringLiteral("02_login_filled"));
  // Does not wait for the answer: the caller follows with landing() to learn which page the
  // sign-in led to.
  click(QStringLiteral("loginSignIn"));
}

// ---------------------------------------------------------------------------------
void createShop(RoadDevice& d, const QString& shop) {
  d.type(QStringLiteral("bizName"), shop);
  d.type(QStringLiteral("bizAddress"), QStringLiteral("Shop 4, Main Bazaar, Lahore"));
  d.type(QStringLiteral("bizWhatsapp"), QStringLiteral("03001234567"));
  d.type(QStringLiteral("bizPhone1"), QStringLiteral("03001234567"));
  d.shot(QStringLiteral("04_create_business_filled"));
  d.click(QStringLiteral("createBusinessButton"));
  const QString home = d.landing({QStringLiteral("/create-business")});
  // The picture is taken before the assertion, which would return at once and leave nothing to
  // show where the app stopped.
  if (home != QStringLiteral("/")) d.shot(QStringLiteral("04_create_business_stuck"));
  ASSERT_EQ(home, QStringLiteral("/"));
  // The route can change before the home has read the shop's name, so the label is awaited on its
  // own before the picture.
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("homeBusinessName")).contains(shop); }))
      << d.textOf(QStringLiteral("homeBusinessName")).toStdString();
  d.shot(QStringLiteral("05_home"));
}

void addCustomer(RoadDevice& d, const QString& name, const QString& phone, bool appLogin) {
  d.click(QStringLiteral("navCustomers"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("custAddParty")) != nullptr; }));
  d.shot(QStringLiteral("06_customers_empty"));
  d.click(QStringLiteral("custAddParty"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("partyField_name")) != nullptr; }));
  d.type(QStringLiteral("partyField_name"), name);
  d.type(QStringLiteral("partyField_phone0"), phone);
  d.shot(QStringLiteral("07_customer_form"));
  d.click(QStringLiteral("partyFormSave"));
  // Waits for the row in the local database, not for the backend. The count must be exactly 1, so
  // the name has to be new on this device.
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM parties WHERE name = '%1'").arg(name)) == 1; }));
  // A new customer with a phone is offered an app login.
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("confirmNo")) != nullptr; }));
  // The accepted offer ends here with the credential sheet still open, because keepShownLogin
  // reads the user name and password from that sheet.
  if (appLogin) {
    d.click(QStringLiteral("confirmYes"));
    ASSERT_TRUE(until([&] { return !d.textOf(QStringLiteral("credentialValue_password")).isEmpty(); }));
    return;
  }
  d.click(QStringLiteral("confirmNo"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("partyFormSave")) == nullptr; }));
  // The list reads its rows off the UI thread: the picture waits for the new row to show.
  ASSERT_TRUE(until([&] {
    for (QListView* list : d.window().findChildren<QListView*>())
      if (list->isVisibleTo(&d.window()) && list->model() && list->model()->rowCount() > 0) return true;
    return false;
  })) << "the customer list shows " << name.toStdString();
  RoadDevice::idle();
  d.shot(QStringLiteral("08_customer_added"));
}

void waitToBeKilled() {
  tell(QStringLiteral("shown"));
  // The condition never holds, so the wait only keeps the event loop turning, and background work
  // with it, until the SIGKILL arrives. RoadTest::device sends it when called with `killOn` set to
  // "shown"; such a run never tells "done".
  until([] { return false; }, 120000);
  FAIL() << "not killed";
}

void downloadReadyDocument(RoadDevice& d, const QString& path, const QString& readyPng, const QString& saveDialogPng) {
  QDialog* ready = nullptr;
  ASSERT_TRUE(until([&] {
    // The dialog is recognised by the end of its class name, so a namespace in front of
    // "DocReadyDialog" does not matter and its type need not be included here.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()).endsWith(QStringLiteral("DocReadyDialog")))
        ready = qobject_cast<QDialog*>(w);
    return ready != nullptr;
  })) << readyPng.toStdString();
  savePng(ready, readyPng);
  const QList<QAbstractButton*> choices = ready->findChildren<QAbstractButton*>();
  // The choice is made by position: findChildren lists direct children in the order they were
  // added, so the dialog must keep "Download" as its first button.
  ASSERT_FALSE(choices.isEmpty());
  QTest::mouseClick(choices.first(), Qt::LeftButton);  // "Download"
  QLineEdit* fileName = nullptr;
  ASSERT_TRUE(until([&] { return (fileName = d.find<QLineEdit>(QStringLiteral("fileNameEdit"))) != nullptr; }));
  if (!saveDialogPng.isEmpty()) savePng(fileName->window(), saveDialogPng);
  fileName->setFocus();
  // Selecting the suggested name lets the typed path replace it instead of being added to it.
  fileName->selectAll();
  QTest::keyClicks(fileName, path);
  RoadDevice::settle();
  if (!saveDialogPng.isEmpty()) savePng(fileName->window(), saveDialogPng + QStringLiteral("_filled"));
  QPushButton* save = nullptr;
  for (QDialogButtonBox* box : fileName->window()->findChildren<QDialogButtonBox*>())
    if (!box->buttons().isEmpty()) save = qobject_cast<QPushButton*>(box->buttons().first());
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  // The size is 0 both for a file that does not exist and for one still empty, so this waits for
  // real content. A file already at `path` would pass at once, so the path must be a fresh one.
  ASSERT_TRUE(until([&] { return QFileInfo(path).size() > 0; })) << path.toStdString();
}

void addCreditKhata(RoadDevice& d, const QString& customer, const QString& item, const QString& qty, const QString& rate) {
  // Counted first so that the check at the end works on a board that already has khatas: with 2
  // before, it waits for 3.
  const qint64 before = d.count(QStringLiteral("SELECT COUNT(*) FROM khatas"));
  d.click(QStringLiteral("navKhatas"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("newKhataButton")) != nullptr; }));
  d.shot(QStringLiteral("08b_khatas_empty"));
  d.click(QStringLiteral("newKhataButton"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("khCustomer")) != nullptr; }));
  d.click(QStringLiteral("khCustomer"));
  QListView* list = nullptr;
  ASSERT_TRUE(until([&] {
    list = d.find<QListView>(QStringLiteral("partyPickerList"));
    // Exactly one row is required because row 0 is then clicked without looking at its name; with
    // two customers this wait would run out.
    return list && list->model() && list->model()->rowCount() == 1;
  }));
  d.shot(QStringLiteral("08c_customer_picker"));
  // visualRect() gives viewport coordinates, so the click must go to the viewport for the point to
  // match the row.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  RoadDevice::settle();
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("khCustomer")).contains(customer); }));
  d.click(QStringLiteral("khTypeCredit"));
  // Adds a line only when the form did not open with one, so that the fields numbered 0 exist in
  // both cases.
  if (!d.find(QStringLiteral("khLineName0"))) d.click(QStringLiteral("khAddLine"));
  d.type(QStringLiteral("khLineName0"), item);
  d.type(QStringLiteral("khLineQty0"), qty);
  d.type(QStringLiteral("khLineRate0"), rate);
  d.shot(QStringLiteral("08d_new_khata_filled"));
  d.click(QStringLiteral("khSave"));
  ASSERT_TRUE(until([&] { return AppRouter::instance().currentLocation().startsWith(QStringLiteral("/ledger/")); }))
      << AppRouter::instance().currentLocation().toStdString();
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM khatas")) == before + 1; }));
  d.idle();
  d.shot(QStringLiteral("08e_ledger"));
}

void keepShownLogin(RoadDevice& d, const QString& file) {
  const QString user = d.textOf(QStringLiteral("credentialValue_username"));
  const QString password = d.textOf(QStringLiteral("credentialValue_password"));
  ASSERT_FALSE(user.isEmpty() || password.isEmpty());
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // Two lines without a closing newline, so that keptLogin's split gives exactly two entries. The
  // file is flushed and closed when `out` leaves scope.
  out.write((user + QLatin1Char('\n') + password).toUtf8());
}

QStringList keptLogin(const QString& file) {
  QFile in(file);
  // A file that cannot be opened gives an empty list, so the caller should check the size before
  // taking the name and the password by index.
  if (!in.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------------
void RoadTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  backendFile = dir.filePath(QStringLiteral("backend/backend.sqlite"));
  // The first owner, made the way the first-steps text tells a new user to.
  QProcess create;
  create.start(QStringLiteral(QIRVANE_BACKEND_BINARY),
               {QStringLiteral("create-owner"), QStringLiteral("--data"), backendFile, QStringLiteral("--create"),
                QStringLiteral("--email"), kEmail, QStringLiteral("--phone"), QStringLiteral("0300 7654321")});
  ASSERT_TRUE(create.waitForStarted());
  create.write((kPassword + QLatin1Char('\n')).toUtf8());
  // Closing the channel gives the command an end of input after the password line, so it cannot
  // sit waiting for more.
  create.closeWriteChannel();
  ASSERT_TRUE(create.waitForFinished(60000));
  ASSERT_EQ(create.exitCode(), 0) << create.readAllStandardError().toStdString();
  ASSERT_TRUE(create.readAllStandardOutput().contains("created"));

  // Opened only after create-owner has exited, so the owner is already in the file and no other
  // process is writing to it.
  store = std::make_unique<localbackend::BackendStore>(backendFile, localbackend::StoreOptions{});
  // The key must equal the QIRVANE_BACKEND_KEY that launch() gives the devices. The server works
  // on *store; as the member declared later, it is destroyed first.
  server = std::make_unique<localbackend::BackendServer>(*store, QByteArray("road-key"));
  ASSERT_NE(server->start(0), 0);
}

// Does not wait for the process to start or end. The caller owns the process and must keep this
// process's event loop turning, since the backend the device talks to lives here.
std::unique_ptr<QProcess> RoadTest::launch(const QString& name, const QString& phase) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kHomeVar), dir.filePath(QStringLiteral("device-") + name));
  env.insert(QString::fromLatin1(kPhaseVar), phase);
  env.insert(QString::fromLatin1(kDeviceVar), name);
  env.insert(QStringLiteral("QIRVANE_BACKEND_URL"), server->baseUrl());
  env.insert(QStringLiteral("QIRVANE_BACKEND_KEY"), QStringLiteral("road-key"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p->setProcessEnvironment(env);
  // Merged channels put failure messages and "ROAD:" lines into the one stream that device()
  // reads.
  p->setProcessChannelMode(QProcess::MergedChannels);
  // Runs this same program again: the flag allows the disabled device test to run, and the filter
  // keeps every other test out of the child.
  p->start(QCoreApplication::applicationFilePath(),
           {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + deviceTest});
  return p;
}

RoadTest::Run RoadTest::device(const QString& name, const QString& phase, const QString& killOn) {
  const std::unique_ptr<QProcess> started = launch(name, phase);
  QProcess& p = *started;
  Run r;
  // The Run's default exit code of -1 and its empty output mark a device that never started.
  if (!p.waitForStarted()) return r;
  // The backend answers in this process: keep its event loop turning meanwhile.
  bool killed = false;
  until(
      [&] {
        // The search runs over all output so far, not just the newest piece, so a cue split
        // between two reads is still found.
        r.output += QString::fromLocal8Bit(p.readAll());
        if (!killed && !killOn.isEmpty() && r.output.contains(QStringLiteral("ROAD:") + killOn)) {
          ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
          killed = true;
        }
        return p.state() == QProcess::NotRunning;
      },
      400000);
  // Reached only when the 400 seconds ran out. The device is ended here so that its exit code and
  // status can be read below.
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
  }
  // Picks up what the device wrote between the last read in the loop and its end, which may
  // include the "done" line.
  r.output += QString::fromLocal8Bit(p.readAll());
  r.exitCode = p.exitCode();
  r.status = p.exitStatus();
  return r;
}

void RoadTest::printNotes(const Run& run) {
  for (const QString& line : run.output.split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("ROAD:note"))) std::printf("%s\n", qPrintable(line));
}

std::unique_ptr<AppDb> RoadTest::databaseOf(const QString& name) {
  // Searches the whole home, hidden folders included, so it need not know where below it the app
  // puts its data. The result is null when the device has made no database.
  QDirIterator it(dir.filePath(QStringLiteral("device-") + name), {QStringLiteral("qirvane.sqlite")}, QDir::Files | QDir::Hidden,
                  QDirIterator::Subdirectories);
  if (!it.hasNext()) return nullptr;
  return AppDb::openFile(it.next());
}

// Rows come back as text, so two devices' lists can be compared directly. A table that is not in
// the sync catalogue gives an empty list and not an error, so a misspelt name would look alike on
// both sides.
QStringList RoadTest::rowsOf(AppDb& db, const QString& table) {
  QStringList out;
  for (const sync::SyncTableEntry& tbl : sync::syncTables()) {
    if (tbl.table != table) continue;
    // Sorting by the id column makes the order independent of when each device inserted or
    // received its rows.
    auto st = db.connection().prepareUncached(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(tbl.table, tbl.idColumn()));
    while (st.step()) {
      auto wire = tbl.def->ops->rowWire(st);
      // Left out: after a payment the recording device's party and khata rows carry a
      // later updated_at than the copy it sent (see the road's notes).
      wire.erase("updated_at");
      out << fromStd(wire.dump());
    }
  }
  return out;
}

}  // namespace qirvane::test
