// qirvane-backend: the local backend program.
//
//   qirvane-backend serve [--data FILE] [--key-file FILE] [--port N] [--bind ADDRESS] [--dev-codes]
//       (this backend sends no mail: the one-time codes of password reset, recovery,
//        e-mail checks and the owner's account actions are written as messages to a mail
//        drop beside the data file, 0600, whose path it prints; --dev-codes also answers
//        them in the reply, for a developer's own machine)
//   qirvane-backend create-owner [--data FILE] --email ADDRESS [--phone NUMBER]
//       (reads the password from standard input)
//   qirvane-backend set-password [--data FILE] --email ADDRESS
//       (reads the new password from standard input; ends the account's sessions)
//   qirvane-backend set-config [--data FILE] --key KEY --value JSON
//   qirvane-backend print-key [--data FILE] [--create]
// Every command but serve refuses a data file that does not exist, unless --create;
// without a command it refuses and names them.
// The two-factor secrets in the data file are sealed with a key kept in a file of its
// own (--key-file; by default the data file's name with ".key"), made 0600 on the first
// start. Back it up with the data file: without it no two-factor sign-in can finish.
//
// The public key that clients send comes from QIRVANE_BACKEND_KEY, or is made once
// and kept in the data file. The server listens on 127.0.0.1 unless --bind says otherwise.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include "core/util/quit_signals.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"

using namespace qirvane;
using namespace qirvane::localbackend;

namespace {

QByteArray publicKey(BackendStore& store) {
  const QByteArray env = qgetenv("QIRVANE_BACKEND_KEY");
  if (!env.isEmpty()) return env;
  auto s = store.db().prepare(QStringLiteral("SELECT value FROM meta WHERE key = 'api_key'"));
  if (s->step()) {
    QByteArray k = s->text(0).toUtf8();
    s->reset();
    return k;
  }
  QByteArray raw(24, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 6);
  const QByteArray key = "local-" + raw.toHex();
  store.db().run(QStringLiteral("INSERT INTO meta(key, value) VALUES ('api_key', ?)"), QString::fromUtf8(key));
  return key;
}

// The server keeps its connections below the descriptor limit: the soft limit is raised
// as far as the hard one allows (to at most 8192), so that the bound is the server's own.
void raiseDescriptorLimit() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return;
  const rlim_t want = rl.rlim_max == RLIM_INFINITY ? rlim_t(8192) : std::min<rlim_t>(rl.rlim_max, 8192);
  if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < want) {
    rl.rlim_cur = want;
    ::setrlimit(RLIMIT_NOFILE, &rl);
  }
}

