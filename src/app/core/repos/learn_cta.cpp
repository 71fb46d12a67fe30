/*
 * Chooses the learn card to show today and turns the user's place in the walk to and from JSON.
 * Stored text becomes a state through parse, eligibleCtas filters and orders the cards, and
 * resolveCta joins both with the day's date into a card and the state that follows from it.
 * Nothing here saves that state; the caller receives it and can compare it with sameAs and write
 * it with toJson. The field readers throw on a wrong type, and parse answers that with an empty
 * state.
 */
#include "core/repos/learn_cta.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "core/backend/backend_client.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

namespace qirvane {

namespace {

using Json = Payload::Json;

std::optional<QString> ctaText(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw AppError::withCode(QStringLiteral("bad_state"), QString::fromLatin1(key));
  return QString::fromStdString(it->get<std::string>());
}

QSet<QString> ctaIdSet(const Json& map, const char* key) {
  QSet<QString> out;
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return out;
  if (!it->is_array()) throw AppError::withCode(QStringLiteral("bad_state"), QString::fromLatin1(key));
  for (const auto& e : *it) {
    if (!e.is_string()) throw AppError::withCode(QStringLiteral("bad_state"), QString::fromLatin1(key));
    out.insert(QString::fromStdString(e.get<std::string>()));
  }
  return out;
}

Json ctaOpt(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); }

// A QSet has no fixed iteration order, so the ids are sorted to give equal sets the same JSON.
Json ctaSetJson(const QSet<QString>& s) {
  QStringList l(s.begin(), s.end());
  l.sort();
  Json a = Json::array();
  for (const auto& i : l) a.push_back(i.toStdString());
  return a;
}

}  // namespace

LearnCtaState LearnCtaState::parse(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return {};
  try {
    const Json j = Json::parse(text->toStdString());
    if (!j.is_object()) return {};
    return fromJson(j);
  } catch (const std::exception&) {
    // One bad field discards the whole state, so the walk starts again at the first eligible card.
    return {};
  }
}

LearnCtaState LearnCtaState::fromJson(const Json& map) {
  LearnCtaState s;
  s.currentId = ctaText(map, "current_id");
  s.currentDay = ctaText(map, "current_day");
  s.dismissedDay = ctaText(map, "dismissed_day");
  s.done = ctaIdSet(map, "done");
  s.nvDismissed = ctaIdSet(map, "nv_dismissed");
  return s;
}

Json LearnCtaState::toJson() const {
  return Json{{"current_id", ctaOpt(currentId)},
              {"current_day", ctaOpt(currentDay)},
              {"dismissed_day", ctaOpt(dismissedDay)},
              {"done", ctaSetJson(done)},
              {"nv_dismissed", ctaSetJson(nvDismissed)}};
}

bool LearnCtaState::sameAs(const LearnCtaState& o) const {
  return currentId == o.currentId && currentDay == o.currentDay && dismissedDay == o.dismissedDay && done == o.done &&
         nvDismissed == o.nvDismissed;
}

LearnCtaState LearnCtaState::copyWith(const std::optional<QString>& dismissed,
                                      const std::optional<QSet<QString>>& nv) const {
  LearnCtaState s = *this;
  // Assigned even when empty: passing nullopt clears the dismissal, while a missing nv leaves that
  // set as it was.
  s.dismissedDay = dismissed;
  if (nv) s.nvDismissed = *nv;
  return s;
}

QString learnToday() { return now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

QList<LearnCta> eligibleCtas(const LearnData& data, bool isEmployee) {
  if (!data.config.enabled) return {};
  const QSet<QString> audiences = isEmployee ? QSet<QString>{"employee", "both"} : QSet<QString>{"owner", "both"};
  QList<LearnCta> out;
  for (const auto& c : data.ctas) {
    if (!c.active || !audiences.contains(c.audience)) continue;
    // A minimum needs a target to count: with a minimum of 3, a card without a targetId or with 2
    // videos in its playlist is left out, and one with 3 stays.
    if (c.minPlaylistVideos > 0 && (!c.targetId || data.videosInPlaylist(*c.targetId) < c.minPlaylistVideos)) continue;
    out.append(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const LearnCta& a, const LearnCta& b) { return a.position < b.position; });
  return out;
}

LearnCtaResolution resolveCta(const QList<LearnCta>& eligible, const LearnCtaState& state, const QString& today) {
  if (eligible.isEmpty() || state.dismissedDay == today) return {std::nullopt, state, false};
  // The same card stays all day. If it is no longer eligible, control falls through, the card
  // counts as done and another can be picked the same day.
  if (state.currentId && state.currentDay == today)
    for (const auto& c : eligible)
      if (c.id == *state.currentId) return {c, state, false};
  QSet<QString> done = state.done;
  // With cards a and b, a current since yesterday and done empty, done becomes {a} and b is
  // returned as newly picked.
  if (state.currentId) done.insert(*state.currentId);
  for (const auto& c : eligible) {
    if (done.contains(c.id)) continue;
    LearnCtaState next;
    next.currentId = c.id;
    next.currentDay = today;
    next.done = done;
    next.nvDismissed = state.nvDismissed;
    return {c, next, true};
  }
  // Every eligible card is done. A current card is retired once, by the state built below without
  // a currentId; later calls then return here with the state unchanged.
  if (!state.currentId) return {std::nullopt, state, false};
  LearnCtaState next;
  next.currentDay = today;
  next.done = done;
  next.nvDismissed = state.nvDismissed;
  return {std::nullopt, next, false};
}

QString hookFor(const LearnCta& cta, const QString& language) {
  std::optional<QString> hook = language == QLatin1String("ur")   ? cta.hookRu
                                : language == QLatin1String("hi") ? cta.hookHi
                                                                   : cta.hookEn;
  if (!hook || hook->trimmed().isEmpty()) hook = cta.hookEn;
  return hook.value_or(QString()).trimmed();
}

std::optional<LearnVideo> freshNewVideo(const LearnData& data) {
  const QDateTime at = now();
  std::optional<LearnVideo> best;
  for (const auto& v : data.videos) {
    if (v.isShort || !v.publishedAt) continue;
    // The window is 30 hours, 108,000,000 ms: a video exactly that old is out, and so is one dated
    // in the future.
    if (*v.publishedAt > at || v.publishedAt->msecsTo(at) >= 30LL * 3600 * 1000) continue;
    if (!best || *v.publishedAt > *best->publishedAt) best = v;
  }
  return best;
}

QCoro::Task<> logCtaEvent(BackendClient* client, QString ctaId, QString kind) {
  if (!client) co_return;
  try {
    auto call = client->rpc(QStringLiteral("learn_cta_event"), Payload().set("p_cta_id", ctaId).set("p_kind", kind));
    co_await call;
  } catch (const std::exception&) {
  }
}

}  // namespace qirvane
