#include "features/products/products_screen.h"

#include <QAbstractButton>
#include <QConcatenateTablesProxyModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/engage/ads_pacing.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "core/stock/buy_list_hides.h"
#include "core/stock/folder_tree.h"
#include "features/common/product_folder_glyph.h"
#include "features/common/product_folder_icons.h"
#include "features/products/product_folder_convert_banner.h"
#include "features/products/product_folder_menu.h"
#include "features/common/product_folder_picker.h"
#include "features/common/product_folder_providers.h"
#include "features/common/product_folder_section.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "features/common/action_sheet.h"
#include "features/common/button_text_align.h"
#include "features/common/control_support.h"
#include "features/common/layout_aids.h"
#include "features/common/home_tab_back.h"
#include "features/common/khata_filter_chips.h"
#include "core/repos/product_repo.h"
#include "core/sync/request_sync.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "features/common/snack_bar.h"
#include "features/common/in_feed_ads.h"
#include "features/common/product_board_logic.h"
#include "features/products/product_board_scan.h"
#include "features/common/product_bulk.h"
#include "features/products/product_view_providers.h"
#include "features/products/product_detail_screen.h"
#include "features/common/product_hooks.h"
#include "features/products/product_trash.h"
#include "features/products/stock_export_sheet.h"
#include "features/common/product_alerts_logic.h"
#include "features/common/stock_move_hooks.h"
#include "features/common/stock_in_picker_logic.h"
#include "features/common/buy_list_hidden.h"
#include "features/common/product_filter_page.h"
#include "features/products/product_form_screen.h"
#include "features/common/product_page_aids.h"
#include "features/products/products_view_settings_screen.h"
#include "features/common/wallet_cards.h"

namespace qirvane {

using namespace controls;

namespace {
constexpr int kBoardSearchDelayMs = 250;

const QStringList& productAccessKeys() {
  static const QStringList keys{QStringLiteral("view_products"), QStringLiteral("add_product"),    QStringLiteral("edit_product"),
                                QStringLiteral("delete_product"), QStringLiteral("manage_stock"), QStringLiteral("manage_offers"),
                                QStringLiteral("manage_showcase")};
  return keys;
}

QString boardText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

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
    p.setFont(fontPx(12, on_ ? 700 : 600));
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
class BoardListView : public QListView {
 public:
  explicit BoardListView(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
  }
  void setFoot(int px) {
    if (px == foot_) return;
    foot_ = px;
    updateGeometries();
  }

 protected:
  void updateGeometries() override {
    QListView::updateGeometries();
    if (!model() || model()->rowCount() == 0) return;
    verticalScrollBar()->setMaximum(std::max(0, contentsSize().height() + foot_ - viewport()->height()));
  }

 private:
  int foot_ = 0;
};
}  // namespace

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
    QFont f = fontPx(11, 800);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    drawText(&p, rtl ? line.adjusted(0, 0, -21, 0) : line.adjusted(21, 0, 0, 0), keyedText(currentStrings(), "navProducts", "Products").toUpper(), f,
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

ProductTableHeader::ProductTableHeader(const ProductEntryLook* look, QWidget* parent) : QWidget(parent), look_(look) {
  setFixedHeight(34);
}

QStringList ProductTableHeader::titles() {
  const Strings& s = currentStrings();
  return {s[Txt::productName].toUpper(), keyedText(s, "category", "Category").toUpper(),
          s[Txt::inStock].toUpper(), s[Txt::price].toUpper()};
}

ProductsSummaryCard::ProductsSummaryCard(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(kHeight);
}

void ProductsSummaryCard::setFigures(const ProductBoardSummary& sum, const std::optional<QString>& valueText) {
  head_ = boardText("boardShown", "What you are seeing");
  count_ = fill(boardText("itemsCount", "{n} items"), {{QStringLiteral("{n}"), QString::number(sum.products)}});
  cells_ = {{boardText("inStock", "In stock"), QString::number(sum.inStock)},
            {boardText("lowStock", "Low stock"), QString::number(sum.low), sum.low >= 1},
            {boardText("outOfStock", "Out of stock"), QString::number(sum.out), sum.out >= 1}};
  if (valueText) cells_ << Cell{boardText("stockValue", "Stock value"), *valueText, false, 2};
  update();
}

void ProductsSummaryCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF card = QRectF(rect()).adjusted(16, 4, -16, -6);
  QPainterPath path;
  path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
  const QRectF inner = card.adjusted(12, 8, -12, -8);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The top row: the filter mark, what it is, and the count at the far end.
  const QFont headFont = fontPx(12.5, 700);
  const qreal countW = std::min(inner.width() / 2, textWidth(count_, headFont) + 2);
  const QRectF iconBox(rtl ? inner.right() - 16 : inner.left(), inner.top() + 1, 16, 16);
  IconRegistry::paint(&p, iconBox, QStringLiteral("round/filter_list"), 16, t.accent);
  const QRectF headBox = rtl ? QRectF(inner.left() + countW + 8, inner.top(), inner.width() - countW - 32, 18)
                             : QRectF(inner.left() + 22, inner.top(), inner.width() - countW - 30, 18);
  drawText(&p, headBox, head_, headFont, t.ink, 1, rtl ? Qt::AlignRight : Qt::AlignLeft);
  drawText(&p, rtl ? QRectF(inner.left(), inner.top(), countW, 18) : QRectF(inner.right() - countW, inner.top(), countW, 18), count_,
           headFont, t.muted, 1, rtl ? Qt::AlignLeft : Qt::AlignRight);
  // The cells: a small label over a bold figure, the value twice as wide.
  int units = 0;
  for (const Cell& c : cells_) units += c.span;
  if (units == 0) return;
  const qreal unit = inner.width() / units;
  qreal x = rtl ? inner.right() : inner.left();
  for (const Cell& c : cells_) {
    const qreal w = unit * c.span;
    const QRectF cell(rtl ? x - w : x, inner.top() + 26, w - 6, inner.height() - 26);
    // Both lines shrink to fit instead of being cut.
    const auto fitted = [&](const QString& text, qreal size, int weight) {
      const qreal w = textWidth(text, fontPx(size, weight));
      return w > cell.width() && w > 0 ? fontPx(std::max<qreal>(7, size * cell.width() / w), weight) : fontPx(size, weight);
    };
    drawText(&p, QRectF(cell.left(), cell.top(), cell.width(), 15), c.label, fitted(c.label, 11, 600), t.muted, 1,
             rtl ? Qt::AlignRight : Qt::AlignLeft);
    const QFont f = fitted(c.figure, 15, 800);
    drawText(&p, QRectF(cell.left(), cell.top() + 16, cell.width(), 20), c.figure, f, c.warn ? t.warn : t.ink, 1,
             rtl ? Qt::AlignRight : Qt::AlignLeft);
    x += rtl ? -w : w;
  }
}

void ProductTableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF band = productTableBand(QRectF(rect()));
  p.fillRect(QRectF(band.left(), band.bottom() - 1, band.width(), 1), t.line);
  qreal x = band.left() + 8 + (look_ && look_->selecting ? 34 : 0);
  const qreal unit = (band.right() - 8 - x) / 13.0;
  const QStringList names = titles();
  const QFont f = fontPx(11.5, 700);
  for (int i = 0; i < 4; ++i) {
    const qreal w = unit * kProductTableFlex[i];
    drawText(&p, QRectF(x, 0, w - (i == 3 ? 0 : 10), height() - 1), names[i], f, t.muted, 1, i == 3 ? Qt::AlignRight : Qt::AlignLeading);
    x += w;
  }
}

bool mayOpenProducts(const std::function<bool(const QString&)>& has) {
  for (const QString& k : productAccessKeys())
    if (has(k)) return true;
  return false;
}

