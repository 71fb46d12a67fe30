#pragma once
// The painted parts of the products board: the tools row's tools and their dot, the
// list that keeps room under its last row, the small "PRODUCTS" heading and an open
// folder's mark beside the title; and the words and access keys the board's files share.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringList>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "db/tables/product_folders.h"
#include "features/common/kit/control_support.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/kit/scroll_foot.h"

namespace qirvane {

// The rights any one of which opens the board.
const QStringList& productAccessKeys();
// A board text by its key, in the window's language.
QString boardText(const char* key, const char* fallback);
// The empty board's picture: inside a folder a square tile in the folder's colours with
// its icon, else a large outlined box sign in the muted colour.
QPixmap productsEmptyArt(const std::optional<db::ProductFolder>& folder, const SkyTokens& tokens, qreal dpr);

// One tool of the board's tools row: an icon over a one-line label, both in the accent
// colour while the tool is on; a dot at the icon's top end corner when asked.
class BoardTool : public QAbstractButton {
 public:
  BoardTool(const char* key, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QString::fromLatin1(key));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setMinimumWidth(48);
    setFixedHeight(58);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  void setLook(const QString& icon, const QString& label, bool on) {
    icon_ = icon;
    on_ = on;
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    update();
  }
  QSize sizeHint() const override { return {72, 58}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
      QColor hover = t.ink;
      hover.setAlphaF(0.06);
      p.setPen(Qt::NoPen);
      p.setBrush(hover);
      p.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 10, 10);
    }
    const QColor colour = on_ ? t.primary : t.ink;
    const QPixmap pm = IconRegistry::pixmap(icon_, kIcon, colour);
    p.drawPixmap(QRect((width() - kIcon) / 2, 8, kIcon, kIcon), pm);
    p.setFont(controls::fontPx(12, on_ ? 700 : 600));
    p.setPen(colour);
    const QRect textBox(4, 8 + kIcon + 4, width() - 8, 18);
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
  }
  void resizeEvent(QResizeEvent* e) override {
    QAbstractButton::resizeEvent(e);
    placeDot();
  }
  void changeEvent(QEvent* e) override {
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::LayoutDirectionChange) placeDot();
  }

 private:
  // The dot sits on the icon's top corner at the end of the line.
  void placeDot() {
    const int x = layoutDirection() == Qt::RightToLeft ? (width() - kIcon) / 2 - 3 : (width() + kIcon) / 2 - 5;
    for (QWidget* dot : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) dot->setGeometry(x, 5, 8, 8);
  }
  static constexpr int kIcon = 22;
  QString icon_;
  bool on_ = false;
};

// The accent-coloured dot of a tool.
class ToolDot : public QWidget {
 public:
  explicit ToolDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productsAlertsDot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(sky().primary);
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
  }
};

// The board's list: room under the last row (`setFoot`) lies inside its scroll range, so
// the last products scroll clear of the floating buttons.
// The board's list stands inside the board's one scrolling view: it is as tall as its
// rows and the room under the last one, and leaves every wheel turn to that view.
class BoardListView : public FootedListView {
 public:
  explicit BoardListView(QWidget* parent) : FootedListView(parent) {
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }

 protected:
  void updateGeometries() override {
    QListView::updateGeometries();
    const bool rows = model() && model()->rowCount() > 0;
    const int tall = rows ? contentsSize().height() + foot() : 0;
    if (height() != tall) setFixedHeight(tall);
  }
  // A wheel turned over the rows goes to the board's view, as that view sends its own.
  void wheelEvent(QWheelEvent* e) override {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        QCoreApplication::sendEvent(area->verticalScrollBar(), e);
        return;
      }
    e->ignore();
  }
};

