#pragma once
#include <QString>

namespace qirvane {

// The texts the shells show, from the app's text table.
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

class Strings;

// A shell text in the window's language (currentStrings()).
QString shellText(ShellText key);

}  // namespace qirvane
