#pragma once
// The zakat figure of today: 2.5 % of the business's worth (or of the owner's own
// figure), rounded up to the next 10 paisa, and the rate as printed.
#include <QString>

#include <optional>

namespace qirvane {

// "2.5%": the fixed rate of 250 basis points, without a trailing zero.
QString zakatRateLabel();

struct ZakatToday {
  std::optional<qint64> appWorth;  // none while a counted part loads
  bool custom = false;             // the owner typed an own worth
  std::optional<qint64> shown;     // the worth the zakat is taken on
  std::optional<qint64> zakat;     // none when `shown` is none
  friend bool operator==(const ZakatToday&, const ZakatToday&) = default;
};

// owner: the shop owner's view (zeros otherwise); customLoaded: the own-worth
// preference has been read; custom: the own worth, none when not set.
ZakatToday zakatTodayOf(bool owner, const std::optional<qint64>& appWorth, bool customLoaded,
                        const std::optional<qint64>& custom);

// The stored own worth: none for no value, an empty text or one that is not a whole number.
std::optional<qint64> zakatWorthFrom(const std::optional<QString>& stored);

}  // namespace qirvane