ProductsScreen::ProductsScreen(ProviderContainer& container, ProductsScreenArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("ProductsScreen"));
  look_.routeFolderId = args_.folderId;
  buildUi();
  if (!db()) {
    scheduleRender();
    return;
  }
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) { businessChanged(n.value()); }, true);
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& cell) {
    if (!cell.value().hasValue()) return;
    currency_ = businessCurrencyIn(cell.value().value(), biz_);
    scheduleRender();
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

ProductsScreen::~ProductsScreen() { TimerSource::current().cancel(searchTimer_); }

AppDb* ProductsScreen::db() const { return productPageDb(container_); }

bool ProductsScreen::perm(const QString& key) const {
  if (!container_ || !db()) return false;
  return container_->read(hasPermProvider(key));
}

bool ProductsScreen::hasAccess() const {
  return biz_ && mayOpenProducts([this](const QString& k) { return perm(k); });
}

// ---- building ----------------------------------------------------------------------

void ProductsScreen::buildUi() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("productsBar"));
  bar_->setFixedHeight(62);
  barRow_ = new QHBoxLayout(bar_);
  barRow_->setContentsMargins(8, 4, 8, 4);
  barRow_->setSpacing(4);
  auto* titles = new QWidget(bar_);
  auto* tl = new QVBoxLayout(titles);
  tl->setContentsMargins(8, 0, 0, 0);
  tl->setSpacing(0);
  title_ = new AutoText(titles);
  title_->setObjectName(QStringLiteral("productsTitle"));
  subtitle_ = new AutoText(titles);
  subtitle_->setObjectName(QStringLiteral("productsSubtitle"));
  tl->addStretch(1);
  tl->addWidget(title_);
  tl->addWidget(subtitle_);
  tl->addStretch(1);
  folderMark_ = new FolderTitleMark(bar_);
  folderMark_->hide();
  barRow_->addWidget(folderMark_);
  barRow_->addWidget(titles, 1);
  filterBtn_ = new WalletFilterButton(0, [this] { openFilters(); }, bar_);
  filterBtn_->setObjectName(QStringLiteral("productsFilterBtn"));
  barRow_->addWidget(filterBtn_);
  moreBtn_ = new QPushButton(bar_);
  moreBtn_->setObjectName(QStringLiteral("productsMoreBtn"));
  moreBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  moreBtn_->setFixedSize(40, 40);
  connect(moreBtn_, &QPushButton::clicked, this, [this] { spawn(showActionSheet(this, menuActions()), this, QStringLiteral("menu")); });
  barRow_->addWidget(moreBtn_);
  col->addWidget(bar_);

  // Inside a folder: where it stands in the tree, each level above a tap away.
  crumbs_ = new QScrollArea(this);
  crumbs_->setObjectName(QStringLiteral("folderCrumbs"));
  crumbs_->setFrameShape(QFrame::NoFrame);
  crumbs_->setWidgetResizable(true);
  crumbs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbs_->setFixedHeight(44);
  crumbs_->hide();
  col->addWidget(crumbs_);

  // Under the title: the folder-conversion banner, then the tools row (the board's top only).
  bannerHolder_ = new QWidget(this);
  bannerHolder_->setObjectName(QStringLiteral("productsBannerHolder"));
  auto* bhl = new QVBoxLayout(bannerHolder_);
  bhl->setContentsMargins(12, 4, 12, 4);
  bannerHolder_->hide();
  col->addWidget(bannerHolder_);

  toolsRow_ = new QWidget(this);
  toolsRow_->setObjectName(QStringLiteral("productsToolsRow"));
  auto* trl = new QHBoxLayout(toolsRow_);
  trl->setContentsMargins(8, 0, 8, 4);
  auto* toolsLine = new QWidget(toolsRow_);
  toolsLine->setMaximumWidth(520);
  auto* tll = new QHBoxLayout(toolsLine);
  tll->setContentsMargins(0, 0, 0, 0);
  tll->setSpacing(0);
  const auto tool = [this, toolsLine, tll](const char* key, std::function<void()> action) {
    auto* b = new BoardTool(key, toolsLine);
    connect(b, &QAbstractButton::clicked, this, std::move(action));
    tll->addWidget(b, 1);
    tools_ << b;
    return b;
  };
  const auto push = [this](const char* route) {
    return [this, route] {
      if (isVisible()) AppRouter::instance().pushLocation(QString::fromLatin1(route));
    };
  };
  tool("productsToolSearch", [this] { toggleSearch(); });
  tool("productsToolScan", [this] { scanFind(); });
  tool("productsToolStockIn", push("/products/stock-in"));
  alertsDot_ = new ToolDot(tool("productsToolAlerts", push("/products/alerts")));
  alertsDot_->hide();
  tool("productsToolVariations", push("/products/variations"));
  // Centred: the two stretches share what the line leaves past its 520 points.
  trl->addStretch(1);
  trl->addWidget(toolsLine, 100);
  trl->addStretch(1);
  col->addWidget(toolsRow_);

  searchBox_ = new QWidget(this);
  auto* sl = new QHBoxLayout(searchBox_);
  sl->setContentsMargins(12, 4, 12, 6);
  search_ = new QLineEdit(searchBox_);
  search_->setObjectName(QStringLiteral("productsSearch"));
  search_->setMinimumHeight(40);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  sl->addWidget(search_, 1);
  sl->addWidget(new SearchClearButton(search_, [this] { searchNow(QString()); }, searchBox_));
  scanBtn_ = new QPushButton(searchBox_);
  scanBtn_->setObjectName(QStringLiteral("productsScanBtn"));
  scanBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  scanBtn_->setFixedSize(40, 40);
  scanBtn_->setIconSize(QSize(22, 22));
  connect(scanBtn_, &QPushButton::clicked, this, [this] { scanFind(); });
  sl->addWidget(scanBtn_);
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    TimerSource::current().cancel(searchTimer_);
    searchTimer_ = TimerSource::current().start(kBoardSearchDelayMs, this, [this, text] { searchNow(text); });
  });
  col->addWidget(searchBox_);

  summaryCard_ = new ProductsSummaryCard(this);
  summaryCard_->setObjectName(QStringLiteral("productsSummaryCard"));
  col->addWidget(summaryCard_);

  chips_ = new ActiveFilterChips(this);
  col->addWidget(chips_);


  foldersArea_ = new QScrollArea(this);
  foldersArea_->setObjectName(QStringLiteral("productsFolders"));
  foldersArea_->setFrameShape(QFrame::NoFrame);
  foldersArea_->setWidgetResizable(true);
  foldersArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  foldersRow_ = new QWidget(foldersArea_);
  auto* fl = new QVBoxLayout(foldersRow_);
  fl->setContentsMargins(12, 4, 12, 4);
  folderSection_ = new ProductFolderSection(foldersRow_);
  folderSection_->onOpen = [this](const QString& id) { openFolder(id); };
  folderSection_->onMenu = [this](const QString& id) { openFolderMenu(id); };
  folderSection_->onSuggest = [this](const FolderSuggestion& s) { addSuggestedFolder(s); };
  fl->addWidget(folderSection_);
  fl->addStretch(1);
  foldersArea_->setWidget(foldersRow_);
  col->addWidget(foldersArea_);

  model_ = new ProductBoardModel(
      nullptr, [](const db::Product& p) { return p.id(); },
      [](const db::Product& p, int role) -> QVariant {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return p.name();
        return {};
      },
      this);
  productsLabel_ = new BoardSectionLabel(this);
  col->addWidget(productsLabel_);
  productsLabel_->hide();
  // The table's header stays above its scrolling rows.
  tableHeader_ = new ProductTableHeader(&look_, this);
  tableHeader_->setObjectName(QStringLiteral("productsTableHeader"));
  col->addWidget(tableHeader_);
  tableHeader_->hide();

  list_ = new BoardListView(this);
  list_->setObjectName(QStringLiteral("productsList"));
  list_->setResizeMode(QListView::Adjust);
  list_->setModel(model_);
  const auto shapeChanged = [this] { rowsMoved_ = true; };
  connect(model_, &QAbstractItemModel::rowsInserted, this, shapeChanged);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, shapeChanged);
  connect(model_, &QAbstractItemModel::rowsMoved, this, shapeChanged);
  connect(model_, &QAbstractItemModel::modelReset, this, shapeChanged);
  // A compact board with its order "Together" shows the level's folders as the first
  // entries of the same list or grid: their model, then the products'.
  folderModel_ = new BoardFolderModel(
      nullptr, [](const db::ProductFolder& f) { return f.id(); },
      [](const db::ProductFolder& f, int role) -> QVariant {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return f.name();
        return {};
      },
      this);
  mergedModel_ = new QConcatenateTablesProxyModel(this);
  mergedModel_->addSourceModel(folderModel_);
  mergedModel_->addSourceModel(model_);
  connect(mergedModel_, &QAbstractItemModel::rowsInserted, this, shapeChanged);
  connect(mergedModel_, &QAbstractItemModel::rowsRemoved, this, shapeChanged);
  connect(mergedModel_, &QAbstractItemModel::rowsMoved, this, shapeChanged);
  connect(mergedModel_, &QAbstractItemModel::modelReset, this, shapeChanged);
  merged_.folders = folderModel_;
  // The list of cards with ads on: an ad slot after every nine products, the folders of
  // a merged list ahead of them.
  adSlots_ = new ProductAdSlotsModel(model_, this);
  mergedAdModel_ = new QConcatenateTablesProxyModel(this);
  mergedAdModel_->addSourceModel(folderModel_);
  mergedAdModel_->addSourceModel(adSlots_);
  for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(adSlots_), static_cast<QAbstractItemModel*>(mergedAdModel_)}) {
    connect(m, &QAbstractItemModel::rowsInserted, this, shapeChanged);
    connect(m, &QAbstractItemModel::rowsRemoved, this, shapeChanged);
    connect(m, &QAbstractItemModel::modelReset, this, shapeChanged);
  }
  ads_ = new InFeedAdSource(*container_, this);
  delegate_ = new ProductEntryDelegate(model_, &look_, list_);
  delegate_->setMerged(&merged_);
  delegate_->setAdSlots(adSlots_, ads_);
  auto* thumbs = new ProductThumbCache(*container_, this);
  delegate_->setThumbs(thumbs);
  connect(thumbs, &ProductThumbCache::arrived, this, [this] { list_->viewport()->update(); });
  list_->setItemDelegate(delegate_);
  // A banner that comes or goes changes the height of the ad slots.
  connect(ads_, &InFeedAdSource::changed, this, [this] {
    list_->doItemsLayout();
    list_->viewport()->update();
  });
  container_->listen(showAdsProvider, this, [this](bool&) { scheduleRender(); });
  // A long press on the desktop is the right click (or the context-menu key).
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex idx = list_->indexAt(pos);
    if (!idx.isValid()) return;
    const auto [folderId, productId] = entryAt(idx);
    if (!folderId.isEmpty()) openFolderMenu(folderId);
    else if (!productId.isEmpty()) rowLongPress(productId);
  });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& idx) {
    if (!idx.isValid()) return;
    const auto [folderId, productId] = entryAt(idx);
    if (!folderId.isEmpty()) {
      if (selecting_) toggleFolderSelect(folderId);
      else openFolder(folderId);
    } else if (!productId.isEmpty()) {
      if (selecting_) toggleSelect(productId);
      else openProduct(productId);
    }
  });
  col->addWidget(list_, 1);

  // The bar along the bottom while selecting: "Select all" and the actions.
  bulkBar_ = new QWidget(this);
  bulkBar_->setObjectName(QStringLiteral("productsBulkBar"));
  auto* bbCol = new QVBoxLayout(bulkBar_);
  bbCol->setContentsMargins(0, 0, 0, 0);
  bbCol->setSpacing(0);
  bulkLine_ = new QWidget(bulkBar_);
  bulkLine_->setFixedHeight(1);
  bulkLine_->setAutoFillBackground(true);
  bbCol->addWidget(bulkLine_);
  auto* bb = new QHBoxLayout;
  bbCol->addLayout(bb);
  bb->setContentsMargins(12, 8, 12, 10);
  bb->setSpacing(8);
  selectAllBtn_ = new QPushButton(bulkBar_);
  selectAllBtn_->setObjectName(QStringLiteral("productsSelectAll"));
  selectAllBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  selectAllBtn_->setCheckable(true);
  selectAllBtn_->setFixedSize(44, 44);
  connect(selectAllBtn_, &QPushButton::clicked, this, [this] { toggleSelectAll(); });
  bb->addWidget(selectAllBtn_);
  bb->addStretch(1);
  bulkActionsBtn_ = new QPushButton(bulkBar_);
  bulkActionsBtn_->setObjectName(QStringLiteral("productsBulkActions"));
  bulkActionsBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  bulkActionsBtn_->setMinimumHeight(44);
  connect(bulkActionsBtn_, &QPushButton::clicked, this, [this] { spawn(openBulkSheet(), this, QStringLiteral("bulk sheet")); });
  bb->addWidget(bulkActionsBtn_);
  bulkBar_->hide();

  // Without access a lock stands over the message; the two meet in the middle.
  lockIcon_ = new QLabel(this);
  lockIcon_->setObjectName(QStringLiteral("productsLockIcon"));
  lockIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  col->addWidget(lockIcon_, 1);
  lockIcon_->hide();
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("productsMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setFont(fontPx(15, 600));
  message_->setContentsMargins(24, 24, 24, 24);
  col->addWidget(message_, 1);
  message_->hide();
  // The empty board's doors at the root: scan and add, or the full form.
  doors_ = new QWidget(this);
  doors_->setObjectName(QStringLiteral("productsEmptyDoors"));
  auto* dl = new QVBoxLayout(doors_);
  dl->setContentsMargins(16, 8, 16, 8);
  dl->setSpacing(10);
  const auto door = [this, dl](const char* key, bool highlighted, std::function<void()> action) {
    auto* b = new QPushButton(doors_);
    b->setObjectName(QString::fromLatin1(key));
    b->setProperty("qirvaneButton", highlighted ? QStringLiteral("filled") : QStringLiteral("outlined"));
    b->setFixedWidth(320);
    b->setMinimumHeight(64);
    b->setIconSize(QSize(24, 24));
    alignButtonTextLeft(b, 14);
    connect(b, &QPushButton::clicked, this, std::move(action));
    dl->addWidget(b, 0, Qt::AlignHCenter);
    return b;
  };
  scanDoor_ = door("productsEmptyDoorScan", true, [this] { scanFill(); });
  typeDoor_ = door("productsEmptyDoorType", false, [] { AppRouter::instance().pushLocation(QStringLiteral("/product/new")); });
  // Inside an empty folder: a product or a folder made in it.
  folderProductDoor_ = door("folderEmptyDoorProduct", true, [this] {
    if (args_.folderId)
      AppRouter::instance().pushLocation(QStringLiteral("/product/new?folderId=") + QString::fromUtf8(QUrl::toPercentEncoding(*args_.folderId)));
  });
  folderFolderDoor_ = door("folderEmptyDoorFolder", false, [this] {
    if (args_.folderId) AppRouter::instance().pushLocation(newFolderRoute(args_.folderId));
  });
  col->addWidget(doors_);
  doors_->hide();
  doorsTail_ = new QWidget(this);
  col->addWidget(doorsTail_, 1);
  doorsTail_->hide();
  col->addWidget(bulkBar_);

  addBtn_ = new QPushButton(this);
  addBtn_->setObjectName(QStringLiteral("productAddFab"));
  addBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  addBtn_->setMinimumHeight(48);
  connect(addBtn_, &QPushButton::clicked, this, [this] {
    QString route = QStringLiteral("/product/new");
    if (args_.folderId) route += QStringLiteral("?folderId=") + QString::fromUtf8(QUrl::toPercentEncoding(*args_.folderId));
    AppRouter::instance().pushLocation(route);
  });
  // A new folder here (inside the folder shown), in the quieter tint.
  folderBtn_ = new QPushButton(this);
  folderBtn_->setObjectName(QStringLiteral("folderNewButton"));
  folderBtn_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  folderBtn_->setMinimumHeight(48);
  connect(folderBtn_, &QPushButton::clicked, this, [this] { AppRouter::instance().pushLocation(newFolderRoute(args_.folderId)); });
  folderBtn_->hide();
}

