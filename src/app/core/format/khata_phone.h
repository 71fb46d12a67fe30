#pragma once
#include <QString>
#include <QStringView>
#include <optional>

namespace qirvane {

class Strings;
namespace db {
class Khata;
}

// A khata's label: prefix, number and suffix joined with nothing between (A-15/B).
QString khataNoLabel(const std::optional<QString>& prefix, qint64 number, const std::optional<QString>& suffix);

// The label of a khata row: its prefix, number and suffix.
QString noLabel(const db::Khata& khata);

struct KhataNoInput {
  std::optional<qint64> number;
  std::optional<QString> prefix;
  std::optional<QString> suffix;
  bool operator==(const KhataNoInput&) const = default;
};

// Reads a typed khata number: the last run of ASCII digits is the number, what
// stands before it the prefix, what follows the suffix. Without a readable number
// the whole trimmed text is the prefix.
KhataNoInput parseKhataNoInput(QStringView text);

// The text with every decimal digit of any script (Urdu, Arabic-Indic, Devanagari,
// full-width and the rest) written as its ASCII digit; everything else unchanged.
// Phones pass through it wherever they are read as numbers: the outside links, the
// import, the forms' phone check and the comparison form below.
QString asciiDigits(QStringView text);

// The canonical form of a phone number for comparison: digits only, Pakistani
// mobiles in the eleven-digit national form beginning with 03.
QString normPhone(QStringView phone);

struct EntryLegNoteParts {
  std::optional<QString> khataNo;
  std::optional<QString> note;
  std::optional<QString> party;
  bool operator==(const EntryLegNoteParts&) const = default;
};

// Takes apart the note of a payment's wallet leg: "party · #label — note" and its
// shorter forms. Anything else gives none for all three.
EntryLegNoteParts entryLegNoteParts(QStringView note);

// The two-line footer of every text the shop shares through other apps; the web
// address is a setting and is passed in.
QString qirvaneShareFooter(const Strings& strings, const QString& webAddress);

}  // namespace qirvane
