// Typed amounts, khata numbers, phone numbers and payment notes, as a user (or a
// pasted text) may give them.
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "fuzz_support.h"

using namespace qirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  const QString s = fuzz::text(data, size);

  const qint64 paisa = paisaFromText(s);
  FUZZ_CHECK(paisa >= 0 && paisa <= kMaxTypedPaisa);
  // What an edit field shows reads back as the same amount.
  FUZZ_CHECK(paisaFromText(rupeesFromPaisa(paisa)) == paisa);

  const KhataNoInput no = parseKhataNoInput(s);
  if (no.number) {
    const QString label = khataNoLabel(no.prefix, *no.number, no.suffix);
    FUZZ_CHECK(parseKhataNoInput(label).number == no.number);
  }

  const QString phone = normPhone(s);
  for (QChar c : phone) FUZZ_CHECK(c >= u'0' && c <= u'9');
  // A national mobile number is its own canonical form.
  if (phone.size() == 11 && phone.startsWith(QLatin1String("03"))) FUZZ_CHECK(normPhone(phone) == phone);

  (void)entryLegNoteParts(s);
  return 0;
}
