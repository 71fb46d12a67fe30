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

}  // namespace qirvane
