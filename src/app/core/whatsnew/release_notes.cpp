#include "core/whatsnew/release_notes.h"

#include <array>

namespace qirvane {

namespace {
// The maker's website, in front of the article paths.
constexpr char16_t kMakerWebsite[] = u"https://qirvane.app";

constexpr const char16_t* kReleasePoints0[] = {u"Reminders can carry photos and repeat on a schedule.", u"Reminders without a due date stay on your list until you close them."};
constexpr const char16_t* kReleasePoints1[] = {u"Save each zakat calculation and look back at earlier years."};
constexpr const char16_t* kReleasePoints2[] = {u"Customers can raise a complaint and follow its updates."};
constexpr const char16_t* kReleasePoints3[] = {u"Correct a supplier balance without editing old purchases."};
constexpr const char16_t* kReleasePoints4[] = {u"Stock costs are repaired automatically after an update."};
constexpr const char16_t* kReleasePoints5[] = {u"Add guarantors and a father's name to every loan person."};
constexpr const char16_t* kReleasePoints6[] = {u"Keep track of money you lend and borrow, with due dates."};
constexpr const char16_t* kReleasePoints7[] = {u"Fix the cost of stock that was entered wrongly."};
constexpr const char16_t* kReleasePoints8[] = {u"Record several punches a day for each employee.", u"Link salary expenses to employees."};
constexpr const char16_t* kReleasePoints9[] = {u"Set the weekly days off of each employee."};
constexpr const char16_t* kReleasePoints10[] = {u"Keep attendance, advances and salaries of your staff."};
constexpr const char16_t* kReleasePoints11[] = {u"Record money paid to and received from investors."};
constexpr const char16_t* kReleasePoints12[] = {u"Products can have a description.", u"See changes the server refused and send them again."};
constexpr const char16_t* kReleasePoints13[] = {u"Keep the buying rate of every product."};
constexpr const char16_t* kReleasePoints14[] = {u"Changes made together are counted as one waiting change."};
constexpr const char16_t* kReleasePoints15[] = {u"Mark how an entry was settled and why a khata was closed."};
constexpr const char16_t* kReleasePoints16[] = {u"Purchases remember the condition and status of each item."};
constexpr const char16_t* kReleasePoints17[] = {u"Folders, variants, rates, lots and counter sales for your stock."};
constexpr const char16_t* kReleasePoints18[] = {u"Keep supplier accounts, purchases and payments."};
constexpr const char16_t* kReleasePoints19[] = {u"Give your wallets account titles, numbers and IBANs."};
constexpr const char16_t* kReleasePoints20[] = {u"Track cash and bank wallets, expense categories and recurring expenses."};
constexpr const char16_t* kReleasePoints21[] = {u"Rows deleted on another device disappear here too."};
constexpr const char16_t* kReleasePoints22[] = {u"Record the shop name of each investor."};
constexpr const char16_t* kReleasePoints23[] = {u"Share profit between sleeping and working partners."};
constexpr const char16_t* kReleasePoints24[] = {u"Remember calls to customers and when to call next."};
constexpr const char16_t* kReleasePoints25[] = {u"Group khatas and hide groups from customers."};
constexpr const char16_t* kReleasePoints26[] = {u"Your preferences follow you to every device."};
constexpr const char16_t* kReleasePoints27[] = {u"Give khata numbers a prefix and a suffix."};
constexpr const char16_t* kReleasePoints28[] = {u"Customers can report a conversation."};
constexpr const char16_t* kReleasePoints29[] = {u"See who changed what, and clear old history."};

constexpr ReleaseNote kReleaseNoteList[] = {
    {u"2.4.0", u"Aug 2026", u"Reminders with photos and repeats", kReleasePoints0, true},
    {u"2.3.2", u"Jul 2026", u"Zakat records", kReleasePoints1, true},
    {u"2.3.1", u"Jul 2026", u"Customer complaints", kReleasePoints2, false},
    {u"2.3.0", u"Jun 2026", u"Supplier corrections", kReleasePoints3, true},
    {u"2.2.4", u"Jun 2026", u"Cleaner stock costs", kReleasePoints4, false},
    {u"2.2.3", u"May 2026", u"Loan guarantors", kReleasePoints5, false},
    {u"2.2.2", u"May 2026", u"Loans", kReleasePoints6, true},
    {u"2.2.1", u"Apr 2026", u"Cost corrections", kReleasePoints7, false},
    {u"2.2.0", u"Apr 2026", u"Staff punches", kReleasePoints8, true},
    {u"2.1.3", u"Mar 2026", u"Weekly offs", kReleasePoints9, false},
    {u"2.1.2", u"Mar 2026", u"Employees", kReleasePoints10, true},
    {u"2.1.1", u"Feb 2026", u"Investor payments", kReleasePoints11, false},
    {u"2.1.0", u"Feb 2026", u"Product descriptions", kReleasePoints12, true},
    {u"2.0.4", u"Jan 2026", u"Buying rates", kReleasePoints13, false},
    {u"2.0.3", u"Jan 2026", u"One action, one change", kReleasePoints14, false},
    {u"2.0.2", u"Dec 2025", u"Settlements", kReleasePoints15, false},
    {u"2.0.1", u"Dec 2025", u"Purchase details", kReleasePoints16, false},
    {u"2.0.0", u"Nov 2025", u"Stock and sales", kReleasePoints17, true},
    {u"1.9.2", u"Oct 2025", u"Suppliers", kReleasePoints18, true},
    {u"1.9.1", u"Oct 2025", u"Payment accounts", kReleasePoints19, false},
    {u"1.9.0", u"Sep 2025", u"Wallets and expenses", kReleasePoints20, true},
    {u"1.8.2", u"Aug 2025", u"Deleted rows", kReleasePoints21, false},
    {u"1.8.1", u"Aug 2025", u"Investor shops", kReleasePoints22, false},
    {u"1.8.0", u"Jul 2025", u"Investors and profit split", kReleasePoints23, true},
    {u"1.7.1", u"Jun 2025", u"Call log", kReleasePoints24, false},
    {u"1.7.0", u"Jun 2025", u"Khata groups", kReleasePoints25, true},
    {u"1.6.1", u"May 2025", u"Your preferences everywhere", kReleasePoints26, false},
    {u"1.6.0", u"Apr 2025", u"Khata numbers", kReleasePoints27, false},
    {u"1.5.1", u"Mar 2025", u"Customer reports", kReleasePoints28, false},
    {u"1.5.0", u"Feb 2025", u"Edit history", kReleasePoints29, true},
};
}  // namespace

std::span<const ReleaseNote> releaseNotes() { return kReleaseNoteList; }

QString latestReleaseVersion() { return QString::fromUtf16(kReleaseNoteList[0].version); }

QString updateArticleUrl(const QString& version, bool english) {
  QString v = version.trimmed();
  v.replace(QLatin1Char('.'), QLatin1Char('-'));
  const QString path = english ? QStringLiteral("/blog/updates/whats-new-") : QStringLiteral("/blog/ur/qirvane-update-");
  return QString::fromUtf16(kMakerWebsite) + path + v + QLatin1Char('/');
}

}  // namespace qirvane
