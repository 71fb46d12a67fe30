#pragma once
// The ledger area's screens: a khata's ledger, one entry's detail and the duplicate
// entries list (the entry form is a plain page the ledger pushes).
namespace qirvane {

class ProviderContainer;

void registerLedgerScreens(ProviderContainer& container);

}  // namespace qirvane
