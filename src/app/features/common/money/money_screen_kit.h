#pragma once
// What every wallet screen is built from: the app bar, the "no access" body, the
// viewer's rights, the acting user, the sync started after a save and the closing of
// the screen's page.
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

#include "features/common/money/wallet_providers.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

class QScrollArea;

namespace qirvane {

class ProviderContainer;

// The remote switch of the wallets feature.
bool walletsFeatureOn();
const WalletViewer& walletViewerOf(ProviderContainer& container);
// The switch, "view_wallets" and, when given, one more permission.
bool walletScreenAllowed(ProviderContainer& container, const QString& permission = {});
// Pops the page that holds `w` when it is the top page of its stack.
void closeWalletPage(QWidget* w, std::optional<QVariant> result = std::nullopt);

// Back arrow, title and the screen's own action buttons.
class WalletAppBar : public QWidget {
  Q_OBJECT
 public:
  explicit WalletAppBar(QWidget* parent = nullptr);
  void setTitle(const QString& title);
  QString title() const;
  QHBoxLayout* actions() const { return actions_; }
  QToolButton* addAction(const QString& objectName, const QString& icon, const QString& tooltip);
  void retheme();

 private:
  QToolButton* back_;
  QLabel* title_;
  QHBoxLayout* actions_;
};

// A host that keeps `body` (at most its maximum width) centred and as wide as it may be.
QWidget* centredBody(QWidget* parent, QWidget* body);
// A frameless, vertically scrolling page around `column` (centred as above) that shows
// the canvas through it.
QScrollArea* centredScroll(QWidget* parent, QWidget* column, const QString& objectName);

// Sets the canvas background of a screen.
void paintCanvas(QWidget* w);
QFont walletFont(qreal px, int weight = 400);
// A label in the canvas's muted colour at `px` and `weight`.
void setMutedLabel(QLabel* l, qreal px, int weight = 500);

}  // namespace qirvane
