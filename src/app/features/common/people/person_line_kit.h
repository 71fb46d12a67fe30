#pragma once
// What the pages of one side-ledger line (a staff pay record, an investor's line) build
// alike on the record page frame: the hero at the head, the rows of the accounts the
// money went through, the delete and edit buttons' words, and the push that opens the
// page. Each page keeps its own rows, texts, colours and rules.
#include <QColor>
#include <QList>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

class QVBoxLayout;
class QWidget;

namespace qirvane {

class NavStack;
class Strings;
class WalletRepo;
struct RecordPageFrame;

// Empties the page's column before it is built again.
void clearLineBody(QVBoxLayout* column);

// The hero: the kind's tile, the figure and the kind's name (and a line under it when
// `sub` holds text), tinted with the colour that carries the line's sign.
struct LineHero {
  QString name;  // the card's object name
  QColor colour;
  QString icon;
  QString figure;
  qreal figurePx = 30;
  QString figureName;
  QString label;
  QString labelName;
  bool labelWraps = false;
  QString sub;
};
QWidget* addLineHero(QWidget* body, QVBoxLayout* column, const LineHero& hero);

// One row per wallet leg: the leg's account (by its amount when there are several) and
// a tap that opens the wallet at that leg; each row named `keyPrefix` + the leg's id.
using LineRowAdder = std::function<void(const QString& icon, const QString& label, const QString& value,
                                        std::function<void()> onTap, const QString& key)>;
void addWalletLegRows(const Strings& s, WalletRepo& wallets, const QList<db::WalletTransaction>& legs,
                      const QString& currency, const QString& keyPrefix,
                      const std::function<QString(const db::Wallet&)>& describe, const LineRowAdder& addRow);

// The delete and edit buttons' words and icons; both refuse taps while `busy`.
void renderLineActions(const RecordPageFrame& page, const Strings& s, bool busy);

// Pushes a line's page under `name` and ends when it closes.
QCoro::Task<> pushLinePage(NavStack* stack, QWidget* page, const QString& name);

}  // namespace qirvane
