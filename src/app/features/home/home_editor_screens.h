#pragma once
// The screens of the home layout editor: the editor itself, the page that edits one
// block, and the page that picks doors to add.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/util/clock.h"
#include "features/home/home_group_card.h"
#include "features/home/home_editor_logic.h"
#include "features/common/home/home_layout.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

// A page with a title bar and a scrolling column of at most 560 points.
class HomeEditorPage : public Screen {
  Q_OBJECT
 public:
  explicit HomeEditorPage(QWidget* parent);

 protected:
  // Clears the body, and the bar above it unless keepBar.
  void clearBody(bool keepBar = false);
  QWidget* body() const { return body_; }
  QVBoxLayout* bodyLayout() const { return bodyLayout_; }
  QVBoxLayout* barLayout() const { return barLayout_; }
  void closeWith(std::optional<QVariant> result);

 private:
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QVBoxLayout* barLayout_;
};

// Picks doors to add; closes with the picked ids in tap order on "Done".
class HomeLayoutAddScreen : public HomeEditorPage {
  Q_OBJECT
 public:
  HomeLayoutAddScreen(ProviderContainer& container, const QStringList& taken, QWidget* parent = nullptr);
  void setQuery(const QString& query);
  void pick(const QString& id);
  const QStringList& picked() const { return picked_; }
  // The door ids listed for the current search, in order.
  QStringList listed() const;

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  QStringList taken_;
  QStringList picked_;
  QString query_;
  QLineEdit* search_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* done_ = nullptr;
};

// Edits one block; leaving returns the block, deleting returns the deleted marker.
class HomeBlockEditScreen : public HomeEditorPage, public BackHandler, public PopGuard {
  Q_OBJECT
 public:
  HomeBlockEditScreen(ProviderContainer& container, std::optional<HomeBlock> block, QWidget* parent = nullptr);
  const HomeBlock& block() const { return b_; }
  void setStyle(HomeTileStyle style);
  void setCols(int cols);
  void setName(const QString& name);
  void removeDoor(const QString& id);
  void moveDoor(int from, int to);
  void addDoors(const QStringList& ids);
  void takeReady(const HomeBlock& ready);
  void done();
  void handleBack() override { done(); }
  // Leaving by Escape, Alt+Left or a click beside the panel returns the block too: the
  // page is never left without its result.
  bool canPop() override {
    done();
    return false;
  }

 protected:
  void render() override;

 private:
  void openAdd();
  void openReady();
  void askDelete();
  QPointer<ProviderContainer> container_;
  HomeBlock b_;
  bool isNew_;
  QPointer<HomeGroupCard> preview_;  // the live preview of a group, whose heading follows the name field
};

// Arranges the home of the active business; every change is stored 300 ms later.
class HomeLayoutScreen : public HomeEditorPage {
  Q_OBJECT
 public:
  explicit HomeLayoutScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~HomeLayoutScreen() override;
  HomeLayout current() const;
  // Applies an edit (healed or not) and starts the store timer.
  void apply(const HomeLayout& layout, const QString& preset = QStringLiteral("custom"));
  void applyHealed(const HomeLayout& layout);
  void setFooter(bool on);
  void reset();
  void pickPreset(const QString& name);
  bool savePending() const { return timer_ != 0; }
  // A block dragged by its handle and let go at `bodyY` (in the body's coordinates).
  void dropBlock(int from, int bodyY);
  // A door dragged by the mouse and let go at a point on the screen: it moves into the
  // group under that point (nothing when there is none, or the move changes nothing).
  void dropDoor(const HomeDoorDrag& drag, QPoint global);
  // While a door is dragged: the card under the point shows where it would go.
  void hoverDoor(const HomeDoorDrag& drag, QPoint global);
  // Shows where a dragged block would land; a negative y hides the mark.
  void showDropMark(int bodyY);

 protected:
  void render() override;

 private:
  void flush(const HomeLayout& layout);
  QStringList targets() const;
  void openBlockPage(int index);
  void openAddGroup();
  void openAddDoors(int index);
  void toggleAllShops(bool on);
  void openPresets();
  void openLook();
  void liftDoor(const HomeDoorDrag& drag, QPoint global);
  QWidget* blockRow(int index, const HomeBlock& b);

  QPointer<ProviderContainer> container_;
  std::optional<HomeLayout> edited_;
  std::optional<QString> stored_;
  std::optional<QString> businessId_;
  QStringList shopIds_;
  QStringList shortcutIds_;
  std::optional<bool> allShopsChoice_;
  bool allShopsStored_ = false;
  TimerId timer_ = 0;
  std::shared_ptr<Watch<std::optional<QString>>> layoutWatch_;
  std::shared_ptr<Watch<std::optional<QString>>> allShopsWatch_;
  QPointer<QObject> watchContext_;
  QWidget* dropMark_ = nullptr;
  QPointer<QLabel> lifted_;  // the dragged door's copy under the pointer
  QPoint liftedGrab_;        // where in that copy the pointer holds it
};

void registerHomeEditorScreens(ProviderContainer& container);

}  // namespace qirvane
