/*
 * Builds the text tables of the three languages from the resource files and hands them out by
 * language. The first request for any table runs the StringsTables constructor, which sizes the
 * tables, fills the positional texts and then the keyed maps; later requests return the same
 * objects. All data files share one line reader, forEachRecord, and the column order of a record
 * (key, then one text per language) has to match the order of AppLanguage. The free functions
 * around it convert language names and work on single texts.
 */
#include "core/l10n/strings.h"

#include <QFile>
#include <QRegularExpression>
#include <array>

#include "core/util/log.h"

namespace qirvane {

QString appLanguageName(AppLanguage language) {
  switch (language) {
    case AppLanguage::en: return QStringLiteral("en");
    case AppLanguage::ur: return QStringLiteral("ur");
    case AppLanguage::hi: return QStringLiteral("hi");
  }
  // Reached by a value cast from outside the enumerators, which then counts as English.
  return QStringLiteral("en");
}

std::optional<AppLanguage> appLanguageFromName(QStringView name) {
  if (name == u"en") return AppLanguage::en;
  if (name == u"ur") return AppLanguage::ur;
  if (name == u"hi") return AppLanguage::hi;
  return std::nullopt;
}

QString appLanguageDisplayName(AppLanguage language) {
  switch (language) {
    case AppLanguage::en: return QStringLiteral("English");
    case AppLanguage::ur: return QStringLiteral("Urdu");
    case AppLanguage::hi: return QStringLiteral("Hinglish");
  }
  return QStringLiteral("English");
}

// Skipping the second character of a pair keeps an escaped backslash from joining what follows:
// two backslashes and an n give one backslash and an n, not a line break. A backslash before
// another character, or at the end of the field, stays as written.
QString unescapeTableField(QStringView field) {
  QString out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    const QChar c = field[i];
    if (c == u'\\' && i + 1 < field.size()) {
      const QChar next = field[i + 1];
      if (next == u'n') { out += u'\n'; ++i; continue; }
      if (next == u't') { out += u'\t'; ++i; continue; }
      if (next == u'\\') { out += u'\\'; ++i; continue; }
    }
    out += c;
  }
  return out;
}

QString fill(QString text, std::initializer_list<std::pair<QString, QString>> values) {
  // A later token is also searched for in values already put in, so the order counts: filling
  // "{a}" with "{b}" and then "{b}" with "x" gives "x".
  for (const auto& [token, value] : values) text.replace(token, value);
  return text;
}

QStringList placeholderTokens(const QString& text) {
  // Lowercase letters alone make a token: "{n}" is found, "{n1}" and "{N}" are not.
  static const QRegularExpression token(QStringLiteral("\\{[a-z]+\\}"));
  QStringList out;
  auto it = token.globalMatch(text);
  while (it.hasNext()) out << it.next().captured(0);
  out.sort();
  out.removeDuplicates();
  return out;
}

// The three tables, parsed once from the compiled-in data.
struct StringsTables {
  std::array<Strings, 3> tables;

  StringsTables() {
    for (int l = 0; l < 3; ++l) {
      tables[l].language_ = static_cast<AppLanguage>(l);
      // Sized before loading, so a text the data lacks reads as an empty string and not past the
      // end of the vector.
      tables[l].texts_.resize(kTextFieldCount);
    }
    loadFields();
    loadMap(QStringLiteral(":/l10n/activity_kinds.tsv"), &Strings::activityKindLabels_);
    loadMap(QStringLiteral(":/l10n/extra_texts.tsv"), &Strings::extraTexts_);
    loadMap(QStringLiteral(":/l10n/customer_settings.tsv"), &Strings::customerSettingsTexts_);
  }

