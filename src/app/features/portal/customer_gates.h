#pragma once
// The ad pacing around the customer shell's pages and the rating ask around the
// customer home belong to the engagement screens. Until they bind these hooks each
// wrap hands its content back as it is (a pass-through, never a second gate).
#include <QWidget>

#include <functional>

#include "core/providers/provider_container.h"

namespace qirvane {

struct CustomerGateHooks {
  std::function<QWidget*(QWidget* content, ProviderContainer& container, QWidget* parent)> adGate;
  std::function<QWidget*(QWidget* content, ProviderContainer& container, QWidget* parent)> rateAskGate;
};
extern const Provider<CustomerGateHooks> customerGateHooksProvider;

// The content inside the bound gate, or the content itself.
QWidget* wrapInCustomerAdGate(QWidget* content, ProviderContainer& container, QWidget* parent);
QWidget* wrapInRateAskGate(QWidget* content, ProviderContainer& container, QWidget* parent);

}  // namespace qirvane