// The floating buttons along the lower end: the product's at the corner, the folder's
// before it, 10 points apart.
void ProductsScreen::placeFabs() {
  if (!addBtn_) return;
  int right = width() - 16;
  for (QPushButton* b : {addBtn_, folderBtn_}) {
    if (b->isHidden()) continue;
    const QSize hint = b->sizeHint().expandedTo(QSize(120, 48));
    b->setGeometry(right - hint.width(), height() - hint.height() - 16, hint.width(), hint.height());
    b->raise();
    right -= hint.width() + 10;
  }
}

void ProductsScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  placeFabs();
  scheduleRender();
}

// ---- sources -----------------------------------------------------------------------

void ProductsScreen::businessChanged(const std::optional<QString>& biz) {
  if (biz == biz_ && bizScope_) return;
  biz_ = biz && !biz->isEmpty() ? biz : std::nullopt;
  // Another business: its products only, never the last one's.
  model_->setRows({});
  count_.reset();
  summary_.reset();
  folders_.clear();
  foldersLoaded_ = false;
  folderCounts_.clear();
  folderWorth_.reset();
  pendingIds_.reset();
  topIds_.reset();
  listKey_.reset();
  scopeKey_.reset();
  if (bizScope_) bizScope_->deleteLater();
  bizScope_ = new QObject(this);
  foldersWatch_.reset();
  countsWatch_.reset();
  pendingWatch_.reset();
  topWatch_.reset();
  AppDb* d = db();
  if (convertBanner_) {
    convertBanner_->deleteLater();
    convertBanner_ = nullptr;
    bannerHolder_->hide();
  }
  // Categories that could become folders: offered at the board's top level.
  if (biz_ && d && container_ && !args_.folderId) {
    convertBanner_ = new ProductFolderConvertBanner(*container_, *biz_, bannerHolder_);
    bannerHolder_->layout()->addWidget(convertBanner_);
    connect(convertBanner_, &ProductFolderConvertBanner::offeredChanged, bannerHolder_, &QWidget::setVisible);
    bannerHolder_->setVisible(convertBanner_->offered());
  }
  if (biz_ && d) {
    // The folder watch reads through its repository: the repository lives with the screen.
    if (!folderRepo_) folderRepo_ = std::make_unique<FolderRepo>(*d);
    foldersWatch_ = folderRepo_->watchFolders(*biz_);
    foldersWatch_->listen(bizScope_, [this](const QList<db::ProductFolder>& f) {
      folders_ = f;
      foldersLoaded_ = true;
      restartQueries();
      scheduleRender();
    });
    if (container_)
      container_->listen(productFolderWorthProvider(*biz_), bizScope_, [this](AsyncCell<QHash<QString, FolderWorthRecord>>& cell) {
        if (cell.value().hasValue()) folderWorth_ = cell.value().value();
        scheduleRender();
      }, true);
    countsWatch_ = folderRepo_->watchFolderCounts(*biz_);
    countsWatch_->listen(bizScope_, [this](const QHash<QString, qint64>& c) {
      folderCounts_ = c;
      scheduleRender();
    });
  }
  watchPrefs();
  watchAlerts();
  restartQueries();
  scheduleRender();
}

// The Alerts tool's dot: the business's alert counts and, for whoever may see the buy
// list, the count of products to buy (less the ones hidden from it). The board's top only.
void ProductsScreen::watchAlerts() {
  alertCounts_.reset();
  buyCount_ = 0;
  buyHiddenIds_.clear();
  buyWatched_ = false;
  alertsWatch_.reset();
  buyWatch_.reset();
  if (alertsScope_) alertsScope_->deleteLater();
  AppDb* d = db();
  if (!biz_ || !d || !container_ || args_.folderId || !hasAccess()) return;
  alertsScope_ = new QObject(this);
  const QString b = *biz_;
  alertsWatch_ = d->watchInBackground<ProductAlertCounts>(
      [b](sqlite::Connection& c) { return ProductAlertQueries::productAlertCountsOn(c, b); });
  alertsWatch_->listen(alertsScope_, [this](const ProductAlertCounts& c) {
    alertCounts_ = c;
    scheduleRender();
  });
  if (!perm(QStringLiteral("view_buy_list"))) return;
  container_->listen(buyListHiddenProvider(b), alertsScope_, [this, b](AsyncCell<QMap<QString, qint64>>& cell) {
    if (!cell.value().hasValue() || !container_ || !db()) return;
    const QStringList ids = hiddenIdsOf(cell.value().valueOr({}));
    if (buyWatched_ && ids == buyHiddenIds_) return;
    buyHiddenIds_ = ids;
    buyWatched_ = true;
    buyWatch_ = Phase5Queries(*db()).watchBuyListCount(b, buyHiddenIds_);
    buyWatch_->listen(alertsScope_, [this](const qint64& n) {
      buyCount_ = n;
      scheduleRender();
    });
  }, true);
}

bool ProductsScreen::alertsDot() const {
  if (!biz_ || !alertCounts_) return false;
  AlertRights r;
  r.manageStock = perm(QStringLiteral("manage_stock"));
  r.seeBuyList = perm(QStringLiteral("view_buy_list"));
  r.manageShowcase = perm(QStringLiteral("manage_showcase"));
  r.viewCost = perm(QStringLiteral("view_cost"));
  return productAlertsDot(*alertCounts_, r, r.seeBuyList ? buyCount_ : 0);
}