  static QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      logLine("[l10n] ", QStringLiteral("missing text data %1").arg(path));
      return {};
    }
    return QString::fromUtf8(f.readAll());
  }

  // Calls fn(fields) for every record line; directives and comments go to onOther.
  template <typename Fn, typename Other>
  static void forEachRecord(const QString& data, Fn fn, Other onOther) {
    // The fields passed to fn are views into data, so a callback must copy what it keeps.
    const QStringView all(data);
    qsizetype start = 0;
    while (start < all.size()) {
      qsizetype end = all.indexOf(u'\n', start);
      if (end < 0) end = all.size();
      QStringView line = all.mid(start, end - start);
      if (line.endsWith(u'\r')) line.chop(1);
      start = end + 1;
      if (line.isEmpty() || line.startsWith(u'#')) continue;
      if (line.startsWith(u'@')) {
        onOther(line);
        continue;
      }
      std::array<QStringView, 4> fields;
      int n = 0;
      qsizetype from = 0;
      while (n < 4) {
        qsizetype tab = line.indexOf(u'\t', from);
        // The fourth field takes the rest of the line, further tabs included. With fewer than
        // three tabs the loop ends with n below 4 and the record is dropped.
        if (tab < 0 || n == 3) {
          fields[n++] = line.mid(from);
          break;
        }
        fields[n++] = line.mid(from, tab - from);
        from = tab + 1;
      }
      if (n < 4) {
        logLine("[l10n] ", QStringLiteral("bad text record: %1").arg(line.toString()));
        continue;
      }
      fn(fields);
    }
  }

  void loadFields() {
    const QString data = readAll(QStringLiteral(":/l10n/strings.tsv"));
    int index = 0;
    // Gives the vectors their three slots before the directives write to them by index.
    for (auto& t : tables) t.mapPositions_ = {-1, -1, -1};
    forEachRecord(
        data,
        [&](const std::array<QStringView, 4>& f) {
          if (index < kTextFieldCount) {
            for (int l = 0; l < 3; ++l) tables[l].texts_[index] = unescapeTableField(f[1 + l]);
          }
          // Counts records beyond the expected number too, so that the check after the loop can
          // report the real total.
          ++index;
        },
        [&](QStringView directive) {
          static const std::array<QStringView, 3> maps = {u"activityKindLabels", u"extraTexts",
                                                          u"customerSettingsTexts"};
          if (!directive.startsWith(u"@map ")) return;
          const QStringView which = directive.mid(5).trimmed();
          // index is the position of the next record, so "@map extraTexts" after 40 records stores
          // 40 in slot 1 of every language.
          for (int m = 0; m < 3; ++m)
            if (which == maps[m])
              for (auto& t : tables) t.mapPositions_[m] = index;
        });
    if (index != kTextFieldCount)
      logLine("[l10n] ", QStringLiteral("text table has %1 records, expected %2").arg(index).arg(kTextFieldCount));
  }

  void loadMap(const QString& path, Strings::TextMap Strings::*member) {
    const QString data = readAll(path);
    forEachRecord(
        data,
        [&](const std::array<QStringView, 4>& f) {
          const QString key = f[0].toString();
          // A key that occurs twice keeps its last texts. The key itself is not unescaped.
          for (int l = 0; l < 3; ++l) (tables[l].*member).insert(key, unescapeTableField(f[1 + l]));
        },
        [](QStringView) {});
    for (auto& t : tables) (t.*member).squeeze();
  }
};

static const StringsTables& stringsTables() {
  // Built at the first call; C++ guarantees one construction even when several threads arrive
  // together.
  static const StringsTables tables;
  return tables;
}

const Strings& Strings::english() { return stringsTables().tables[0]; }
const Strings& Strings::romanUrdu() { return stringsTables().tables[1]; }
const Strings& Strings::hinglish() { return stringsTables().tables[2]; }

const Strings& stringsFor(AppLanguage language) {
  const int position = static_cast<int>(language);
  if (position > 1) return Strings::hinglish();
  if (position > 0) return Strings::romanUrdu();
  return Strings::english();
}

}  // namespace qirvane
