/*
 * Builds and runs the shared form for giving something a name, an icon and a colour, with a live
 * preview on top. A screen calls build(), may add its own fields to the returned layout, then
 * calls finish(), which places the body in the scroll area and connects saving. Icon and colour
 * changes are stored and shown by a scheduled render, and the render helpers restyle the existing
 * widgets instead of making new ones. A save is wrapped by beginSave() and endSave(), which share
 * the saving flag with the save button. The painted box and swatch grid leave their content to
 * callbacks.
 */
#include "features/common/money/look_form_kit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/page_in_focus.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_controls.h"

namespace qirvane {

// The callback is kept and run on each paint, so it must not be empty and whatever it captures
// must outlive the widget. Only the height is fixed; the width comes from the layout.
PaintedBox::PaintedBox(std::function<void(QPainter&, const QRect&)> paint, int height, QWidget* parent)
    : QWidget(parent), paint_(std::move(paint)) {
  setFixedHeight(height);
}

void PaintedBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint_(p, rect());
}

// The grid holds no selection of its own. It reports a click through pick and asks chosen again on
// every paint, so the caller's state decides what is marked.
SwatchGrid::SwatchGrid(const QString& objectName, Cells cells, std::function<void(int)> pick,
                       std::function<std::optional<QString>()> chosen, QWidget* parent)
    : QWidget(parent), cells_(cells), pick_(std::move(pick)), chosen_(std::move(chosen)) {
  setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int SwatchGrid::heightForWidth(int w) const {
  // n cells need n widths but only n - 1 gaps, hence the extra gap added to the width. With cells
  // 40 wide, a gap of 8 and a width of 320, 328 / 48 gives 6 per row, and 20 cells take 4 rows, or
  // 192 pixels. At least one per row avoids dividing by zero in a very narrow widget.
  const int perRow = qMax(1, (w + cells_.gap) / (cells_.width + cells_.gap));
  return ((cells_.count + perRow - 1) / perRow) * (cells_.width + cells_.gap);
}

// Before the widget has a width, 320 is assumed so the hint still has a usable height.
QSize SwatchGrid::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

void SwatchGrid::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const std::optional<QString> chosen = chosen_();
  for (int i = 0; i < cells_.count; ++i) paintCell(p, i, rectOf(i), chosen, t);
}

// Painting and hit testing both use this, so a click lands on the cell that was drawn. Its per-row
// sum must match heightForWidth(). With 6 per row and a step of 48, cell 7 starts at (48, 48).
QRectF SwatchGrid::rectOf(int i) const {
  const int perRow = qMax(1, (width() + cells_.gap) / (cells_.width + cells_.gap));
  return QRectF((i % perRow) * (cells_.width + cells_.gap), (i / perRow) * (cells_.width + cells_.gap), cells_.width,
                cells_.height);
}

void SwatchGrid::mouseReleaseEvent(QMouseEvent* e) {
  // A release in a gap or past the last cell picks nothing. The repaint comes after pick so that
  // it reads the new choice.
  for (int i = 0; i < cells_.count; ++i)
    if (rectOf(i).contains(e->position())) {
      pick_(i);
      update();
      return;
    }
}

QLabel* lookFormCaption(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFont(walletFont(14, 700));
  return l;
}

// The body has no parent yet; the caller has to place it, as finish() does. The layout is returned
// beside it so that more fields can be added.
LookFormBody newLookFormBody() {
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(10);
  return {body, bl};
}

LookFormScreen::LookFormScreen(ProviderContainer& container, const QString& objectName, std::optional<QString> id,
                               const QString& icon, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)), icon_(icon) {
  setObjectName(objectName);
}

