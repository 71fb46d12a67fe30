#pragma once
// The app's backup job controller, with the desktop's save-a-copy dialog as its
// share sheet and a tray notice while the window is not active.
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/backup/media_job.h"
#include "core/providers/provider_container.h"

class QWidget;

namespace qirvane {

extern const Provider<backup::MediaJobController> mediaJobProvider;

// Offers a copy of the file at path under fileName in a save dialog; true when the
// user chose a place and the copy was written.
QCoro::Task<bool> saveCopyDialog(QWidget* parent, QString path, QString fileName, QString mimeType);

// After a sign-out that left nothing unsent: the signed-out account's backup job ends.
// Its backup staging and the cached photos of its own businesses go only while no
// photo waits for upload; otherwise everything stays for its next sign-in. Other
// accounts' files are never touched. Answers whether the files went.
bool clearSignedOutMedia(ProviderContainer& container, const std::optional<QString>& userId);

}  // namespace qirvane
