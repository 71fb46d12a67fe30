#pragma once
#include <QString>

#include <span>

namespace qirvane {

// One released version as the what's-new card shows it.
struct ReleaseNote {
  const char16_t* version;
  const char16_t* dateLabel;
  const char16_t* title;
  std::span<const char16_t* const> points;
  bool hasArticle;
};

// Every release, newest first.
std::span<const ReleaseNote> releaseNotes();

// The version of the newest release note.
QString latestReleaseVersion();

// The web article of a version: English or Urdu. Blanks around the version are
// ignored; its dots become hyphens.
QString updateArticleUrl(const QString& version, bool english);

}  // namespace qirvane