// A door of the empty board: a card 320 wide with an icon, the bold title over the
// smaller subtitle (wrapped, never cut) and a chevron; the highlighted door takes the
// accent colours. Its accessible name carries both lines.
class BoardDoor : public QPushButton {
 public:
  BoardDoor(QWidget* parent, bool highlighted) : QPushButton(parent), highlighted_(highlighted) {
    setFixedWidth(320);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);
    icon_ = new QLabel(this);
    icon_->setFixedSize(24, 24);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("doorTitle"));
    title_->setFont(controls::fontPx(14, 700));
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("doorSubtitle"));
    subtitle_->setFont(controls::fontPx(12, 400));
    subtitle_->setWordWrap(true);
    lines->addWidget(title_);
    lines->addWidget(subtitle_);
    row->addLayout(lines, 1);
    chevron_ = new QLabel(this);
    chevron_->setFixedSize(18, 18);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    for (QLabel* l : {icon_, title_, subtitle_, chevron_}) {
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A button's children would write in its button-text colour otherwise.
      l->setForegroundRole(QPalette::WindowText);
    }
  }
  void setContent(const QString& iconName, const QString& title, const QString& subtitle) {
    const SkyTokens& t = sky();
    const QColor ink = highlighted_ ? t.onBrand : t.ink;
    const QColor soft = highlighted_ ? t.onBrand : t.muted;
    icon_->setPixmap(IconRegistry::pixmap(iconName, 24, highlighted_ ? t.onBrand : t.primary));
    chevron_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 18, soft));
    title_->setText(title);
    subtitle_->setText(subtitle);
    for (auto [label, colour] : {std::pair{title_, ink}, std::pair{subtitle_, soft}}) {
      QPalette p = label->palette();
      p.setColor(QPalette::WindowText, colour);
      label->setPalette(p);
    }
    setAccessibleName(title + u'\n' + subtitle);
    fitHeight();
  }
  QString title() const { return title_->text(); }
  QString subtitle() const { return subtitle_->text(); }

 protected:
  // The lines are measured again whenever they may have changed (their words, a font the
  // style gave them when shown): the card never keeps a height that cuts the subtitle.
  bool event(QEvent* e) override {
    const bool handled = QPushButton::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show || e->type() == QEvent::FontChange ||
        e->type() == QEvent::StyleChange)
      fitHeight();
    return handled;
  }

 private:
  // Tall enough for the subtitle's lines at the card's width.
  void fitHeight() {
    if (!layout()) return;
    const int h = std::max(64, layout()->heightForWidth(width()));
    if (minimumHeight() != h) setMinimumHeight(h);
  }

  bool highlighted_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* chevron_;
};

// The small heading over the products: an inventory mark and "PRODUCTS", muted; on a
// wide window it lines up with the table.
class BoardSectionLabel : public QWidget {
 public:
  explicit BoardSectionLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productsBoardLabel"));
    setFixedHeight(28);
  }
  bool alignToTable = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF band = alignToTable ? productTableBand(QRectF(rect())) : QRectF(rect()).adjusted(14, 0, -14, 0);
    const QRectF line(band.left(), 4, band.width(), 15);
    IconRegistry::paint(&p, QRectF(rtl ? line.right() - 15 : line.left(), line.top(), 15, 15), QStringLiteral("outlined/inventory_2"), 15,
                        t.muted);
    QFont f = controls::fontPx(11, 800);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    controls::drawText(&p, rtl ? line.adjusted(0, 0, -21, 0) : line.adjusted(21, 0, 0, 0), keyedText(currentStrings(), "navProducts", "Products").toUpper(), f,
             t.muted, 1, rtl ? Qt::AlignRight : Qt::AlignLeft);
  }
};

// Beside an open folder's title: its icon on its colours in a rounded square.
class FolderTitleMark : public QWidget {
 public:
  explicit FolderTitleMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("folderTitleMark"));
    setFixedSize(30, 30);
  }
  void setFolder(const db::ProductFolder& f) {
    folder_ = f;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!folder_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [fg, bg] = folderLook(sky(), *folder_);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(face, bg);
    IconRegistry::paint(&p, QRectF(6.5, 6.5, 17, 17), folderIconOf(folder_->icon()), 17, fg);
  }

 private:
  std::optional<db::ProductFolder> folder_;
};

}  // namespace qirvane
