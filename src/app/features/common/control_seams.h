#pragma once
// The services of other parts of the program that the common controls call, each
// held by a provider as a small set of callbacks. The part that owns the service
// binds them when it is created; an unbound callback means the service is absent.
#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/providers/provider_container.h"
#include "core/repos/approval_repo.h"  // DocGenGate

namespace qirvane {

class AppDb;
}  // namespace qirvane
class QWidget;
namespace qirvane {

// Who is using the app: the app mode ("shopkeeper", "employee", "customer") and the
// signed-in member's permissions in the active business.
struct ControlAccessSeam {
  std::function<std::optional<QString>()> appMode;
  std::function<bool(const QString& permission)> hasPerm;
  // The member whose assigned parties the lists are limited to; none for all.
  std::function<std::optional<QString>()> assignedFilterUserId;
  std::optional<QString> assignedFilter() const { return assignedFilterUserId ? assignedFilterUserId() : std::nullopt; }
  std::optional<QString> mode() const { return appMode ? appMode() : std::nullopt; }
  bool allows(const QString& permission) const { return hasPerm && hasPerm(permission); }
};
extern const Provider<ControlAccessSeam> controlAccessSeamProvider;
// Binds the seam to the container's app mode and permission providers; without an
// account database there is no mode and no permission.
void bindControlAccessSeam(ProviderContainer& container);
// The boot's bindings of the common controls: the access seam above, the local photo
// staging where no upload service bound it (local_media.h), and the shell's business
// switcher.
void bindCommonControlSeams(ProviderContainer& container);

// The codes mailed to the owner before a destructive action. Both calls fail with an
// AppError whose code names the refusal ("wrong_code", "expired", "network", ...).
struct EmailCodeSeam {
  std::function<QCoro::Task<>(QString purpose)> sendOtp;
  std::function<QCoro::Task<>(QString purpose, QString code)> verifyOtp;
};
extern const Provider<EmailCodeSeam> emailCodeSeamProvider;

// The owner's approval of documents made by staff (DocGenGate: core/repos/approval_repo.h).
struct DocGenGateSeam {
  std::function<QCoro::Task<DocGenGate>(AppDb& db, QString userId, QString businessId, QString kind, QString summary,
                                        QString targetId)>
      gate;
};
extern const Provider<DocGenGateSeam> docGenGateSeamProvider;

// Creating a party from a picker: opens the party form for a new party of `kind`
// ("customer", "guarantor" or "supplier") and answers its id, or none when the form
// closed without one.
struct PartyCreateSeam {
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString kind)> openForm;
};
extern const Provider<PartyCreateSeam> partyCreateSeamProvider;

// The media queue's staging of a new photo and its photo editor. `stage` answers at
// once the object key the photo will have ("biz/<business>/<kind>/<uuid>.jpg") and
// uploads it in the background; `editImage` answers the edited bytes, or none when
// the user cancels. Without an editor the picked photo is used as it is.
struct MediaStageSeam {
  std::function<QString(const QString& businessId, const QByteArray& bytes, const QString& kind)> stage;
  std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context, QByteArray bytes)> editImage;
};
extern const Provider<MediaStageSeam> mediaStageSeamProvider;

}  // namespace qirvane
