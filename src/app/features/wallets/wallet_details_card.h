#pragma once
// One account's payment details on a card: its kind and top name, the holder, the
// account number in wide groups and the other details, white on the hero gradient.
// With copy buttons, each value (and the whole message at the top) can be copied.
#include <QString>
#include <QWidget>

#include <functional>

#include "core/l10n/strings.h"
#include "db/tables/wallets.h"

namespace qirvane {

class WalletDetailsCard : public QWidget {
  Q_OBJECT
 public:
  // `copyAll` is what the top button copies (none when empty); `onCopied` runs after
  // each copy has reached the clipboard.
  WalletDetailsCard(const db::Wallet& wallet, const Strings& strings, const QString& name, bool copyable,
                    QString copyAll = {}, std::function<void()> onCopied = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* copyButton(const QString& key, const QString& text, int size);
  std::function<void()> onCopied_;
};

}  // namespace qirvane
