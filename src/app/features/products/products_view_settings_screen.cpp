/*
 * Builds the settings page where a user picks how products and folders are listed, with a live
 * preview drawn from sample data. State flows one way: a tap calls write(), which stores a
 * preference for the active business; the watcher set up in businessChanged() refills prefs_ and
 * schedules a render. render() then shows either the lock view or the settings column, and calls
 * rebuild() when its signature string differs from the last one. Widgets are thrown away and made
 * anew on each rebuild, so lasting state lives in the screen: prefs_, sig_ and the previous tile
 * states in tileSelected_. The preview measures, reports and paints through one function, place(),
 * so its height and its drawing agree.
 */
#include "features/products/products_view_settings_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/theme_tokens.h"
#include "core/util/animation_speed.h"
#include "core/util/log.h"
#include "features/common/kit/control_support.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/user_write.h"
#include "features/products/products_board_parts.h"
#include "features/products/products_screen.h"

namespace qirvane {

using namespace controls;

namespace {
// Looks the key up in the strings current at call time, so text fetched here has to be fetched
// again after a language change; render() carries the language in its signature for that reason.
QString pvText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// Figures for one sample folder. They are fixed totals and are not summed from sampleProducts(),
// so editing a sample product leaves the folder numbers as they are.
struct SampleFolder {
  const char* name;
  int items;
  int stock;
  qint64 buy, sale;
};
// Entry order matters: sampleFolders() and the preview's paintFolder both index this array, so row
// 0 here must describe folder 0 there.
const SampleFolder kSampleFolders[] = {{"Kiryana", 8, 90, 620000, 850000}, {"Masala", 5, 40, 210000, 320000}};

// Builds the rows on the first call and returns the same list by reference afterwards. The fixed
// epoch time keeps the sample data independent of the clock.
const QList<db::ProductFolder>& sampleFolders() {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  static const QList<db::ProductFolder> rows{
      db::ProductFolder(QStringLiteral("sf1"), t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QString(), std::nullopt,
                        QString::fromLatin1(kSampleFolders[0].name), QStringLiteral("rice_bowl"), std::nullopt, 0, std::nullopt),
      db::ProductFolder(QStringLiteral("sf2"), t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QString(), std::nullopt,
                        QString::fromLatin1(kSampleFolders[1].name), QStringLiteral("local_fire_department"), std::nullopt, 1, std::nullopt)};
  return rows;
}

// Fills the record by position, so a change to the field order of db::Product has to be mirrored
// here. Several neighbouring arguments are nullopt, and a shifted value could still compile.
db::Product sampleProduct(const QString& id, const QString& name, const QString& code, double stock, qint64 buy, qint64 sale) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  return db::Product(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QString(), name, sale, QString(), std::nullopt, code,
                     std::nullopt, false, std::nullopt, stock, QStringLiteral("[]"), QStringLiteral("[]"), std::nullopt, false, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, buy, std::nullopt);
}
// Shared static rows, like sampleFolders(). place() feeds them to the delegate and also reads the
// names by index, so the preview's product entries 0 and 1 must exist here.
const QList<db::Product>& sampleProducts() {
  static const QList<db::Product> rows{sampleProduct(QStringLiteral("s1"), QStringLiteral("Chawal"), QStringLiteral("8961001234567"), 12, 50000, 65000),
                                       sampleProduct(QStringLiteral("s2"), QStringLiteral("Cheeni"), QStringLiteral("8961007654321"), 30, 12000, 15500)};
  return rows;
}

// Fills a rounded box and strokes it if a border colour is given. The half-pixel inset puts the
// centre of the 1 px pen on pixel centres, so the line stays sharp and inside r.
void pvRoundRect(QPainter* p, const QRectF& r, qreal radius, const QColor& fill, const std::optional<QColor>& border = std::nullopt) {
  QPainterPath path;
  path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p->fillPath(path, fill);
  if (border) {
    p->setPen(QPen(*border, 1));
    p->drawPath(path);
  }
}

// One choice tile: icon, label and a mark; selected tiles are tinted. A tile made anew
// after a choice starts from how it looked before and turns over 200 ms.
class PickTile : public QWidget {
 public:
  // wasSelected is the state the tile of the same name had in the previous build. If it equals
  // selected, no animation is created and the tile starts at its final look.
  PickTile(QString icon, QString label, bool selected, bool wasSelected, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)), selected_(selected), look_(wasSelected ? 1 : 0),
        onTap_(std::move(onTap)) {
    // The fixed offsets in paintEvent need this height: the icon covers 12 to 36, the label 42 to
    // 62 and the mark 68 to 86, which leaves 10 px below.
    setMinimumHeight(96);
    setCursor(Qt::PointingHandCursor);
    if (wasSelected != selected) {
      // The animation is a child of the tile, so a rebuild that deletes the tile mid-turn also
      // ends the animation and its callback into this object.
      auto* anim = new QVariantAnimation(this);
      anim->setDuration(200);
      anim->setStartValue(look_);
      anim->setEndValue(selected ? 1.0 : 0.0);
      anim->setEasingCurve(QEasingCurve::OutCubic);
      connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        look_ = v.toReal();
        update();
      });
      AnimationSpeed::start(anim, true);
    }
    // With instant animations the look jumps straight to the end state. Otherwise look_ keeps its
    // present value and the animation moves it on.
    look_ = AnimationSpeed::instant() ? (selected ? 1 : 0) : look_;
  }
  bool selected() const { return selected_; }
  qreal lookShare() const { return look_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset is half of the widest pen, 1.6 / 2 = 0.8, so the selected border is not cut off at
    // the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8), 14, 14);
    // Only the background follows look_; at 0.5 it lies halfway between the card colour and the
    // 12% accent tint. Border, icon, label and mark switch at once with selected_.
    p.fillPath(path, lerpColor(t.card, withAlpha(t.accent, 0.12), look_));
    p.setPen(QPen(selected_ ? t.accent : t.line, selected_ ? 1.6 : 1));
    p.drawPath(path);
    const QColor fg = selected_ ? t.accent : t.ink;
    IconRegistry::paint(&p, QRectF(width() / 2.0 - 12, 12, 24, 24), icon_, 24, fg);
    drawText(&p, QRectF(6, 42, width() - 12, 20), label_, fontPx(13.5, 700), fg, 1, Qt::AlignHCenter);
    const QRectF mark(width() / 2.0 - 9, 68, 18, 18);
    IconRegistry::paint(&p, mark, selected_ ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked"), 18,
                        selected_ ? t.accent : t.muted);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release, and only if the pointer is still over the tile, so a press can be cancelled
    // by dragging off. The callback may lead to a rebuild, which removes tiles with deleteLater()
    // and so does not destroy this one inside its own handler.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  QString icon_, label_;
  bool selected_;
  qreal look_;  // 0 plain .. 1 selected: the background's share of the tint
  std::function<void()> onTap_;
};

