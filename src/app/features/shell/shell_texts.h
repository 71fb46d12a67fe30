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

// A shell text in the current language.
QString shellText(ShellText key);

// The text table the shells read: the one set here (the app's language provider
// sets it when the language changes), English until then.
void setShellStrings(const Strings* strings);
const Strings& shellStrings();

}  // namespace qirvane
