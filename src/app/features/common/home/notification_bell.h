#pragma once
// The bell of an app bar: "Alerts", the unread notifications as a badge when there are
// any, and a press that opens "/notifications".
#include <QPointer>
#include <QToolButton>

namespace qirvane {

class ProviderContainer;

class NotificationBell : public QToolButton {
  Q_OBJECT
 public:
  explicit NotificationBell(ProviderContainer& container, QWidget* parent = nullptr);
  qint64 unread() const { return unread_; }
  // The badge's text: empty at 0, else the whole count.
  static QString badgeText(qint64 unread);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void restyle();
  QPointer<ProviderContainer> container_;
  qint64 unread_ = 0;
};

}  // namespace qirvane
