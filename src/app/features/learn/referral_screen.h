#pragma once
// "/referral": inviting shopkeepers. Where the programme is off (always on this
// desktop) the page shows only the gift mark and "Coming soon". Switched on, it shows
// the live status (or the saved copy with its age): the hero with its figures, who
// counts, the code and link to copy, the people invited, and, where cash rewards are
// open, the earnings with the identity check, the payout account and withdrawals;
// the bar at the bottom sends the invitation through WhatsApp.
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/engage/referral_status.h"
#include "core/nav/screen.h"
#include "core/util/clock.h"
#include "features/common/money/expense_screen_kit.h"

class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

class ReferralScreen : public Screen {
  Q_OBJECT
 public:
  enum class View { comingSoon, loading, unreachable, content };
  explicit ReferralScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ReferralScreen() override;
  bool showsComingSoon() const { return view_ == View::comingSoon; }
  View view() const { return view_; }
  QString titleText() const;
  // The texts of the page's labels, top to bottom.
  QStringList lines() const { return lines_; }
  bool fromSavedCopy() const { return fromSaved_; }
  QString notice() const { return notice_; }
  bool busy() const { return busy_; }
  bool codeCopied() const { return codeCopied_; }
  bool linkCopied() const { return linkCopied_; }

  // Asks for a new live status and waits for it.
  QCoro::Task<> refresh();
  void copyCode();
  void copyLink();
  // The invitation through WhatsApp, the user picks the chat.
  QCoro::Task<> share();
  QCoro::Task<> withdraw();
  QCoro::Task<> editPayoutAccount();
  QCoro::Task<> openKyc();
  QCoro::Task<> openTerms();

 protected:
  void render() override;

 private:
  std::optional<ReferralStatus> shownStatus() const;
  void copyValue(const QString& text, bool isLink);
  void setBusy(bool busy, const QString& notice);
  QWidget* hero(const ReferralStatus& s, QWidget* parent);
  QWidget* invitationMethod(const ReferralStatus& s, QWidget* parent);
  QWidget* guideCard(const ReferralStatus& s, QWidget* parent);
  QWidget* peopleCard(const ReferralStatus& s, QWidget* parent);
  QWidget* readyRow(const ReferralStatus& s, QWidget* parent);
  QWidget* earningsCard(const ReferralStatus& s, QWidget* parent);
  QString text(const char* key, const char* english) const;

  QPointer<ProviderContainer> container_;
  ExpensePage page_;
  QWidget* foot_ = nullptr;
  QVBoxLayout* footCol_ = nullptr;
  View view_ = View::comingSoon;
  bool fromSaved_ = false;
  QStringList lines_;
  QString notice_;
  bool busy_ = false;
  bool codeCopied_ = false;
  bool linkCopied_ = false;
  TimerId copyTimer_ = 0;
};

}  // namespace qirvane
