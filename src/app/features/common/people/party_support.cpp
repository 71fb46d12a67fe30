/*
 * Answers small questions for the party screens from the provider container, and fills two seams
 * with functions that reach the login service and the photo staging. A screen calls a function of
 * a seam; the bound lambda hands its arguments to a coroutine here, which awaits the work and
 * passes the result or the exception on. The bind functions must run before those calls have
 * anything to reach. What they bind holds a weak pointer, so a bound function does not keep the
 * container alive.
 */
#include "features/common/people/party_support.h"

#include <QBuffer>
#include <QLineEdit>
#include <QImage>
#include <QPointer>

#include "core/auth/permission_providers.h"
#include "core/auth/team_logins.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/platform/facades.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_picking.h"
#include "features/common/account/local_media.h"

namespace qirvane {

namespace {
// The login service's calls, each awaiting the service of the container at the time
// of the call (a test or a reboot may have replaced it).
QCoro::Task<CustomerLogin> partyLoginCreate(QPointer<ProviderContainer> c, QString businessId, QString fullName, QString partyId,
                                            QString phone) {
  // The weak pointer is empty once the container is destroyed. The caller then gets an exception
  // with the code "network" from the awaited task, instead of a read through a null pointer.
  if (!c) throw CustomerLoginException(QStringLiteral("network"));
  auto creating = c->read(customerLoginServiceProvider).create(businessId, fullName, partyId, phone);
  // Nothing after this await touches the container, which may be destroyed while the service
  // answers.
  CustomerLogin login = co_await creating;
  co_return login;
}
QCoro::Task<CustomerLogin> partyLoginShow(QPointer<ProviderContainer> c, QString partyId) {
  if (!c) throw CustomerLoginException(QStringLiteral("network"));
  auto showing = c->read(customerLoginServiceProvider).show(partyId);
  CustomerLogin login = co_await showing;
  co_return login;
}
QCoro::Task<CustomerLogin> partyLoginReset(QPointer<ProviderContainer> c, QString partyId) {
  if (!c) throw CustomerLoginException(QStringLiteral("network"));
  auto resetting = c->read(customerLoginServiceProvider).reset(partyId);
  CustomerLogin login = co_await resetting;
  co_return login;
}
// There is no login to hand back: the await ending without an exception is the sign of success.
QCoro::Task<> partyLoginRevoke(QPointer<ProviderContainer> c, QString partyId) {
  if (!c) throw CustomerLoginException(QStringLiteral("network"));
  auto revoking = c->read(customerLoginServiceProvider).revoke(partyId);
  co_await revoking;
}

}  // namespace

// Every value without a case of its own gets the general failure text, so ask for a text only
// after a change was declined.
QString partyRefusalText(const Strings& s, LedgerResult result) {
  switch (result) {
    case LedgerResult::Missing:
    case LedgerResult::AlreadyTrashed:
      return s[Txt::deletedFindInTrash];
    case LedgerResult::NoPermission:
      return s[Txt::noAccessToThis];
    default:
      return s[Txt::somethingWentWrong];
  }
}

// Finds out by trying: reading the database provider throws an AppError when there is none.
// Another kind of exception is not caught and reaches the caller.
bool hasAccountDb(ProviderContainer& container) {
  try {
    container.read(dbProvider);
    return true;
  } catch (const AppError&) {
    return false;
  }
}


bool partyHasPerm(ProviderContainer& container, const QString& key) {
  try {
    return container.read(hasPermProvider(key));
  } catch (const AppError&) {
    return false;  // a container without the boot's database grants nothing
  }
}

void capitaliseWords(QLineEdit* field) {
  // textEdited fires for the user's typing and not for setText, so the correction below does not
  // call this handler again.
  QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& typed) {
    QString out = typed;
    // A letter counts as a word's first at position 0 or after a space: "ali khan" becomes "Ali
    // Khan". Later letters stay as typed, so "McDonald" keeps its inner capital.
    for (int i = 0; i < out.size(); ++i)
      if (i == 0 || out[i - 1].isSpace()) out[i] = out[i].toUpper();
    if (out == typed) return;
    // setText moves the cursor to the end, so the position is kept and put back; without this,
    // typing in the middle of a name would jump to its end.
    const int pos = field->cursorPosition();
    field->setText(out);
    field->setCursorPosition(pos);
  });
}

