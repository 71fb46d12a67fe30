#pragma once
// "/computer-setup": how to use the shop on a computer: the site that holds the web
// app and the downloads (opened, copied or shared), and the four steps of signing in
// there with the QR code.
#include <QPointer>
#include <QUrl>

#include "core/nav/screen.h"
#include "features/common/money/expense_screen_kit.h"

class QLabel;
class QPushButton;

namespace qirvane {

class ProviderContainer;

// The page of the web app and every download (a setting of the build).
QUrl computerSetupSite();

class ComputerSetupScreen : public Screen {
  Q_OBJECT
 public:
  explicit ComputerSetupScreen(ProviderContainer& container, QWidget* parent = nullptr);
  QPushButton* openButton() const { return open_; }
  QPushButton* copyButton() const { return copy_; }
  QPushButton* shareButton() const { return share_; }
  QString stepText(int index) const;

 protected:
  void render() override;

 private:
  void build();
  QPointer<ProviderContainer> container_;
  ExpensePage page_;
  QPushButton* open_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* share_ = nullptr;
  QList<QLabel*> steps_;
};

}  // namespace qirvane
