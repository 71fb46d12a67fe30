#include "features/wallets/wallet_details.h"

#include "core/repos/wallet_fields.h"

namespace qirvane {

QList<WalletDetailRow> walletDetailRows(const db::Wallet& w, const Strings& s) {
  QList<WalletDetailRow> rows;
  const auto add = [&](const QString& label, const std::optional<QString>& value) {
    const QString v = value.value_or(QString()).trimmed();
    if (!v.isEmpty()) rows.append({label, v});
  };
  add(s[Txt::accountHolderName], w.accountTitle());
  add(QStringLiteral("IBAN"), w.iban());
  add(QStringLiteral("Branch code"), w.branchCode());
  add(s[Txt::branchName], w.branchName());
  for (const WalletField& f : decodeWalletFields(w.customFieldsJson())) {
    if (f.type == u"photo" || f.value.trimmed().isEmpty()) continue;
    rows.append({f.label.trimmed().isEmpty() ? QStringLiteral("\u2022") : f.label, f.value.trimmed()});
  }
  return rows;
}

bool walletHasDetails(const db::Wallet& w, const Strings& s) {
  return !w.accountNo().value_or(QString()).trimmed().isEmpty() || !walletDetailRows(w, s).isEmpty();
}

QString prettyAccountNo(const QString& accountNo) {
  const QString t = accountNo.trimmed();
  if (t.isEmpty()) return t;
  QString digits;
  for (const QChar c : t) {
    if (c.isDigit()) digits += c;
    else if (!c.isSpace() && c != u'-') return t;
  }
  if (digits.size() < 8) return t;
  QStringList groups;
  for (int i = 0; i < digits.size(); i += 4) groups << digits.mid(i, 4);
  return groups.join(QLatin1Char(' '));
}

QString walletTopName(const db::Wallet& w, const QString& shownName) {
  const QString provider = w.providerName().value_or(QString()).trimmed();
  return provider.isEmpty() ? shownName : provider;
}

}  // namespace qirvane