// A row of the order card: icon, bold title, muted subtitle, a mark.
class OrderRow : public QWidget {
 public:
  // The row never changes its own selected state. A tap reports through onTap, and the mark moves
  // when the screen rebuilds the rows from the stored order.
  OrderRow(QString icon, QString title, QString sub, bool selected, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), sub_(std::move(sub)), selected_(selected), onTap_(std::move(onTap)) {
    setMinimumHeight(60);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    IconRegistry::paint(&p, QRectF(0, height() / 2.0 - 11, 22, 22), icon_, 22, selected_ ? t.accent : t.muted);
    // Text starts at 36, past the 22 px icon, and is 72 px narrower than the row, which leaves 36
    // px on the right for the mark. At the minimum height of 60 the title spans 11 to 31 and the
    // subtitle 31 to 49.
    drawText(&p, QRectF(36, height() / 2.0 - 19, width() - 72, 20), title_, fontPx(14, 700), selected_ ? t.accent : t.ink);
    drawText(&p, QRectF(36, height() / 2.0 + 1, width() - 72, 18), sub_, fontPx(12, 500), t.muted);
    IconRegistry::paint(&p, QRectF(width() - 22, height() / 2.0 - 10, 20, 20),
                        selected_ ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked"), 20,
                        selected_ ? t.accent : t.muted);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  QString icon_, title_, sub_;
  bool selected_;
  std::function<void()> onTap_;
};

}  // namespace

