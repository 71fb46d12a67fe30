#pragma once
// The notice over the whole app (the lock screen included) while this version is too
// old to work with the user's data. It has no controls and swallows every input.
#include <QPointer>
#include <QWidget>

#include "core/nav/screen.h"
#include "core/providers/provider_container.h"

class QLabel;

namespace qirvane {

class AutoText;

// The update gate; false in every new process until the remote configuration raises it.
class UpdateRequiredNotifier : public ValueNotifier<bool> {};
extern const Provider<UpdateRequiredNotifier> updateRequiredProvider;

class UpdateRequiredScreen : public Screen {
  Q_OBJECT
 public:
  explicit UpdateRequiredScreen(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void render() override;
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QPointer<ProviderContainer> container_;
  QLabel* badge_;
  AutoText* title_;
  AutoText* message_;
};

// Lays the notice over root while the gate is up.
void installUpdateGate(QWidget* root, ProviderContainer& container);

}  // namespace qirvane