// An empty id counts as no business, so callers need to test just the optional.
std::optional<QString> activeBusinessIdOf(ProviderContainer& container) {
  const std::optional<QString> id = container.read(activeBusinessIdProvider).value();
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

std::optional<db::Business> activeBusinessOf(ProviderContainer& container) {
  const std::optional<QString> id = activeBusinessIdOf(container);
  if (!id) return std::nullopt;
  // The database is read only once an id is known. With an id but no account database the read
  // throws an AppError, which is not caught here, unlike in partyHasPerm.
  return query::queryOne<db::BusinessesTable>(container.read(dbProvider).connection(),
                                              QStringLiteral("SELECT * FROM businesses WHERE id = ? LIMIT 1"), *id);
}

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what lets other files link to it.
const SeamProvider<CustomerLoginSeam> customerLoginSeamProvider{QStringLiteral("customerLoginSeamProvider")};
QByteArray partyPhotoFitWidth(const QByteArray& bytes, int maxWidth) {
  QImage image;
  // Bytes that do not decode as an image come back unchanged, as does a picture exactly maxWidth
  // wide, which avoids a needless second compression.
  if (!image.loadFromData(bytes) || image.width() <= maxWidth) return bytes;
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // The height follows the width: 3200 x 2400 with a maxWidth of 1600 becomes 1600 x 1200. The
  // result is a JPEG whatever the input was, so transparency is lost.
  image.scaledToWidth(maxWidth, Qt::SmoothTransformation).save(&buffer, "JPG", 90);
  // A failed encoding that wrote nothing leaves the buffer empty; the picture is then kept at its
  // full width.
  return out.isEmpty() ? bytes : out;
}

namespace {
// The widget and the container come as weak pointers because either may be destroyed while the
// user is still choosing. An empty result of the staging is passed on as no pick.
QCoro::Task<std::optional<PartyImagePick>> partyPickImage(QPointer<ProviderContainer> c, QPointer<QWidget> context,
                                                           QString businessId, QString uploadKind) {
  // The picker's own size (1600 px, JPEG quality 85) is the size every such photo keeps.
  auto picking = pickAndStagePhoto(c, context, businessId, uploadKind, currentStrings()[Txt::addPhoto]);
  const std::optional<StagedPhoto> photo = co_await picking;
  if (!photo) co_return std::nullopt;
  co_return PartyImagePick{photo->bytes, photo->key};
}
QCoro::Task<std::optional<PartyImagePick>> partyStageImage(QPointer<ProviderContainer> c, QPointer<QWidget> context,
                                                            QString businessId, QString uploadKind, QByteArray bytes) {
  auto staging = editAndStagePhoto(c, context, businessId, uploadKind, bytes);
  const std::optional<StagedPhoto> photo = co_await staging;
  if (!photo) co_return std::nullopt;
  co_return PartyImagePick{photo->bytes, photo->key};
}
}  // namespace

void bindPartyImageSeam(ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  // The lambda is not a coroutine itself. It copies the pointer into the coroutine's parameters,
  // so a pick under way does not depend on the lambda still existing.
  container.read(partyImageSeamProvider).pick = [c](QWidget* context, QString businessId, QString uploadKind) {
    return partyPickImage(c, QPointer<QWidget>(context), businessId, uploadKind);
  };
  container.read(partyImageSeamProvider).stage = [c](QWidget* context, QString businessId, QString uploadKind,
                                                     QByteArray bytes) {
    return partyStageImage(c, QPointer<QWidget>(context), businessId, uploadKind, bytes);
  };
}

void bindCustomerLoginSeam(ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  CustomerLoginSeam& seam = container.read(customerLoginSeamProvider);
  // The service knows a login by its party alone; the business id stays with the caller.
  seam.create = [c](QString businessId, QString fullName, QString partyId, QString phone) {
    return partyLoginCreate(c, businessId, fullName, partyId, phone);
  };
  seam.show = [c](QString, QString partyId) { return partyLoginShow(c, partyId); };
  seam.reset = [c](QString, QString partyId) { return partyLoginReset(c, partyId); };
  seam.revoke = [c](QString, QString partyId) { return partyLoginRevoke(c, partyId); };
}

const SeamProvider<PartyImageSeam> partyImageSeamProvider{QStringLiteral("partyImageSeamProvider")};

}  // namespace qirvane
