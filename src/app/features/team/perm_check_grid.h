#pragma once
// One tick-able permission (a tile: tick box, label, where it lives, its note) and the
// two-column grid of an area's groups under a running count, "Select all" / "Clear"
// and, for large areas, a search box. Neither holds a permission value: the owner
// answers whether a key is on and carries out every change.
#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/auth/permissions.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class AutoText;

// The line under the one permission that explains itself (item rates stay visible
// without costs); none for every other key.
std::optional<QString> permNoteOf(const QString& key, const Strings& s);
// Titles and labels in Roman Urdu for Urdu, else in English.
QString permTitleOf(const QString& en, const QString& ur, AppLanguage l);
// The vendored icon an area's icon name stands for.
QString permAreaIcon(const QString& name);
// Moves an area's own control to another parent, keeping whether its owner hid it.
void movePermExtra(QWidget* extra, QWidget* to);

class PermCheckTile : public QAbstractButton {
  Q_OBJECT
 public:
  PermCheckTile(const PermInfo& info, QWidget* parent = nullptr);
  void set(bool on, AppLanguage language, const Strings& s, const QString& pathLabel = {});
  bool on() const { return on_; }
  const QString& key() const { return info_.key; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  PermInfo info_;
  bool on_ = false;
  QWidget* box_;
  AutoText* label_;
  AutoText* path_;
  AutoText* note_ = nullptr;
};

struct PermGridInputs {
  QList<PermGroup> groups;
  std::function<bool(const QString&)> isOn;
  std::function<void(const QString&, bool)> onToggle;
  std::function<void()> onSelectAll;
  std::function<void()> onClear;
  QWidget* extras = nullptr;  // taken over by the grid; shown after the last group
  bool showGroupHeaders = false;
  bool showSearch = false;
};

class PermCheckGrid : public QWidget {
  Q_OBJECT
 public:
  PermCheckGrid(PermGridInputs inputs, QWidget* parent = nullptr);
  // Reads every value afresh from isOn and lays the matching tiles out again.
  void refresh(AppLanguage language, const Strings& s);
  QLineEdit* search() const { return search_; }
  QLabel* count() const { return count_; }
  PermCheckTile* tile(const QString& key) const { return tiles_.value(key); }
  // Whether one permission passes the query (trimmed, lower-cased): one piece of text
  // against both labels, the key and its search words.
  static bool matches(const PermInfo& info, const QString& query);

 private:
  void rebuild();
  void updateCount();
  PermGridInputs in_;
  AppLanguage language_ = AppLanguage::en;
  const Strings* strings_ = nullptr;
  QString query_;
  bool clicking_ = false;  // a tile's click is running: its body outlives this turn
  QLabel* count_;
  QPushButton* all_;
  QPushButton* clear_;
  QLineEdit* search_;
  QLabel* none_;
  QWidget* body_ = nullptr;
  QVBoxLayout* list_;
  QHash<QString, PermCheckTile*> tiles_;
};

}  // namespace qirvane