void ProductsScreen::watchPrefs() {
  prefs_ = ProductsViewPrefs{};
  if (!biz_ || !container_ || !db()) return;
  watchProductsViewPrefs(*container_, *biz_, bizScope_, [this, b = *biz_](const ProductsViewPrefs& v) {
    if (biz_ != b) return;  // a scope on its way out
    prefs_ = v;
    scheduleRender();
  });
}

void ProductsScreen::restartQueries() {
  AppDb* d = db();
  if (!d || !biz_ || !hasAccess()) return;
  const QString biz = *biz_;
  const ProductFilter queried = filter_.copyWith({.sort = clampCostSort(filter_.sort, perm(QStringLiteral("view_cost")))});

  // The ids the goods and insight facets need, watched only while asked for.
  if (queried.needsPendingIds() && !pendingWatch_) {
    pendingWatch_ = Phase5Queries(*d).watchPendingStockProductIds(biz);
    pendingWatch_->listen(bizScope_, [this](const QSet<QString>& ids) {
      pendingIds_ = ids;
      restartQueries();
    });
  } else if (!queried.needsPendingIds()) {
    pendingWatch_.reset();
    pendingIds_.reset();
  }
  if (queried.needsTopIds() && !topWatch_) {
    topWatch_ = Phase5Queries(*d).watchTopSoldProductIds(biz);
    topWatch_->listen(bizScope_, [this](const QStringList& ids) {
      topIds_ = ids;
      restartQueries();
    });
  } else if (!queried.needsTopIds()) {
    topWatch_.reset();
    topIds_.reset();
  }
  // A folder route waits for the folders, the goods facet for its ids: the last rows stay.
  if (args_.folderId && !foldersLoaded_) return;
  if (queried.needsPendingIds() && !pendingIds_) return;
  if (queried.needsTopIds() && !topIds_) return;

  scope_ = productBoardScope(folders_, args_.folderId, queried);
  const ProductIdArms arms = productIdArms(queried, pendingIds_.value_or(QSet<QString>()), topIds_.value_or(QStringList()));
  const auto listKey = ProductBoardQuery::make(biz, queried, scope_.listFolderIds, arms.idsIn, arms.idsOut, scope_.unfiledOnly);
  const auto scopeKey = ProductBoardQuery::make(biz, queried, scope_.scopeFolderIds, arms.idsIn, arms.idsOut, false);
  // An empty folder scope inside a folder route means the folder is gone: nothing to read.
  if (args_.folderId && scope_.scopeFolderIds.isEmpty()) {
    listKey_ = listKey;
    model_->setRows({});
    return;
  }
  if (listKey != listKey_) {
    listKey_ = listKey;
    if (rowsScope_) rowsScope_->deleteLater();
    rowsScope_ = new QObject(this);
    const ProductBoardFilter f = listKey.boardFilter();
    const QString sort = queried.sort;
    const QDateTime now = qirvane::now();
    rowsWatch_ = d->watchInBackground<QList<db::Product>>([biz, f, sort, now](sqlite::Connection& c) {
      return Phase5Queries::productBoardOn(c, biz, ProductBoardQuery::kLimit, f, sort, now);
    });
    rowsWatch_->listen(rowsScope_, [this](const QList<db::Product>& rows) { onRows(rows); });
  }
  if (scopeKey != scopeKey_) {
    scopeKey_ = scopeKey;
    count_.reset();
    summary_.reset();
    if (figuresScope_) figuresScope_->deleteLater();
    figuresScope_ = new QObject(this);
    const ProductBoardFilter f = scopeKey.boardFilter();
    const QDateTime now = qirvane::now();
    countWatch_ = d->watchInBackground<qint64>(
        [biz, f, now](sqlite::Connection& c) { return Phase5Queries::productBoardCountOn(c, biz, f, now); });
    countWatch_->listen(figuresScope_, [this](const qint64& n) {
      count_ = n;
      scheduleRender();
    });
    summaryWatch_ = d->watchInBackground<ProductBoardSummary>(
        [biz, f, now](sqlite::Connection& c) { return Phase5Queries::productBoardSummaryOn(c, biz, f, now); });
    summaryWatch_->listen(figuresScope_, [this](const ProductBoardSummary& s) {
      summary_ = s;
      scheduleRender();
    });
  }
}

void ProductsScreen::onRows(const QList<db::Product>& rows) {
  ++deliveries_;
  if (topIds_ && !topIds_->isEmpty() && filter_.needsTopIds()) model_->setRows(productsByRank(rows, *topIds_));
  else model_->setRows(rows);
  // A view whose rows were added, removed or moved drops its item layout at once and
  // lays them out again only on a later timer turn; a paint before it (a repaint queued
  // ahead of the timer, a picture taken) would show an empty list. Lay out now.
  if (std::exchange(rowsMoved_, false)) list_->doItemsLayout();
  scheduleRender();
}

// ---- operations --------------------------------------------------------------------

void ProductsScreen::watchCostFacts() {
  const QString key = look_.showBuy && hasAccess() ? pickCostKey(model_->rows()) : QString();
  if (key == costKey_) return;
  costKey_ = key;
  delete costScope_.data();
  costWatch_.reset();
  AppDb* d = db();
  if (key.isEmpty() || !d || !biz_) {
    look_.costFacts.clear();
    return;
  }
  costScope_ = new QObject(this);
  const QString biz = *biz_;
  const QStringList ids = key.split(QLatin1Char(','));
  costWatch_ = d->watchInBackground<QHash<QString, ProductCostFacts>>(
      [biz, ids](sqlite::Connection& c) { return pickCostFactsOn(c, biz, ids); });
  costWatch_->listen(costScope_, [this](const QHash<QString, ProductCostFacts>& facts) {
    look_.costFacts = facts;
    list_->viewport()->update();
  });
}

void ProductsScreen::setFilter(const ProductFilter& f) {
  if (f == filter_) return;
  filter_ = f;
  look_.query = f.query;
  restartQueries();
  scheduleRender();
}

void ProductsScreen::searchNow(const QString& text) {
  TimerSource::current().cancel(searchTimer_);
  if (search_->text() != text) search_->setText(text);
  setFilter(filter_.copyWith({.query = text.trimmed()}));
}

void ProductsScreen::toggleSearch() {
  if (searchOpen_) {
    search_->clear();
    search_->clearFocus();
    searchOpen_ = false;
    searchNow(QString());
  } else {
    searchOpen_ = true;
    searchBox_->show();
    search_->setFocus();
  }
  scheduleRender();
}

void ProductsScreen::clearAllFilters() { setFilter(filter_.cleared()); }

void ProductsScreen::openStockReport() {
  if (!container_ || !db()) return;
  QPointer<ProductsScreen> self(this);
  spawn(showStockExportSheet(this, *container_, perm(QStringLiteral("view_cost")), filter_, folders_,
                             [self](const ProductFilter& f) {
                               if (self) self->setFilter(f);
                             }),
        this, QStringLiteral("stock report"));
}

void ProductsScreen::openFilters() {
  // What was typed counts at once, without waiting for the pause after the last key.
  searchNow(search_->text());
  ProductFilterPageOptions options;
  options.folderCounts = rolledUpFolderCounts(folders_, folderCounts_);
  // The folder, goods, supplier, insight, rate and showcase facets belong to the root;
  // suppliers only while they are in use and the user may see them.
  options.showFolderGroup = !args_.folderId;
  options.showRootGroups = !args_.folderId;
  if (!args_.folderId && container_) {
    const ProductHooks hooks = container_->read(productHooksProvider);
    if (hooks.pickSupplier && hooks.suppliersShown && hooks.suppliersShown()) options.onPickSupplier = hooks.pickSupplier;
  }
  options.showStuckValueSort = perm(QStringLiteral("view_cost"));
  QPointer<ProductsScreen> self(this);
  auto onChange = [self](const ProductFilter& next) {
    if (self) self->setFilter(next);
  };
  spawn([](QWidget* board, ProductFilter f, QList<db::ProductFolder> folders, std::function<void(const ProductFilter&)> change,
           ProductFilterPageOptions o) -> QCoro::Task<> {
    co_await showProductFilterPage(board, std::move(f), std::move(folders), std::move(change), std::move(o));
  }(this, filter_, folders_, std::move(onChange), options), this, QStringLiteral("filters"));
}

void ProductsScreen::toggleSelect(const QString& productId) {
  if (look_.selected.contains(productId)) look_.selected.remove(productId);
  else look_.selected.insert(productId);
  selecting_ = true;
  scheduleRender();
}

void ProductsScreen::exitSelect() {
  selecting_ = false;
  look_.selected.clear();
  selectedFolders_.clear();
  scheduleRender();
}

void ProductsScreen::openProduct(const QString& productId) {
  AppRouter::instance().pushLocation(QStringLiteral("/product/") + productId);
}

void ProductsScreen::scanFind() {
  if (!biz_) return;
  spawn(boardScanFind(QPointer<QWidget>(this), QPointer<ProviderContainer>(container_), *biz_), this, QStringLiteral("board scan"));
}

void ProductsScreen::scanFill() {
  if (!biz_) return;
  spawn(boardScanFill(QPointer<QWidget>(this), QPointer<ProviderContainer>(container_), *biz_), this, QStringLiteral("board scan fill"));
}

void ProductsScreen::openFolder(const QString& folderId) {
  if (selecting_) return toggleFolderSelect(folderId);
  AppRouter::instance().pushLocation(QStringLiteral("/products/folder/") + folderId);
}

// ---- selection and bulk actions ----------------------------------------------------

