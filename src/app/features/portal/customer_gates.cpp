/*
 * Passes a content widget through the hook bound for it, starting from a default set in which both
 * functions are empty.
 */
#include "features/portal/customer_gates.h"

namespace qirvane {

const Provider<CustomerGateHooks> customerGateHooksProvider{
    QStringLiteral("customerGateHooksProvider"), [](Ref&) { return std::make_shared<CustomerGateHooks>(); }};

QWidget* wrapInCustomerAdGate(QWidget* content, ProviderContainer& container, QWidget* parent) {
  const CustomerGateHooks& hooks = container.read(customerGateHooksProvider);
  // A bound gate may return another widget around the content, so callers must place the result,
  // not the content.
  return hooks.adGate ? hooks.adGate(content, container, parent) : content;
}

QWidget* wrapInRateAskGate(QWidget* content, ProviderContainer& container, QWidget* parent) {
  const CustomerGateHooks& hooks = container.read(customerGateHooksProvider);
  return hooks.rateAskGate ? hooks.rateAskGate(content, container, parent) : content;
}

}  // namespace qirvane
