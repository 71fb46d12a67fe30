/*
 * Shows a product's variations in two forms: for a new product a tile that sums up a staged set,
 * for a saved one a list of its variants with an add button. Both forms work on a VariationStage,
 * which the picker fills and whose changed signal repaints the tile. A new product's stage is
 * written by commitProductVariations, which needs the product's id; a saved product's additions
 * run through their own flow, after which a fresh stage takes over. The sheets run as coroutines
 * with guarded pointers, because the form may close while they wait.
 */
#include "features/products/variation_stage_section.h"
#include "core/l10n/count_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <utility>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/pressed_by_keys.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/variant_providers.h"
#include "features/common/stock/variant_sheets.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
QString vsText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

void vsColour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

// A variant's name on one line, cut with an ellipsis at whatever width its row gives it.
class VariantNameLabel : public QLabel {
 public:
  VariantNameLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    setMinimumWidth(40);
    // The label asks for no width of its own, so a long name cannot push the stock text out of the
    // row; the minimum above keeps a little of it in sight.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(full_);
  }
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // The cut starts from the full name, not from the text now shown, so letters come back when
    // the row widens.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }
  // The rows set the font after making the label, and another font changes how many letters fit,
  // so the cut is made again.
  void changeEvent(QEvent* e) override {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

}  // namespace

// Four staged variants could read "Red · 5, Blue, Green · 2 …": the first three with their
// quantity where one was typed, then the ellipsis for the rest. With nothing staged yet, the
// labels of the axes stand in, and with no axes the result is empty.
QString variationStagePreview(const VariationStage& stage) {
  const QList<StagedVariant*> staged = stage.staged();
  if (!staged.isEmpty()) {
    QStringList parts;
    for (int i = 0; i < staged.size() && i < 3; ++i) {
      const QString qty = staged[i]->qtyText().trimmed();
      parts << (qty.isEmpty() ? staged[i]->name() : staged[i]->name() + QStringLiteral(" \u00B7 ") + qty);
    }
    QString out = parts.join(QStringLiteral(", "));
    if (staged.size() > 3) out += QStringLiteral(" \u2026");
    return out;
  }
  QStringList labels;
  for (const StagedAxis* a : stage.axes()) labels << a->label;
  return labels.join(QStringLiteral(", "));
}

// ---- the tile ----------------------------------------------------------------------

VariationStageSection::VariationStageSection(ProviderContainer& container, VariationStage* stage, QString businessId,
                                             bool withQty, QString unit, QWidget* parent)
    : QWidget(parent), container_(&container), stage_(stage), businessId_(std::move(businessId)), withQty_(withQty),
      unit_(std::move(unit)) {
  setObjectName(QStringLiteral("varStageTile"));
  setCursor(Qt::PointingHandCursor);
  // Reached by Tab and opened by Space or Enter, as a click opens it; its edge takes the
  // accent while it holds the keys.
  new PressedByKeys(this, [this] { open(); }, [this] { refresh(); });
  // A QWidget subclass without its own paint code needs this for the background and border of its
  // style sheet to be drawn.
  setAttribute(Qt::WA_StyledBackground);
  setMinimumHeight(64);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(14, 10, 12, 10);
  l->setSpacing(12);
  icon_ = new QLabel(this);
  icon_->setFixedSize(24, 24);
  l->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("varStageTitle"));
  title_->setFont(walletFont(14, 700));
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("varStageSub"));
  subtitle_->setFont(walletFont(12.5, 400));
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  l->addLayout(texts, 1);
  auto* chevron = new QLabel(this);
  // The chevron has no member; refresh() finds it by this name to give it its picture, and the two
  // must agree.
  chevron->setObjectName(QStringLiteral("varStageChevron"));
  chevron->setFixedSize(20, 20);
  l->addWidget(chevron);
  // Keeps the business's library loaded (and seeded) while the tile shows.
  container.listen(variationTypesProvider(businessId_), this, [](AsyncCell<QList<db::VariationType>>&) {});
  if (stage_) connect(stage_, &VariationStage::changed, this, [this] { refresh(); });
  refresh();
}

QString VariationStageSection::title() const { return title_->text(); }
QString VariationStageSection::subtitle() const { return subtitle_->text(); }

