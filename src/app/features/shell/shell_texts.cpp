#include "features/shell/shell_texts.h"

#include "core/l10n/strings.h"

namespace qirvane {

namespace {
const Strings*& shellStringsSlot() {
  static const Strings* s = nullptr;
  return s;
}
}  // namespace

void setShellStrings(const Strings* strings) { shellStringsSlot() = strings; }
const Strings& shellStrings() { return shellStringsSlot() ? *shellStringsSlot() : Strings::english(); }

QString shellText(ShellText key) {
  const Strings& s = shellStrings();
  switch (key) {
    // Fixed texts: the same in every language.
    case ShellText::tabHome: return QStringLiteral("Home");
    case ShellText::users: return QStringLiteral("Users");
    case ShellText::offers: return QStringLiteral("Offers");
    case ShellText::broadcast: return QStringLiteral("Broadcast");
    case ShellText::trash: return QStringLiteral("Trash");
    case ShellText::settings: return QStringLiteral("Settings");
    // Keyed texts with a stand-in when the key is missing.
    case ShellText::tabStock: return textOr(s.extraTexts(), QStringLiteral("stockTab"), s[Txt::navProducts]);
    case ShellText::customizeDocuments:
      return textOr(s.extraTexts(), QStringLiteral("docCustomizeTitle"), QStringLiteral("Customize documents"));
    case ShellText::tabCustomers: return s[Txt::customers];
    case ShellText::tabKhatas: return s[Txt::khatas];
    case ShellText::tabMore: return s[Txt::navMore];
    case ShellText::exitTitle: return s[Txt::exitApp];
    case ShellText::exitMessage: return s[Txt::exitAppBody];
    case ShellText::ok: return s[Txt::ok];
    case ShellText::cancel: return s[Txt::cancel];
    case ShellText::deactivated: return s[Txt::accessTurnedOff];
    case ShellText::signOut: return s[Txt::signOut];
    case ShellText::customizeSidebar: return s[Txt::customizeSidebar];
    case ShellText::search: return s[Txt::search];
    case ShellText::done: return s[Txt::done];
    case ShellText::onSidebar: return s[Txt::onSidebar];
    case ShellText::inMoreTab: return s[Txt::inMoreTab];
    case ShellText::learn: return s[Txt::learn];
    case ShellText::messages: return s[Txt::messages];
    case ShellText::history: return s[Txt::history];
    case ShellText::approvals: return s[Txt::approvals];
    case ShellText::addCustomer: return s[Txt::addCustomer];
    case ShellText::groups: return s[Txt::toolbarGroups];
    case ShellText::guarantors: return s[Txt::guarantors];
    case ShellText::confirmations: return s[Txt::paymentConfirmations];
    case ShellText::paymentMethods: return s[Txt::paymentMethods];
    case ShellText::businessProfile: return s[Txt::businessProfile];
    case ShellText::switchShop: return s[Txt::switchShop];
    case ShellText::switchView: return s[Txt::switchView];
    case ShellText::blockTitle: return s[Txt::useAppOnPhone];
    case ShellText::blockBody: return s[Txt::customerAccountDesktopBody];
    case ShellText::blockFeatureKhatas: return s[Txt::seeKhatasBalances];
    case ShellText::blockFeatureChat: return s[Txt::chatWithTheShop];
    case ShellText::blockFeaturePay: return s[Txt::payShareReceipts];
    case ShellText::blockQrCaption: return s[Txt::scanToOpenOnPhone];
    case ShellText::getMobileApp: return s[Txt::getMobileApp];
  }
  return {};
}

}  // namespace qirvane
