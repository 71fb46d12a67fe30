#pragma once
#include <QtGlobal>

class QMainWindow;

#if defined(QIRVANE_APP_BUILD)
#define QIRVANE_APP_API Q_DECL_EXPORT
#else
#define QIRVANE_APP_API Q_DECL_IMPORT
#endif

namespace qirvane {
class PluginRegistry;
}

// The one entry point of the App library. The host calls it once, after it has built
// the main window and registered the native plugins; the library puts its content
// into the window and owns everything it builds from then on.
extern "C" QIRVANE_APP_API void qirvaneAppMain(QMainWindow* window, qirvane::PluginRegistry* plugins);