// ---- preview -----------------------------------------------------------------------

ProductsViewPreview::ProductsViewPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("viewPreviewCard"));
  // Without the height-for-width flag the layout would not ask heightForWidth(), and the card
  // would not grow or shrink with the chosen look.
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void ProductsViewPreview::setLook(const ProductsViewLook& look) {
  if (look == look_) return;
  look_ = look;
  // The look decides the height as well as the pixels, for example when headings appear or entries
  // become rows, so the layout must be asked again and a repaint alone is not enough.
  updateGeometry();
  update();
}

int ProductsViewPreview::heightForWidth(int width) const { return place(width, nullptr, nullptr); }

// Returns the name and rectangle of each sample entry in drawing order, computed by the same pass
// that paints them, without painting anything.
QList<std::pair<QString, QRect>> ProductsViewPreview::placed(int width) const {
  QList<std::pair<QString, QRect>> out;
  place(width, nullptr, &out);
  return out;
}

void ProductsViewPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  pvRoundRect(&p, rect(), 16, sky().card, sky().line);
  place(width(), &p, nullptr);
}

// Walks the preview from top to bottom and returns the height it needs. Both p and out are
// optional: a null p measures without drawing, and a null out skips the list. Anything that moves
// y must therefore run whether or not p is set, or the measured height and the painted content
// drift apart.
int ProductsViewPreview::place(int width, QPainter* p, QList<std::pair<QString, QRect>>* out) const {
  const SkyTokens& t = sky();
  const qreal s = productsListSizeScale(look_.listSize);
  const int pad = 12;
  // The floor of 120 keeps the cell widths positive when a layout probes with a tiny or zero
  // width.
  const int inner = std::max(120, width - 2 * pad);
  // The product entries go through the board's own delegate.
  ProductEntryLook look;
  look.grid = look_.grid;
  look.columns = clampTilePhoneCols(look_.columns);
  look.scale = s;
  look.showBuy = look_.showBuy;
  look.showSale = look_.showSale;
  look.showStock = look_.showStock;
  look.showCode = look_.showCode;
  look.currency = QStringLiteral("PKR");
  // The model and delegate live for this one call. Both the model and look are handed to the
  // delegate by address, so they are declared before it and outlive it.
  ProductBoardModel model(nullptr, [](const db::Product& r) { return r.id(); }, [](const db::Product&, int) { return QVariant(); });
  model.setRows(sampleProducts());
  ProductEntryDelegate delegate(&model, &look);
  const int cols = look.columns;
  // Gaps of 10 lie between cells, not after the last. For a width of 360 and 3 columns, inner is
  // 336, cellW is (336 - 20) / 3 = 105, and viewWidth becomes (105 + 10) * 3 + 12 = 357.
  const int cellW = (inner - (cols - 1) * 10) / cols;
  look.viewWidth = (cellW + 10) * cols + 12;
  // The delegate's tile size counts its outer spacing; the 20 taken off here is what paintProduct
  // adds back to the height. Change both together.
  const int tileH = delegate.tileSize(look.viewWidth).height() - 20;
  // Folders and products share one row height: 64 px times the size scale, raised to the tallest
  // sample card so that extra lines, such as a shown barcode, still fit. The 8 taken off here is
  // added back in paintProduct.
  int rowH = int(std::ceil(64 * s));
  for (const db::Product& sample : model.rows()) rowH = std::max(rowH, delegate.cardHeight(sample) - 8);

  // The sample folders go through the board's own folder painter, in the folders' own blue.
  FolderSectionLook folderLook;
  folderLook.grid = look_.grid;
  folderLook.cols = cols;
  folderLook.showWorth = look_.showWorth;
  folderLook.showStock = look_.showFolderStock;
  folderLook.showCount = look_.showFolderCount;
  folderLook.showBuy = look_.showBuy;
  folderLook.rowScale = s;
  folderLook.reserveLine = look_.showCode;
  folderLook.currency = QStringLiteral("PKR");
  const auto paintFolder = [&](int index, const QRect& r) {
    if (!p) return;
    const SampleFolder& f = kSampleFolders[index];
    const FolderWorthRecord worth{f.buy, f.sale, double(f.stock)};
    paintFolderEntry(p, QRectF(r), look_.grid, sampleFolders()[index], f.items, worth, folderLook, layoutDirection() == Qt::RightToLeft);
  };
  const auto paintProduct = [&](int row, const QRect& r) {
    if (!p) return;
    QStyleOptionViewItem option;
    // Widens the visible box to the outer rectangle the delegate is given. In list mode at width
    // 360, a box at x 12 that is 336 wide and 64 high becomes x 0, 360 wide and 72 high, starting
    // 4 px further up.
    option.rect = look_.grid ? QRect(r.left() - 10, r.top() - 8, r.width() + 10, r.height() + 20) : QRect(r.left() - 12, r.top() - 4, r.width() + 24, r.height() + 8);
    delegate.paint(p, option, model.index(row, 0));
  };

  // One thing to place: the flag picks the sample list and index is the position in it, so folders
  // and products can mix in a single block.
  struct Entry {
    bool folder;
    int index;
  };
  const QList<Entry> folders{{true, 0}, {true, 1}};
  const QList<Entry> products{{false, 0}, {false, 1}};
  QList<std::pair<QString, QList<Entry>>> blocks;
  // The mixed order yields a single block with an empty heading, which later means no heading
  // line. The other two orders yield two headed blocks. The heading strings are internal tags; the
  // shown text is looked up while drawing.
  if (look_.order == ProductsBoardOrder::mixed) blocks << std::pair<QString, QList<Entry>>{QString(), folders + products};
  else if (look_.order == ProductsBoardOrder::productsFirst)
    blocks << std::pair<QString, QList<Entry>>{QStringLiteral("products"), products} << std::pair<QString, QList<Entry>>{QStringLiteral("folders"), folders};
  else blocks << std::pair<QString, QList<Entry>>{QStringLiteral("folders"), folders} << std::pair<QString, QList<Entry>>{QStringLiteral("products"), products};

  int y = pad;
  for (int b = 0; b < blocks.size(); ++b) {
    if (b > 0) y += look_.grid ? 18 : 14;
    const auto& [heading, entries] = blocks[b];
    if (!heading.isEmpty()) {
      if (p) {
        const bool f = heading == u"folders";
        IconRegistry::paint(p, QRectF(pad, y + 2, 16, 16), f ? QStringLiteral("outlined/folder") : QStringLiteral("outlined/inventory_2"), 16, t.muted);
        drawText(p, QRectF(pad + 22, y, inner - 22, 20), (f ? pvText("folders", "Folders") : currentStrings()[Txt::navProducts]).toUpper(),
                 fontPx(11.5, 800), t.muted);
      }
      // Stands outside the painter check so that measuring reserves the heading's space too.
      // Folders first in a grid gives 12 + 26 + tileH + 18 + 26 + tileH + 12, that is two tile
      // heights plus 94.
      y += 26;
    }
    for (int i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      QRect r;
      if (look_.grid) {
        const int col = i % cols;
        // y moves on when a new line starts, not after each tile. In mixed order with 3 columns
        // the fourth entry (i = 3) falls in column 0 and drops by tileH + 12; the first entry must
        // not drop, hence i > 0.
        if (i > 0 && col == 0) y += tileH + 12;
        r = QRect(pad + col * (cellW + 10), y, cellW, tileH);
      } else {
        if (i > 0) y += rowH + 8;
        r = QRect(pad, y, inner, rowH);
      }
      if (e.folder) paintFolder(e.index, r);
      else paintProduct(e.index, r);
      if (out) *out << std::pair<QString, QRect>{e.folder ? QString::fromLatin1(kSampleFolders[e.index].name) : sampleProducts()[e.index].name(), r};
    }
    // The loop leaves y at the top of the block's last line, so that line's own height is added
    // here. A mixed list of 4 entries comes to 4 * rowH + 3 * 8 + 24 = 4 * rowH + 48.
    y += look_.grid ? tileH : rowH;
  }
  return y + pad;
}