QList<SheetAction> ProductsScreen::menuActions() {
  QList<SheetAction> actions;
  if (perm(QStringLiteral("delete_product")) || perm(QStringLiteral("manage_showcase")) || perm(QStringLiteral("edit_product")))
    actions << SheetAction{QStringLiteral("filled/check_circle"), boardText("select", "Select"), {}, [this] { enterSelect(); }, {}, false,
                           QStringLiteral("productsSelect")};
  actions << SheetAction{QStringLiteral("outlined/settings"), boardText("viewSettings", "View settings"), {},
                         [] { AppRouter::instance().pushLocation(QStringLiteral("/products/view")); }, {}, false,
                         QStringLiteral("productsViewSettings")};
  // Offers and the showcase preview keep their English names in every language.
  const auto push = [](const QString& route) { return [route] { AppRouter::instance().pushLocation(route); }; };
  if (perm(QStringLiteral("manage_offers")))
    actions << SheetAction{QStringLiteral("outlined/local_offer"), QStringLiteral("Offers"), {}, push(QStringLiteral("/offers")), {}, false,
                           QStringLiteral("productsOffers")};
  if (perm(QStringLiteral("manage_showcase")))
    actions << SheetAction{QStringLiteral("outlined/storefront"), QStringLiteral("Showcase preview"), {},
                           push(QStringLiteral("/showcase-preview")), {}, false, QStringLiteral("productsShowcasePreview")};
  if (perm(QStringLiteral("view_stock_history")))
    actions << SheetAction{QStringLiteral("outlined/history"), currentStrings()[Txt::stockHistory], {},
                           push(QStringLiteral("/products/stock-in/history")), {}, false, QStringLiteral("productsStockHistory")};
  if (perm(QStringLiteral("import_data")) && perm(QStringLiteral("add_product")))
    actions << SheetAction{QStringLiteral("round/arrow_upward"), currentStrings()[Txt::importProducts], {},
                           push(QStringLiteral("/import?kind=products")), {}, false, QStringLiteral("productsImport")};
  if (perm(QStringLiteral("view_products")) && perm(QStringLiteral("share_documents")) && perm(QStringLiteral("stock_reports")))
    actions << SheetAction{QStringLiteral("outlined/receipt_long"), boardText("stockReport", "Stock report"), {},
                           [this] { openStockReport(); }, {}, false, QStringLiteral("productsStockReportRow")};
  return actions;
}

void ProductsScreen::enterSelect() {
  selecting_ = true;
  scheduleRender();
}

void ProductsScreen::toggleFolderSelect(const QString& folderId) {
  if (selectedFolders_.contains(folderId)) selectedFolders_.remove(folderId);
  else selectedFolders_.insert(folderId);
  scheduleRender();
}

bool ProductsScreen::allVisibleSelected() const {
  QStringList products, folders;
  for (const auto& p : model_->rows()) products << p.id();
  for (const auto& f : scope_.foldersShown) folders << f.id();
  return qirvane::allVisibleSelected(products, folders, look_.selected, selectedFolders_);
}

void ProductsScreen::toggleSelectAll() {
  QStringList products, folders;
  for (const auto& p : model_->rows()) products << p.id();
  for (const auto& f : scope_.foldersShown) folders << f.id();
  toggleAllVisible(products, folders, look_.selected, selectedFolders_);
  scheduleRender();
}

void ProductsScreen::clearSelection() { exitSelect(); }

QStringList ProductsScreen::selectedIds() const { return look_.selected.ids(); }

void ProductsScreen::rowLongPress(const QString& productId) {
  if (selecting_) return;
  look_.selected = {productId};
  pressActed_ = false;
  scheduleRender();
  QList<db::Product> one;
  for (const auto& p : model_->rows())
    if (p.id() == productId) one << p;
  const QList<SheetAction> actions = bulkSheetActions(one, true);
  QPointer<ProductsScreen> self(this);
  spawn([](QPointer<ProductsScreen> board, QList<SheetAction> entries) -> QCoro::Task<> {
    co_await showActionSheet(board, entries);
    if (!board) co_return;
    // A picked entry runs just after the sheet closes: look once it has.
    QMetaObject::invokeMethod(board, [board] {
      if (board && !board->pressActed_ && !board->selecting_) {
        board->look_.selected.clear();
        board->scheduleRender();
      }
    }, Qt::QueuedConnection);
  }(self, actions), this, QStringLiteral("long press"));
}

QList<SheetAction> ProductsScreen::bulkSheetActions(const QList<db::Product>& products, bool longPress) {
  const Strings& s = currentStrings();
  const ProductHooks hooks = container_ ? container_->read(productHooksProvider) : ProductHooks{};
  BulkRights r;
  r.mayDelete = perm(QStringLiteral("delete_product"));
  r.mayEdit = perm(QStringLiteral("edit_product"));
  r.mayShowcase = perm(QStringLiteral("manage_showcase"));
  r.seesProducts = mayOpenProducts([this](const QString& k) { return perm(k); });
  r.stockHistory = perm(QStringLiteral("view_stock_history"));
  r.addProduct = perm(QStringLiteral("add_product"));
  r.canPickFolder = bool(hooks.pickFolder);
  r.canPrintLabels = bool(hooks.printLabels);
  const QStringList keys = bulkSheetKeys(int(look_.selected.size()), int(selectedFolders_.size()), r, longPress);
  QPointer<ProductsScreen> self(this);
  // Every entry but "Select more items" marks a long press as acted on first.
  const auto acting = [self, longPress](std::function<void()> run) {
    return [self, longPress, run] {
      if (!self) return;
      if (longPress) self->pressActed_ = true;
      run();
    };
  };
  QList<SheetAction> out;
  for (const QString& key : keys) {
    if (key == u"select")
      out << SheetAction{QStringLiteral("filled/check_circle"), keyedText(s, "selectMore", "Select more items"), {}, [self] {
                           if (!self) return;
                           self->pressActed_ = true;
                           self->enterSelect();
                         }, {}, false, QStringLiteral("bulkSelectMore")};
    else if (key == u"history")
      out << SheetAction{QStringLiteral("outlined/history"), s[Txt::stockHistory], {}, acting([self, products] { self->bulkHistory(products); }),
                         {}, false, QStringLiteral("bulkHistory")};
    else if (key == u"copy")
      out << SheetAction{QStringLiteral("round/content_copy"), keyedText(s, "duplicate", "Make a copy"), {},
                         acting([self, products] { self->bulkCopy(products); }), {}, false, QStringLiteral("bulkCopy")};
    else if (key == u"move")
      out << SheetAction{QStringLiteral("outlined/folder"), keyedText(s, "moveToFolder", "Move to folder"), {},
                         acting([self] { spawn(self->bulkMoveToFolder(), self, QStringLiteral("move to folder")); }), {}, false,
                         QStringLiteral("bulkMove")};
    else if (key == u"labels")
      out << SheetAction{QStringLiteral("outlined/label"), keyedText(s, "labelAction", "Label"), {},
                         acting([self, products] { spawn(self->bulkLabels(products), self, QStringLiteral("labels")); }), {}, false,
                         QStringLiteral("bulkLabels")};
    else if (key == u"show")
      out << SheetAction{QStringLiteral("outlined/storefront"), keyedText(s, "showInShowcase", "Show in showcase"), {},
                         acting([self] { self->bulkShowcase(true); }), {}, false, QStringLiteral("bulkShow")};
    else if (key == u"hide")
      out << SheetAction{QStringLiteral("outlined/visibility_off"), keyedText(s, "hideFromShowcase", "Hide from showcase"), {},
                         acting([self] { self->bulkShowcase(false); }), {}, false, QStringLiteral("bulkHide")};
    else if (key == u"delete")
      out << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], {},
                         acting([self] { spawn(self->bulkDelete(), self, QStringLiteral("bulk delete")); }), {}, true,
                         QStringLiteral("bulkDelete")};
  }
  return out;
}

QCoro::Task<> ProductsScreen::openBulkSheet() {
  if (look_.selected.isEmpty() && selectedFolders_.isEmpty()) co_return;
  co_await showActionSheet(this, bulkSheetActions(model_->rows(), false));
}

void ProductsScreen::bulkHistory(const QList<db::Product>& products) {
  QStringList picked;
  for (const auto& p : products)
    if (look_.selected.contains(p.id())) picked << p.id();
  if (picked.size() != 1 || !container_) return;
  clearSelection();
  const auto& historyPage = container_->read(stockMoveHooksProvider).historyPage;
  if (NavStack* nav = NavStack::of(this); nav && historyPage)
    if (QWidget* page = historyPage(picked.first(), nav)) nav->pushPage(page, QStringLiteral("StockHistoryScreen"));
}

void ProductsScreen::bulkCopy(const QList<db::Product>& products) {
  QStringList picked;
  for (const auto& p : products)
    if (look_.selected.contains(p.id())) picked << p.id();
  if (picked.size() != 1) return;
  clearSelection();
  AppRouter::instance().pushLocation(QStringLiteral("/product/new?copyOf=") + QString::fromUtf8(QUrl::toPercentEncoding(picked.first())));
}

void ProductsScreen::bulkShowcase(bool visible) {
  AppDb* d = db();
  if (!d || look_.selected.isEmpty()) return;
  ProductRepo(*d).bulkSetShowcase(selectedIds(), visible);
  if (container_) requestSync(*container_, this);
  clearSelection();
}

