#pragma once
// The two small doors to the referral programme outside its page: the invite-code
// entry (on the sign-in screen it keeps the code until sign-in; in the settings it
// binds the code at once) and the home banner that invites a shop owner to the
// programme, shown from a few days after the account was made and, once hidden, not
// again for a number of days. Both show nothing while the programme is off, as on
// this desktop.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/engage/referral_view.h"
#include "core/providers/provider_container.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qirvane {

// Whether the invite-code entry is offered, and whether the signed-in user's code is bound.
extern const Provider<bool> referralEntryVisibleProvider;
extern const Provider<bool> referralCodeAppliedProvider;
// The programme is on, the user works as a shopkeeper and the business has loaded.
extern const Provider<bool> referralPromoAllowedProvider;
// The cash reward likely applies: the remote switch is on and the profile's country is "PK".
bool referralCashLikely(ProviderContainer& container);

class InviteCodeEntry : public QWidget {
  Q_OBJECT
 public:
  struct Settings {
    bool applyNow = false;
    QString linkKey = QStringLiteral("refCodeLinkBtn");
    bool centered = true;
  };
  InviteCodeEntry(ProviderContainer& container, Settings settings, QWidget* parent = nullptr);
  // Nothing shown, no space taken.
  bool showsNothing() const { return nothing_; }
  bool fieldOpen() const { return open_; }
  bool running() const { return running_; }
  QString resultLine() const { return result_; }
  bool resultSuccess() const { return success_; }
  void openField();
  void setCode(const QString& typed);
  QCoro::Task<> apply();

 private:
  void rebuild();
  QString label(const char* key, const char* english) const;
  QPointer<ProviderContainer> container_;
  Settings settings_;
  QVBoxLayout* col_ = nullptr;
  QLineEdit* field_ = nullptr;
  QString typed_;
  bool open_ = false;
  bool running_ = false;
  bool nothing_ = true;
  QString result_;
  bool success_ = false;
};

class ReferralHomeBanner : public QWidget {
  Q_OBJECT
 public:
  // open: pushes the referral page (the home screen passes its router's push).
  ReferralHomeBanner(ProviderContainer& container, std::function<void()> open, QWidget* parent = nullptr);
  bool showing() const { return showing_; }
  QString titleText() const { return title_; }
  void tap();
  void dismiss();

 private:
  void rebuild();
  QPointer<ProviderContainer> container_;
  std::function<void()> open_;
  QVBoxLayout* col_ = nullptr;
  std::optional<QString> loadedFor_;
  ReferralBannerState state_;
  bool showing_ = false;
  QString title_;
};

}  // namespace qirvane