// Repaints the whole tile from the stage and the theme. It runs when the stage changes, on a new
// language or palette, when the key focus moves and after the picker closes, so it has to bear
// being repeated.
void VariationStageSection::refresh() {
  if (!stage_) return;
  // A tile without quantities clears them before the preview below reads them.
  if (!withQty_) stage_->clearQtys();
  const SkyTokens& t = sky();
  const bool hasAxis = !stage_->axes().isEmpty();
  if (hasAxis) {
    // The title has three cases: a count once variants are staged, the edit text when there are
    // axes but no variants yet, and the invitation to add when there are no axes.
    title_->setText(stage_->hasStaged() ? countKeyed(currentStrings(), stage_->staged().size(), "varStagedSummary", "", "")
                                        : vsText("varEditRow", ""));
    subtitle_->setText(variationStagePreview(*stage_));
  } else {
    title_->setText(vsText("varAddDoor", ""));
    subtitle_->setText(vsText("varAddDoorSub", ""));
  }
  subtitle_->setVisible(!subtitle_->text().isEmpty());
  icon_->setPixmap(IconRegistry::pixmap(hasAxis ? QStringLiteral("filled/local_offer") : QStringLiteral("outlined/local_offer"),
                                        24, t.brand, devicePixelRatioF()));
  if (auto* chevron = findChild<QLabel*>(QStringLiteral("varStageChevron")))
    chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.muted, devicePixelRatioF()));
  vsColour(title_, t.ink);
  vsColour(subtitle_, t.muted);
  // The title gets at least 120 pixels, as the tile may still be narrow before its first layout:
  // 300 wide leaves 210, while 150 wide gives 120 and not 60. title() returns this cut text.
  title_->setText(title_->fontMetrics().elidedText(title_->text(), Qt::ElideRight, qMax(120, width() - 90)));
  const QString css = QStringLiteral("#varStageTile{background:%1;border:1px solid %2;border-radius:14px;}"
                                     "#varStageTitle{color:%3;} #varStageSub{color:%4;}")
                          .arg(t.card.name(), keysEdge(this, t.line, t.accent).name(), t.ink.name(), t.muted.name());
  // Setting the style changes the palette, which comes back here: only a new one is set.
  if (styleSheet() != css) setStyleSheet(css);
}

void VariationStageSection::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The icons are pixmaps drawn in the theme's colours and the texts are fixed strings, so neither
  // follows a new palette or language unless it is made again.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) refresh();
}

void VariationStageSection::mouseReleaseEvent(QMouseEvent* e) {
  // As with a button, letting go outside the tile cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->pos())) open();
}

void VariationStageSection::open() {
  if (!container_ || !stage_) return;
  VariationPickerOptions options;
  options.withQty = withQty_;
  options.unit = unit_;
  QPointer<VariationStageSection> self(this);
  // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
  // coroutine's own frame, while captures would be lost with the temporary lambda at the first
  // wait.
  spawn(
      [](QPointer<VariationStageSection> tile, QPointer<ProviderContainer> c, QString biz, QPointer<VariationStage> stage,
         VariationPickerOptions o) -> QCoro::Task<> {
        if (!c || !stage || !tile) co_return;
        co_await openVariationPicker(tile, *c, biz, stage, o);
        // The tile may have been destroyed while the picker was open, so the guarded pointer is
        // tested again after the wait.
        if (tile) tile->refresh();
      }(self, container_, businessId_, stage_, options),
      this, QStringLiteral("variation picker"));
}

// ---- the product form's section --------------------------------------------------------

void ProductVariationsSection::setUnit(const QString& unit) {
  // Only the form of a new product has a tile; for a saved product this does nothing. A blank unit
  // falls back to "piece".
  if (tile_) tile_->setUnit(unit.trimmed().isEmpty() ? QStringLiteral("piece") : unit.trimmed());
}

