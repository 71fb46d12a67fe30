/*
 * Answers the questions the stock screens have in common: may the user do this, when must the
 * screen read or draw again, and how are quantities and movement reasons worded. The rights and
 * listeners go through the provider container, while the label functions work only from their
 * arguments and keep no state.
 */
#include "features/common/stock/stock_labels.h"

#include <QHash>

#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"

namespace qirvane {

// Reads the right once and does not follow it; a screen that must react to a changed right also
// needs followStockInputs. The key must be plain Latin-1 text.
bool stockPerm(ProviderContainer& container, const char* key) {
  return container.read(hasPermProvider(QString::fromLatin1(key)));
}

void followStockInputs(ProviderContainer& container, Screen* screen, std::function<void()> rebuild) {
  // Language and currency alter only how loaded data is shown, so a render is enough.
  container.listen(stringsProvider, screen, [screen](AppStrings&) { screen->scheduleRender(); });
  // A currency changed elsewhere shows on the amounts at once.
  container.listen(activeBusinessProvider, screen, [screen](auto&) { screen->scheduleRender(); });
  // The rebuild runs first so that the render it asks for finds the new reads. The closure holds
  // its own copy of `rebuild`, so whatever that captures must live as long as the screen.
  const auto again = [screen, rebuild](auto&) {
    rebuild();
    screen->scheduleRender();
  };
  container.listen(myMembershipProvider, screen, again);
  container.listen(activeBusinessIdProvider, screen, again);
}

bool productAreaAllowed(ProviderContainer& container) {
  for (const char* key : {"view_products", "add_product", "edit_product", "delete_product", "manage_stock", "manage_offers",
                          "manage_showcase"})
    if (stockPerm(container, key)) return true;
  return false;
}

// Works on the size without its sign and puts one minus in front: -30 packed by 12 gives 2 packs
// and a rest of 6, where flooring -2.5 directly would give -3.
QString packQtyLabel(const db::Product& product, double qty) {
  const QString unit = product.unit();
  const auto plain = [&](double q) { return unit.isEmpty() ? formatQty(q) : formatQty(q) + QLatin1Char(' ') + unit; };
  const QString pack = product.packUnit().value_or(QString()).trimmed();
  const double size = product.packSize().value_or(0);
  const double m = std::abs(qty);
  if (pack.isEmpty() || size <= 1 || !std::isfinite(qty) || m < size) return plain(qty);
  // The small addition absorbs floating-point error: 3.3 / 1.1 comes out just under 3 and would
  // otherwise floor to 2.
  const double packs = std::floor(m / size + 1e-9);
  const double rest = m - packs * size;
  QString out = (qty < 0 ? QString(QChar(0x2212)) : QString()) + formatQty(packs) + QLatin1Char(' ') + pack;
  // The same tolerance drops a rest that is only rounding noise.
  if (rest > 1e-9) out += QLatin1Char(' ') + plain(rest);
  return out;
}

std::optional<QString> packSumLabel(const db::Product& product, double packs, double loose) {
  const double size = product.packSize().value_or(0);
  const QString pack = product.packUnit().value_or(QString()).trimmed();
  // Written as a negation so that a NaN size is refused too. Unlike packQtyLabel, a pack of
  // exactly one is accepted here.
  if (!(size > 0) || pack.isEmpty()) return std::nullopt;
  const QString unit = product.unit();
  return formatQty(packs) + QLatin1Char(' ') + pack + QStringLiteral(" + ") + formatQty(loose) + QLatin1Char(' ') + unit +
         QStringLiteral(" = ") + formatQty(size * packs + loose) + QLatin1Char(' ') + unit;
}

QString stockReasonLabel(const Strings& s, const QString& reason, double qty) {
  const auto& texts = s.extraTexts();
  // Takes the first key that has a text; an empty text counts as missing.
  const auto look = [&](std::initializer_list<const char*> keys) -> std::optional<QString> {
    for (const char* k : keys) {
      const auto it = texts.constFind(QString::fromLatin1(k));
      if (it != texts.constEnd() && !it->isEmpty()) return *it;
    }
    return std::nullopt;
  };
  std::optional<QString> label;
  // Must come before the plain restock test, which would also match a negative quantity.
  if (reason == u"restock" && qty < 0) label = look({"reasonReturn"});
  else if (reason == u"restock") label = look({"reasonRestock"});
  else if (reason == u"opening") label = look({"reasonOpening"});
  else if (reason == u"sale") label = look({"reasonSale"});
  else if (reason == u"return") label = look({"reasonReturn"});
  else if (reason == u"damage") label = look({"reasonDamage"});
  else if (reason == u"lost") label = look({"reasonLost"}).value_or(QStringLiteral("Lost"));
  else if (reason == u"broken") label = look({"reasonBroken", "damageBroken"}).value_or(QStringLiteral("Broken"));
  else if (reason == u"waste") label = look({"reasonWaste", "damageSpoiled"}).value_or(QStringLiteral("Thrown away"));
  else if (reason == u"stock_take") label = look({"reasonStockTake"});
  else if (reason == u"revalue") label = look({"reasonRevalue"});
  else if (reason == u"transfer_out") label = look({"reasonTransferOut"});
  else if (reason == u"transfer_in") label = look({"reasonTransferIn"});
  if (label) return *label;
  // Reached by an unknown reason and by a known one whose text is missing. The raw reason is the
  // last resort, so the label is blank only if the reason is.
  return look({"reasonAdjust"}).value_or(reason);
}

}  // namespace qirvane
