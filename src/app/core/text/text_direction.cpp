/*
 * Decides which way text runs, from single code points up to whole lines. Runs and the first
 * deciding letter rest on fixed block ranges, while the line estimate uses the Unicode direction
 * class of each word's first strong character. The two can differ: a Cyrillic word counts as
 * left-to-right in a line estimate but decides nothing in autoTextDirection(). Positions are in
 * UTF-16 units throughout, and nothing is kept between calls.
 */
#include "core/text/text_direction.h"


namespace qirvane {

namespace {
// Walks code points; a surrogate pair is one code point, a lone surrogate stands alone.
class TextCodePoints {
 public:
  explicit TextCodePoints(QStringView text) : text_(text) {}
  bool hasNext() const { return pos_ < text_.size(); }
  qsizetype index() const { return pos_; }
  // Call only while hasNext() is true, as the first read is not checked.
  char32_t next() {
    const QChar c = text_[pos_++];
    if (c.isHighSurrogate() && pos_ < text_.size() && text_[pos_].isLowSurrogate())
      return QChar::surrogateToUcs4(c, text_[pos_++]);
    return c.unicode();
  }

 private:
  QStringView text_;
  qsizetype pos_ = 0;
};
}  // namespace

bool isRtlCodePoint(char32_t cp) {
  // Whole blocks count, so the digits and punctuation in them, such as U+06F1 or the comma U+060C,
  // are right-to-left here as well.
  return (cp >= 0x0590 && cp <= 0x05FF) || (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) ||
         (cp >= 0x08A0 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

bool isLtrLetter(char32_t cp) {
  return (cp >= 0x41 && cp <= 0x5A) || (cp >= 0x61 && cp <= 0x7A) || (cp >= 0xC0 && cp <= 0x24F) ||
         (cp >= 0x1E00 && cp <= 0x1EFF);
}

bool hasRtl(QStringView text) {
  // Every right-to-left block lies in the basic plane and outside the surrogate
  // range, so a scan of UTF-16 units is exact and needs no decoding.
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x0590 && isRtlCodePoint(u)) return true;
  }
  return false;
}

std::optional<Qt::LayoutDirection> autoTextDirection(QStringView text) {
  TextCodePoints it(text);
  while (it.hasNext()) {
    const char32_t cp = it.next();
    if (isRtlCodePoint(cp)) return Qt::RightToLeft;
    if (isLtrLetter(cp)) return Qt::LeftToRight;
  }
  return std::nullopt;
}

std::vector<ScriptRun> splitScriptRuns(QStringView text) {
  std::vector<ScriptRun> runs;
  TextCodePoints it(text);
  while (it.hasNext()) {
    const qsizetype pos = it.index();
    const bool rtl = isRtlCodePoint(it.next());
    const qsizetype end = it.index();
    // Runs cover the text without gaps: two Latin letters, two Urdu letters and a space give [0,
    // 2), [2, 4) and [4, 5). Empty text gives none.
    if (runs.empty() || runs.back().rtl != rtl) runs.push_back({pos, end - pos, rtl});
    else runs.back().length = end - runs.back().start;
  }
  return runs;
}

namespace text_direction_detail {

bool looksLikeWebAddress(QStringView word) {
  return word.startsWith(u"http://", Qt::CaseInsensitive) || word.startsWith(u"https://", Qt::CaseInsensitive) ||
         word.startsWith(u"www.", Qt::CaseInsensitive);
}

// +1 right-to-left, -1 left-to-right, 0 no strong character.
int wordDirection(QStringView word) {
  TextCodePoints it(word);
  while (it.hasNext()) {
    switch (QChar::direction(it.next())) {
      case QChar::DirL: return -1;
      case QChar::DirR:
      case QChar::DirAL: return 1;
      default: break;
    }
  }
  return 0;
}

}  // namespace text_direction_detail

Qt::LayoutDirection estimateLineDirection(QStringView line) {
  using namespace text_direction_detail;
  int counted = 0;
  int rtl = 0;
  qsizetype i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i].isSpace()) ++i;
    qsizetype j = i;
    while (j < line.size() && !line[j].isSpace()) ++j;
    const QStringView word = line.mid(i, j - i);
    i = j;
    // The word is empty when the line ends in white space.
    if (word.isEmpty() || looksLikeWebAddress(word)) continue;
    const int d = wordDirection(word);
    // Words without a strong character, such as plain numbers, do not weigh on the share.
    if (d == 0) continue;
    ++counted;
    if (d > 0) ++rtl;
  }
  // Whole-number form of "more than 40%": 2 of 5 gives 20 > 20, so left to right, while 1 of 2
  // gives 10 > 8, so right to left.
  return counted > 0 && rtl * 10 > counted * 4 ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::LayoutDirection directionAtCursor(QStringView text, qsizetype cursor) {
  if (text.isEmpty()) return Qt::LeftToRight;
  if (cursor < 0 || cursor > text.size()) cursor = text.size();
  // Searching from cursor - 1 puts a cursor just after a break on the new line: in "ab\ncd",
  // cursor 3 starts at 3 and cursor 2 at 0. Cursor 0 is handled apart because an index of -1 would
  // search from the end.
  qsizetype lineStart = cursor > 0 ? text.lastIndexOf(u'\n', cursor - 1) + 1 : 0;
  for (;;) {
    qsizetype lineEnd = text.indexOf(u'\n', lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    const QStringView line = text.mid(lineStart, lineEnd - lineStart);
    if (!line.trimmed().isEmpty()) return estimateLineDirection(line);
    if (lineStart == 0) return Qt::LeftToRight;
    // The line above: it ends just before lineStart - 1 (the break).
    const qsizetype prevBreak = lineStart >= 2 ? text.lastIndexOf(u'\n', lineStart - 2) : -1;
    // Each pass moves to an earlier line, or to 0 when no break is left, so the loop ends.
    lineStart = prevBreak + 1;
  }
}

}  // namespace qirvane
