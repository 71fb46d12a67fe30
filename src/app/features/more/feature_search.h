#pragma once
// Finding any feature of the app by what the user types: its name in any of the three
// languages, its id, or one of the everyday words shopkeepers use for it. Purely local:
// no database read and no network.
#include <QList>
#include <QString>

#include <functional>

#include "features/common/home/home_catalog.h"

namespace qirvane {

class ProviderContainer;
class Strings;

// Lower case, accents folded, every character other than a-z and 0-9 turned into a
// space, white space collapsed and trimmed: 'Cash-in-Hand!' -> 'cash in hand'.
QString normalizeFeatureText(const QString& text);

// The doors that match the query, best first; none for an empty (normalised) query.
// `strings` is the table of the current language.
QList<HomeDoor> featureSearchRank(const QString& query, const QList<HomeDoor>& doors, const Strings& strings);

// The score a door gets for a query (100 exact label, 80 label prefix, 60 any language's
// label, 40 an everyday word, 20 every word found somewhere), 0 for no hit.
int featureSearchScore(const QString& query, const HomeDoor& door, const Strings& strings);

// Whether the referral door may be offered and its title; the referral area lends them,
// until then the door stays hidden.
struct FeatureSearchReferral {
  bool allowed = false;
  std::function<QString(const Strings&)> title;
};

// The four doors that exist only for the search: what's new, coming soon, referral,
// danger zone. Built afresh on every call.
QList<HomeDoor> moreOnlySearchDoors(const FeatureSearchReferral& referral = {});

// Every door the current user may find: the catalogue, then the search-only doors,
// without the More tab itself and without the doors the user may not see.
QList<HomeDoor> featureSearchCandidates(const HomeAccess& access, const FeatureSearchReferral& referral = {});

// Opens a hit as its home door would (the release notes open their dialog).
void openFeatureDoor(const HomeDoor& door, QWidget* from, ProviderContainer& container);

}  // namespace qirvane
