#pragma once
// What a money move and a transfer share: the date tile, the amount, the warning line
// and the note in a centred scrolling body under the screen's own top part, the save
// button at the foot, and the save both run once their own checks have passed.
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QWidget;

namespace qirvane {

class AutoDirectionField;
class NoteFieldFrame;
class ProviderContainer;
class Screen;
class WalletAmountField;
class WalletDateTile;
class WalletSaveButton;

struct WalletMoneyForm {
  QScrollArea* scroll = nullptr;
  WalletDateTile* dateTile = nullptr;
  WalletAmountField* amount = nullptr;
  QLabel* warning = nullptr;
  AutoDirectionField* note = nullptr;
  NoteFieldFrame* noteFrame = nullptr;  // the note's box
  WalletSaveButton* save = nullptr;

  // The typed note, or none when it is blank.
  std::optional<QString> noteText() const;
};

// Lays the screen out: bar, message, the form (its `top` above the date tile) and the
// foot with the save button. The controls are named prefix + "Date", "Warning", "Note",
// "NoteFrame".
WalletMoneyForm buildWalletMoneyForm(Screen* screen, QWidget* bar, QLabel* message, QWidget* top, const QString& prefix,
                                     std::function<void()> pickDate, std::function<void()> amountChanged);

// Runs a save's write between the screen's saving and saved marks. write answers false
// when the record was deleted meanwhile; that and an error are shown and the screen
// stays. A written save requests a sync and closes the page.
void runWalletSave(Screen* screen, ProviderContainer& container, bool& saving, bool& saved,
                   const std::function<bool()>& write);

}  // namespace qirvane