// ---- screen ------------------------------------------------------------------------

ProductsViewSettingsScreen::ProductsViewSettingsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ProductsViewSettingsScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  const ProductPageBar pageBar = productPageBar(this, QStringLiteral("viewSettingsBack"));
  QWidget* bar = pageBar.bar;
  title_ = pageBar.title;
  root->addWidget(bar);

  // Without access: a lock over the message, the two meeting in the middle.
  lockIcon_ = new QLabel(this);
  lockIcon_->setObjectName(QStringLiteral("viewSettingsLockIcon"));
  lockIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  root->addWidget(lockIcon_, 1);
  locked_ = new QLabel(this);
  locked_->setObjectName(QStringLiteral("viewSettingsLocked"));
  locked_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  locked_->setContentsMargins(24, 12, 24, 0);
  locked_->setWordWrap(true);
  locked_->setFont(fontPx(15, 600));
  root->addWidget(locked_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_ = new QWidget;
  column_ = new QVBoxLayout(page_);
  column_->setContentsMargins(16, 8, 16, 24);
  column_->setSpacing(10);
  scroll->setWidget(page_);
  scroll_ = new DeskPage(scroll, 720, this);
  root->addWidget(scroll_, 1);

  // Without a database no listeners are set up and biz_ stays empty, so hasAccess() is false and
  // the render shows the lock view.
  if (!productPageDb(container_)) {
    scheduleRender();
    return;
  }
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) { businessChanged(n.value()); }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Rights are watched: one granted or taken while the screen is open changes the lock
  // view and the buying-rate row at once.
  QStringList keys = productAccessKeys();
  // Adds the key only if the access keys lack it, so it is not listened to twice.
  if (!keys.contains(QStringLiteral("view_buy_rate"))) keys << QStringLiteral("view_buy_rate");
  for (const QString& key : keys)
    container.listen(hasPermProvider(key), this, [this](bool&) {
      // Clearing the signature forces a full rebuild at the next render, even if the values in the
      // signature come out the same.
      sig_.clear();
      scheduleRender();
    });
  scheduleRender();
}