QCoro::Task<> ProductsScreen::bulkMoveToFolder() {
  QPointer<ProductsScreen> self(this);
  const QStringList ids = selectedIds();
  if (ids.isEmpty() || !container_) co_return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.pickFolder) co_return;
  auto picking = hooks.pickFolder(this, folders_, rolledUpFolderCounts(folders_, folderCounts_), std::nullopt,
                                  boardText("moveToFolder", "Move to folder"));
  const std::optional<PickedFolder> picked = co_await picking;
  if (!self || !picked) co_return;
  AppDb* d = db();
  if (!d) co_return;
  const QString actor = currentActorId().isEmpty() ? QStringLiteral("offline") : currentActorId();
  const int moved = FolderRepo(*d).assignProducts(ids, *picked, actor);
  showSnack(this, bulkMovedText(currentStrings(), moved));
  if (container_) requestSync(*container_, this);
  clearSelection();
}

QCoro::Task<> ProductsScreen::bulkLabels(QList<db::Product> products) {
  QPointer<ProductsScreen> self(this);
  QList<db::Product> picked;
  for (const auto& p : products)
    if (look_.selected.contains(p.id())) picked << p;
  if (picked.isEmpty() || !container_) co_return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.printLabels) co_return;
  auto showing = hooks.printLabels(this, picked);
  co_await showing;
  if (self) self->clearSelection();
}

QCoro::Task<> ProductsScreen::bulkDelete() {
  QPointer<ProductsScreen> self(this);
  AppDb* d = db();
  if (!d) co_return;
  const QStringList products = perm(QStringLiteral("delete_product")) ? selectedIds() : QStringList();
  QStringList folders;
  if (perm(QStringLiteral("edit_product"))) {
    folders = QStringList(selectedFolders_.begin(), selectedFolders_.end());
    folders.sort();
  }
  if (products.isEmpty() && folders.isEmpty()) co_return;
  const Strings& s = currentStrings();
  const QString title = s[Txt::moveToTrash];
  const bool ok = co_await confirmProductDelete(this, *d, products, bulkTrashMessage(s, int(folders.size())), title, title);
  // A yes given after the board went (or the account closed) is not carried out.
  if (!self || !ok) co_return;
  d = db();
  if (!d) co_return;
  const QString actor = currentActorId().isEmpty() ? QStringLiteral("offline") : currentActorId();
  if (!products.isEmpty()) ProductRepo(*d).bulkMoveToTrash(products, actor);
  int failed = 0;
  FolderRepo repo(*d);
  for (const QString& id : folders)
    if (!repo.trash(id, actor)) ++failed;
  if (container_) requestSync(*container_, this);
  if (failed > 0) showSnack(this, boardText("folderFailed", "That did not work. Please try again."), SnackOptions{.error = true});
  clearSelection();
}

void ProductsScreen::renderBulkBar() {
  const SkyTokens& t = sky();
  bulkBar_->setVisible(selecting_ && hasAccess());
  if (!bulkBar_->isVisible()) return;
  const bool all = allVisibleSelected();
  selectAllBtn_->setChecked(all);
  selectAllBtn_->setToolTip(boardText("selectAll", "Select all"));
  selectAllBtn_->setIcon(QIcon(IconRegistry::pixmap(all ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked"),
                                                    24, all ? t.primary : t.ink)));
  bulkActionsBtn_->setText(boardText("bulkActions", "Actions"));
  bulkActionsBtn_->setEnabled(!look_.selected.isEmpty() || !selectedFolders_.isEmpty());
  QPalette pal = bulkBar_->palette();
  pal.setColor(QPalette::Window, t.card);
  bulkBar_->setPalette(pal);
  bulkBar_->setAutoFillBackground(true);
  QPalette lp = bulkLine_->palette();
  lp.setColor(QPalette::Window, t.line);
  bulkLine_->setPalette(lp);
}

QStringList ProductsScreen::chipLabels() const {
  const Strings& s = currentStrings();
  QStringList out;
  const ProductFilter& f = filter_;
  if (f.stockStatus != u"any") out << productStockLabel(s, f.stockStatus);
  if (f.folderId) {
    QString name = boardText("folders", "Folders");
    for (const auto& fo : folders_)
      if (fo.id() == *f.folderId) name = fo.name();
    out << name;
  }
  if (f.showcase != u"any") out << productShowcaseLabel(s, f.showcase);
  if (f.goods != u"any") out << productGoodsLabel(s, f.goods);
  if (f.supplierId) out << f.supplierName.value_or(boardText("siSupplier", "Supplier"));
  if (f.insight != u"any") out << productInsightLabel(s, f.insight);
  if (f.noRate) out << productRateLabel(s);
  if (f.sort != u"name") out << productSortLabel(s, f.sort);
  return out;
}

QString ProductsScreen::titleText() const {
  if (selecting_)
    return QString::number(look_.selected.size() + selectedFolders_.size()) + QLatin1Char(' ') + boardText("selectedCount", "selected");
  if (args_.folderId) {
    for (const auto& fo : folders_)
      if (fo.id() == *args_.folderId) return fo.name();
    return boardText("folders", "Folders");
  }
  const QString stock = boardText("stockTab", "");
  return stock.isEmpty() ? QStringLiteral("Products") : stock;
}

QString ProductsScreen::subtitleText() const {
  if (selecting_) return {};
  const bool showValue = perm(QStringLiteral("view_cost"));
  std::optional<QString> value;
  if (showValue && summary_) value = formatPaisa(summary_->valuePaisa, currency_);
  return productsHeaderSubtitle(showValue, hasAccess() ? count() : 0, currentStrings(), value);
}

// ---- rendering ---------------------------------------------------------------------

void ProductsScreen::renderBar() {
  if (leading_) {
    barRow_->removeWidget(leading_);
    leading_->deleteLater();
    leading_ = nullptr;
  }
  if (selecting_) {
    auto* close = new QPushButton(bar_);
    close->setObjectName(QStringLiteral("productsSelectClose"));
    close->setProperty("qirvaneButton", QStringLiteral("text"));
    close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 22, sky().ink)));
    close->setFixedSize(40, 40);
    connect(close, &QPushButton::clicked, this, [this] { exitSelect(); });
    leading_ = close;
  } else if (!args_.standalone && !args_.folderId && container_ && db()) {
    leading_ = homeTabBackButton(bar_, *container_);
  } else if (args_.standalone || args_.folderId) {
    auto* back = new QPushButton(bar_);
    back->setObjectName(QStringLiteral("productsBack"));
    back->setProperty("qirvaneButton", QStringLiteral("text"));
    back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink)));
    back->setFixedSize(40, 40);
    connect(back, &QPushButton::clicked, this, [] { AppRouter::instance().pop(); });
    leading_ = back;
  }
  if (leading_) barRow_->insertWidget(0, leading_);
}

void ProductsScreen::renderChips() {
  const Strings& s = currentStrings();
  QList<ActiveFilterChip> chips;
  const ProductFilter& f = filter_;
  const QStringList labels = chipLabels();
  int i = 0;
  const auto add = [&](std::function<void()> clear) { chips << ActiveFilterChip{std::move(clear), labels.value(i++)}; };
  if (f.stockStatus != u"any") add([this] { setFilter(filter_.copyWith({.stockStatus = QStringLiteral("any")})); });
  if (f.folderId) add([this] { setFilter(filter_.copyWith({.clearFolder = true})); });
  if (f.showcase != u"any") add([this] { setFilter(filter_.copyWith({.showcase = QStringLiteral("any")})); });
  if (f.goods != u"any") add([this] { setFilter(filter_.copyWith({.goods = QStringLiteral("any")})); });
  if (f.supplierId) add([this] { setFilter(filter_.copyWith({.clearSupplier = true})); });
  if (f.insight != u"any") add([this] { setFilter(filter_.copyWith({.insight = QStringLiteral("any")})); });
  if (f.noRate) add([this] { setFilter(filter_.copyWith({.noRate = false})); });
  if (f.sort != u"name") add([this] { setFilter(filter_.copyWith({.sort = QStringLiteral("name")})); });
  chips_->setChips(chips, s[Txt::clear], [this] { clearAllFilters(); });
}

void ProductsScreen::renderFolders() {
  const QString b = biz_.value_or(QString());
  FolderSectionLook look;
  // Tiles always on a wide window, else as the view preference says.
  look.grid = look_.table || look_.grid;
  look.cols = look_.columns;
  look.showCount = prefs_.showFolderCount;
  look.showStock = prefs_.showFolderStock;
  look.showWorth = prefs_.showWorth;
  look.showBuy = look_.showBuy;
  look.rowScale = look_.scale;
  look.reserveLine = look_.grid && look_.showCode;
  look.selecting = selecting_;
  look.selectedIds = selectedFolders_;
  look.currency = currency_;
  look.textScale = look_.textScale;
  look.canManage = perm(QStringLiteral("edit_product"));
  const bool topLevel = !args_.folderId && !productBoardNarrowed(filter_);
  const QList<FolderSuggestion> offers =
      foldersLoaded_ && hasAccess() ? boardFolderSuggestions(topLevel, look.canManage, folders_) : QList<FolderSuggestion>();
  const QHash<QString, qint64> counts = rolledUpFolderCounts(folders_, folderCounts_);
  const std::optional<QHash<QString, FolderWorthRecord>> worth = look.showWorth || look.showStock ? folderWorth_ : std::nullopt;
  const BoardFolderPlace place = boardFolderPlace(prefs_.order, look_.table,
                                                  scope_.foldersShown.size(), model_->rowCount());
  if (place == BoardFolderPlace::merged && hasAccess()) {
    merged_.counts = counts;
    merged_.worth = worth;
    merged_.look = look;
    folderModel_->setRows(scope_.foldersShown);
    folderSection_->setContent({}, {}, std::nullopt, {}, look);
  } else {
    folderModel_->setRows({});
    folderSection_->setContent(scope_.foldersShown, counts, worth, offers, look);
  }
  placeFolders(place);
  const bool shown = hasAccess() && place != BoardFolderPlace::merged && !folderSection_->isEmptySection();
  foldersRow_->layout()->setContentsMargins(12, 4, 12, place == BoardFolderPlace::below ? boardFabPadFor(look_.scale, look_.textScale) : 4);
  foldersArea_->setVisible(shown);
  if (shown) {
    // Folders take what they need, at most about two fifths of the board.
    const int inner = std::max(120, foldersArea_->viewport()->width() > 100 ? foldersArea_->viewport()->width() - 24 : width() - 24);
    const int wanted = folderSection_->heightForWidth(inner) + 4 + foldersRow_->layout()->contentsMargins().bottom();
    foldersArea_->setFixedHeight(std::min(wanted, std::max(140, int(height() * 0.42))));
  }
}

