#include "features/common/documents/doc_rights.h"

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/providers/provider_container.h"

namespace qirvane {

namespace {
// The owner's own modes pass, as at every door to the editor; staff need the right.
bool docOwnerOr(ProviderContainer& container, const char* key) {
  if (container.read(appModeProvider).value() != appmode::kEmployee) return true;
  return container.read(hasPermProvider(QString::fromLatin1(key)));
}
}  // namespace

bool mayEditDocSettings(ProviderContainer& container, const QString& docType) {
  const auto perm = [&container](const char* key) { return docOwnerOr(container, key); };
  if (perm("edit_business")) return true;
  if (docType == QLatin1String("statement_loan")) return perm("manage_loans");
  if (docType == QLatin1String("statement_person")) return perm("manage_employees");
  return false;
}

bool mayChangeDocSettingsType(ProviderContainer& container) { return docOwnerOr(container, "edit_business"); }

}  // namespace qirvane
