// Words handed to a widget already read in one language follow a change of language
// when they are one of the table's texts, and only then.
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/l10n/language_notifier.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Checks the lookup alone, with no widgets. A text is translated when the whole of it is a table
// text with one clear counterpart; a name, a table text with " 3" added, or a text whose
// counterpart is ambiguous comes back as it was.
TEST(TableTextIn, ReadsATableTextInTheOtherLanguageAndLeavesAnythingElse) {
  const Strings& en = Strings::english();
  const Strings& ur = Strings::romanUrdu();
  const Strings& hi = Strings::hinglish();
  struct Case {
    const char* why;
    QString shown;
    AppLanguage from, to;
    QString expected;
  };
  const std::vector<Case> cases{
      {"a table text", en[Txt::cancelPlan], AppLanguage::en, AppLanguage::ur, ur[Txt::cancelPlan]},
      {"back again", ur[Txt::cancelPlan], AppLanguage::ur, AppLanguage::en, en[Txt::cancelPlan]},
      {"between the other two", ur[Txt::shareDetails], AppLanguage::ur, AppLanguage::hi, hi[Txt::shareDetails]},
      {"a keyed text", keyedText(en, "empWeOweLong", ""), AppLanguage::en, AppLanguage::ur,
       keyedText(ur, "empWeOweLong", "")},
      // "To receive" is two texts in English that read otherwise in Roman Urdu.
      {"alike in English only", en[Txt::toReceive], AppLanguage::en, AppLanguage::ur, en[Txt::toReceive]},
      {"a name", u"Hamid Traders"_s, AppLanguage::en, AppLanguage::ur, u"Hamid Traders"_s},
      {"a text filled in", en[Txt::cancelPlan] + u" 3"_s, AppLanguage::en, AppLanguage::ur, en[Txt::cancelPlan] + u" 3"_s},
      {"the same language", en[Txt::cancelPlan], AppLanguage::en, AppLanguage::en, en[Txt::cancelPlan]},
  };
  // These three hold the table to what the cases rely on. If the two English texts stopped being
  // alike, or their Roman Urdu ones became alike, the ambiguous case would no longer test
  // ambiguity; if the keyed text read the same in both languages, its case would pass without any
  // translation.
  ASSERT_EQ(en[Txt::toReceive], en[Txt::dueToReceive]);
  ASSERT_NE(keyedText(en, "empWeOweLong", ""), keyedText(ur, "empWeOweLong", ""));
  ASSERT_NE(ur[Txt::toReceive], ur[Txt::dueToReceive]);
  for (const Case& c : cases) EXPECT_EQ(kit::tableTextIn(c.shown, c.from, c.to), c.expected) << c.why;
}

// Keeps settings in memory, giving the notifier somewhere to read and write its language without
// touching real settings.
class FollowMemoryStore : public StringSettingStore {
 public:
  std::optional<QString> stringSetting(const QString& key) const override { return values_.value(key); }
  void setStringSetting(const QString& key, const QString& value) override { values_[key] = value; }

 private:
  QHash<QString, QString> values_;
};

// The language changes twice under a label, a button and a field's hint handed words of
// the table, and a label handed a name.
TEST(FollowShownText, WordsOfTheTableFollowEachChangeAndANameStays) {
  // The notifier holds a pointer to the store, so the store is declared first and outlives it.
  FollowMemoryStore store;
  LanguageNotifier language(&store);
  setCurrentLanguage(&language);
  QWidget box;
  auto* label = new QLabel(Strings::english()[Txt::editEntry], &box);
  auto* button = new QPushButton(Strings::english()[Txt::shareDetails], &box);
  auto* field = new QLineEdit(&box);
  field->setPlaceholderText(Strings::english()[Txt::cancelPlanQ]);
  auto* name = new QLabel(u"Hamid Traders"_s, &box);
  // The casts give the list one element type, which a braced list in a range-based for needs.
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button), static_cast<QWidget*>(field),
                     static_cast<QWidget*>(name)})
    kit::followShownText(w);
  // The widgets start in English and go through Roman Urdu and Hinglish back to English. From the
  // second change on, the shown words are no longer the ones first handed over, so each step has
  // to start from the language before it.
  for (AppLanguage to : {AppLanguage::ur, AppLanguage::hi, AppLanguage::en}) {
    language.setValue(to);
    QEvent change(QEvent::LanguageChange);
    // Sent to the parent alone: QWidget passes a language change on to its children, which is how
    // it reaches the four followed widgets.
    QCoreApplication::sendEvent(&box, &change);
    const Strings& s = stringsFor(to);
    EXPECT_EQ(label->text(), s[Txt::editEntry]) << appLanguageName(to).toStdString();
    EXPECT_EQ(button->text(), s[Txt::shareDetails]) << appLanguageName(to).toStdString();
    EXPECT_EQ(field->placeholderText(), s[Txt::cancelPlanQ]) << appLanguageName(to).toStdString();
    EXPECT_EQ(name->text(), u"Hamid Traders"_s);
  }
  // The current language is global and points at a local notifier, so it is cleared before that
  // goes. The checks above are EXPECT, which lets a failing one still get here.
  setCurrentLanguage(nullptr);
}

}  // namespace
}  // namespace qirvane
