#pragma once
// The one sheet through which every screen chooses a product folder: walk the tree a
// level at a time with breadcrumbs, search every folder by name, make a new folder on
// the spot, choose the level shown, or choose no folder. It works on a snapshot of the
// folders the caller already holds and tells "no folder" apart from a sheet closed
// without a choice.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/stock/folder_tree.h"
#include "db/tables/product_folders.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QHBoxLayout;

namespace qirvane {

struct FolderPickerInput {
  QList<db::ProductFolder> folders;  // every folder the user may see, in display order
  QHash<QString, qint64> counts;     // the number beside each folder; none without an entry
  std::optional<QString> selectedId;
  QString title;  // empty: "Choose folder"
  bool allowCreate = true;
  std::optional<QString> excludeSubtreeOf;  // a folder left out with everything soundly below it
  QString noFolderLabel;                    // empty: "No folder"
};

// What the sheet shows for its input, the open level and the search text. Pure.
class FolderPickerLogic {
 public:
  explicit FolderPickerLogic(const FolderPickerInput& input);

  const QList<db::ProductFolder>& all() const { return all_; }
  // The open level while it is still a folder of the list, else the top level.
  std::optional<QString> shownLevel() const;
  void openLevel(const std::optional<QString>& id) { level_ = id; }
  // The field's text as typed; searching compares it trimmed and lower-cased.
  void setSearchText(const QString& raw) { search_ = raw.trimmed().toLower(); }
  const QString& searchText() const { return search_; }
  bool searching() const { return !search_.isEmpty(); }

  QList<db::ProductFolder> levelFolders() const;
  QList<db::ProductFolder> hits() const;
  // The shown level's chain, root first and the level last; empty at the top.
  QStringList crumbChain() const;
  // The level the up control opens: the shown level's parent, or the top.
  std::optional<QString> upTarget() const;
  // The names above a hit, farthest first, joined by " › "; empty when it has none.
  QString hitLocation(const QString& id) const;
  // The first folder of the list with the id, its name, or "…" when there is none.
  QString nameOf(const QString& id) const;

 private:
  QList<db::ProductFolder> all_;
  FolderParentIndex parents_;
  std::optional<QString> level_;
  QString search_;
};

class FolderPickList;
class ListSheetKeys;

class ProductFolderPicker : public QWidget {
  Q_OBJECT
 public:
  // Makes a folder inside the given level (none: the top); completes with its id, or
  // none when the form was left without saving.
  using CreateFolder = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, std::optional<QString> parent)>;

  explicit ProductFolderPicker(FolderPickerInput input, QWidget* parent = nullptr);
  ~ProductFolderPicker() override;

  QSize sizeHint() const override;
  void setCreateFolder(CreateFolder create) { create_ = std::move(create); }

  const FolderPickerLogic& logic() const { return logic_; }
  QString title() const;
  QString noFolderLabel() const;
  // What is listed now, in order: hits while searching, else the level's folders.
  QStringList rowIds() const;
  // "folderPickHit_<id>" or "folderPickRow_<id>" of each listed row.
  QStringList rowKeys() const;
  QString rowSubtitle(const QString& id) const;
  QStringList crumbTexts() const;
  bool showsEmptyBlock() const;
  QString emptyText() const;

  void setSearch(const QString& text);
  void openLevel(const std::optional<QString>& id);
  void tapRow(const QString& id);
  void tapCrumb(int index);  // 0 is "All"
  void goUp();
  void chooseShown();   // the bottom bar's filled button
  void chooseNone();    // the no-folder button inside a folder
  void createNew();

  // The current row the keys move and pick (a tap on it).
  ListSheetKeys* keys() const { return keys_; }

  // The choice made (no value while none was made); the sheet closes with it.
  const std::optional<std::optional<QString>>& choice() const { return choice_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void refresh();
  void closeWith(const std::optional<QString>& folderId);
  void paintColours();
  friend QCoro::Task<> createFromPicker(QPointer<ProductFolderPicker> picker);

  FolderPickerInput input_;
  FolderPickerLogic logic_;
  CreateFolder create_;
  std::optional<std::optional<QString>> choice_;

  QLabel* title_ = nullptr;
  QWidget* searchBox_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* glass_ = nullptr;
  QToolButton* clear_ = nullptr;
  QScrollArea* crumbArea_ = nullptr;
  QWidget* crumbRow_ = nullptr;
  QHBoxLayout* crumbLayout_ = nullptr;
  QPushButton* newRow_ = nullptr;
  QScrollArea* listArea_ = nullptr;
  FolderPickList* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* emptyIcon_ = nullptr;  // the sign over the empty block's text
  QWidget* bottom_ = nullptr;
  QPushButton* select_ = nullptr;
  QPushButton* none_ = nullptr;
  QStringList crumbTexts_;
  ListSheetKeys* keys_ = nullptr;
};

// Opens the picker as a sheet. No value when it was closed without a choice; a value
// holding none for "no folder" (a folder move reads it as the top level).
QCoro::Task<std::optional<std::optional<QString>>> showProductFolderPicker(QWidget* context, FolderPickerInput input);

// The route of the folder form for a new folder inside the level (none: the top).
QString newFolderRoute(const std::optional<QString>& parent);

}  // namespace qirvane