// Checks for the database before touching the permission provider and answers false without one,
// so callers can ask at any time.
bool ProductsViewSettingsScreen::perm(const QString& key) const {
  if (!productPageDb(container_)) return false;
  return container_->read(hasPermProvider(key));
}

// Needs an active business as well as the rights. rebuild() dereferences biz_ and relies on this
// having been true.
bool ProductsViewSettingsScreen::hasAccess() const {
  return biz_ && mayOpenProducts([this](const QString& k) { return perm(k); });
}

// An empty id counts as no business. prefs_ goes back to defaults first, so the previous
// business's choices are not shown while the new ones are on their way.
void ProductsViewSettingsScreen::businessChanged(const std::optional<QString>& biz) {
  biz_ = biz && !biz->isEmpty() ? biz : std::nullopt;
  prefs_ = ProductsViewPrefs{};
  // bizScope_ is the owner object passed to the watch, and replacing it retires the old one. As
  // deleteLater() is deferred, the old watch can still fire for a moment; the comparison with the
  // captured id drops such late values.
  if (bizScope_) bizScope_->deleteLater();
  bizScope_ = new QObject(this);
  if (biz_ && container_)
    watchProductsViewPrefs(*container_, *biz_, bizScope_, [this, b = *biz_](const ProductsViewPrefs& v) {
      if (biz_ != b) return;  // a scope on its way out
      prefs_ = v;
      scheduleRender();
    });
  scheduleRender();
}

