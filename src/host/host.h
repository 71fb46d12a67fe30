#pragma once
#include "host_plugins.h"
#include "main_window.h"

namespace qirvane {

// Prepares the main window: the plugins are registered first, so that a channel
// call the library makes as soon as it starts finds its plugin; then the library's
// entry puts its content into the window, which keeps its frame.
void prepareMainWindow(MainWindow* window, PluginRegistry* registry, const HostEnvironment& env, const AppEntry& entry);

// Makes the app's data folder (databases, the account roster, the session) the user's
// alone: the folder and every folder in it 0700, every file in it 0600, including ones
// an earlier version left readable to others.
void protectDataFolder(const QString& folder);

// The whole program: single instance, window, plugins, library, event loop.
// With QIRVANE_REPORT_FIRST_PAINT=1 it prints the time to the first painted window
// and closes that window (the process then ends as after any last window closing);
// with QIRVANE_REPORT_FIRST_PAINT=keep it prints only. SIGTERM, SIGHUP and SIGINT end
// it as a close of its window does (exit code 128 + the signal), so the local backend
// it started is stopped on every way it ends.
int runQirvane(int argc, char** argv, const AppEntry& entry);

// What a start without a display says before it ends.
inline constexpr char kNoDisplayText[] =
    "qirvane: no display to show the window on. Start Qirvane from a desktop session (DISPLAY or\n"
    "WAYLAND_DISPLAY names the screen); --help and --version work without one.\n";
// The program's messages: on standard error as before, and in the log file once
// keepLogFile has opened it; a window system that cannot be reached ends the start with
// kNoDisplayText instead of the toolkit's abort.
void handleMessages();
// Appends every message from now on to `path` (0600), which starts again as `path`.1
// once it passes 1 MB.
void keepLogFile(const QString& path);

}  // namespace qirvane