void ProductsScreen::renderCrumbs() {
  const bool shown = args_.folderId && !selecting_ && hasAccess() &&
                     std::any_of(folders_.begin(), folders_.end(), [this](const db::ProductFolder& f) { return f.id() == *args_.folderId; });
  crumbs_->setVisible(shown);
  if (!shown) return;
  const QStringList chain = folderChain(*args_.folderId, folderParentIndex(folders_));
  QHash<QString, QString> names;
  for (const auto& f : folders_) names.insert(f.id(), f.name());
  QStringList keyParts;
  for (const QString& id : chain) keyParts << id + u'=' + names.value(id);
  const SkyTokens& t = sky();
  const QString key = keyParts.join(u'>') + u'|' + t.accent.name() + t.ink.name();
  if (key == crumbKey_) return;
  const bool chainMoved = crumbKey_.section(u'|', 0, 0) != key.section(u'|', 0, 0);
  crumbKey_ = key;
  auto* row = new QWidget(crumbs_);
  row->setAutoFillBackground(false);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(8, 0, 8, 0);
  rl->setSpacing(2);
  const int levels = int(chain.size());
  const auto crumb = [&](const QString& objectName, const QString& text, bool last, std::function<void()> tap) {
    auto* b = new QPushButton(text, row);
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setFont(fontPx(14, last ? 800 : 600));
    b->setEnabled(!last);
    b->setCursor(last ? Qt::ArrowCursor : Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:6px 6px;color:%1;}")
                         .arg((last ? t.ink : t.accent).name()));
    if (tap) connect(b, &QPushButton::clicked, this, std::move(tap));
    rl->addWidget(b);
    return b;
  };
  const auto chevron = [&] {
    auto* c = new QLabel(row);
    c->setPixmap(IconRegistry::pixmap(layoutDirection() == Qt::RightToLeft ? QStringLiteral("round/chevron_left")
                                                                          : QStringLiteral("round/chevron_right"),
                                      18, t.muted, devicePixelRatioF()));
    rl->addWidget(c);
  };
  auto* home = crumb(QStringLiteral("crumbHome"), QString(), false, [this, levels] { upLevels(levels, std::nullopt); });
  home->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/home"), 20, t.accent, devicePixelRatioF())));
  home->setAccessibleName(boardText("stockTab", "Stock"));
  for (int i = levels - 1; i >= 1; --i) {
    chevron();
    const QString id = chain[i];
    crumb(QStringLiteral("crumb_") + id, names.value(id), false, [this, i, id] { upLevels(i, id); });
  }
  chevron();
  crumb(QStringLiteral("crumb_") + chain.first(), names.value(chain.first()), true, {});
  rl->addStretch(1);
  crumbs_->setWidget(row);
  // The line along the lower edge.
  crumbs_->setStyleSheet(QStringLiteral("QScrollArea#folderCrumbs{border:none;border-bottom:1px solid %1;background:transparent;}")
                             .arg(t.line.name()));
  // A long chain keeps the open folder's crumb in view.
  if (chainMoved)
    QTimer::singleShot(0, crumbs_, [bar = QPointer<QScrollArea>(crumbs_)] {
      if (bar) bar->horizontalScrollBar()->setValue(bar->horizontalScrollBar()->maximum());
    });
}

void ProductsScreen::upLevels(int count, const std::optional<QString>& folderId) {
  // Each folder level is its own pushed board: popping count pages reaches the level
  // wanted. A board reached directly (a link) has fewer below it: then go there.
  const QString route = folderId ? QStringLiteral("/products/folder/") + *folderId : QString();
  QTimer::singleShot(0, &AppRouter::instance(), [count, route] {
    int popped = 0;
    while (popped < count && AppRouter::instance().pop()) ++popped;
    if (popped == count) return;
    if (route.isEmpty()) AppRouter::instance().go(QStringLiteral("/products"));
    else AppRouter::instance().pushLocation(route);
  });
}

void ProductsScreen::openFolderMenu(const QString& folderId) {
  if (selecting_ || !container_ || !perm(QStringLiteral("edit_product"))) return;
  const auto it = std::find_if(folders_.begin(), folders_.end(), [&](const db::ProductFolder& f) { return f.id() == folderId; });
  if (it == folders_.end()) return;
  ProductFolderMenuArgs args{*it, folders_, biz_.value_or(QString()), [this, folderId] {
                               exitSelect();
                               selecting_ = true;
                               selectedFolders_.insert(folderId);
                               scheduleRender();
                             }};
  spawn(showProductFolderMenu(QPointer<QWidget>(this), QPointer<ProviderContainer>(container_), std::move(args)), this,
        QStringLiteral("folder menu"));
}

void ProductsScreen::addSuggestedFolder(const FolderSuggestion& suggestion) {
  AppDb* d = db();
  if (!d || !biz_ || !perm(QStringLiteral("edit_product"))) return;
  // A ready folder is made only under a signed-in user.
  const std::optional<QString> user = currentUserId();
  if (!user || user->isEmpty()) return;
  const QString label = folderSuggestionLabel(suggestion);
  const QString actor = *user;
  std::optional<QString> made;
  try {
    made = FolderRepo(*d).create(actor, *biz_, label, std::nullopt, suggestion.iconKey);
  } catch (const std::exception& e) {
    qWarning().noquote() << "ready folder failed:" << e.what();
  }
  if (!made) {
    showSnack(this, boardText("folderFailed", "That did not work. Please try again."), SnackOptions{std::nullopt, true, {}});
    return;
  }
  showSnack(this, fill(boardText("folderAdded", "{x} added"), {{QStringLiteral("{x}"), label}}));
  if (container_) requestSync(*container_, this);
}

void ProductsScreen::placeFolders(BoardFolderPlace place) {
  folderPlace_ = place;
  const bool merged = place == BoardFolderPlace::merged;
  // Ad slots stand among the cards of the list only, never while selecting.
  const bool ads = !look_.grid && !look_.table && !selecting_ && container_ && container_->read(showAdsProvider);
  adSlots_->setAdsOn(ads);
  QAbstractItemModel* wanted = ads ? (merged ? static_cast<QAbstractItemModel*>(mergedAdModel_) : adSlots_)
                                   : (merged ? static_cast<QAbstractItemModel*>(mergedModel_) : model_);
  if (list_->model() != wanted) {
    // The view makes a new selection model for the new model; the old one goes.
    QItemSelectionModel* old = list_->selectionModel();
    list_->setModel(wanted);
    delete old;
    rowsMoved_ = false;
    layoutSig_.clear();
  }
  // Merged rows and ad slots have heights of their own; the products alone are all alike.
  list_->setUniformItemSizes(!(merged && !look_.grid) && !ads);
  // Products first: the folder section below the list (or the table), else above it.
  auto* col = static_cast<QVBoxLayout*>(layout());
  const bool below = place == BoardFolderPlace::below;
  if (below != (col->indexOf(foldersArea_) > col->indexOf(list_))) {
    col->removeWidget(foldersArea_);
    col->insertWidget(below ? col->indexOf(list_) + 1 : col->indexOf(productsLabel_), foldersArea_);
  }
}

std::pair<QString, QString> ProductsScreen::entryAt(const QModelIndex& idx) const {
  const BoardEntry entry = delegate_->entryOf(idx);
  if (entry.kind == BoardEntry::Kind::folder) return {folderModel_->rowAt(entry.row).id(), QString()};
  if (entry.kind == BoardEntry::Kind::product) return {QString(), model_->rowAt(entry.row).id()};
  return {};  // an ad slot opens nothing
}

QStringList ProductsScreen::listEntries() const {
  QStringList out;
  const QAbstractItemModel* m = list_->model();
  for (int i = 0; i < m->rowCount(); ++i) {
    const QModelIndex idx = m->index(i, 0);
    if (delegate_->entryOf(idx).kind == BoardEntry::Kind::ad) {
      out << QStringLiteral("ad");
      continue;
    }
    const auto [folderId, productId] = entryAt(idx);
    out << (folderId.isEmpty() ? QStringLiteral("product:") + productId : QStringLiteral("folder:") + folderId);
  }
  return out;
}

void ProductsScreen::layoutGrid() {
  const bool tiles = look_.grid && !look_.table;
  const QSize grid = tiles ? delegate_->tileSize(look_.viewWidth) : QSize();
  const QString sig = QString::number(int(folderPlace_)) + QString::number(tiles) + QString::number(look_.table) + QString::number(look_.selecting) + u'|' + QString::number(grid.width()) + u'x' + QString::number(grid.height()) +
                      u'|' + QString::number(delegate_->cardHeight());
  if (sig == layoutSig_) return;
  layoutSig_ = sig;
  if (tiles) {
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(true);
    list_->setMovement(QListView::Static);
    list_->setSpacing(0);
  } else {
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(false);
  }
  list_->setGridSize(grid);
  // The cached item size belongs to the old form.
  list_->reset();
  list_->doItemsLayout();
}

