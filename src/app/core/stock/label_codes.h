#pragma once
// The shop's own barcode handling apart from scanning: in-store EAN-13 numbers for
// products and variants without a barcode, the EAN-13 check digit, which symbol a label
// prints a code as, and each code encoded once into bar rectangles for the label PDF
// and the on-screen sticker.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/util/errors.h"

namespace qirvane {

enum class LabelCodeKind { ean13, upcA, ean8, code128, qr };
QString labelCodeKindName(LabelCodeKind k);
// The name a shopkeeper reads: "EAN-13", "UPC-A", "EAN-8", "Code 128", "QR".
QString labelCodeKindTitle(LabelCodeKind k);

// A refused argument that names which argument was wrong.
class NamedArgumentError : public ArgumentError {
 public:
  NamedArgumentError(QString name, const QString& message) : ArgumentError(message), name_(std::move(name)) {}
  const QString& name() const noexcept { return name_; }

 private:
  QString name_;
};

// One decimal digit 0..9 drawn per call.
using DigitSource = std::function<int()>;
// Digits from the system's secure random generator.
DigitSource secureDigits();

// Whether a candidate code is already used in the business. Exceptions pass to the caller.
using CodeTaken = std::function<bool(const QString& code)>;

// A 13-digit in-store number ("20" + 10 random digits + check digit) that isTaken
// reports free; none after 8 taken candidates.
std::optional<QString> generateUniqueEan13(const CodeTaken& isTaken, const DigitSource& digits = secureDigits());

// The GS1 check digit of exactly 12 ASCII digits; anything else throws
// NamedArgumentError ("twelve", "EAN-13 needs exactly 12 digits").
QString ean13CheckDigit(const QString& twelve);

// The symbol a label prints the code as: QR when asked for, else EAN-13, UPC-A or
// EAN-8 for digit strings of that length with a correct check digit, else Code 128.
LabelCodeKind labelCodeKindFor(const QString& code, bool qr);

// A dark element of a symbol in a 1000 x 1000 box the whole symbol fills.
struct BarRect {
  double height = 0;
  double left = 0;
  double top = 0;
  double width = 0;
  friend bool operator==(const BarRect&, const BarRect&) = default;
};

// The symbol's width in narrowest elements (95 for EAN-13 and UPC-A, 67 for EAN-8, the
// matrix side for QR); 0 when the code cannot be encoded as that kind.
int labelCodeModules(LabelCodeKind kind, const QString& code);
// The dark rectangles; empty when the code cannot be encoded as that kind.
QList<BarRect> labelCodeBars(LabelCodeKind kind, const QString& code);
// How many codes this thread's encode cache holds (at most 25; emptied whole when full).
int labelCodeCacheSize();

}  // namespace qirvane
