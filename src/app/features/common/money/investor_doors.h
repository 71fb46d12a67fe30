#pragma once
// The way into the investor money form for screens outside the tools area (the wallet
// entry page). Left unset, the control that would open it stays hidden.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "core/repos/investor_repo.h"

namespace qirvane {

struct InvestorDoors {
  // The money form for a new line of `kind`, or for editing `existing`; true when saved.
  std::function<QCoro::Task<bool>(QPointer<QWidget>, db::Investor, InvestorTxnKind, std::optional<db::InvestorTxn>)>
      money;
};

extern const Provider<InvestorDoors> investorDoorsProvider;

}  // namespace qirvane
