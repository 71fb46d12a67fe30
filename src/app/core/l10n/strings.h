#pragma once
#include <QHash>
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "l10n/text_fields.h"

namespace qirvane {

// The languages of the text table, in this order (stored by name: "en", "ur", "hi").
enum class AppLanguage { en, ur, hi };

QString appLanguageName(AppLanguage language);            // "en", "ur", "hi"
std::optional<AppLanguage> appLanguageFromName(QStringView name);
QString appLanguageDisplayName(AppLanguage language);     // "English", "Urdu", "Hinglish"

// One language's complete text table: every visible text as a field (indexed by
// Txt, in field order) and three keyed maps. The three instances are built once
// from the compiled-in data and never change; a read is an array index, a keyed
// lookup one hash lookup.
class Strings {
 public:
  using TextMap = QHash<QString, QString>;

  AppLanguage language() const { return language_; }
  const QString& operator[](Txt field) const { return texts_[static_cast<std::size_t>(field)]; }
  const QString& text(Txt field) const { return (*this)[field]; }
  // Field by position, for code that walks the whole table.
  const QString& textAt(int index) const { return texts_[static_cast<std::size_t>(index)]; }
  int textCount() const { return static_cast<int>(texts_.size()); }

  const TextMap& activityKindLabels() const { return activityKindLabels_; }
  const TextMap& extraTexts() const { return extraTexts_; }
  const TextMap& customerSettingsTexts() const { return customerSettingsTexts_; }

  // Field positions before which the three maps stand in field order
  // (activityKindLabels, extraTexts, customerSettingsTexts); -1 when not marked.
  const std::vector<int>& mapPositions() const { return mapPositions_; }

  static const Strings& english();
  static const Strings& romanUrdu();
  static const Strings& hinglish();

 private:
  friend struct StringsTables;
  AppLanguage language_ = AppLanguage::en;
  std::vector<QString> texts_;
  TextMap activityKindLabels_;
  TextMap extraTexts_;
  TextMap customerSettingsTexts_;
  std::vector<int> mapPositions_;
};

// The table of a language position: 0 English, 1 Roman Urdu, anything later Hinglish.
const Strings& stringsFor(AppLanguage language);

// A keyed lookup with the caller's stand-in for a missing key.
inline const QString& textOr(const Strings::TextMap& map, const QString& key, const QString& fallback) {
  auto it = map.constFind(key);
  return it == map.constEnd() ? fallback : it.value();
}
// The lookup of the screens that show the key itself when the map has no entry.
inline const QString& textOrKey(const Strings::TextMap& map, const QString& key) { return textOr(map, key, key); }
// A keyed text of the extra texts in this language, or the given English when the key is missing.
inline QString keyedText(const Strings& s, const char* key, const char* fallback) {
  return textOr(s.extraTexts(), QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Fills placeholders: every occurrence of each token is replaced, one token after
// another, by the literal value. Tokens the text lacks are ignored; tokens not
// given stay as written.
QString fill(QString text, std::initializer_list<std::pair<QString, QString>> values);

// The placeholder tokens ("{n}", "{amount}", ...) a text holds, sorted and unique.
QStringList placeholderTokens(const QString& text);

// Undoes the escapes of the data files: \n line break, \t tab, \\ backslash.
QString unescapeTableField(QStringView field);

}  // namespace qirvane
