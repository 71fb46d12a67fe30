/*
 * Builds three equal slots of buttons and keeps their words, icons and colours in step with the
 * look last handed to present(). That call stores the look, then runs restyle() before elide(),
 * because the room left for a label depends on the icon size and font restyle() sets. Later a
 * palette or enabled change repeats just the styling, and a resize just the cutting. The uncut
 * words stay in the text members, so a wider slot can bring them back.
 */
#include "features/common/stock/item_pick_doors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

namespace {

QString pickDoorWord(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

}  // namespace

ItemPickDoors::ItemPickDoors(const QString& addKey, const QString& scanKey, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("itemPickDoors"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // Takes a pointer to the callback member, not its value: the callback is looked up at each
  // click, so it can be assigned or replaced after construction.
  const auto door = [this, row](const QString& key, std::function<void()> ItemPickDoors::*fn) {
    auto* b = new QPushButton(this);
    b->setObjectName(key);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(46);
    b->setMinimumWidth(0);
    // Ignoring the width hint lets the equal stretch alone share out the row; otherwise a longer
    // word would claim a wider slot.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(b, &QPushButton::clicked, this, [this, fn] {
      if (look_.enabled && this->*fn) (this->*fn)();
    });
    row->addWidget(b, 1);
    return b;
  };
  add_ = door(addKey, &ItemPickDoors::onAdd);
  add_->setProperty("pickDoor", QStringLiteral("add"));
  scan_ = door(scanKey, &ItemPickDoors::onScan);
  scan_->setProperty("pickDoor", QStringLiteral("scan"));
  new_ = door(QStringLiteral("pickNewProduct"), &ItemPickDoors::onNew);
  new_->setProperty("pickDoor", QStringLiteral("new"));
  new_->hide();
}

void ItemPickDoors::present(const ItemPickDoorsLook& look) {
  look_ = look;
  // A label from the caller wins over both shared forms; the short form is used when the third
  // door needs room, so "Add items" becomes "Items".
  addText_ = look.addLabel ? *look.addLabel
             : look.withNew ? pickDoorWord("pickAddShort", "Items")
                            : pickDoorWord("pickAddItems", "Add items");
  scanText_ = look.scanLabel ? *look.scanLabel
              : look.withNew ? pickDoorWord("pickScanShort", "Scan")
                             : pickDoorWord("pickScanItems", "Scan items");
  newText_ = pickDoorWord("pickNewShort", "New item");
  scan_->setVisible(look.scanShown);
  new_->setVisible(look.withNew);
  for (QPushButton* b : {add_, scan_, new_}) b->setEnabled(look.enabled);
  restyle();
  elide();
}

void ItemPickDoors::restyle() {
  const SkyTokens& t = sky();
  // Three doors fit with a little less of everything.
  const bool three = look_.withNew && look_.scanShown;
  const int icon = three ? 18 : 20;
  const qreal dpr = devicePixelRatioF();
  const QColor ink = isEnabled() && look_.enabled ? t.ink : t.muted;
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), icon, ink, dpr)));
  scan_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code_scanner"), icon, ink, dpr)));
  new_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_box"), icon, t.accent, dpr)));
  for (QPushButton* b : {add_, scan_, new_}) {
    b->setIconSize(QSize(icon, icon));
    b->setFont(controls::fontPx(three ? 13 : 14, 700));
  }
  const QString pad = three ? QStringLiteral("6px 8px") : QStringLiteral("8px 12px");
  const QString sheet =
      QStringLiteral("QPushButton { border-radius: 12px; padding: %5; background: %1; color: %2; border: 1px solid %3; }"
                     "QPushButton[pickDoor=\"add\"] { border: 1.5px dashed %3; background: transparent; }"
                     "QPushButton[pickDoor=\"new\"] { border-color: %4; color: %4; }"
                     "QPushButton:disabled { color: %6; }")
          .arg(t.card.name(), t.ink.name(), t.line.name(), t.accent.name(), pad, t.muted.name());
  // The sheet is set again only when its text has changed. Storing it before setStyleSheet() means
  // a change event raised by applying it finds equal text and stops here.
  if (sheet == sheet_) return;
  sheet_ = sheet;
  setStyleSheet(sheet);
}

// Each label on one line, cut with an ellipsis to its slot.
void ItemPickDoors::elide() {
  const std::pair<QPushButton*, const QString*> doors[] = {{add_, &addText_}, {scan_, &scanText_}, {new_, &newText_}};
  for (const auto& [b, text] : doors) {
    // A 120 px button with a 20 px icon leaves 120 - 20 - 34 = 66 px. With no room, as before a
    // layout, the full word is kept.
    const int room = b->width() - b->iconSize().width() - 34;
    const QString shown = room > 0 ? b->fontMetrics().elidedText(*text, Qt::ElideRight, room) : *text;
    if (b->text() != shown) b->setText(shown);
    // The tooltip carries the full word only while the label is cut.
    b->setToolTip(shown == *text ? QString() : *text);
  }
}

void ItemPickDoors::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::EnabledChange) restyle();
}

void ItemPickDoors::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  elide();
}

}  // namespace qirvane
