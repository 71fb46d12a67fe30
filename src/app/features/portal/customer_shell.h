#pragma once
// The frame of customer mode: one page per tab, kept by logical id in an indexed
// stack, a bottom bar under 600 px and a 220 px sidebar from 600 px up.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/portal/customer_mode.h"

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace qirvane {

// One destination of the bar or the sidebar: icon, label and the unread dot.
class CustomerNavItem : public QWidget {
  Q_OBJECT
 public:
  CustomerNavItem(bool sideways, QWidget* parent = nullptr);
  void set(const QString& icon, const QString& selectedIcon, const QString& label, bool selected, bool dot);
  bool selected() const { return selected_; }
  bool dot() const { return dot_; }
  QString label() const { return label_; }
  QSize sizeHint() const override;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool sideways_;
  QString icon_, selectedIcon_, label_;
  bool selected_ = false;
  bool dot_ = false;
};

class CustomerShell : public Screen {
  Q_OBJECT
 public:
  static constexpr int kSidebarWidth = 220;
  CustomerShell(ProviderContainer& container, QWidget* parent = nullptr);

  // The index shown: the selected one, or 0 when it is past the last tab.
  int displayedIndex() const;
  QString displayedId() const;
  void select(int index);
  bool wide() const;
  QWidget* pageFor(const QString& logicalId) const { return pages_.value(logicalId); }
  QList<CustomerNavItem*> navItems() const;
  QWidget* sidebar() const { return sidebar_; }
  QWidget* bottomBar() const { return bottom_; }
  int syncRequests() const { return syncRequests_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void tabsChanged(const CustomerTabs& tabs);
  QWidget* buildPage(const QString& id);
  void syncPages();
  void profileMenu();

  QPointer<ProviderContainer> container_;
  std::optional<CustomerTabs> previous_;
  QHash<QString, QWidget*> pages_;
  QStackedWidget* stack_;
  QWidget* sidebar_;
  QVBoxLayout* sideItems_;
  QWidget* profile_;
  QWidget* bottom_;
  QHBoxLayout* bottomItems_;
  QList<CustomerNavItem*> sideNav_;
  QList<CustomerNavItem*> bottomNav_;
  int syncRequests_ = 0;
};

void registerCustomerShell(ProviderContainer& container);

}  // namespace qirvane
