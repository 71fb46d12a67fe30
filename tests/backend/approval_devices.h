#pragma once
// A device of the staff devices fixture with the repositories an approval goes through:
// the approvals with their undo of ledger and stock rows, and the customers they guard.
// A device with more repositories derives from it and wires them after it.
#include <memory>

#include "core/repos/approval_repo.h"
#include "core/repos/approval_undo_wiring.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/party_repo.h"
#include "core/repos/supplier_repo.h"
#include "staff_devices.h"

namespace qirvane::test {

struct ApprovalDevice : SyncedDevice {
  std::unique_ptr<StockLedgerPort> stock;
  std::unique_ptr<SupplierRepo> suppliers;
  std::unique_ptr<RepoLedgerUndo> ledgerUndo;
  std::unique_ptr<RepoStockUndo> stockUndo;
  std::unique_ptr<ApprovalRepo> approvals;
  std::unique_ptr<PartyRepo> parties;

  void wire() {
    stock = std::make_unique<StockLedgerPort>(*db);
    suppliers = std::make_unique<SupplierRepo>(*db);
    ledgerUndo = std::make_unique<RepoLedgerUndo>(*db, stock.get(), suppliers.get());
    stockUndo = std::make_unique<RepoStockUndo>(*db, *suppliers);
    approvals = std::make_unique<ApprovalRepo>(*db, ApprovalPorts{ledgerUndo.get(), stockUndo.get(), nullptr});
    parties = std::make_unique<PartyRepo>(*db, ledgerPorts());
  }
  // The ports the ledger's repositories write through.
  LedgerPorts ledgerPorts() const { return LedgerPorts{approvals.get(), stock.get(), nullptr}; }
  void close() {
    parties.reset();
    approvals.reset();
    stockUndo.reset();
    ledgerUndo.reset();
    suppliers.reset();
    stock.reset();
    SyncedDevice::close();
  }
};

}  // namespace qirvane::test
