/*
 * Lets the user search the folder icons and closes the page with the key of the tapped one, which
 * the folder form takes as its new icon. Typing sets query_ and renders at once; render() rebuilds
 * groups_ from it and hands the grid a pointer to that list. The grid works out its cells from its
 * width whenever it measures, paints or looks for a tap, so the three agree. A tap goes through
 * choose(), which checks the right again before the page closes.
 */
#include "features/products/product_folder_icon_picker_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// The groups, each a heading over a grid of square icon cells (at most 64 px wide,
// 8 px apart, 16 px in from the sides), painted in one widget.
class FolderIconGrid : public QWidget {
 public:
  explicit FolderIconGrid(std::function<void(const QString&)> pick, QWidget* parent)
      : QWidget(parent), pick_(std::move(pick)) {
    setObjectName(QStringLiteral("folderIconGrid"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  // The list is borrowed, not copied, so it must outlive the grid's use of it, and this must be
  // called again whenever its content changes. The geometry is announced anew because fewer groups
  // need less height; without that the scroll range would keep its old length.
  void setContent(const QList<FolderIconPickGroup>* groups, std::optional<QString> selected, QColor accent) {
    groups_ = groups;
    selected_ = std::move(selected);
    accent_ = accent;
    updateGeometry();
    update();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return int(layoutFor(w).height); }
  // Before the first layout there is no width to measure with, so 360 stands in.
  QSize sizeHint() const override { return {360, heightForWidth(width() > 0 ? width() : 360)}; }
  // Gives the first cell with this key, or nothing when the search has filtered the icon out.
  std::optional<QRectF> cellRect(const QString& key) const {
    for (const auto& c : layoutFor(width()).cells)
      if (c.key == key) return c.rect;
    return std::nullopt;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Layout l = layoutFor(width());
    p.setFont(walletFont(12.5, 700));
    p.setPen(t.muted);
    // The layout covers the whole grid, but only what meets the exposed area is drawn, which keeps
    // scrolling through many icons cheap.
    for (const auto& [rect, label] : l.headings)
      if (rect.intersects(e->rect()))
        p.drawText(rect, Qt::AlignLeft | Qt::AlignBottom, p.fontMetrics().elidedText(label, Qt::ElideRight, int(rect.width())));
    QColor soft = accent_;
    soft.setAlphaF(0.18f);
    for (const auto& c : l.cells) {
      if (!c.rect.intersects(e->rect())) continue;
      const bool on = selected_ && *selected_ == c.key;
      QPainterPath path;
      // The border of the chosen cell is 2 px wide and centred on its path, so the path moves in
      // by 1 to keep it within the cell. The icon below is still placed by the full cell, so it
      // does not shift when chosen.
      const QRectF r = on ? c.rect.adjusted(1, 1, -1, -1) : c.rect;
      path.addRoundedRect(r, 14, 14);
      p.fillPath(path, on ? soft : t.fill);
      if (on) {
        p.setPen(QPen(accent_, 2));
        p.drawPath(path);
      }
      IconRegistry::paint(&p, c.rect, folderIconOf(c.key), 22, on ? accent_ : t.muted);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Uses the same layout as the painting, so a tap hits what is seen; one on a heading or in a
    // gap does nothing. It returns right after the pick, since that may close the page.
    for (const auto& c : layoutFor(width()).cells)
      if (c.rect.contains(e->position())) return pick_(c.key);
  }

 private:
  struct Cell {
    QString key;
    QRectF rect;
  };
  struct Layout {
    QList<std::pair<QRectF, QString>> headings;
    QList<Cell> cells;
    qreal height = 0;
  };
  // Places everything from the width alone and keeps no state. Before setContent() has run there
  // are no groups and the height is 0.
  Layout layoutFor(int width) const {
    Layout l;
    if (!groups_) return l;
    constexpr qreal kSide = 16, kGap = 8, kMax = 64;
    const qreal avail = qMax<qreal>(kMax, width - 2 * kSide);
    // Rounding the column count up is what keeps a cell at 64 or less. At a width of 360, avail is
    // 328 and 336 / 72 = 4.67 gives 5 columns, so a cell is (328 - 32) / 5 = 59.2 wide. A very
    // narrow widget is treated as having 64 px of room, which gives one full cell.
    const int cols = qMax(1, int(std::ceil((avail + kGap) / (kMax + kGap))));
    const qreal cell = (avail - (cols - 1) * kGap) / cols;
    qreal y = 4;
    for (const auto& g : *groups_) {
      l.headings.append({QRectF(kSide + 2, y + 8, avail - 2, 22), g.label});
      // The heading takes 8 px above, 22 for its text and 8 below. The first one therefore spans
      // 12 to 34 and its cells start at 42.
      y += 38;
      for (int i = 0; i < g.icons.size(); ++i) {
        // Cells fill row by row: with 5 columns, index 7 is row 1, column 2, and at 59.2 px a cell
        // its left edge is 16 + 2 * 67.2 = 150.4.
        const int r = i / cols, c = i % cols;
        l.cells.append({g.icons[i], QRectF(kSide + c * (cell + kGap), y + r * (cell + kGap), cell, cell)});
      }
      // Rounds up so that a part-filled last row counts: 12 icons in 5 columns give 16 / 5 = 3
      // rows. These take 3 * 59.2 + 2 * 8 + 4 = 197.6 px, as there is one gap fewer than there are
      // rows.
      const int rows = int((g.icons.size() + cols - 1) / cols);
      y += rows * cell + (rows - 1) * kGap + 4;
    }
    l.height = y + 28;
    return l;
  }

  std::function<void(const QString&)> pick_;
  const QList<FolderIconPickGroup>* groups_ = nullptr;
  std::optional<QString> selected_;
  QColor accent_;
};

namespace {
// The top row's badge: the folder's current icon on its tint.
class FolderIconBadge : public QWidget {
 public:
  // The painting is passed in, so the badge holds no icon or colour of its own and needs just an
  // update() when the theme changes.
  FolderIconBadge(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {
    setFixedSize(56, 56);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(p, QRectF(rect()));
  }

 private:
  std::function<void(QPainter&, const QRectF&)> paint_;
};

// The rounded search box: a tap anywhere on it focuses the field.
class FolderIconSearchBox : public QWidget {
 public:
  // A plain QWidget subclass does not draw a style sheet's background and border by itself; this
  // attribute turns that on for the sheet set in render().
  explicit FolderIconSearchBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_StyledBackground, true); }
  QLineEdit* field = nullptr;

 protected:
  // Gets the presses that land on the margins or on the glass, whose label lets them through. A
  // press on the field itself is handled there.
  void mousePressEvent(QMouseEvent*) override {
    if (field) field->setFocus();
  }
};
}  // namespace

ProductFolderIconPickerScreen::ProductFolderIconPickerScreen(ProviderContainer& container, std::optional<QString> icon,
                                                             std::optional<QString> color, QWidget* parent)
    : Screen(parent), container_(&container), icon_(std::move(icon)), color_(std::move(color)) {
  setObjectName(QStringLiteral("ProductFolderIconPickerScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("folderIconsMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is always there keeps the grid's width the same for long and short results. If it
  // came and went, the cells would change size during a search, and a new width could change the
  // very height that decides whether the bar is needed.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  content_ = new QWidget;
  content_->setMaximumWidth(720);
  auto* cl = new QVBoxLayout(content_);
  cl->setContentsMargins(0, 8, 0, 0);
  cl->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(16, 0, 16, 4);
  top->setSpacing(14);
  // The painter function reads icon_ and color_ at paint time. The badge is a descendant of this
  // page, so the captured this stays valid while it can be painted.
  badge_ = new FolderIconBadge(
      [this](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QColor soft = accent();
        soft.setAlphaF(0.16f);
        QPainterPath path;
        path.addRoundedRect(r, 16, 16);
        p.fillPath(path, soft);
        IconRegistry::paint(&p, r, folderIconOf(icon_), 28, accent());
      },
      content_);
  badge_->setObjectName(QStringLiteral("folderIconsBadge"));
  top->addWidget(badge_);
  auto* box = new FolderIconSearchBox(content_);
  searchBox_ = box;
  searchBox_->setObjectName(QStringLiteral("folderIconsSearchBox"));
  searchBox_->setFixedHeight(48);
  auto* sl = new QHBoxLayout(searchBox_);
  sl->setContentsMargins(12, 0, 6, 0);
  sl->setSpacing(8);
  auto* glass = new QLabel(searchBox_);
  glass->setObjectName(QStringLiteral("folderIconsGlass"));
  glass->setFixedSize(20, 20);
  sl->addWidget(glass);
  search_ = new QLineEdit(searchBox_);
  search_->setObjectName(QStringLiteral("folderIconsSearch"));
  search_->setFrame(false);
  box->field = search_;
  sl->addWidget(search_, 1);
  clear_ = new QToolButton(searchBox_);
  clear_->setObjectName(QStringLiteral("folderIconsClear"));
  clear_->setAutoRaise(true);
  clear_->setIconSize(QSize(18, 18));
  clear_->setCursor(Qt::PointingHandCursor);
  sl->addWidget(clear_);
  top->addWidget(searchBox_, 1);
  cl->addLayout(top);

  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(0, 0, 0, 0);
  grid_ = new FolderIconGrid([this](const QString& key) { choose(key); }, body);
  bl->addWidget(grid_);
  noMatch_ = new QLabel(body);
  noMatch_->setObjectName(QStringLiteral("folderIconsNoMatch"));
  noMatch_->setAlignment(Qt::AlignCenter);
  noMatch_->setFont(walletFont(14));
  noMatch_->setMinimumHeight(240);
  bl->addWidget(noMatch_, 1);
  bl->addStretch(0);
  scroll_->setWidget(body);
  cl->addWidget(scroll_, 1);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(bar_);
  page->addWidget(message_, 1);
  page->addWidget(centredBody(this, content_), 1);
  content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  // The query is compared in one form, trimmed and in lower case, so " Car " searches for "car".
  // The immediate render lets the results follow each keystroke.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    query_ = t.trimmed().toLower();
    scheduleRender();
    renderNow();
  });
  connect(clear_, &QToolButton::clicked, this, [this] {
    search_->clear();
    query_.clear();
    // Taking the focus away ends the typing, which also lets an on-screen keyboard close.
    if (QWidget* f = focusWidget()) f->clearFocus();
    scheduleRender();
  });
  redrawOnTextsAndRights(this, container);
  container.listen(hasPermProvider(QStringLiteral("edit_product")), this, [this](bool&) { scheduleRender(); });
  scheduleRender();
}

bool ProductFolderIconPickerScreen::allowed() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("edit_product")));
}

