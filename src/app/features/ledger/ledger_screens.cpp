/*
 * Connects the ledger area to the router: each screen name is registered with a factory that
 * builds its widget from the matched route's arguments. registerLedgerScreens has to run on a
 * container before these names are routed to or the entry form is opened through its seam.
 */
#include "features/ledger/ledger_screens.h"

#include "core/nav/app_router.h"
#include "core/hooks/entry_form_seam.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"
#include "features/ledger/duplicates_screen.h"
#include "features/ledger/entry_detail_screen.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/ledger_screen.h"

namespace qirvane {

void registerLedgerScreens(ProviderContainer& container) {
  // Callers reach the form through the seam's open, so they need no include of entry_screen.h.
  container.read(entryFormSeamProvider).open = pushEntryScreen;
  registerScreen(container, QStringLiteral("LedgerScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new LedgerScreen(c, match.args.str(QStringLiteral("khataId")), match.args.focus(),
                                           match.args.optStr(QStringLiteral("open")), parent);
                 });
  registerScreen(container, QStringLiteral("EntryDetailScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new EntryDetailScreen(c, match.args.str(QStringLiteral("entryId")), parent);
                 });
  registerScreen(container, QStringLiteral("DuplicatesScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new DuplicatesScreen(c, parent);
                 });
}

}  // namespace qirvane
