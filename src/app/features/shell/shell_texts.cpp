#include "features/shell/shell_texts.h"

namespace qirvane {

QString shellText(ShellText key) {
  switch (key) {
    case ShellText::tabHome: return QStringLiteral("Home");
    case ShellText::tabCustomers: return QStringLiteral("Customers");
    case ShellText::tabKhatas: return QStringLiteral("Khatas");
    case ShellText::tabStock: return QStringLiteral("Stock");
    case ShellText::tabMore: return QStringLiteral("More");
    case ShellText::exitTitle: return QStringLiteral("Exit app?");
    case ShellText::exitMessage: return QStringLiteral("Are you sure you want to exit Qirvane?");
    case ShellText::ok: return QStringLiteral("OK");
    case ShellText::cancel: return QStringLiteral("Cancel");
    case ShellText::deactivated: return QStringLiteral("Your access has been turned off. Contact the shop owner.");
    case ShellText::signOut: return QStringLiteral("Sign out");
    case ShellText::customizeSidebar: return QStringLiteral("Customize sidebar");
    case ShellText::search: return QStringLiteral("Search");
    case ShellText::done: return QStringLiteral("Done");
    case ShellText::onSidebar: return QStringLiteral("On sidebar");
    case ShellText::inMoreTab: return QStringLiteral("In the More tab");
    case ShellText::learn: return QStringLiteral("Learn");
    case ShellText::messages: return QStringLiteral("Messages");
    case ShellText::history: return QStringLiteral("History");
    case ShellText::approvals: return QStringLiteral("Approvals");
    case ShellText::addCustomer: return QStringLiteral("Add customer");
    case ShellText::users: return QStringLiteral("Users");
    case ShellText::groups: return QStringLiteral("Groups");
    case ShellText::guarantors: return QStringLiteral("Guarantors");
    case ShellText::offers: return QStringLiteral("Offers");
    case ShellText::confirmations: return QStringLiteral("Payment confirmations");
    case ShellText::paymentMethods: return QStringLiteral("Payment methods");
    case ShellText::broadcast: return QStringLiteral("Broadcast");
    case ShellText::customizeDocuments: return QStringLiteral("Customize documents");
    case ShellText::businessProfile: return QStringLiteral("Business profile");
    case ShellText::trash: return QStringLiteral("Trash");
    case ShellText::settings: return QStringLiteral("Settings");
    case ShellText::switchShop: return QStringLiteral("Switch shop");
    case ShellText::switchView: return QStringLiteral("Switch view");
    case ShellText::blockTitle: return QStringLiteral("Use the Qirvane app on your phone");
    case ShellText::blockBody:
      return QStringLiteral(
          "This is a customer account. The Qirvane customer app is on your phone \u2014 please continue there to see "
          "your khatas, chat with the shop and pay.");
    case ShellText::blockFeatureKhatas: return QStringLiteral("See your khatas & balances");
    case ShellText::blockFeatureChat: return QStringLiteral("Chat with the shop");
    case ShellText::blockFeaturePay: return QStringLiteral("Pay and share receipts");
    case ShellText::blockQrCaption: return QStringLiteral("Scan to open Qirvane on your phone");
    case ShellText::getMobileApp: return QStringLiteral("Get the mobile app");
  }
  return {};
}

}  // namespace qirvane
