#pragma once
// The currencies a business can keep its books in. Only the code is stored (the
// business row's `currency`); the catalogue labels and offers codes, nothing more.
#include <QList>
#include <QString>

namespace qirvane {

struct CurrencyOption {
  QString code;    // ISO 4217, unique here
  QString symbol;  // short, not unique
  QString name;    // English, the same in every language
};

// The most used currencies of our shops first, then the rest by code.
const QList<CurrencyOption>& currencyOptions();
// "PKR · Pakistani Rupee"; the bare code when it is not in the catalogue.
QString currencyLabel(const QString& code);
// Entries whose code or name contains the trimmed query, any case, in catalogue order.
QList<CurrencyOption> searchCurrencies(const QString& query);
// "PKR · Rs — Pakistani Rupee".
QString currencyDropDownText(const CurrencyOption& option);

}  // namespace qirvane
