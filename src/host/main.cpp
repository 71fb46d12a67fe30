/*
 * Answers the text-only options first, then refuses to start when the environment names no
 * display, and only then sets up message handling and the runtime folder and hands control to
 * runQirvane, whose result becomes the exit code.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entry/app_entry.h"
#include "host.h"
#include "runtime_folder.h"

namespace {

// --version and --help are answered before the window system is reached, so that they
// work without a display (over ssh, in a script). -1: neither was asked.
int answerWithoutDisplay(int argc, char** argv) {
  // Starts past the program's own name; the first option recognised wins, so "--help --version"
  // prints the help.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Qirvane %s\n", QIRVANE_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: qirvane [link]\n"
          "Bookkeeping for small shops and traders.\n"
          "A qirvane: link given on the command line is handed to the running program, which\n"
          "shows its window; a second start opens no second window.\n"
          "  --help      show this text\n"
          "  --version   show the version\n"
          "See qirvane(1).\n");
      return 0;
    }
  }
  return -1;
}

// A variable set to an empty string counts as not set. QT_QPA_PLATFORM=offscreen alone is enough
// to go on.
bool noDisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* v = std::getenv(name); v && *v) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = answerWithoutDisplay(argc, argv); answered >= 0) return answered;
  if (noDisplayNamed()) {
    std::fputs(qirvane::kNoDisplayText, stderr);
    return 1;
  }
  qirvane::handleMessages();
  qirvane::useTheUsersRuntimeFolder();
  qirvane::usePrivateRuntimeFolderIfNone();
  return qirvane::runQirvane(argc, argv, qirvaneAppMain);
}
