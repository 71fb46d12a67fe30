#pragma once
// The hide-balances switch of the owner's overview screens ("balances_hidden" in the
// account's settings): hiding is immediate; showing the balances again asks for the
// app lock PIN when one is set. Wrong PINs here count towards the same persisted
// back-off as the lock screen, so the sheet is no way around the wait.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"

class QLabel;
class QPushButton;

namespace qirvane {

class AppDb;
class AutoText;
class PinDots;
class PinPad;

class BalancesHiddenNotifier : public ValueNotifier<bool> {
 public:
  explicit BalancesHiddenNotifier(AppDb& db);
  void set(bool hidden);

 private:
  AppDb* db_;
};

extern const Provider<BalancesHiddenNotifier> balancesHiddenProvider;

// Hides the balances at once, or shows them after the reveal check.
QCoro::Task<> toggleBalancesHidden(QPointer<QWidget> context, QPointer<ProviderContainer> container);
// True when the balances may be shown: no PIN set, a successful biometric prompt, or
// the right PIN in the reveal sheet; false when the sheet is dismissed or the caller
// is gone.
QCoro::Task<bool> confirmReveal(QPointer<QWidget> context, QPointer<ProviderContainer> container);

// The sheet that asks for the PIN before the balances are shown; closes with true.
class RevealPinSheet : public QWidget {
  Q_OBJECT
 public:
  explicit RevealPinSheet(ProviderContainer& container, QWidget* parent = nullptr);
  void check(const QString& value);
  const QString& lastMessage() const { return lastMessage_; }
  // True once the PIN (or the prompt) passed.
  bool passed() const { return passed_; }

 protected:
  void showEvent(class QShowEvent* e) override;

 private:
  void render();
  void message(const QString& text);
  void succeed();
  QPointer<ProviderContainer> container_;
  QString entered_;
  QString lastMessage_;
  bool bioShown_ = false;
  bool passed_ = false;
  QLabel* icon_;
  AutoText* title_;
  PinDots* dots_;
  PinPad* pad_;
  QPushButton* bio_;
};

}  // namespace qirvane
