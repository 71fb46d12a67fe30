#pragma once
// "/referral": inviting shopkeepers. Where the programme is off (always on this
// desktop) the page shows only the gift mark and "Coming soon"; switched on, the
// user's code and link, the people invited and the balance, from the live status.
#include <QPointer>

#include "core/nav/screen.h"
#include "features/expenses/expense_screen_kit.h"

class QLabel;

namespace qirvane {

class ProviderContainer;

class ReferralScreen : public Screen {
  Q_OBJECT
 public:
  explicit ReferralScreen(ProviderContainer& container, QWidget* parent = nullptr);
  bool showsComingSoon() const { return comingSoon_; }
  QString titleText() const;
  QStringList lines() const { return lines_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  ExpensePage page_;
  bool comingSoon_ = true;
  QStringList lines_;
};

}  // namespace qirvane
