#pragma once
// The painted rows of the wallet screens: an account card, the total card, an entry
// hit of the search, the add-drawer tile and the filter button with its count.
#include <QColor>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

namespace qirvane {

struct WalletCardStyle {
  int height = 72;
  int radius = 16;
  int iconBox = 40;
  int iconSize = 22;
  int padding = 14;
  qreal nameSize = 15;
  qreal subSize = 12;
  qreal balanceSize = 15;
  int heroHeight = 148;
};
const WalletCardStyle& walletCardStyle();

// A clickable painted row.
class WalletTapRow : public QWidget {
  Q_OBJECT
 public:
  explicit WalletTapRow(std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void paintBox(QPainter& p, bool selected = false) const;

 private:
  std::function<void()> onTap_;
};

// One account: kind icon, shown name, provider chip and masked number, balance.
class WalletCard : public WalletTapRow {
  Q_OBJECT
 public:
  WalletCard(db::Wallet wallet, QString currency, bool balanceShown, std::function<void()> onTap,
             QWidget* parent = nullptr);
  const db::Wallet& wallet() const { return wallet_; }
  bool balanceShown() const { return balanceShown_; }
  // The balance as drawn ("" when it is not shown; masked while balances are hidden).
  QString balanceText() const;
  void setBalancesHidden(bool hidden);
  // The current choice of a picker: a selected surface and an accent border.
  void setSelectedLook(bool on);
  bool selectedLook() const { return selected_; }
  // An account picker's card: the kind icon in a 38 px round tint, the sub-head and
  // masked number as its second line, and a zero balance in the money-in colour.
  void setPickerLook(bool on);
  // The colour the balance is drawn in.
  QColor balanceColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  db::Wallet wallet_;
  QString currency_;
  bool balanceShown_;
  bool hidden_ = false;
  bool selected_ = false;
  bool picker_ = false;
};

// What an amount shows while balances are hidden.
QString walletMaskedAmount();

// "Total everywhere" with money in and money out ("—" while they load).
class WalletTotalCard : public QWidget {
  Q_OBJECT
 public:
  WalletTotalCard(qint64 total, std::optional<std::pair<qint64, qint64>> inOut, bool filterActive, QString currency,
                  QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QString totalText() const;
  QString inText() const;
  QString outText() const;
  // Masks the amounts while balances are hidden; `onEye` runs on a tap of the eye.
  void setBalancesHidden(bool hidden, std::function<void()> onEye);
  QRectF eyeRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool hidden_ = false;
  std::function<void()> onEye_;
  qint64 total_;
  std::optional<std::pair<qint64, qint64>> inOut_;
  bool filterActive_;
  QString currency_;
};

// One entry of a search: title, account and date, signed amount.
class WalletResultRow : public WalletTapRow {
  Q_OBJECT
 public:
  WalletResultRow(QString title, QString subLine, bool in, std::optional<QString> amount, std::function<void()> onTap,
                  QWidget* parent = nullptr);
  QString title() const { return title_; }
  std::optional<QString> amount() const { return amount_; }
  QSize sizeHint() const override;
  // A tail after the title that is never cut ("#12").
  void setTitleTail(const QString& tail);
  // The account's balance just after this entry, under the amount.
  void setBalanceLine(std::optional<QString> balance);
  std::optional<QString> balanceLine() const { return balance_; }
  void setHighlighted(bool on);
  bool highlighted() const { return highlighted_; }
  // A right click (the desktop's long press); none: nothing happens.
  void setOnHold(std::function<void()> onHold) { onHold_ = std::move(onHold); }
  bool holdable() const { return bool(onHold_); }
  void hold() {
    if (onHold_) onHold_();
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  QString title_, sub_, tail_;
  bool in_;
  std::optional<QString> amount_;
  std::optional<QString> balance_;
  bool highlighted_ = false;
  std::function<void()> onHold_;
};

// The big card on top of one account: icon, name and sub line, balance, money in and out.
class WalletDetailHeader : public QWidget {
  Q_OBJECT
 public:
  WalletDetailHeader(QWidget* parent = nullptr);
  void setInputs(db::Wallet wallet, QString name, QString currency, std::optional<std::pair<qint64, qint64>> totals,
                 bool filtered, bool balanceAllowed, bool balancesHidden = false);
  QString balanceText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<db::Wallet> wallet_;
  QString name_, currency_;
  std::optional<std::pair<qint64, qint64>> totals_;
  bool filtered_ = false;
  bool balanceAllowed_ = false;
  bool hidden_ = false;
};

// "Starting balance" with its date and amount, placed among the entries.
class WalletOpeningRow : public WalletTapRow {
  Q_OBJECT
 public:
  WalletOpeningRow(db::Wallet wallet, QString currency, std::function<void()> onTap, QWidget* parent = nullptr);
  bool tappable() const { return tappable_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  db::Wallet wallet_;
  QString currency_;
  bool tappable_;
};

// "Add cash in drawer" with its one-line help.
class WalletAddDrawerTile : public WalletTapRow {
  Q_OBJECT
 public:
  WalletAddDrawerTile(std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The tune icon with the number of active criteria in a small badge.
class WalletFilterButton : public QToolButton {
  Q_OBJECT
 public:
  WalletFilterButton(int count, std::function<void()> onPressed, QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int count_;
};

// One line of a detail card: the label at the start, the value at the end, a
// chevron when it opens something.
class WalletDetailLine : public WalletTapRow {
  Q_OBJECT
 public:
  WalletDetailLine(QString label, QString value, std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // A 19-point icon in the accent colour before the label (none when empty).
  void setIcon(QString icon);
  const QString& icon() const { return icon_; }
  // The last line of its card draws no divider under it.
  void setDivider(bool on);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_, value_, icon_;
  bool tappable_;
  bool divider_ = true;
};

// A section caption such as "Accounts (2)".
QWidget* walletSectionLabel(const QString& text, QWidget* parent);

}  // namespace qirvane
