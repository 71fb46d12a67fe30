#pragma once
#include <QString>
#include <QStringView>
#include <Qt>
#include <optional>
#include <vector>

namespace qirvane {

// The family every Urdu-script run is shown in.
inline constexpr const char* kNastaliqFamily = "Noto Nastaliq Urdu";

// True for code points of the Hebrew and Arabic blocks (Urdu letters included).
bool isRtlCodePoint(char32_t cp);
// True for Latin letters (basic, Latin-1, extended A/B and additional).
bool isLtrLetter(char32_t cp);

// True when any code point of the text is right-to-left.
bool hasRtl(QStringView text);

// The direction of the first code point that decides (a right-to-left code point or
// a Latin letter); none when the text has neither.
std::optional<Qt::LayoutDirection> autoTextDirection(QStringView text);

// A run of the text: [start, start + length) in UTF-16 units, right-to-left or plain.
struct ScriptRun {
  qsizetype start = 0;
  qsizetype length = 0;
  bool rtl = false;
  bool operator==(const ScriptRun&) const = default;
};
// Splits the text where the kind changes; spaces and digits between Urdu words end
// the Urdu run.
std::vector<ScriptRun> splitScriptRuns(QStringView text);

// The direction of a line as a whole: words split at white space, each word with a
// strong character counted by its first one (web addresses do not count); the line
// is right-to-left when more than 40% of the counted words are.
Qt::LayoutDirection estimateLineDirection(QStringView line);

// The direction of the line the cursor is on in a multi-line text, stepping up over
// empty lines; left to right when nothing decides.
Qt::LayoutDirection directionAtCursor(QStringView text, qsizetype cursor);

}  // namespace qirvane
