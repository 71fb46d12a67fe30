#pragma once
// The home screen's learn card: one call-to-action a day, walked in a fixed order
// per user, then fresh videos; the user's place in the walk is a synchronised
// preference ("learn_cta_state").
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/repos/learn_repo.h"

namespace qirvane {

class BackendClient;

struct LearnCtaState {
  std::optional<QString> currentId;
  std::optional<QString> currentDay;
  std::optional<QString> dismissedDay;
  QSet<QString> done;
  QSet<QString> nvDismissed;

  static LearnCtaState parse(const std::optional<QString>& text);
  static LearnCtaState fromJson(const Payload::Json& map);  // throws on a field of the wrong type
  Payload::Json toJson() const;
  bool sameAs(const LearnCtaState& other) const;
  LearnCtaState copyWith(const std::optional<QString>& dismissedDay,
                         const std::optional<QSet<QString>>& nvDismissed = std::nullopt) const;
};

struct LearnCtaResolution {
  std::optional<LearnCta> cta;
  LearnCtaState state;
  bool newlyPicked = false;
};

inline constexpr const char* kLearnCtaStateKey = "learn_cta_state";

QString learnToday();
QList<LearnCta> eligibleCtas(const LearnData& data, bool isEmployee);
LearnCtaResolution resolveCta(const QList<LearnCta>& eligible, const LearnCtaState& state, const QString& today);
// language: "en", "ur" (Roman Urdu) or "hi" (Hinglish).
QString hookFor(const LearnCta& cta, const QString& language);
std::optional<LearnVideo> freshNewVideo(const LearnData& data);
QCoro::Task<> logCtaEvent(BackendClient* client, QString ctaId, QString kind);

}  // namespace qirvane