// The product id decides the layout for good: without one tile_ is set, with one rows_ and addBtn_
// are, and the other methods test these pointers to know which case they are in. The rows and the
// button are made before the listeners, because renderRows() uses both.
ProductVariationsSection::ProductVariationsSection(ProviderContainer& container, QString businessId,
                                                   std::optional<QString> productId, QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(std::move(businessId)), productId_(std::move(productId)),
      stage_(new VariationStage(this)) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("cap_pfVariations"));
  heading_->setFont(walletFont(13, 700));
  l->addWidget(heading_);
  if (!productId_) {
    // The create layout never shows the stock section, so nothing staged is opening stock.
    tile_ = new VariationStageSection(container, stage_, businessId_, false, QStringLiteral("piece"), this);
    l->addWidget(tile_);
  } else {
    auto* host = new QWidget(this);
    rows_ = new QVBoxLayout(host);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    l->addWidget(host);
    addBtn_ = new QPushButton(this);
    addBtn_->setObjectName(QStringLiteral("pfAddVariation"));
    addBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
    connect(addBtn_, &QPushButton::clicked, this, [this] { add(); });
    l->addWidget(addBtn_, 0, Qt::AlignLeft);
    // If the read throws, product_ stays empty and the section is still built: the variants are
    // listed, but the add button stays hidden and a click on a row opens nothing.
    try {
      product_ = Phase5Queries(container.read(dbProvider)).getProduct(*productId_);
    } catch (const std::exception&) {
    }
    container.listen(
        productVariantsProvider(*productId_), this,
        [this](AsyncCell<QList<db::ProductVariant>>& cell) {
          // A cell that holds no value counts as an empty list, which shows the "No variations
          // yet" line.
          variants_ = cell.value().valueOr({});
          renderRows();
        },
        true);
    container.listen(hasPermProvider(QStringLiteral("edit_product")), this, [this](bool&) { renderRows(); });
  }
  const bool mayEdit = container.read(hasPermProvider(QStringLiteral("edit_product")));
  // A new product's variations are offered only to those who may edit products.
  if (!productId_ && !mayEdit) setVisible(false);
  heading_->setText(vsText("varStagedTitle", "Variations"));
  // Returns at once for a new product, which has no rows.
  renderRows();
}

void ProductVariationsSection::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) {
    heading_->setText(vsText("varStagedTitle", "Variations"));
    renderRows();
  }
}

// Gives "name|stock" for each variant row from top to bottom. The line shown for an empty list
// carries no such property and is passed over.
QStringList ProductVariationsSection::rowTexts() const {
  QStringList out;
  if (!rows_) return out;
  for (int i = 0; i < rows_->count(); ++i)
    if (QWidget* w = rows_->itemAt(i)->widget())
      if (w->property("rowText").isValid()) out << w->property("rowText").toString();
  return out;
}

// Rebuilds the list from variants_, the permission and busy_ instead of patching single rows, so
// each change to one of these has to be followed by a call.
void ProductVariationsSection::renderRows() {
  if (!rows_ || !container_) return;
  const SkyTokens& t = sky();
  const bool mayEdit = container_->read(hasPermProvider(QStringLiteral("edit_product")));
  // takeAt() hands over the layout item, which must be deleted here, but not its widget. The
  // widget is hidden and detached at once, yet deleted only from the event loop, so a rebuild
  // begun inside a row's own signal does not destroy the sender.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  addBtn_->setText(vsText("varAddDoor", "Add variations"));
  addBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, t.brand, devicePixelRatioF())));
  // Adding hands the loaded product to the sheet, so permission alone is not enough to show the
  // button.
  addBtn_->setVisible(mayEdit && product_.has_value());
  addBtn_->setEnabled(!busy_);
  if (variants_.isEmpty()) {
    auto* none = new QLabel(vsText("pdNoVariations", "No variations yet"), this);
    none->setObjectName(QStringLiteral("pfNoVariations"));
    none->setFont(walletFont(12.5, 400));
    vsColour(none, t.muted);
    rows_->addWidget(none);
    return;
  }
  for (const db::ProductVariant& v : variants_) {
    auto* row = new QPushButton(this);
    row->setObjectName(QStringLiteral("pfVarRow_") + v.id());
    row->setMinimumHeight(52);
    // Without the edit permission the rows can still be read but not clicked.
    row->setEnabled(mayEdit);
    row->setCursor(mayEdit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    row->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:12px;text-align:left;}")
                           .arg(t.card.name(), t.line.name()));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(12, 6, 12, 6);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new VariantNameLabel(v.name(), row);
    name->setObjectName(QStringLiteral("pfVarName"));
    name->setFont(walletFont(14, 700));
    vsColour(name, t.ink);
    names->addWidget(name);
    if (v.barcode() && !v.barcode()->isEmpty()) {
      // The second line: a barcode mark and the code.
      auto* line = new QHBoxLayout;
      line->setSpacing(4);
      auto* mark = new QLabel(row);
      mark->setObjectName(QStringLiteral("pfVarBarcodeMark"));
      mark->setPixmap(IconRegistry::pixmap(QStringLiteral("round/qr_code_2"), 14, t.muted, devicePixelRatioF()));
      line->addWidget(mark);
      auto* code = new QLabel(*v.barcode(), row);
      code->setObjectName(QStringLiteral("pfVarBarcode"));
      code->setFont(walletFont(12, 400));
      vsColour(code, t.muted);
      line->addWidget(code, 1);
      names->addLayout(line);
    }
    rl->addLayout(names, 1);
    const double stock = v.stockCached();
    // NaN compares false with everything, so it needs its own test to count as in stock. A stock
    // of 5 gets a quantity label, while 0 and -2 both read as out of stock in the warning colour.
    const bool inStock = stock > 0 || std::isnan(stock);
    const QString stockText = inStock && product_ ? packQtyLabel(*product_, stock) : vsText("outOfStock", "Out of stock");
    auto* st = new QLabel(stockText, row);
    st->setFont(walletFont(12.5, 600));
    vsColour(st, inStock ? t.muted : t.warn);
    rl->addWidget(st);
    if (mayEdit) {
      auto* pen = new QLabel(row);
      pen->setPixmap(IconRegistry::pixmap(QStringLiteral("round/edit"), 16, t.muted, devicePixelRatioF()));
      rl->addWidget(pen);
    }
    // The labels cover most of the button, so they let the mouse through and a press on the text
    // reaches the row.
    for (QLabel* lab : row->findChildren<QLabel*>()) lab->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setProperty("rowText", v.name() + u'|' + stockText);
    // The handler owns a copy, because variants_ is replaced whenever the provider reports a new
    // list.
    const db::ProductVariant variant = v;
    connect(row, &QPushButton::clicked, this, [this, variant] {
      if (!container_ || !product_) return;
      spawn(showVariantEditSheet(this, *container_, *product_, variant), this, QStringLiteral("variant edit"));
    });
    rows_->addWidget(row);
  }
}

