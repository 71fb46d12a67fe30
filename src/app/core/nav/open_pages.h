#pragma once
// The open pages of the router's stack follow what every page is built on: the
// active business and the member's access (app mode, role, rights, scopes).
//
// - Another business made active: a page opened on something of the business left
//   (a path parameter, a query value or an in-memory extra in its location, or a
//   page not built from a route, such as a desk panel) closes with every page above
//   it; every other page is built anew from its location, so it reads the new
//   business's rows and nothing of it still holds the old business's id. The first
//   page (a shell, which handles back itself) follows on its own.
// - The member's access changed: every page built from a route is built anew from
//   its location, except one that holds typed input the user has not saved (a
//   dirty form guard, a text field the user edited); every screen of the window is
//   rendered again, so a page kept for its input shows what it may show now.
//
// AppRouter::setView installs one on the stack it is given (when the stack belongs
// to a boot's container), so no page has to ask for it.
#include <QObject>
#include <QPointer>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace qirvane {

class NavStack;
class ProviderContainer;

// What a page is built on: the active business and the member's access.
struct PagesBasis {
  std::optional<QString> business;
  QString access;
  friend bool operator==(const PagesBasis&, const PagesBasis&) = default;
};
// The basis as it stands; none of either in a container without an account's database.
PagesBasis pagesBasisOf(ProviderContainer& container);

class OpenPagesFollower : public QObject {
  Q_OBJECT
 public:
  OpenPagesFollower(NavStack& stack, ProviderContainer& container);

  // How many times the pages followed a change (tests).
  int businessFollows() const { return businessFollows_; }
  int accessFollows() const { return accessFollows_; }

 private:
  void businessChanged();
  void accessChanged();

  QPointer<NavStack> stack_;
  QPointer<ProviderContainer> container_;
  PagesBasis basis_;
  int businessFollows_ = 0;
  int accessFollows_ = 0;
};

// Whether `page` holds input the user typed and has not saved.
bool pageHoldsTypedInput(QWidget* page);

// Pages a shell keeps inside itself (built from routes, by location) follow the basis
// the same way: `dropStale` is called with the pages to let go (on a new business,
// all; on new access, those without typed input) and the basis is taken as the new
// one. The shell builds what it shows again from its location.
class ShellPagesBasis {
 public:
  template <typename Drop>
  void follow(ProviderContainer& container, const QList<QWidget*>& pages, Drop dropStale) {
    const PagesBasis now = pagesBasisOf(container);
    if (now == basis_) return;
    const bool shop = now.business != basis_.business;
    const bool first = !known_;
    basis_ = now;
    known_ = true;
    if (first) return;
    for (QWidget* page : pages)
      if (page && (shop || !pageHoldsTypedInput(page))) dropStale(page);
  }

 private:
  PagesBasis basis_;
  bool known_ = false;
};

}  // namespace qirvane
