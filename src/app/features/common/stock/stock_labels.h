#pragma once
// What every stock screen shares: the product area's gate, the stock rights, and the
// texts of quantities in packs and of movement reasons.
#include <QString>

#include <functional>
#include <optional>

#include "core/l10n/strings.h"
#include "db/tables/products.h"

namespace qirvane {

class ProviderContainer;
class Screen;

// At least one of the product rights (see, add, edit, delete, manage stock, offers,
// showcase): the stock history, alerts and buy list open only then.
bool productAreaAllowed(ProviderContainer& container);
bool stockPerm(ProviderContainer& container, const char* key);
// What every stock screen follows: the language and the shop's row (its currency: a
// render), and the rights and the active business (its reads made again, then a
// render). The listeners end with it.
void followStockInputs(ProviderContainer& container, Screen* screen, std::function<void()> rebuild);

// "2 dozen 6 piece" for 30 of a product packed by 12; the plain quantity and unit
// when the product has no pack of more than one, or the quantity is under one pack.
QString packQtyLabel(const db::Product& product, double qty);
// "2 box + 3 piece = 27 piece", or none when the product has no pack.
std::optional<QString> packSumLabel(const db::Product& product, double packs, double loose);
// The display label of a movement reason; a "restock" below zero reads as a return.
QString stockReasonLabel(const Strings& s, const QString& reason, double qty);

}  // namespace qirvane
