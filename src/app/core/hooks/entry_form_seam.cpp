/*
 * Reads the seam from the container at each call and moves the arguments on; callers must be ready
 * for a null slot.
 */
#include "core/hooks/entry_form_seam.h"

namespace qirvane {

const SeamProvider<EntryFormSeam> entryFormSeamProvider{QStringLiteral("entryFormSeamProvider")};

std::shared_ptr<NavResultSlot> openEntryForm(QWidget* from, ProviderContainer& container, EntryScreenArgs args) {
  const EntryFormSeam& seam = container.read(entryFormSeamProvider);
  if (!seam.open) return nullptr;
  return seam.open(from, container, std::move(args));
}

}  // namespace qirvane