// Turns stored preferences into what may be shown. Buying rates need both the user's choice and
// the right to see them; without the right the stored choice stays untouched and applies again
// once the right is granted.
ProductsViewLook ProductsViewSettingsScreen::look() const {
  ProductsViewLook l;
  l.grid = prefs_.grid;
  l.columns = prefs_.phoneCols;
  l.listSize = prefs_.listSize;
  l.showBuy = prefs_.showBuy && perm(QStringLiteral("view_buy_rate"));
  l.showSale = prefs_.showSale;
  l.showStock = prefs_.showStock;
  l.showWorth = prefs_.showWorth;
  l.showFolderStock = prefs_.showFolderStock;
  l.showFolderCount = prefs_.showFolderCount;
  l.showCode = prefs_.showBarcode;
  l.order = prefs_.order;
  return l;
}

// Stores one preference as text. Nothing on screen is changed here after a successful write; the
// preference watcher delivers the new value and schedules the render.
void ProductsViewSettingsScreen::write(const QString& key, const QString& text) {
  if (!container_ || !biz_ || !hasAccess()) return;
  // A refused write says so, and the controls go back to what is stored.
  if (!runUserWrite(this, [&] { container_->read(userPrefsProvider).set(key, text); }, QStringLiteral("view preference"))) {
    // A clicked switch has already flipped itself, while prefs_ and so the signature are
    // unchanged. Without the clear, render() would return early and leave the switch showing a
    // value that was not stored.
    sig_.clear();
    scheduleRender();
  }
}

void ProductsViewSettingsScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // A resize can cross the wide limit, which adds or removes whole sections. Other resizes produce
  // the same signature and end in render() without a rebuild.
  scheduleRender();
}

