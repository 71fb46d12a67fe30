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

// The settings live on the business row, which only the business's own right changes (the
// backend refuses the row to any other), so that right alone opens every type to change.
bool mayEditDocSettings(ProviderContainer& container, const QString& docType) {
  Q_UNUSED(docType);
  return docOwnerOr(container, "edit_business");
}

bool mayChangeDocSettingsType(ProviderContainer& container) { return docOwnerOr(container, "edit_business"); }

}  // namespace qirvane
