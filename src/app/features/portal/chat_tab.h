#pragma once
// The customer's messages tab: the shop's chat screen (the "/chat" screen for the
// active customer business and the customer's own party) while the tab is active;
// nothing while it is not. Until the party is known, "No messages yet" with a
// "Refresh" that starts a sync run.
#include <QPointer>
#include <QString>

#include "core/nav/screen.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

class CustomerChatTab : public Screen {
  Q_OBJECT
 public:
  CustomerChatTab(ProviderContainer& container, bool active, QWidget* parent = nullptr);
  void setActive(bool active);
  bool active() const { return active_; }
  // The hosted chat screen, or none.
  QWidget* chat() const { return chat_; }
  QPushButton* refreshButton() const { return refresh_; }
  QString messageText() const;

 protected:
  void render() override;

 private:
  void follow();

  QPointer<ProviderContainer> container_;
  bool active_ = false;
  QString chatKey_;
  QPointer<QWidget> chat_;
  WalletAppBar* bar_;
  QWidget* waiting_;
  QWidget* loading_;
  QLabel* message_;
  QPushButton* refresh_;
  QVBoxLayout* root_;
};

}  // namespace qirvane
