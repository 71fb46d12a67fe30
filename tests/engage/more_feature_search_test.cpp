// Feature search of the More hub: normalising, scoring, ranking and who may find what.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include "core/account/app_mode.h"
#include "core/l10n/strings.h"
#include "features/common/home/home_catalog.h"
#include "features/more/feature_search.h"

namespace qirvane {
namespace {

// Follows the search step by step: normalising a text, scoring one door against a query, ranking
// the doors that score, and choosing which doors a user is offered in the first place. The early
// tests use single texts, catalogue doors or hand-made doors, so that a wrong result points to one
// step; the last one ranks the owner's real candidates. This helper grants every permission to the
// shopkeeper mode and only the listed ones to any other.
HomeAccess moreAccess(const QString& mode, QSet<QString> perms = {}) {
  HomeAccess a;
  a.mode = mode;
  const bool owner = mode == appmode::kShopkeeper;
  a.hasPerm = [owner, perms](const QString& k) { return owner || perms.contains(k); };
  return a;
}

// Sets an id and a label that is the same in every language, so a ranking of such doors depends on
// the label text alone.
HomeDoor textDoor(const QString& id, const QString& label) {
  HomeDoor d;
  d.id = id;
  d.label = [label](const Strings&) { return label; };
  return d;
}

QStringList idsOf(const QList<HomeDoor>& doors) {
  QStringList out;
  for (const HomeDoor& d : doors) out << d.id;
  return out;
}

TEST(MoreFeatureSearch, NormalisesTexts) {
  // Case and accents are folded, other characters become gaps, and gaps shrink to one space or
  // vanish at the ends. Not every accented letter is folded: in the row giving 'aei u' the Õ
  // leaves a gap and ñ and ç disappear, while ō and ū do become o and u.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Cash-in-Hand!", "cash in hand"}, {"Zakát", "zakat"},     {"ZAKAT", "zakat"},     {"2.5", "2 5"},
      {"20%", "20"},                     {"  a   b  ", "a b"},  {"!!", ""},            {"ÀÉÎÕÜ ñ ç", "aei u"},
      {"روزنامچہ day", "day"},           {"ōū😀x", "ou x"},      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeFeatureText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MoreFeatureSearch, ScoresByWhereTheQueryIsFound) {
  const QMap<QString, HomeDoor> byId = homeDoorsById();
  const Strings& en = Strings::english();
  const Strings& ur = Strings::romanUrdu();
  // strings is the language on screen, which is why roznamcha scores 100 with Roman Urdu and 60
  // with English. '!!' normalises to nothing and must score 0; an empty text is a prefix of every
  // label and would otherwise hit every door.
  const struct {
    const char* query;
    const char* door;
    const Strings* strings;
    int score;
  } cases[] = {
      {"roznamcha", "daybook", &ur, 100},  // the current label itself
      {"Rozn", "daybook", &ur, 80},        // the start of the current label
      {"roznamcha", "daybook", &en, 60},   // another language's label
      {"galla", "cash", &en, 40},          // an everyday word
      {"2.5", "zakat", &en, 40},           // both sides normalise to '2 5'
      {"Zakát", "zakat", &en, 100},
      {"ZAKAT", "zakat", &en, 100},
      {"khata new", "new_khata", &en, 20},  // every word somewhere, in any order
      {"new  khata", "new_khata", &en, 100},
      {"khata zzz", "new_khata", &en, 0},   // one word missing: no hit
      {"!!", "cash", &en, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(featureSearchScore(QString::fromUtf8(c.query), byId.value(QString::fromLatin1(c.door)), *c.strings), c.score)
        << c.query << " / " << c.door;
}

TEST(MoreFeatureSearch, ShortQueriesMatchOnlyAtTheStartOfAWord) {
  // 'ex' also occurs inside 'index', yet c must not be found with two letters; with three, 'dex'
  // does match inside that word. a precedes b because its label starts with the query.
  const QList<HomeDoor> doors{textDoor("a", "export data"), textDoor("b", "data export"), textDoor("c", "index")};
  const Strings& en = Strings::english();
  EXPECT_EQ(idsOf(featureSearchRank("ex", doors, en)), (QStringList{"a", "b"}));
  EXPECT_EQ(idsOf(featureSearchRank("dex", doors, en)), (QStringList{"c"}));
  // A blank query lists nothing rather than every door.
  EXPECT_TRUE(featureSearchRank("   ", doors, en).isEmpty());
}

TEST(MoreFeatureSearch, RanksByScoreThenLabel) {
  // p and q tie, and Zeta is given before Alpha, so q ahead of p can come only from comparing
  // labels and not from the order of the input.
  const QList<HomeDoor> doors{textDoor("p", "Zeta stock"), textDoor("q", "Alpha stock"), textDoor("r", "stock"),
                              textDoor("s", "stocks list")};
  // 'stock' equals r's label (100), starts s's (80), and starts a later word of p and q (60).
  EXPECT_EQ(idsOf(featureSearchRank("stock", doors, Strings::english())), (QStringList{"r", "s", "q", "p"}));
}

TEST(MoreFeatureSearch, CandidatesFollowTheUser) {
  const HomeAccess owner = moreAccess(appmode::kShopkeeper);
  // One permission only, so a door present for this member is there either through view_logs or
  // because it needs no right the member lacks.
  const HomeAccess staff = moreAccess(appmode::kEmployee, {"view_logs"});
  const QStringList ownerIds = idsOf(featureSearchCandidates(owner));
  const QStringList staffIds = idsOf(featureSearchCandidates(staff));
  EXPECT_FALSE(ownerIds.contains("more"));
  EXPECT_TRUE(ownerIds.contains("danger_zone"));
  EXPECT_FALSE(staffIds.contains("danger_zone"));
  EXPECT_TRUE(staffIds.contains("logs"));
  EXPECT_FALSE(staffIds.contains("export"));  // a permission the member lacks
  EXPECT_TRUE(staffIds.contains("whats_new"));
  // The search-only doors follow the catalogue in their own order.
  EXPECT_EQ(ownerIds.mid(ownerIds.indexOf("whats_new")), (QStringList{"whats_new", "coming_soon", "danger_zone"}));
  // Their marks: sparkles for the release notes, a rocket for what comes next.
  for (const HomeDoor& d : featureSearchCandidates(owner)) {
    // The loop checks a mark only where the id turns up; that both doors are present is settled by
    // the list comparison above.
    if (d.id == u"whats_new") { EXPECT_EQ(d.icon, "outlined/auto_awesome"); }
    if (d.id == u"coming_soon") { EXPECT_EQ(d.icon, "outlined/rocket_launch"); }
  }
  // The referral door only while its area allows it.
  EXPECT_FALSE(ownerIds.contains("referral"));
  // The caller supplies both the switch and the label, and the search below finds the door by a
  // word of that label.
  FeatureSearchReferral on{true, [](const Strings&) { return QStringLiteral("Invite a shop"); }};
  const QList<HomeDoor> withReferral = featureSearchCandidates(owner, on);
  EXPECT_TRUE(idsOf(withReferral).contains("referral"));
  // value(0) yields an empty string when nothing is found, so a miss fails the comparison instead
  // of reading past the list.
  EXPECT_EQ(idsOf(featureSearchRank("invite", withReferral, Strings::english())).value(0), "referral");
}

TEST(MoreFeatureSearch, EverydayWordsReachTheirDoors) {
  // The owner's full set of doors competes here, so each word must put its door first, ahead of
  // any other door that also matches.
  const QList<HomeDoor> all = featureSearchCandidates(moreAccess(appmode::kShopkeeper));
  const Strings& en = Strings::english();
  const struct {
    const char* query;
    const char* first;
  } cases[] = {
      {"galla", "cash"},  {"roznamcha", "daybook"}, {"udhar liya", "loans"},      {"tankhwah", "staff"},
      {"kachra", "trash"}, {"purana data", "import"}, {"whats new", "whats_new"}, {"delete account", "danger_zone"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(idsOf(featureSearchRank(QString::fromUtf8(c.query), all, en)).value(0), QString::fromLatin1(c.first))
        << c.query;
}

}  // namespace
}  // namespace qirvane