QString ProductFolderIconPickerScreen::title() const { return bar_->title(); }

QColor ProductFolderIconPickerScreen::accent() const { return expCatHexColor(color_).value_or(sky().primary); }

// Nothing is returned when the grid is hidden, by a missing right or an empty search, or when the
// key is filtered out. The point is in this page's coordinates and follows the scroll position, so
// it can lie outside the visible part.
std::optional<QPointF> ProductFolderIconPickerScreen::cellCentre(const QString& key) const {
  if (!grid_->isVisibleTo(this)) return std::nullopt;
  const auto r = grid_->cellRect(key);
  if (!r) return std::nullopt;
  return QPointF(grid_->mapTo(this, r->center().toPoint()));
}

// The right is asked again because it can be withdrawn while the grid is still on screen, before
// the scheduled render hides it.
void ProductFolderIconPickerScreen::choose(const QString& key) {
  if (!allowed() || key.isEmpty()) return;
  closeWalletPage(this, QVariant(key));
}

void ProductFolderIconPickerScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bar_->setTitle(keyedText(s, "folderIconPick", "Choose an icon"));
  const bool ok = allowed();
  message_->setVisible(!ok);
  // Hides the widget around content_ and not just content_ itself, as an empty holder would go on
  // sharing the page's height with the message.
  content_->parentWidget()->setVisible(ok);
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
    return;
  }
  // groups_ is the list the grid points to, so it is replaced and handed over by setContent()
  // within this one call, with no painting in between.
  groups_ = folderIconPickGroups(s, query_);
  const QColor a = accent();
  // The selector names the box by its object name, so the border does not spread to the label, the
  // field and the button inside it.
  searchBox_->setStyleSheet(QStringLiteral("#folderIconsSearchBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                .arg(t.card.name(), t.line.name()));
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(t.ink.name()));
  search_->setPlaceholderText(keyedText(s, "folderIconSearchHint", "Search icons…"));
  // The glass is found by the object name set in the constructor. If the two names differ, the
  // search gives null and this line crashes.
  static_cast<QLabel*>(searchBox_->findChild<QLabel*>(QStringLiteral("folderIconsGlass")))
      ->setPixmap(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF()));
  clear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
  // Follows the trimmed query, so a field that holds nothing but spaces shows no clear button.
  clear_->setVisible(!query_.isEmpty());
  badge_->update();
  grid_->setContent(&groups_, icon_, a);
  // The grid and the "no icon" text take turns: exactly one of them is visible once the groups are
  // known.
  grid_->setVisible(!groups_.isEmpty());
  noMatch_->setVisible(groups_.isEmpty());
  noMatch_->setText(keyedText(s, "folderIconNoMatch", "No icon found"));
  setMutedText(noMatch_);
}

void registerProductFolderIconPickerScreen(ProviderContainer& container) {
  // Both arguments may be missing from the route. Without an icon no cell is marked, and without a
  // colour accent() falls back to the theme's primary colour.
  registerScreen(container, QStringLiteral("ProductFolderIconPickerScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ProductFolderIconPickerScreen(c, m.args.optStr(QStringLiteral("icon")),
                                                            m.args.optStr(QStringLiteral("color")), parent);
                 });
}

}  // namespace qirvane