// Runs one add flow at a time for a saved product. Without a business, a loaded product or a
// container it does nothing.
void ProductVariationsSection::add() {
  if (busy_ || businessId_.isEmpty() || !product_ || !container_) return;
  // Set before the rebuild, so that the button is drawn disabled while the sheet is open and a
  // second run cannot start.
  busy_ = true;
  renderRows();
  QPointer<ProductVariationsSection> self(this);
  spawn(
      [](QPointer<ProductVariationsSection> s, QPointer<ProviderContainer> c, QString biz, db::Product product,
         QPointer<VariationStage> stage) -> QCoro::Task<> {
        if (!c || !stage) co_return;
        const bool ok = co_await openAddVariations(s, *c, biz, product, stage);
        // Everything after the wait touches the section, which may be gone by now if the form was
        // closed.
        if (!s) co_return;
        s->busy_ = false;
        if (ok) {
          // The used stage is kept until the form closes; the next run starts empty.
          s->usedStages_ << s->stage_;
          s->stage_ = new VariationStage(s);
        } else {
          showSnack(s, vsText("formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}});
        }
        // Brings the button back to life now that busy_ is off again.
        s->renderRows();
      }(self, container_, businessId_, *product_, stage_),
      this, QStringLiteral("add variations"));
}

// The variants are attached to productId, so the caller must already have that id. With nothing
// staged the call has no effect, so a form can make it on each save.
void ProductVariationsSection::commitTo(const QString& actor, const QString& productId) {
  if (!container_ || !stage_->hasStaged()) return;
  stage_->commit(actor, businessId_, false, productId, *container_, std::nullopt);
}

// Gives null for an empty business id. The two functions below accept that null, since
// qobject_cast passes it through, so the form need not test for it.
QWidget* productVariationsSection(ProviderContainer& container, QWidget* parent, const QString& businessId,
                                  const std::optional<QString>& productId) {
  if (businessId.isEmpty()) return nullptr;
  return new ProductVariationsSection(container, businessId, productId, parent);
}

void commitProductVariations(QWidget* section, const QString& actor, const QString& productId) {
  if (auto* s = qobject_cast<ProductVariationsSection*>(section)) s->commitTo(actor, productId);
}

// False for a null section and for any other kind of widget, as well as for an empty stage.
bool productVariationsStaged(QWidget* section) {
  auto* s = qobject_cast<ProductVariationsSection*>(section);
  return s && s->stage() && s->stage()->hasStaged();
}

}  // namespace qirvane
