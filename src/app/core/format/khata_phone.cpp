/*
 * Joins and splits khata labels, brings phone numbers to one comparable form and takes payment
 * notes apart. The parsers report text they cannot read through empty fields, not errors. Phone
 * comparison first turns digits of other scripts into ASCII, whereas the khata number parser looks
 * at ASCII digits only.
 */
#include "core/format/khata_phone.h"

#include <algorithm>

#include "core/l10n/strings.h"
#include "db/tables/khatas.h"

namespace qirvane {

namespace khata_phone_detail {

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

std::optional<QString> noneIfEmpty(QString s) {
  if (s.isEmpty()) return std::nullopt;
  return s;
}

}  // namespace khata_phone_detail

QString khataNoLabel(const std::optional<QString>& prefix, qint64 number, const std::optional<QString>& suffix) {
  return prefix.value_or(QString()) + QString::number(number) + suffix.value_or(QString());
}

QString noLabel(const db::Khata& khata) {
  return khataNoLabel(khata.khataNoPrefix(), khata.khataNo(), khata.khataNoSuffix());
}

// "A-15/B" gives prefix "A-", number 15 and suffix "/B"; "12/34" gives prefix "12/" and number 34.
// Leading zeros are not kept: "007" reads as 7.
KhataNoInput parseKhataNoInput(QStringView text) {
  const QStringView t = text.trimmed();
  if (t.isEmpty()) return {};
  // The last run of digits; the tail after it holds no digit by construction.
  qsizetype last = t.size() - 1;
  while (last >= 0 && !khata_phone_detail::isAsciiDigit(t[last])) --last;
  if (last >= 0) {
    qsizetype first = last;
    while (first > 0 && khata_phone_detail::isAsciiDigit(t[first - 1])) --first;
    // The prefix is a run of ordinary characters: a line break before the number
    // means the text is not a khata number at all.
    const QStringView prefix = t.left(first);
    const bool onOneLine = std::none_of(prefix.begin(), prefix.end(), [](QChar c) {
      return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
    });
    bool ok = false;
    // A run of digits too long for qint64 leaves ok false, and the whole text then becomes the
    // prefix.
    const qint64 number = t.mid(first, last - first + 1).toLongLong(&ok);
    if (ok && onOneLine) {
      return {number, khata_phone_detail::noneIfEmpty(t.left(first).toString()), khata_phone_detail::noneIfEmpty(t.mid(last + 1).toString())};
    }
  }
  return {std::nullopt, t.toString(), std::nullopt};
}

QString asciiDigits(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t cp = text[i].unicode();
    qsizetype width = 1;
    // Some scripts have their digits outside the 16-bit range, as surrogate pairs; both halves
    // must be read and copied together or the character would be torn.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
      width = 2;
    }
    if (cp >= 128 && QChar::category(cp) == QChar::Number_DecimalDigit) out += QChar(u'0' + QChar::digitValue(cp));
    else out += text.mid(i, width);
    i += width - 1;
  }
  return out;
}

QString normPhone(QStringView phone) {
  QString digits;
  digits.reserve(phone.size());
  for (QChar c : asciiDigits(phone))
    if (khata_phone_detail::isAsciiDigit(c)) digits += c;  // "+" signs are kept and then removed: the same as dropping them
  // The country code goes first, so that "+92 300 1234567" and "0092 300 1234567" both reach
  // 3001234567 and gain their 0 below, giving 03001234567. The length test leaves a number of
  // eleven digits or fewer that merely begins with 92 untouched.
  if (digits.startsWith(QLatin1String("0092"))) digits.remove(0, 4);
  else if (digits.startsWith(QLatin1String("92")) && digits.size() > 11) digits.remove(0, 2);
  if (digits.size() == 10 && digits.front() == u'3') digits.prepend(u'0');
  return digits;
}

EntryLegNoteParts entryLegNoteParts(QStringView note) {
  const QStringView t = note.trimmed();
  if (t.isEmpty()) return {};
  // The first dash ends the head, so later dashes stay in the note: "Ali · #A-15 — cash — half"
  // gives party "Ali", label "A-15" and note "cash — half".
  const qsizetype dash = t.indexOf(u" \u2014 ");
  const QStringView head = dash < 0 ? t : t.left(dash);
  const QString rest = dash < 0 ? QString() : t.mid(dash + 3).trimmed().toString();
  if (head.isEmpty()) return {};
  QString party;
  QString label;
  // The last separator counts, so a party name may itself contain " · #".
  const qsizetype sep = head.lastIndexOf(u" \u00B7 #");
  if (sep >= 0) {
    party = head.left(sep).trimmed().toString();
    label = head.mid(sep + 4).trimmed().toString();
  } else {
    // Without a party the head must start with "#"; this keeps ordinary notes from being read as
    // labels.
    if (!head.startsWith(u'#')) return {};
    label = head.mid(1).trimmed().toString();
  }
  if (label.isEmpty()) return {};
  return {label, khata_phone_detail::noneIfEmpty(rest), khata_phone_detail::noneIfEmpty(party)};
}

}  // namespace qirvane

namespace qirvane {

QString qirvaneShareFooter(const Strings& strings, const QString& webAddress) {
  return QStringLiteral(u"\U0001F4D8 ") + strings[Txt::madeWithQirvane] + u'\n' + QStringLiteral(u"\U0001F4F2 ") +
         fill(strings[Txt::runOwnKhataFree], {{QStringLiteral("{link}"), webAddress}});
}

}  // namespace qirvane
