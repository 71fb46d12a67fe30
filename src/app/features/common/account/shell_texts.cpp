#include "features/common/account/shell_texts.h"

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"

namespace qirvane {

namespace {
// The shells' own wording per language. A null entry takes the app's text table
// for that language (`fallback`).
QString shellWording(const Strings& s, const QString& fallback, const char* en, const char* ur, const char* hi) {
  // English is the starting choice, so a language other than ur or hi gets the English literal and
  // not its own entry of the text table.
  const char* t = en;
  if (s.language() == AppLanguage::ur) t = ur;
  else if (s.language() == AppLanguage::hi) t = hi;
  // The literals are UTF-8 and some hold a long dash, which a Latin-1 conversion would garble.
  return t ? QString::fromUtf8(t) : fallback;
}
}  // namespace


QString shellText(ShellText key) {
  const Strings& s = currentStrings();
  switch (key) {
    // Fixed texts: the same in every language.
    case ShellText::tabHome: return QStringLiteral("Home");
    case ShellText::users: return QStringLiteral("Users");
    case ShellText::offers: return QStringLiteral("Offers");
    case ShellText::broadcast: return QStringLiteral("Broadcast");
    case ShellText::trash: return QStringLiteral("Trash");
    case ShellText::settings: return QStringLiteral("Settings");
    // The exit question's buttons.
    case ShellText::ok: return QStringLiteral("OK");
    case ShellText::cancel: return QStringLiteral("Cancel");
    // Keyed texts with a stand-in when the key is missing.
    case ShellText::tabStock:
      return textOr(s.extraTexts(), QStringLiteral("stockTab"), shellWording(s, s[Txt::navProducts], "Products", "Saman", "Saman"));
    case ShellText::customizeDocuments:
      return textOr(s.extraTexts(), QStringLiteral("docCustomizeTitle"), QStringLiteral("Customize documents"));
    // The order of the literals is English, Urdu, Hindi. They share one type, so swapping two
    // still compiles and shows the wrong language: here ur gives "Gahak" and hi gives "Customers".
    case ShellText::tabCustomers: return shellWording(s, s[Txt::customers], "Customers", "Gahak", "Customers");
    case ShellText::tabKhatas: return shellWording(s, s[Txt::khatas], "Khatas", "Khatay", "Khaate");
    case ShellText::tabMore: return shellWording(s, s[Txt::navMore], "More", "Mazeed", "More");
    // The null stands in the Hindi place: for hi the literal is null and the table's exitApp text
    // is returned, while ur still gives "App band karein?". The exit message and the deactivated
    // notice work the same way; the other calls pass all three literals, so their table text goes
    // unused.
    case ShellText::exitTitle: return shellWording(s, s[Txt::exitApp], "Exit app?", "App band karein?", nullptr);
    case ShellText::exitMessage: return shellWording(s, s[Txt::exitAppBody], "Are you sure you want to exit Qirvane?", "Kya aap waqai Qirvane se bahar jana chahte hain?", nullptr);
    case ShellText::deactivated: return shellWording(s, s[Txt::accessTurnedOff], "Your access has been turned off. Contact the shop owner.", "Aap ka access band kar diya gaya. Dukaan maalik se rabta karein.", nullptr);
    case ShellText::signOut: return shellWording(s, s[Txt::signOut], "Sign out", "Logout", "Log out");
    case ShellText::customizeSidebar: return shellWording(s, s[Txt::customizeSidebar], "Customize sidebar", "Sidebar tarteeb dein", "Sidebar customize karein");
    // Urdu and Hindi share this wording, yet it is written twice: a null for Hindi would not reuse
    // the Urdu text but take the table's.
    case ShellText::search: return shellWording(s, s[Txt::search], "Search", "Talash karein", "Talash karein");
    case ShellText::done: return shellWording(s, s[Txt::done], "Done", "Ho gaya", "Ho gaya");
    case ShellText::onSidebar: return shellWording(s, s[Txt::onSidebar], "On sidebar", "Sidebar par", "Sidebar par");
    case ShellText::inMoreTab: return shellWording(s, s[Txt::inMoreTab], "In the More tab", "More tab me", "More tab me");
    case ShellText::learn: return shellWording(s, s[Txt::learn], "Learn", "Seekho", "Seekho");
    case ShellText::messages: return shellWording(s, s[Txt::messages], "Messages", "Messages", "Message");
    case ShellText::history: return shellWording(s, s[Txt::history], "History", "Tafseel", "History");
    case ShellText::approvals: return shellWording(s, s[Txt::approvals], "Approvals", "Manzoori", "Manzooriyan");
    case ShellText::addCustomer: return shellWording(s, s[Txt::addCustomer], "Add customer", "Naya gahak", "Customer jodein");
    case ShellText::groups: return shellWording(s, s[Txt::toolbarGroups], "Groups", "Groups", "Group");
    case ShellText::guarantors: return shellWording(s, s[Txt::guarantors], "Guarantors", "Zamin", "Guarantor");
    case ShellText::confirmations: return shellWording(s, s[Txt::paymentConfirmations], "Payment confirmations", "Adaigi tasdeeq", "Payment ki pushti");
    case ShellText::paymentMethods: return shellWording(s, s[Txt::paymentMethods], "Payment methods", "Adaigi ke tareeqe", "Payment ke tareeke");
    case ShellText::businessProfile: return shellWording(s, s[Txt::businessProfile], "Business profile", "Karobar ki profile", "Dukaan ki profile");
    case ShellText::switchShop: return shellWording(s, s[Txt::switchShop], "Switch shop", "Dukaan badlein", "Switch shop");
    case ShellText::switchView: return shellWording(s, s[Txt::switchView], "Switch view", "View badlein", "View badlein");
    case ShellText::blockTitle: return shellWording(s, s[Txt::useAppOnPhone], "Use the Qirvane app on your phone", "Qirvane app phone par istemal karein", "Qirvane app phone par istemal karein");
    // Each language's text is two adjacent literals that the compiler joins, with a comma only
    // after the second. The space that ends the first piece keeps the words apart at the join.
    case ShellText::blockBody: return shellWording(s, s[Txt::customerAccountDesktopBody],
                          "This is a customer account. The Qirvane customer app is on your phone — please continue "
                          "there to see your khatas, chat with the shop and pay.",
                          "Yeh customer account hai. Qirvane customer app aap ke phone par hai — apne khaate dekhne, "
                          "dukan se chat aur payment ke liye wahin jari rakhein.",
                          "Yeh customer account hai. Qirvane customer app aapke phone par hai — apne khate dekhne, "
                          "shop se chat aur payment ke liye wahin continue karein.");
    case ShellText::blockFeatureKhatas: return shellWording(s, s[Txt::seeKhatasBalances], "See your khatas & balances", "Apne khaate aur balance dekhein", "Apne khate aur balance dekhein");
    case ShellText::blockFeatureChat: return shellWording(s, s[Txt::chatWithTheShop], "Chat with the shop", "Dukan se chat karein", "Shop se chat karein");
    case ShellText::blockFeaturePay: return shellWording(s, s[Txt::payShareReceipts], "Pay and share receipts", "Payment karein aur receipts share karein", "Payment karein aur receipts share karein");
    case ShellText::blockQrCaption: return shellWording(s, s[Txt::scanToOpenOnPhone], "Scan to open Qirvane on your phone", "Phone par Qirvane kholne ke liye scan karein", "Phone par Qirvane kholne ke liye scan karein");
    case ShellText::getMobileApp: return shellWording(s, s[Txt::getMobileApp], "Get the mobile app", "Mobile app hasil karein", "Mobile app lein");
  }
  // Reached only by a value that no case handles, and gives an empty string. The switch has no
  // default, so a compiler that warns about unhandled enumerators can point out a new key that
  // lacks its text.
  return {};
}

}  // namespace qirvane
