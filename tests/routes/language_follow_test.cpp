// Open pages follow the language: every route opened in English, then the language
// changed while it stands. Once the page has settled no visible text (a label, a
// button, a field's hint, a tooltip, words a tile or a card paints) is still the
// English form of a text whose Roman Urdu or Hinglish form differs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "language_oracle.h"
#include "route_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::allShownTexts;
using test::englishOnlyTexts;
using test::paintedTexts;
using test::isUnbuilt;
using test::settle;

bool isPageRoute(const RouteDef& r) {
  if (r.area == RouteArea::start || r.area == RouteArea::customerPortal) return false;
  if (r.path == u"/customer") return false;
  return !isUnbuilt(r.screenId);
}

class LanguageFollow : public test::RouteFixture {
 protected:
  void followEach(const std::function<bool(const RouteDef&)>& wanted, const QString& home);
  void TearDown() override {
    if (container) container->read(languageProvider).setValue(AppLanguage::en);
    RouteFixture::TearDown();
  }
};

// Every route of one kind, in each of the two other languages: the page standing when
// the language changes shows, once it has settled, none of the English texts that the
// same page opened in that language does not show (texts a screen keeps in English in
// every language are on both, so they are not counted).
void LanguageFollow::followEach(const std::function<bool(const RouteDef&)>& wanted, const QString& home) {
  NavStack* stack = AppRouter::instance().view();
  ASSERT_TRUE(stack);
  LanguageNotifier& language = container->read(languageProvider);
  struct Case {
    AppLanguage to;
    QSet<QString> english;
    test::EnglishFilledTexts filled;
  };
  std::vector<Case> cases{{AppLanguage::ur, englishOnlyTexts(AppLanguage::ur), test::EnglishFilledTexts(AppLanguage::ur)},
                          {AppLanguage::hi, englishOnlyTexts(AppLanguage::hi), test::EnglishFilledTexts(AppLanguage::hi)}};
  const auto open = [&](const QString& location) {
    AppRouter::instance().go(home);
    if (location != home) AppRouter::instance().pushLocation(location);
    return settle();
  };
  QSet<QString> seen;
  QStringList faults;
  for (const RouteDef& r : routeTable()) {
    if (!wanted(r)) continue;
    const QString location = locationOf(r);
    if (location.isEmpty() || seen.contains(location)) continue;
    seen.insert(location);
    for (const Case& c : cases) {
      // The page as it opens in the language.
      language.setValue(c.to);
      ASSERT_TRUE(open(location));
      QSet<QString> fresh;
      for (const QString& text : allShownTexts(stack->top()) + paintedTexts(stack->top())) fresh.insert(text.trimmed());
      // The page opened in English, standing while the language changes.
      language.setValue(AppLanguage::en);
      ASSERT_TRUE(open(location));
      language.setValue(c.to);
      ASSERT_TRUE(settle());
      QHash<QString, QString> where;
      QStringList left;
      for (const QString& text : paintedTexts(stack->top(), &where) + allShownTexts(stack->top(), &where)) {
        const QString t = text.trimmed();
        if ((c.english.contains(t) || c.filled.contains(t)) && !fresh.contains(t)) left << t + u" @"_s + where.value(t);
      }
      left.removeDuplicates();
      if (!left.isEmpty()) faults << u"%1 (%2): %3"_s.arg(location, appLanguageName(c.to), left.join(u" | "_s));
      language.setValue(AppLanguage::en);
    }
  }
  EXPECT_FALSE(seen.isEmpty());
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(LanguageFollow, EveryOpenPageOfTheShopShowsTheNewLanguage) {
  boot(QSize(1280, 800), u"owner"_s, appmode::kShopkeeper, u"/"_s);
  followEach(isPageRoute, u"/"_s);
}

TEST_F(LanguageFollow, EveryOpenPageOfTheCustomerShowsTheNewLanguage) {
  boot(QSize(1280, 800), test::kCustomerUser, appmode::kCustomer, u"/customer"_s);
  followEach([](const RouteDef& r) { return r.area == RouteArea::customerPortal || r.path == u"/customer"; },
             u"/customer"_s);
}

}  // namespace
}  // namespace qirvane
