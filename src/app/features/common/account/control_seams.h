#pragma once
// The services of other parts of the program that the common controls call, each a
// seam (core/providers/service_seam.h) held by a provider. The part that owns the
// service binds it at boot; unbound, every call refuses and nothing is allowed.
#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/providers/provider_container.h"
#include "core/providers/service_seam.h"
#include "core/repos/approval_repo.h"  // DocGenGate

namespace qirvane {

class AppDb;
}  // namespace qirvane
class QWidget;
namespace qirvane {

// Who is using the app: the app mode ("shopkeeper", "employee", "customer") and the
// signed-in member's permissions in the active business.
struct ControlAccessSeam : ServiceSeam {
  std::function<std::optional<QString>()> appMode;
  std::function<bool(const QString& permission)> hasPerm;
  // The member whose assigned parties the lists are limited to; none for all.
  std::function<std::optional<QString>()> assignedFilterUserId;
  std::optional<QString> assignedFilter() const { return assignedFilterUserId ? assignedFilterUserId() : std::nullopt; }
  std::optional<QString> mode() const { return appMode ? appMode() : std::nullopt; }
  bool allows(const QString& permission) const { return hasPerm && hasPerm(permission); }
  bool bound() const override { return appMode && hasPerm && assignedFilterUserId; }
};
extern const SeamProvider<ControlAccessSeam> controlAccessSeamProvider;
// Binds the seam to the container's app mode and permission providers; without an
// account database there is no mode and no permission.
void bindControlAccessSeam(ProviderContainer& container);
// The boot's bindings of the common controls: the access seam above, the local photo
// staging where no upload service bound it (local_media.h), the document gate
// (ApprovalRepo), the e-mailed codes (DangerService), the sync run (SyncEngine), the
// app's download link (the remote configuration) and the shell's business switcher.
void bindCommonControlSeams(ProviderContainer& container);

// The codes mailed to the owner before a destructive action. Both calls fail with an
// AppError whose code names the refusal ("wrong_code", "expired", "network", ...);
// unbound, with "unavailable".
struct EmailCodeSeam : ServiceSeam {
  std::function<QCoro::Task<>(QString purpose)> sendOtp;
  std::function<QCoro::Task<>(QString purpose, QString code)> verifyOtp;
  bool bound() const override { return sendOtp && verifyOtp; }
  QCoro::Task<> send(const QString& purpose) const;
  QCoro::Task<> verify(const QString& purpose, const QString& code) const;
};
extern const SeamProvider<EmailCodeSeam> emailCodeSeamProvider;
// Binds the codes to the account-danger service of the container.
void bindEmailCodeSeam(ProviderContainer& container);

// The owner's approval of documents made by staff (DocGenGate: core/repos/approval_repo.h).
// Unbound, no document is let through (docGenApprovalOk says it is not available).
struct DocGenGateSeam : ServiceSeam {
  std::function<QCoro::Task<DocGenGate>(AppDb& db, QString userId, QString businessId, QString kind, QString summary,
                                        QString targetId)>
      gate;
  bool bound() const override { return bool(gate); }
};
extern const SeamProvider<DocGenGateSeam> docGenGateSeamProvider;
// Binds the gate to ApprovalRepo::docGenApprovalGate over the container's repository.
void bindDocGenGateSeam(ProviderContainer& container);

// Creating a party from a picker: opens the party form for a new party of `kind`
// ("customer", "guarantor" or "supplier") and answers its id, or none when the form
// closed without one.
struct PartyCreateSeam : ServiceSeam {
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString kind)> openForm;
  bool bound() const override { return bool(openForm); }
};
extern const SeamProvider<PartyCreateSeam> partyCreateSeamProvider;

// The media queue's staging of a new photo and its photo editor. `stage` answers at
// once the object key the photo will have ("biz/<business>/<kind>/<uuid>.jpg") and
// uploads it in the background; `editImage` answers the edited bytes, or none when
// the user cancels. Without an editor the picked photo is used as it is.
// Unbound, `stage` keeps nothing (the picture is not kept).
struct MediaStageSeam : ServiceSeam {
  std::function<QString(const QString& businessId, const QByteArray& bytes, const QString& kind)> stage;
  std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context, QByteArray bytes)> editImage;
  bool bound() const override { return bool(stage); }
};
extern const SeamProvider<MediaStageSeam> mediaStageSeamProvider;

}  // namespace qirvane