QString readPassword() {
  const bool tty = isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    std::fputs("Password: ", stderr);
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  QTextStream in(stdin);
  const QString line = in.readLine();
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fputs("\n", stderr);
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qirvane-backend"));
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("The Qirvane local backend"));
  p.addHelpOption();
  p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve, create-owner, set-password, set-config or print-key"));
  const QString defaultData = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                  .filePath(QStringLiteral("qirvane-backend/backend.sqlite"));
  QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The backend's database file."), QStringLiteral("file"), defaultData);
  QCommandLineOption keyFile(QStringLiteral("key-file"), QStringLiteral("The file of the key that seals two-factor secrets (default: the data file with .key)."),
                            QStringLiteral("file"));
  QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."), QStringLiteral("n"), QStringLiteral("54321"));
  QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Address to listen on."), QStringLiteral("address"), QStringLiteral("127.0.0.1"));
  QCommandLineOption email(QStringLiteral("email"), QStringLiteral("The owner's e-mail address."), QStringLiteral("address"));
  QCommandLineOption configKey(QStringLiteral("key"), QStringLiteral("Configuration key (set-config)."), QStringLiteral("key"));
  QCommandLineOption configValue(QStringLiteral("value"), QStringLiteral("Configuration value as JSON (set-config)."), QStringLiteral("json"));
  QCommandLineOption phone(QStringLiteral("phone"), QStringLiteral("The owner's phone number."), QStringLiteral("number"));
  QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The owner's full name (create-owner)."), QStringLiteral("name"));
  QCommandLineOption devCodes(QStringLiteral("dev-codes"), QStringLiteral("Also answer one-time codes in the reply (developer machines only)."));
  QCommandLineOption create(QStringLiteral("create"), QStringLiteral("Make the database file when it does not exist yet (serve always does)."));
  p.addOptions({data, keyFile, port, bind, email, phone, name, configKey, configValue, devCodes, create});
  p.process(app);
  // A command is always named: run bare (as root, say) it would serve, and a store would
  // be made in that user's home that no shop uses.
  static const char kCommands[] =
      "  qirvane-backend serve [--data file] [--key-file file] [--port n] [--bind address]\n"
      "  qirvane-backend create-owner [--data file] --email address [--phone number]\n"
      "  qirvane-backend set-password [--data file] --email address\n"
      "  qirvane-backend set-config [--data file] --key key --value json\n"
      "  qirvane-backend print-key [--data file] [--create]\n"
      "See qirvane-backend(1).\n";
  if (p.positionalArguments().isEmpty()) {
    std::fputs("qirvane-backend needs a command:\n", stderr);
    std::fputs(kCommands, stderr);
    return 2;
  }
  const QString command = p.positionalArguments().value(0);
  // A command it does not know is named as such, before any data is looked for.
  static const QStringList kKnown = {QStringLiteral("serve"), QStringLiteral("create-owner"), QStringLiteral("set-password"),
                                     QStringLiteral("set-config"), QStringLiteral("print-key")};
  if (!kKnown.contains(command)) {
    std::fprintf(stderr, "unknown command: %s\nThe commands are:\n", qPrintable(command));
    std::fputs(kCommands, stderr);
    return 2;
  }
  // Run by another user (or with another --data), a command would make a second,
  // empty store with its own key that the running server never reads: only serve
  // and --create make the file.
  if (command != QLatin1String("serve") && !p.isSet(create) && !QFileInfo::exists(p.value(data))) {
    std::fprintf(stderr,
                 "no backend data at %s\nEach user of this computer has a backend of their own: start qirvane once "
                 "as the user whose shop it is (that makes the data), then run this as that user, or name the data "
                 "file with --data.\n",
                 qPrintable(p.value(data)));
    return 2;
  }
  // The data folder is the backend's alone: the default one (also when named with
  // --data, as the program that starts this backend does) is set to 0700 on every
  // start, so one opened by hand is closed again; every folder made for another --data
  // is made 0700.
  const QString dataFolder = QFileInfo(p.value(data)).absolutePath();
  if (QDir::cleanPath(dataFolder) == QDir::cleanPath(QFileInfo(defaultData).absolutePath()))
    BackendStore::protectFolder(dataFolder);
  else BackendStore::makeFolder(dataFolder);
  try {
    StoreOptions options;
    options.revealCodes = p.isSet(devCodes);
    // The codes are mailed to the person at this computer: a file beside the data.
    const QFileInfo dataFile(p.value(data));
    const QString mailDrop = dataFile.absoluteDir().filePath(dataFile.completeBaseName() + QStringLiteral("-mail.txt"));
    if (command == QLatin1String("serve")) options.sendCode = BackendStore::mailDrop(mailDrop);
    options.secretKeyFile = p.value(keyFile);
    BackendStore store(p.value(data), options);
    if (command == QLatin1String("create-owner")) {
      if (!p.isSet(email)) {
        std::fputs("create-owner needs --email\n", stderr);
        return 2;
      }
      const QString id = store.createOwner(p.value(email), readPassword(), p.value(phone), p.value(name));
      std::printf("owner account %s created (user id %s)\n", qPrintable(p.value(email)), qPrintable(id));
      return 0;
    }
    if (command == QLatin1String("set-password")) {
      if (!p.isSet(email)) {
        std::fputs("set-password needs --email\n", stderr);
        return 2;
      }
      store.setPassword(p.value(email), readPassword());
      std::printf("password of %s changed\n", qPrintable(p.value(email)));
      return 0;
    }
    if (command == QLatin1String("set-config")) {
      auto value = Payload::tryParse(p.value(configValue).toUtf8());
      if (!p.isSet(configKey) || !value) {
        std::fputs("set-config needs --key and a JSON --value\n", stderr);
        return 2;
      }
      store.setConfig(p.value(configKey), *value);
      return 0;
    }
    if (command == QLatin1String("print-key")) {
      std::printf("%s\n", publicKey(store).constData());
      return 0;
    }
    raiseDescriptorLimit();
    BackendServer server(store, publicKey(store));
    const quint16 bound = server.start(quint16(p.value(port).toUInt()), QHostAddress(p.value(bind)));
    if (!bound) {
      std::fprintf(stderr, "cannot listen on %s:%s\n", qPrintable(p.value(bind)), qPrintable(p.value(port)));
      return 1;
    }
    std::printf("listening on %s\n", qPrintable(server.baseUrl()));
    std::printf("codes sent by e-mail are written to %s\n", qPrintable(QDir::toNativeSeparators(mailDrop)));
    std::fflush(stdout);
    // SIGTERM and SIGINT end the loop like a normal end: the store then closes its
    // database, and its -wal and -shm files go with it.
    handleEndingSignals(&app, {SIGTERM, SIGINT}, [](int) { QCoreApplication::quit(); });
    return app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
