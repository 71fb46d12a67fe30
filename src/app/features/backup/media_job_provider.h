#pragma once
// The app's backup job controller, with the desktop's save-a-copy dialog as its
// share sheet and a tray notice while the window is not active.
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/backup/media_job.h"
#include "core/providers/provider_container.h"

class QWidget;

namespace qirvane {

extern const Provider<backup::MediaJobController> mediaJobProvider;

// Offers a copy of the file at path under fileName in a save dialog; true when the
// user chose a place and the copy was written.
QCoro::Task<bool> saveCopyDialog(QWidget* parent, QString path, QString fileName, QString mimeType);

}  // namespace qirvane
