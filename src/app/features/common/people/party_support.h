#pragma once
// Small pieces the party screens share: the acting user, permissions, the active
// business, a sync started after a write, and the customer login service's seam.
#include <QString>
#include <QDialog>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "features/common/money/dialog_run.h"
#include "core/auth/team_logins.h"  // CustomerLogin
#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "core/providers/service_seam.h"
#include "core/repos/entry_repo.h"  // LedgerResult
#include "db/tables/businesses.h"

class QLineEdit;

namespace qirvane {

class AppDb;


// Whether the container holds an account database (a boot); screens built without
// one show their title only.
bool hasAccountDb(ProviderContainer& container);

bool partyHasPerm(ProviderContainer& container, const QString& key);
// Makes the field start each typed word with a capital letter (names, places, groups).
void capitaliseWords(QLineEdit* field);
// What the user is told when the repository declined a change of a customer.
QString partyRefusalText(const Strings& s, LedgerResult result);
std::optional<QString> activeBusinessIdOf(ProviderContainer& container);
std::optional<db::Business> activeBusinessOf(ProviderContainer& container);

// The customer app login service (server function "customer-auth"). Each call fails
// with an AppError whose code names the refusal; unbound calls mean the service is
// absent, and the screens then offer nothing that needs it. A password comes back
// only from create and reset.
struct CustomerLoginSeam : ServiceSeam {
  std::function<QCoro::Task<CustomerLogin>(QString businessId, QString fullName, QString partyId, QString phone)> create;
  std::function<QCoro::Task<CustomerLogin>(QString businessId, QString partyId)> show;
  std::function<QCoro::Task<CustomerLogin>(QString businessId, QString partyId)> reset;
  std::function<QCoro::Task<>(QString businessId, QString partyId)> revoke;
  bool available() const { return bool(create); }
  bool bound() const override { return create && show && reset && revoke; }
};
extern const SeamProvider<CustomerLoginSeam> customerLoginSeamProvider;
// Binds the seam to the login service of the container (CustomerLoginService).
void bindCustomerLoginSeam(ProviderContainer& container);

// Picking a photo for a form slot: the picked bytes and the stored object key, or
// nothing when cancelled. Bound by the media services; unbound, no photo can be picked.
struct PartyImagePick {
  QByteArray bytes;
  QString key;
};
struct PartyImageSeam : ServiceSeam {
  std::function<QCoro::Task<std::optional<PartyImagePick>>(QWidget* context, QString businessId, QString uploadKind)> pick;
  // Bytes that came another way (dropped or pasted): the photo editor, then the staged upload.
  std::function<QCoro::Task<std::optional<PartyImagePick>>(QWidget* context, QString businessId, QString uploadKind,
                                                           QByteArray bytes)>
      stage;
  bool bound() const override { return bool(pick); }
};
extern const SeamProvider<PartyImageSeam> partyImageSeamProvider;
// Binds the pick to the file chooser (a photo kept at the chooser's 1600 px and JPEG
// quality 85), the photo editor and the media staging (MediaStageSeam); without staging
// nothing can be picked.
void bindPartyImageSeam(ProviderContainer& container);
// A picked photo made no wider than maxWidth (as it was when already narrow enough).
QByteArray partyPhotoFitWidth(const QByteArray& bytes, int maxWidth);

}  // namespace qirvane
