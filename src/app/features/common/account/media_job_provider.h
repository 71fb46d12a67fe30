#pragma once
// The app's backup job controller, with the desktop's save-a-copy dialog as its
// share sheet and a tray notice while the window is not active.
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/backup/media_job.h"
#include "core/providers/provider_container.h"

class QWidget;

namespace qirvane {

class AppDb;

extern const Provider<backup::MediaJobController> mediaJobProvider;

// Offers a copy of the file at path under fileName in a save dialog; true when the
// user chose a place and the copy was written.
QCoro::Task<bool> saveCopyDialog(QWidget* parent, QString path, QString fileName, QString mimeType);

// After a sign-out that left nothing unsent: the signed-out account's backup job ends.
// Its backup staging and the cached photos of its own businesses go only while no
// photo waits for upload; otherwise everything stays for its next sign-in. Other
// accounts' files are never touched. Answers whether the files went.
bool clearSignedOutMedia(ProviderContainer& container, const std::optional<QString>& userId);

// The businesses whose photos the open database holds (read before a wipe).
QStringList mediaBusinessesOf(AppDb& db);
// When a former user's data is wiped from the database: that user's backup job, its
// staging, and the parked and cached photos of the businesses the database held all go,
// photos still waiting included (they can no longer be sent as that user). Other
// accounts' files are never touched.
void clearFormerUserMedia(ProviderContainer& container, const std::optional<QString>& userId, const QStringList& businessIds);

}  // namespace qirvane
