#pragma once
#include <QString>

namespace qirvane {

// The texts the shells show. They are read through this one function so that the
// shells switch to the app's language table in one place.
enum class ShellText {
  tabHome, tabCustomers, tabKhatas, tabStock, tabMore,
  exitTitle, exitMessage, ok, cancel,
  deactivated, signOut,
  customizeSidebar, search, done, onSidebar, inMoreTab,
  learn, messages, history, approvals, addCustomer, users, groups, guarantors, offers, confirmations,
  paymentMethods, broadcast, customizeDocuments, businessProfile, trash,
  settings, switchShop, switchView,
  blockTitle, blockBody, blockFeatureKhatas, blockFeatureChat, blockFeaturePay, blockQrCaption, getMobileApp,
};

QString shellText(ShellText key);

}  // namespace qirvane
