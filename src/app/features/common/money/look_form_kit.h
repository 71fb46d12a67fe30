#pragma once
// Pieces of the forms that give a thing a name, an icon and a colour with a live
// preview (expense categories, product folders): the painted preview, the grid of
// colour swatches ("none" first, then the palette), the bold captions, the form's
// column, and the screen that builds them in one order.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/nav/screen.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
struct SkyTokens;
class WalletAppBar;
class WalletSaveButton;
class WalletTextBox;

// A box of a fixed height that `paint` draws.
class PaintedBox : public QWidget {
 public:
  PaintedBox(std::function<void(QPainter&, const QRect&)> paint, int height, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(QPainter&, const QRect&)> paint_;
};

// `count` round swatches wrapping onto more rows, cell 0 being "no colour". A click
// picks the cell; the subclass names what a cell holds and paints each one, given the
// colour `chosen` answers (none: no colour).
class SwatchGrid : public QWidget {
 public:
  struct Cells {
    int count = 11;
    int width = 38;   // a cell's width and the grid's step with the gap
    int height = 38;  // a cell's height; the rows are `width` + gap apart
    int gap = 10;
  };
  SwatchGrid(const QString& objectName, Cells cells, std::function<void(int cell)> pick,
             std::function<std::optional<QString>()> chosen, QWidget* parent);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  QRectF rectOf(int i) const;
  int count() const { return cells_.count; }
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  virtual void paintCell(QPainter& p, int i, const QRectF& cell, const std::optional<QString>& chosen,
                         const SkyTokens& t) = 0;

 private:
  Cells cells_;
  std::function<void(int)> pick_;
  std::function<std::optional<QString>()> chosen_;
};

// A bold 14-point caption named `name`.
QLabel* lookFormCaption(QWidget* parent, const QString& name);

// The form's column: at most 720 wide, its widgets 10 apart.
struct LookFormBody {
  QWidget* body;
  QVBoxLayout* layout;
};
LookFormBody newLookFormBody();

// What differs between the forms when their controls are built.
struct LookFormSetup {
  // Prefix of the page's and the controls' names ("folderForm" gives "folderFormSave",
  // "folderFormPreview", "folderFormName", "folderFormIconCaption", "folderFormIcon0",
  // "folderFormColourCaption").
  QString prefix;
  std::function<void(QPainter&, const QRect&)> paintPreview;
  int previewHeight = 84;
  QString noteName;  // the line under the name; unnamed when empty
  int iconCells = 5;
  int iconSpacing = 10;
  std::function<void(QToolButton*)> shapeCell;
  bool cellsFill = false;  // the cells share the row's width, else they stand left
  // The "more icons" button and the swatches, made in the form's column.
  std::function<QAbstractButton*(QWidget* body)> makeMore;
  std::function<void()> moreIcons;
  std::function<QWidget*(QWidget* body)> makeSwatches;
};

// A screen of that form: under the bar the message or the scrolled column (preview,
// name, the line under it, the quick icon cells and "more icons", the swatches) and
// the save button at the foot. The screen built on it adds its own controls under the
// swatches, fills and draws them, and says what "Save" writes.
class LookFormScreen : public Screen {
  Q_OBJECT
 public:
  bool formShown() const;
  QString title() const;
  QLabel* message() const { return message_; }
  WalletTextBox* nameBox() const { return name_; }
  QString icon() const { return icon_; }
  std::optional<QString> colour() const { return colour_; }
  std::optional<QString> nameError() const { return nameError_; }
  bool saving() const { return saving_; }

  void setIcon(const QString& icon);
  void setColour(const std::optional<QString>& colour);
  virtual void save() = 0;

 protected:
  LookFormScreen(ProviderContainer& container, const QString& objectName, std::optional<QString> id,
                 const QString& icon, QWidget* parent);

  // Builds the page and the column down to the swatches.
  LookFormBody build(const LookFormSetup& setup);
  // Closes the column under what the screen added and puts it in the scroll; a new
  // thing's form starts in its name.
  void finish(const LookFormBody& form);

  // The start of a render: the canvas, the bar's look, the message's colour.
  void renderFrame();
  // The message or the form and its save button.
  void showForm(bool show);
  // The quick icon cells: each holds its key (and, with `markSelected`, whether it is
  // the chosen one), its icon at `px` tinted when chosen, and the style `style` gives
  // for on or off with the tint's soft fill.
  void renderIconCells(const QStringList& keys, const std::function<QString(const QString& key)>& iconOf, int px,
                       const QColor& tint, bool markSelected,
                       const std::function<QString(bool on, const QColor& soft)>& style);
  void renderSave();

  // Marks the form saving and draws it so.
  void beginSave();
  // After a write: closes the page with the saved id, or stays and shows `failed`.
  void endSave(const std::optional<QString>& savedId, const QString& failed);

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  QString icon_;
  std::optional<QString> colour_;
  std::optional<QString> nameError_;
  bool saving_ = false;
  bool prefilled_ = false;

  WalletAppBar* bar_ = nullptr;
  QLabel* message_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* preview_ = nullptr;
  WalletTextBox* name_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* iconCaption_ = nullptr;
  QList<QToolButton*> cells_;
  QLabel* colourCaption_ = nullptr;
  QWidget* swatches_ = nullptr;
  WalletSaveButton* saveButton_ = nullptr;
};

// Registers the route `name` that opens a `Form(container, id, parent id, parent)`
// from the route's "id" (none: a new one) and "parent".
template <typename Form>
void registerLookFormScreen(ProviderContainer& container, const QString& name) {
  registerScreen(container, name, [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    const QString id = m.args.str(QStringLiteral("id"));
    return new Form(c, id.isEmpty() ? std::nullopt : std::optional<QString>(id), m.args.optStr(QStringLiteral("parent")),
                    parent);
  });
}

}  // namespace qirvane
