#pragma once
// "/shop-features": what a shop account gets, for a customer thinking of opening one,
// ending in "Create your shop account". Starting the sign-up keeps the customer's own
// account: its waiting changes are pushed first (at most 8 s of waiting), it is saved
// among the device's accounts, and the owner sign-up opens on top.
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"

class QPushButton;
class QScrollArea;
class QVariantAnimation;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

// One thing a shop account gets: an icon, a title and a line under it.
struct ShopFeature {
  QString icon;
  QString title;
  QString body;
};
QList<ShopFeature> shopFeatureList();

// A row's share of the list's one-second entrance: rows start 55 ms apart and each
// takes 450 ms, eased out (cubic).
double shopFeatureStep(int row, double t);

// The card of feature rows, fading and sliding in once per appearance (all at once when
// the platform asks for less motion).
class ShopFeatureList : public QWidget {
  Q_OBJECT
 public:
  explicit ShopFeatureList(QList<ShopFeature> features, QWidget* parent = nullptr);
  const QList<ShopFeature>& features() const { return features_; }
  double progress() const { return t_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override { return {480, heightForWidth(480)}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QList<int> rowHeights(int w) const;
  QList<ShopFeature> features_;
  double t_ = 0;
  bool started_ = false;
  QVariantAnimation* anim_;
};

class ShopFeaturesScreen : public Screen {
  Q_OBJECT
 public:
  explicit ShopFeaturesScreen(ProviderContainer& container, QWidget* parent = nullptr);
  QPushButton* createButton() const { return create_; }
  ShopFeatureList* list() const { return list_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QPointer<ProviderContainer> container_;
  WalletAppBar* bar_;
  QScrollArea* scroll_;
  QWidget* column_;
  QWidget* hero_;
  ShopFeatureList* list_;
  QWidget* bottom_;
  QPushButton* create_;
};

// Pushes the waiting changes (only when there are any, behind a progress dialog, at most
// 8 s of waiting), saves the current account among the saved ones and opens "/signup"
// over the caller, unless the caller closed meanwhile.
QCoro::Task<> startShopSignup(QPointer<QWidget> context, QPointer<ProviderContainer> container);

void registerShopFeaturesScreen(ProviderContainer& container);

}  // namespace qirvane