// Must run before finish(), showForm() and the render helpers, which use the widgets made here.
// The save button comes first because the page's foot is built around it.
LookFormBody LookFormScreen::build(const LookFormSetup& setup) {
  const QString& prefix = setup.prefix;
  saveButton_ = new WalletSaveButton;
  saveButton_->setObjectName(prefix + QStringLiteral("Save"));
  const ExpensePage page = buildExpensePage(this, prefix, expenseFoot(this, saveButton_));
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  const LookFormBody form = newLookFormBody();
  QWidget* body = form.body;
  QVBoxLayout* bl = form.layout;

  preview_ = new PaintedBox(setup.paintPreview, setup.previewHeight, body);
  preview_->setObjectName(prefix + QStringLiteral("Preview"));
  bl->addWidget(preview_);
  name_ = new WalletTextBox(body);
  name_->setObjectName(prefix + QStringLiteral("Name"));
  name_->edit()->setMaxLength(30);
  // Typing repaints only the preview, without a full render of the screen.
  connect(name_->edit(), &QLineEdit::textChanged, this, [this] { preview_->update(); });
  bl->addWidget(name_);
  note_ = new QLabel(body);
  if (!setup.noteName.isEmpty()) note_->setObjectName(setup.noteName);
  note_->setWordWrap(true);
  note_->setFont(walletFont(12));
  bl->addWidget(note_);

  iconCaption_ = lookFormCaption(body, prefix + QStringLiteral("IconCaption"));
  bl->addWidget(iconCaption_);
  auto* cells = new QHBoxLayout;
  cells->setSpacing(setup.iconSpacing);
  for (int i = 0; i < setup.iconCells; ++i) {
    auto* cell = new QToolButton(body);
    cell->setObjectName(prefix + QStringLiteral("Icon%1").arg(i));
    setup.shapeCell(cell);
    // The key is read from the cell at click time, since renderIconCells() can give the cell
    // another key later. Until it has given one, the text is empty and setIcon() ignores the
    // click.
    connect(cell, &QToolButton::clicked, this, [this, cell] { setIcon(cell->property("iconKey").toString()); });
    cells->addWidget(cell, setup.cellsFill ? 1 : 0);
    cells_ << cell;
  }
  // Cells that don't share out the full width are kept to the left by this trailing stretch.
  if (!setup.cellsFill) cells->addStretch(1);
  bl->addLayout(cells);
  QAbstractButton* more = setup.makeMore(body);
  connect(more, &QAbstractButton::clicked, this, setup.moreIcons);
  bl->addWidget(more, 0, Qt::AlignLeft);

  colourCaption_ = lookFormCaption(body, prefix + QStringLiteral("ColourCaption"));
  bl->addWidget(colourCaption_);
  swatches_ = setup.makeSwatches(body);
  bl->addWidget(swatches_);
  return form;
}

// Call this last: the stretch has to sit below every field, so fields added afterwards would end
// up under the empty space.
void LookFormScreen::finish(const LookFormBody& form) {
  form.layout->addStretch(1);
  scroll_->setWidget(centredBody(scroll_, form.body));
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  // Only a new entry takes the focus in its name field; an existing one opens without it.
  if (!id_) focusWhenPageIn(name_->edit());
}

// Asks whether the form is shown within this screen, so it is true even while the screen itself is
// hidden.
bool LookFormScreen::formShown() const { return scroll_->isVisibleTo(this); }

QString LookFormScreen::title() const { return bar_->title(); }

// An empty key is ignored and the current icon stays. setColour() differs: an absent colour is
// accepted and stored.
void LookFormScreen::setIcon(const QString& icon) {
  if (icon.isEmpty()) return;
  icon_ = icon;
  scheduleRender();
}

void LookFormScreen::setColour(const std::optional<QString>& colour) {
  colour_ = colour;
  scheduleRender();
}

void LookFormScreen::renderFrame() {
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
}

// The message and the form replace each other, and the save button goes with the form, so nothing
// can be saved while only the message shows.
void LookFormScreen::showForm(bool show) {
  message_->setVisible(!show);
  scroll_->setVisible(show);
  saveButton_->setVisible(show);
}

// Needs at least one key for every cell, as keys are taken by cell position. A chosen icon that is
// not among the keys leaves all cells unmarked.
void LookFormScreen::renderIconCells(const QStringList& keys, const std::function<QString(const QString& key)>& iconOf,
                                     int px, const QColor& tint, bool markSelected,
                                     const std::function<QString(bool on, const QColor& soft)>& style) {
  for (int i = 0; i < cells_.size(); ++i) {
    QToolButton* cell = cells_[i];
    const bool on = keys[i] == icon_;
    cell->setProperty("iconKey", keys[i]);
    if (markSelected) cell->setProperty("selected", on);
    cell->setIcon(QIcon(IconRegistry::pixmap(iconOf(keys[i]), px, on ? tint : sky().muted, devicePixelRatioF())));
    QColor soft = tint;
    // soft is a copy of the tint at 18% opacity, so the icon itself keeps the full colour.
    soft.setAlphaF(0.18f);
    cell->setStyleSheet(style(on, soft));
  }
}

void LookFormScreen::renderSave() {
  // The preview is repainted here too, because icon and colour changes reach it through a render
  // and not through the name field.
  preview_->update();
  saveButton_->setFill(sky().brand);
  saveButton_->setBusy(saving_);
}

// Rendering at once as well as scheduling it shows the button as busy before the caller goes on
// with the save.
void LookFormScreen::beginSave() {
  saving_ = true;
  scheduleRender();
  renderNow();
}

// An absent id means the save failed: the button is freed, the message is shown and the page stays
// open with its input for another try. On success the saving flag stays set while the page closes,
// and the saved id is passed on as the page's result.
void LookFormScreen::endSave(const std::optional<QString>& savedId, const QString& failed) {
  if (!savedId) {
    saving_ = false;
    scheduleRender();
    showSnack(this, failed, SnackOptions{std::nullopt, true, {}});
    return;
  }
  requestSync(*container_, this);
  closeWalletPage(this, QVariant(*savedId));
}

}  // namespace qirvane