// Empties the column and fills it from the current look. It must run only with biz_ set; render()
// ensures this by checking hasAccess() first.
void ProductsViewSettingsScreen::rebuild() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so both are released. The widget goes
    // through deleteLater() because it may be the one whose event led here.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  sections_.clear();
  const SkyTokens& t = sky();
  const QString b = *biz_;
  const ProductsViewLook l = look();
  const bool wide = isWide(this);
  const auto heading = [&](const char* key, const char* fallback) {
    // Records the heading keys in display order, so sections_ mirrors which sections the last
    // rebuild produced.
    sections_ << QString::fromLatin1(key);
    auto* h = new AutoText(page_);
    h->setContent(labelContent(pvText(key, fallback).toUpper(), fontPx(12, 800), t.muted, 2));
    column_->addSpacing(6);
    column_->addWidget(h);
  };
  const auto tiles = [&](const QList<std::tuple<QString, QString, QString, bool, QString>>& items, const QString& key) {
    auto* row = new QWidget(page_);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(10);
    for (const auto& [name, icon, label, selected, text] : items) {
      // Reads the state left by the previous build before overwriting it. Going from grid to list,
      // viewPickGrid gets was = true and selected = false and fades out, while viewPickList fades
      // in. A name seen for the first time defaults to its current state and does not animate.
      const bool was = tileSelected_.value(name, selected);
      tileSelected_.insert(name, selected);
      auto* tile = new PickTile(icon, label, selected, was, [this, key, value = text] { write(key, value); }, row);
      tile->setObjectName(name);
      rl->addWidget(tile, 1);
    }
    column_->addWidget(row);
  };

  auto* note = new AutoText(page_);
  note->setObjectName(QStringLiteral("viewSettingsNote"));
  note->setContent(labelContent(pvText("viewSettingsFollowYou", "These settings are yours in this business, on every phone you sign in on."),
                                fontPx(12.5, 500), t.muted, 3));
  column_->addWidget(note);

  // The preview, shape, list size and column choices belong to narrow windows; a wide window
  // starts with the choice of what products show.
  if (!wide) {
    heading("viewPreviewTitle", "Preview");
    auto* preview = new ProductsViewPreview(page_);
    preview->setLook(l);
    column_->addWidget(preview);
    heading("viewShapeTitle", "How products look");
    tiles({{QStringLiteral("viewPickGrid"), QStringLiteral("round/grid_view"), pvText("gridView", "Grid"), l.grid, QStringLiteral("grid")},
           {QStringLiteral("viewPickList"), QStringLiteral("round/view_list"), pvText("listView", "List"), !l.grid, QStringLiteral("list")}},
          productsViewKey(b));
    // Shows the one choice that affects the current shape: row size for a list, column count for a
    // grid. The other value stays stored.
    if (!l.grid) {
      heading("viewListSizeTitle", "List size");
      tiles({{QStringLiteral("viewPickSizes"), QStringLiteral("round/density_small"), pvText("viewSizeSmall", "Small"), l.listSize == u"s", QStringLiteral("s")},
             {QStringLiteral("viewPickSizem"), QStringLiteral("round/density_medium"), pvText("viewSizeMedium", "Medium"), l.listSize == u"m", QStringLiteral("m")},
             {QStringLiteral("viewPickSizel"), QStringLiteral("round/density_large"), pvText("viewSizeLarge", "Large"), l.listSize == u"l", QStringLiteral("l")}},
            productsListSizeKey(b));
    } else {
      heading("viewColsTitle", "Products in one row");
      tiles({{QStringLiteral("viewPickCols3"), QStringLiteral("round/grid_view"), QStringLiteral("3"), l.columns == 3, QStringLiteral("3")},
             {QStringLiteral("viewPickCols4"), QStringLiteral("round/apps"), QStringLiteral("4"), l.columns == 4, QStringLiteral("4")}},
            productsColsKey(b));
    }
  }

  heading("viewShowTitle", "What products show");
  {
    auto* card = new ProductPageCard(page_);
    card->setObjectName(QStringLiteral("viewShowCard"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(14, 4, 14, 4);
    cl->setSpacing(0);
    struct Row {
      QString icon;
      const char* key;
      const char* fallback;
      QString prefKey;
      bool on;
      bool present;
    };
    // Each row ties a label to a preference key. The buying rate is listed only for users with the
    // right to see it, and in that case prefs_.showBuy equals l.showBuy.
    const QList<Row> rows{
        {QStringLiteral("outlined/shopping_bag"), "viewShowBuy", "Buying rate", productsShowBuyKey(b), prefs_.showBuy,
         perm(QStringLiteral("view_buy_rate"))},
        {QStringLiteral("outlined/sell"), "viewShowSale", "Sale rate", productsShowSaleKey(b), l.showSale, true},
        {QStringLiteral("outlined/inventory_2"), "viewShowStock", "Stock", productsShowStockKey(b), l.showStock, true},
        {QStringLiteral("outlined/folder"), "viewShowWorth", "Folder totals", productsShowWorthKey(b), l.showWorth, true},
        {QStringLiteral("outlined/all_inbox"), "viewShowFolderStock", "Folder stock", productsShowFolderStockKey(b), l.showFolderStock, true},
        {QStringLiteral("round/tag"), "viewShowFolderCount", "Items count", productsShowFolderCountKey(b), l.showFolderCount, true},
        {QStringLiteral("round/qr_code_2"), "viewShowBarcode", "Barcode", productsShowBarcodeKey(b), l.showCode, true}};
    bool first = true;
    for (const Row& r : rows) {
      // Skipped before the divider is added, so a hidden first row leaves no line at the top of
      // the card.
      if (!r.present) continue;
      if (!first) cl->addWidget(productPageDivider(card));
      first = false;
      auto* row = new QWidget(card);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 8, 0, 8);
      rl->setSpacing(12);
      auto* icon = new QLabel(row);
      icon->setPixmap(IconRegistry::pixmap(r.icon, 20, t.muted));
      rl->addWidget(icon);
      auto* title = new AutoText(row);
      title->setContent(labelContent(pvText(r.key, r.fallback), fontPx(14, 600), t.ink));
      rl->addWidget(title, 1, Qt::AlignVCenter);
      auto* sw = new ProductSwitch(QString(), row);
      sw->setObjectName(QStringLiteral("viewShow_") + r.prefKey);
      sw->setChecked(r.on);
      const QString key = r.prefKey;
      // clicked fires for user action and not for setChecked(), so showing a stored value does not
      // write it back. The key is copied because the rows list is gone when the click comes.
      connect(sw, &QCheckBox::clicked, this, [this, key](bool on) { write(key, on ? QStringLiteral("1") : QStringLiteral("0")); });
      rl->addWidget(sw);
      cl->addWidget(row);
    }
    column_->addWidget(card);
  }

  heading("viewOrderTitle", "What comes first");
  {
    auto* card = new ProductPageCard(page_);
    card->setObjectName(QStringLiteral("viewOrderCard"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(14, 4, 14, 4);
    cl->setSpacing(0);
    const QList<std::tuple<ProductsBoardOrder, QString, const char*, const char*, const char*, const char*>> orders{
        {ProductsBoardOrder::foldersFirst, QStringLiteral("outlined/folder"), "viewOrderFolders", "Folders first", "viewOrderFoldersSub",
         "Folders on top, then products."},
        {ProductsBoardOrder::productsFirst, QStringLiteral("outlined/inventory_2"), "viewOrderProducts", "Products first", "viewOrderProductsSub",
         "Products on top, folders below them."},
        {ProductsBoardOrder::mixed, QStringLiteral("round/dashboard"), "viewOrderMixed", "Together", "viewOrderMixedSub",
         "Folders and products in one list."}};
    bool first = true;
    for (const auto& [order, icon, tk, tf, sk, sf] : orders) {
      if (!first) cl->addWidget(productPageDivider(card));
      first = false;
      const QString text = productsOrderText(order);
      // The stored text doubles as the object name suffix. b is copied, so a tap writes under the
      // key of the business this row was built for.
      auto* row = new OrderRow(icon, pvText(tk, tf), pvText(sk, sf), l.order == order, [this, b, text] { write(productsOrderKey(b), text); }, card);
      row->setObjectName(QStringLiteral("viewOrder_") + text);
      cl->addWidget(row);
    }
    column_->addWidget(card);
  }
  // Takes up spare height, so short content stays at the top instead of being spread over the
  // page.
  column_->addStretch(1);
}

// Title and back icon are refreshed on each pass, ahead of the signature check, since they are
// shown in both the locked and the open view.
void ProductsViewSettingsScreen::render() {
  const SkyTokens& t = sky();
  title_->setContent(labelContent(pvText("viewSettings", "View settings"), fontPx(19, 800), t.ink));
  if (auto* back = findChild<QPushButton*>(QStringLiteral("viewSettingsBack")))
    back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, t.ink)));
  if (!hasAccess()) {
    scroll_->hide();
    locked_->show();
    lockIcon_->show();
    lockIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 44, t.muted, devicePixelRatioF()));
    locked_->setText(pvText("noAccessProducts", "You do not have access to products"));
    QPalette lp = locked_->palette();
    lp.setColor(QPalette::WindowText, t.muted);
    locked_->setPalette(lp);
    sections_.clear();
    // An empty signature cannot match a joined one, so the column is rebuilt when access returns,
    // even if nothing else has changed.
    sig_.clear();
    return;
  }
  locked_->hide();
  lockIcon_->hide();
  scroll_->show();
  const ProductsViewLook l = look();
  // Lists what rebuild() depends on: window width class, language, card colour standing for the
  // theme, the look, the buying right and the business. Anything new that rebuild() reads must be
  // added here, or a change to it will not reach the screen.
  QStringList sig{QString::number(isWide(this)), appLanguageName(currentStrings().language()), t.card.name(), QString::number(l.grid), QString::number(l.columns),
                  l.listSize, QString::number(l.showBuy), QString::number(l.showSale), QString::number(l.showStock),
                  QString::number(l.showWorth), QString::number(l.showFolderStock), QString::number(l.showFolderCount),
                  QString::number(l.showCode), productsOrderText(l.order), QString::number(perm(QStringLiteral("view_buy_rate"))),
                  biz_.value_or(QString())};
  const QString joined = sig.join(u'|');
  if (joined == sig_) return;
  sig_ = joined;
  rebuild();
}

// Binds the screen's name to a factory, so a new screen is made when a route asks for it, owned by
// the parent it is given.
void registerProductsViewSettingsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductsViewSettingsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new ProductsViewSettingsScreen(c, parent); });
}

}  // namespace qirvane
