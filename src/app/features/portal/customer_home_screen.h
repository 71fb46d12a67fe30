#pragma once
// The customer's first tab: balance, dues and khatas of the active shop, their open
// complaints, paying and chatting with the shop; the invitation cards of the More tab.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/queries/customer_home_queries.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "db/tables/complaints.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class R2Image;
class ShineSweep;
class WalletAppBar;

// A gradient card with an icon tile, title, subtitle and an arrow; runs `tap` on a click.
class ShopInviteCard : public QWidget {
  Q_OBJECT
 public:
  ShopInviteCard(QString icon, QString title, QString subtitle, std::function<void()> tap, QWidget* parent = nullptr);
  QString title() const { return title_; }
  ShineSweep* shine() const { return shine_; }
  QSize sizeHint() const override { return {360, 92}; }
  QSize minimumSizeHint() const override { return {200, 92}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString icon_, title_, subtitle_;
  std::function<void()> tap_;
  ShineSweep* shine_;
};
// The home's variant: run a shop of your own.
ShopInviteCard* newOpenYourShopCard(QWidget* parent);

// The common label size of the two home buttons in a row `rowWidth` wide: 15, or less
// so that the wider label fits on one line.
qreal customerTwinSize(int rowWidth, const QStringList& labels);
// Whether settled khatas are hidden: while the keys load, yes.
bool customerHidesSettled(const std::optional<QSet<QString>>& hiddenKeys);

class CustomerHomeScreen : public Screen {
  Q_OBJECT
 public:
  CustomerHomeScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // "guarantees", "noParty" or "home".
  QString bodyKind() const;
  QString titleText() const;
  const QList<CustomerKhataCard>& shownCards() const { return shown_; }
  QToolButton* shopSwitcher() const { return switcher_; }
  QToolButton* statementPdfButton() const { return statementPdf_; }
  QToolButton* statementPngButton() const { return statementPng_; }
  // The shop's logo before its name, shown only when the shop has one.
  R2Image* shopLogo() const { return logo_; }
  // The statement of every khata of the customer's party; the snack bar when it has none.
  static QCoro::Task<> shareStatement(QPointer<CustomerHomeScreen> self, bool asPng);

 protected:
  void render() override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void followParty();
  void chooseShopIfNone();
  std::optional<QSet<QString>> hiddenOf(const QString& businessId) const;
  void buildHome(const QString& currency);

  QPointer<ProviderContainer> container_;
  QString partyId_;
  bool hideSettledWatched_ = true;
  std::shared_ptr<Watch<QList<CustomerKhataCard>>> cardsWatch_;
  std::shared_ptr<Watch<CustomerHomeSummary>> summaryWatch_;
  std::shared_ptr<Watch<QList<db::Complaint>>> complaintsWatch_;
  bool cardsAnswered_ = false;
  QList<CustomerKhataCard> cards_;
  QList<CustomerKhataCard> shown_;
  QList<db::Complaint> complaints_;
  QString lastBody_;
  WalletAppBar* bar_;
  R2Image* logo_ = nullptr;
  QToolButton* switcher_;
  QToolButton* statementPdf_;
  QToolButton* statementPng_;
  bool pngAtBuild_ = false;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
  QWidget* body_ = nullptr;
};

class CustomerMoreScreen : public Screen {
  Q_OBJECT
 public:
  CustomerMoreScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // The titles of the rows shown, in order.
  QStringList rowTitles() const;
  QString uploadText() const;
  void signOut();

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  std::shared_ptr<Watch<qint64>> outbox_;
  qint64 waiting_ = 0;
  QVBoxLayout* column_;
  QLabel* title_;
  QStringList titles_;
  QString uploadText_;
};

}  // namespace qirvane