// The tools row: the board's top only, never while selecting; each tool by its right.
void ProductsScreen::renderTools() {
  const bool shown = hasAccess() && !selecting_ && !args_.folderId;
  toolsRow_->setVisible(shown);
  if (!shown) return;
  struct Tool {
    const char* icon;
    const char* label;
    const char* english;
    bool visible;
    bool on;
  };
  const Tool looks[] = {
      {"round/search", "abSearch", "Search", true, searchOpen_},
      {"round/qr_code_2", "abScan", "Scan", true, false},
      {"outlined/warehouse", "abStockIn", "Stock in", perm(QStringLiteral("manage_stock")) || perm(QStringLiteral("record_purchase")), false},
      {"round/notifications", "abAlerts", "Alerts", true, false},
      {"outlined/category", "abVariations", "Variations", perm(QStringLiteral("edit_product")), false},
  };
  for (int i = 0; i < tools_.size(); ++i) {
    auto* tool = static_cast<BoardTool*>(tools_[i]);
    tool->setVisible(looks[i].visible);
    tool->setLook(QString::fromLatin1(looks[i].icon), boardText(looks[i].label, looks[i].english), looks[i].on);
  }
  alertsDot_->setVisible(alertsDot());
  alertsDot_->update();
}

void ProductsScreen::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const QString b = biz_.value_or(QString());
  const bool access = hasAccess();
  const bool narrowed = productBoardNarrowed(filter_);

  // The view preferences, with their defaults until stored values arrive.
  const bool wide = width() >= 600;
  look_.grid = prefs_.grid;
  look_.table = wide;
  look_.columns = tileGridCols(wide, prefs_.phoneCols);
  look_.scale = productsListSizeScale(prefs_.listSize);
  look_.showBuy = prefs_.showBuy && perm(QStringLiteral("view_buy_rate"));
  look_.showSale = prefs_.showSale;
  look_.showStock = prefs_.showStock;
  look_.showCode = prefs_.showBarcode;
  look_.textScale = std::clamp(textScale(), 1.0, 1.7);
  look_.currency = currency_;
  look_.selecting = selecting_;
  // The list's width less a scroll bar, so the last column never wraps when the bar shows.
  look_.viewWidth = std::max(120, (list_->width() > 100 ? list_->width() : width()) - list_->verticalScrollBar()->sizeHint().width() - 2);

  watchCostFacts();

  renderBar();
  renderCrumbs();
  {
    const auto open = args_.folderId && !selecting_ ? std::find_if(folders_.begin(), folders_.end(),
                                                                  [this](const db::ProductFolder& f) { return f.id() == *args_.folderId; })
                                                    : folders_.end();
    folderMark_->setVisible(open != folders_.end() && access);
    if (open != folders_.end()) static_cast<FolderTitleMark*>(folderMark_)->setFolder(*open);
  }
  title_->setContent(labelContent(biz_ ? titleText() : (boardText("stockTab", "").isEmpty() ? QStringLiteral("Products") : boardText("stockTab", "")),
                                  fontPx(19, 800), t.ink));
  const QString sub = biz_ ? subtitleText() : QString();
  subtitle_->setContent(labelContent(sub, fontPx(12, 600), t.muted));
  subtitle_->setVisible(!sub.isEmpty());
  filterBtn_->setVisible(access && !selecting_);
  filterBtn_->setCount(filter_.activeCount());
  moreBtn_->setVisible(access && !selecting_ && !args_.folderId);
  moreBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 22, t.ink)));

  search_->setPlaceholderText(s[Txt::searchNameOrBarcode]);
  scanBtn_->setToolTip(s[Txt::scanBarcode]);
  scanBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code_2"), 22, t.ink)));
  searchBox_->setVisible(access && !selecting_ && (args_.folderId || searchOpen_));
  renderTools();

  summaryCard_->setVisible(access && narrowed && !selecting_);
  if (summaryCard_->isVisible()) {
    const ProductBoardSummary sum = summary_.value_or(ProductBoardSummary{});
    summaryCard_->setFigures(sum, perm(QStringLiteral("view_cost")) && summary_ ? std::optional<QString>(formatPaisa(sum.valuePaisa, currency_))
                                                                              : std::nullopt);
  }
  renderChips();
  chips_->setVisible(access && !selecting_ && filter_.active());
  renderFolders();
  renderBulkBar();

  // The page under the header: the list, or one message.
  QString message;
  bool emptyBoard = false;
  if (!biz_) message = QString();
  else if (!access) message = boardText("noAccessProducts", "You do not have access to products");
  else if (args_.folderId && foldersLoaded_ && !std::any_of(folders_.begin(), folders_.end(), [this](const db::ProductFolder& f) {
             return f.id() == *args_.folderId;
           }))
    message = boardText("folderGone", "This folder is gone");
  else if ((emptyBoard = model_->rowCount() == 0 && scope_.foldersShown.isEmpty() && deliveries_ > 0))
    message = narrowed         ? boardText("noProductMatch", "Nothing found")
              : args_.folderId ? boardText("folderEmptyTitle", "This folder is empty") + QStringLiteral("\n\n") +
                                     boardText("folderEmptySub", "Add a product, or make a folder inside it.")
                               : s[Txt::noProductsYet] + QStringLiteral("\n\n") +
                                     boardText("addProductsSub", "Add products to sell them inside a khata.");
  const bool listShown = message.isEmpty() && biz_ && access;
  list_->setVisible(listShown);
  tableHeader_->setVisible(listShown && look_.table && model_->rowCount() > 0);
  // "Products" over the products, unless merged with the folders; on a wide window only
  // when folders stand beside the table.
  productsLabel_->setVisible(listShown && folderPlace_ != BoardFolderPlace::merged && model_->rowCount() > 0 &&
                             (!look_.table || !scope_.foldersShown.isEmpty()));
  static_cast<BoardSectionLabel*>(productsLabel_)->alignToTable = look_.table;
  productsLabel_->update();
  tableHeader_->update();
  message_->setVisible(!listShown);
  message_->setText(message);
  const bool locked = biz_ && !access;
  lockIcon_->setVisible(locked);
  if (locked) lockIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 44, t.muted, devicePixelRatioF()));
  const bool rootDoors = emptyBoard && !narrowed && !args_.folderId;
  const bool productDoor = emptyBoard && !narrowed && args_.folderId && perm(QStringLiteral("add_product"));
  const bool folderDoor = emptyBoard && !narrowed && args_.folderId && perm(QStringLiteral("edit_product"));
  const bool doors = rootDoors || productDoor || folderDoor;
  scanDoor_->setVisible(rootDoors);
  typeDoor_->setVisible(rootDoors);
  folderProductDoor_->setVisible(productDoor);
  folderFolderDoor_->setVisible(folderDoor);
  doors_->setVisible(doors);
  doorsTail_->setVisible(doors);
  message_->setAlignment(doors    ? Qt::AlignHCenter | Qt::AlignBottom
                         : locked ? Qt::AlignHCenter | Qt::AlignTop
                                  : Qt::AlignCenter);
  if (doors) {
    const auto doorText = [](const char* title, const char* titleEn, const char* sub, const char* subEn) {
      return boardText(title, titleEn) + u'\n' + boardText(sub, subEn);
    };
    scanDoor_->setText(doorText("emptyDoorScan", "Scan and add", "emptyDoorScanSub", "Scan a barcode, then create the product from it."));
    scanDoor_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code_2"), 24, t.onBrand)));
    typeDoor_->setText(doorText("emptyDoorType", "Write it myself", "emptyDoorTypeSub", "The full product form."));
    typeDoor_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/edit"), 24, t.primary)));
    folderProductDoor_->setText(s[Txt::addProduct] + u'\n' +
                                boardText("emptyDoorTypeSub", "The full product form."));
    folderProductDoor_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 24, t.onBrand)));
    folderFolderDoor_->setText(doorText("folderNew", "New folder", "folderNewSub", "Keep things together inside it."));
    folderFolderDoor_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/create_new_folder"), 24, t.primary)));
  }
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  const bool folderGone = message == boardText("folderGone", "This folder is gone");
  addBtn_->setVisible(access && !selecting_ && perm(QStringLiteral("add_product")) && !folderGone);
  addBtn_->setText(boardText("fabProduct", "Product"));
  addBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, t.onBrand)));
  folderBtn_->setVisible(access && !selecting_ && perm(QStringLiteral("edit_product")) && !folderGone);
  folderBtn_->setText(boardText("fabFolder", "Folder"));
  folderBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/create_new_folder"), 20, t.primary)));
  // Each label at most (width - 154) / 2 points, 40 to 220, shortened with an ellipsis.
  const int labelMax = std::clamp((width() - 154) / 2, 40, 220);
  for (QPushButton* b : {addBtn_, folderBtn_}) {
    b->setText(b->fontMetrics().elidedText(b->text(), Qt::ElideRight, labelMax));
    b->adjustSize();
  }
  placeFabs();
  // The last entry clears the floating buttons; with products first the folders under
  // the list keep that room instead.
  const int fabPad = boardFabPadFor(look_.scale, look_.textScale);
  static_cast<BoardListView*>(list_)->setFoot(folderPlace_ == BoardFolderPlace::below ? 12 : fabPad);
  layoutGrid();
  if (std::exchange(rowsMoved_, false)) list_->doItemsLayout();
  list_->viewport()->update();
  emit boardChanged();
}

// ---- registration ------------------------------------------------------------------

void registerProductScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductsScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   ProductsScreenArgs a;
                   a.folderId = match.args.optStr(QStringLiteral("id"));
                   a.standalone = !a.folderId;
                   return new ProductsScreen(c, a, parent);
                 });
  registerProductFormScreens(container);
  registerProductDetailScreen(container);
  registerProductsViewSettingsScreen(container);
  registerHomeTab(container, 3, [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new ProductsScreen(c, ProductsScreenArgs{}, parent);
  });
}

}  // namespace qirvane
