#include "features/common/product_board_logic.h"
#include "features/products/product_form_screen.h"
#include "core/nav/page_in_focus.h"

#include <cmath>

#include <QAction>

#include "features/products/unit_sheet.h"
#include "features/products/product_note_box.h"
#include "features/common/product_page_aids.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/sync/request_sync.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/product_save.h"
#include "core/repos/party_repo.h"
#include "core/repos/variant_repo.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/button_text_align.h"
#include "features/common/form_aids.h"
#include "features/common/product_folder_icons.h"
#include "features/common/product_folder_providers.h"
#include "features/common/product_hooks.h"
#include "features/common/product_detail_logic.h"
#include "features/common/stored_image.h"
#include "features/common/image_viewer.h"
#include "features/common/control_seams.h"
#include "features/common/drop_paste_image.h"
#include "features/common/image_picking.h"
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <qcoro/qcorosignal.h>
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/control_support.h"
#include "features/common/snack_bar.h"
#include "features/common/party_support.h"

namespace qirvane {

using namespace controls;

namespace {
QString pfText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }
std::optional<QString> pfTrimmed(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
// A tap (or Enter, or Space) on a picker box opens its picker.
class PickerTap : public QObject {
 public:
  PickerTap(QWidget* target, std::function<void()> onTap) : QObject(target), onTap_(std::move(onTap)) {
    target->installEventFilter(this);
    target->setCursor(Qt::PointingHandCursor);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      onTap_();
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        onTap_();
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> onTap_;
};
// The photos row: fixed-size tiles wrapping onto as many centred rows as they need.
class PhotoFlow : public QWidget {
 public:
  PhotoFlow(QWidget* parent, int gap) : QWidget(parent), gap_(gap) {}
  void setItems(const QList<QWidget*>& items) {
    items_ = items;
    for (QWidget* w : items_) {
      w->setParent(this);
      w->show();
    }
    place(width(), true);
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  QSize sizeHint() const override { return {220, heightForWidth(std::max(220, width()))}; }
  QSize minimumSizeHint() const override { return {72, heightForWidth(std::max(72, width()))}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

 private:
  int place(int width, bool apply) const {
    int y = 0;
    int i = 0;
    while (i < items_.size()) {
      // One row: as many as fit, then centred.
      int rowW = 0, rowH = 0, j = i;
      while (j < items_.size()) {
        const QSize sz = items_[j]->size();
        const int next = rowW == 0 ? sz.width() : rowW + gap_ + sz.width();
        if (rowW > 0 && next > width) break;
        rowW = next;
        rowH = std::max(rowH, sz.height());
        ++j;
      }
      if (apply) {
        int x = std::max(0, (width - rowW) / 2);
        for (int k = i; k < j; ++k) {
          items_[k]->move(x, y + (rowH - items_[k]->height()) / 2);
          x += items_[k]->width() + gap_;
        }
      }
      y += rowH + gap_;
      i = j;
    }
    return std::max(0, y - gap_);
  }
  int gap_;
  QList<QWidget*> items_;
};

// The photos' drop area, as tall as what it holds at its width.
class PhotoDropArea : public DropAndPasteImage {
 public:
  using DropAndPasteImage::DropAndPasteImage;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return child()->layout() ? child()->layout()->totalHeightForWidth(width) : 72; }
  QSize sizeHint() const override { return {220, heightForWidth(std::max(220, width()))}; }
  QSize minimumSizeHint() const override { return {96, heightForWidth(std::max(96, width()))}; }
};

// One photo: cropped to fill with rounded corners, the main one framed in the accent
// colour, a round dark badge at the top right that removes it, a tap that opens it.
class PhotoThumb : public QWidget {
 public:
  PhotoThumb(ProviderContainer& container, const QString& key, bool main, int size, std::function<void()> onTap,
             std::function<void()> onRemove, QWidget* parent)
      : QWidget(parent), main_(main), onTap_(std::move(onTap)) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setProperty("isMain", main);
    auto* image = new UploadableImage(container, key, ImageFit::cover, true, this);
    image->setObjectName(QStringLiteral("pfPhotoImage"));
    image->setGeometry(rect());
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    image->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    frame_ = new QWidget(this);
    frame_->setGeometry(rect());
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame_->installEventFilter(this);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("pfPhotoRemove"));
    remove_->setAutoRaise(true);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setGeometry(size - 24, 2, 22, 22);
    remove_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 14, QColor(Qt::white), devicePixelRatioF())));
    remove_->setIconSize(QSize(14, 14));
    remove_->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 160); border: none; border-radius: 11px; }"));
    remove_->setToolTip(currentStrings()[Txt::remove]);
    connect(remove_, &QToolButton::clicked, this, [f = std::move(onRemove)] { f(); });
  }
  bool isMain() const { return main_; }
  QToolButton* removeButton() const { return remove_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == frame_ && e->type() == QEvent::Paint) {
      QPainter p(frame_);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(Qt::NoBrush);
      if (main_) p.setPen(QPen(sky().accent, 2));
      else p.setPen(QPen(sky().line, 1));
      const qreal in = main_ ? 1.0 : 0.5;
      p.drawRoundedRect(QRectF(frame_->rect()).adjusted(in, in, -in, -in), kRadius, kRadius);
      return true;
    }
    return QWidget::eventFilter(o, e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  static constexpr qreal kRadius = 12;
  bool main_;
  std::function<void()> onTap_;
  QWidget* frame_ = nullptr;
  QToolButton* remove_ = nullptr;
};

// The typed text of a value box, one line or several.
QString pfBoxText(const QWidget* box) {
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
  if (const auto* note = qobject_cast<const ProductNoteBox*>(box)) return note->text();
  return {};
}

QLabel* pfCaption(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFont(fontPx(12.5, 700));
  return l;
}
}  // namespace

ProductFormScreen::ProductFormScreen(ProviderContainer& container, ProductFormArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("ProductFormScreen"));
  layout_ = isEdit() ? defaultProductFormLayout() : defaultProductFormCreateLayout();
  buildUi();
  if (!db()) {
    scheduleRender();
    return;
  }
  biz_ = container.read(activeBusinessIdProvider).value();
  if (biz_ && biz_->isEmpty()) biz_.reset();
  if (biz_) {
    const ProductFormLayoutKey key{*biz_};
    const auto& provider = isEdit() ? productFormLayoutProvider(key) : productFormCreateLayoutProvider(key);
    container.listen(provider, this, [this](AsyncCell<ProductFormLayout>& cell) {
      if (cell.value().hasValue()) layout_ = cell.value().value();
      scheduleRender();
    }, true);
    // Kept live so the folder box names its folder and the picker has the list.
    container.listen(productFoldersProvider(*biz_), this, [this](AsyncCell<QList<db::ProductFolder>>&) { scheduleRender(); }, true);
    container.listen(productFolderCountsProvider(*biz_), this, [](AsyncCell<QHash<QString, qint64>>&) {}, true);
  }
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The rates are in the business's currency, "PKR" when it has none.
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& cell) {
    if (!cell.value().hasValue()) return;
    currency_ = businessCurrencyIn(cell.value().value(), biz_);
    scheduleRender();
  }, true);
  if (isEdit()) {
    load(*args_.id, false);
    if (loaded_) loadAutoFields();
  } else {
    folderId_ = args_.folderId;
    if (args_.barcode && !args_.barcode->trimmed().isEmpty()) barcode_->setText(args_.barcode->trimmed());
    loadAutoFields();
    if (args_.copyOf) load(*args_.copyOf, true);
    // The next number of the newest numbered product's series, unless one was typed.
    if (biz_ && productNo_->text().trimmed().isEmpty()) {
      try {
        Phase5Queries q(*db());
        const ProductNoParts parts = q.lastProductNoParts(*biz_);
        suggestedNo_ = khataNoLabel(parts.prefix, q.nextProductNo(*biz_, parts.prefix, parts.suffix), parts.suffix);
        productNo_->setText(*suggestedNo_);
      } catch (const std::exception& e) {
        logLine("[products] ", QStringLiteral("no number suggested: %1").arg(QString::fromUtf8(e.what())));
      }
    }
    loaded_ = true;
  }
  focusWhenPageIn(name_);
  scheduleRender();
}

AppDb* ProductFormScreen::db() const { return productPageDb(container_); }

bool ProductFormScreen::perm(const QString& key) const {
  if (!container_ || !db()) return false;
  return container_->read(hasPermProvider(key));
}

bool ProductFormScreen::sectionOn(const QString& id) const {
  for (const LayoutEntry& e : layout_)
    if (e.id == id) return e.on;
  return false;
}

void ProductFormScreen::buildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  const ProductPageBar pageBar = productPageBar(this, QStringLiteral("productFormBack"));
  QWidget* bar = pageBar.bar;
  pageBar.back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink)));
  title_ = pageBar.title;
  // "Customize this page": the sections of this mode of the form, for this business.
  customizeBtn_ = new QPushButton(bar);
  customizeBtn_->setObjectName(QStringLiteral("productFormCustomize"));
  customizeBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  customizeBtn_->setFixedSize(40, 40);
  connect(customizeBtn_, &QPushButton::clicked, this, [this] {
    if (container_ && biz_) spawn(openProductFormCustomize(this, *container_, *biz_, layout_, !isEdit()), this, QStringLiteral("form customize"));
  });
  pageBar.row->addWidget(customizeBtn_);
  root->addWidget(bar);

  locked_ = new QLabel(this);
  locked_->setObjectName(QStringLiteral("productFormLocked"));
  locked_->setAlignment(Qt::AlignCenter);
  locked_->setFont(fontPx(15, 600));
  root->addWidget(locked_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  form_ = scroll;
  auto* inner = new QWidget(scroll);
  inner->setMaximumWidth(720);
  auto* il = new QVBoxLayout(inner);
  il->setContentsMargins(16, 8, 16, 16);
  il->setSpacing(12);
  body_ = new QVBoxLayout;
  body_->setSpacing(12);
  il->addLayout(body_);
  saveBtn_ = new QPushButton(inner);
  saveBtn_->setObjectName(QStringLiteral("productFormSave"));
  saveBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  saveBtn_->setMinimumHeight(56);
  connect(saveBtn_, &QPushButton::clicked, this, [this] { save(); });
  il->addWidget(saveBtn_);
  il->addStretch(1);
  scroll->setWidget(inner);
  root->addWidget(scroll, 1);

  // A section's box (made on its first use) with a caption for the control `key`.
  const auto captioned = [&](const QString& section, const QString& key) {
    QWidget* box = sections_.value(section);
    if (!box) {
      box = new QWidget(inner);
      box->setObjectName(QStringLiteral("pfSection_") + section);
      auto* v = new QVBoxLayout(box);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(6);
      sections_.insert(section, box);
    }
    auto* cap = pfCaption(box);
    cap->setObjectName(QStringLiteral("cap_") + key);
    box->layout()->addWidget(cap);
    return box;
  };
  const auto field = [&](const QString& section, const QString& key, QLineEdit*& edit) {
    QWidget* box = captioned(section, key);
    edit = new QLineEdit(box);
    edit->setObjectName(key);
    edit->setMinimumHeight(44);
    box->layout()->addWidget(edit);
  };
  field(QStringLiteral("core"), QStringLiteral("pfName"), name_);
  nameErrorLabel_ = new QLabel(sections_.value(QStringLiteral("core")));
  nameErrorLabel_->setObjectName(QStringLiteral("pfNameError"));
  sections_.value(QStringLiteral("core"))->layout()->addWidget(nameErrorLabel_);
  // The rates share one row of the basics: the buying rate (for those who may see it)
  // on the left, the sale rate on the right, alone across the row otherwise.
  field(QStringLiteral("rateBuy"), QStringLiteral("pfBuyRate"), buyRate_);
  field(QStringLiteral("rateSale"), QStringLiteral("pfSaleRate"), saleRate_);
  {
    QWidget* core = sections_.value(QStringLiteral("core"));
    auto* rates = new QWidget(core);
    rates->setObjectName(QStringLiteral("pfRates"));
    auto* rl = new QHBoxLayout(rates);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(10);
    buyBox_ = sections_.take(QStringLiteral("rateBuy"));
    QWidget* saleBox = sections_.take(QStringLiteral("rateSale"));
    buyBox_->setParent(rates);
    saleBox->setParent(rates);
    rl->addWidget(buyBox_, 1);
    rl->addWidget(saleBox, 1);
    core->layout()->addWidget(rates);
  }
  field(QStringLiteral("unit"), QStringLiteral("pfUnit"), unit_);
  unit_->setText(QStringLiteral("piece"));
  // The unit is picked from the unit sheet (which takes a unit of one's own too).
  unit_->setReadOnly(true);
  new PickerTap(unit_, [this] { spawn(pickUnit(), this, QStringLiteral("form unit")); });
  // The rates' labels name the unit.
  connect(unit_, &QLineEdit::textChanged, this, [this] { scheduleRender(); });
  {
    QAction* pickUnitAction =
        unit_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/expand_more"), 20, sky().muted)), QLineEdit::TrailingPosition);
    pickUnitAction->setObjectName(QStringLiteral("pfPickUnit"));
    connect(pickUnitAction, &QAction::triggered, this, [this] { spawn(pickUnit(), this, QStringLiteral("form unit")); });
  }
  field(QStringLiteral("stock"), QStringLiteral("pfAlert"), alert_);
  // The headings of the basics and the stock.
  for (const char* id : {"core", "stock"}) {
    QWidget* box = sections_.value(QString::fromLatin1(id));
    auto* head = pfCaption(box);
    head->setObjectName(QStringLiteral("pfHead_") + QString::fromLatin1(id));
    static_cast<QVBoxLayout*>(box->layout())->insertWidget(0, head);
  }
  field(QStringLiteral("barcode"), QStringLiteral("pfBarcode"), barcode_);
  {
    // The description: two to five lines that grow with the text, Enter for a new line.
    QWidget* box = captioned(QStringLiteral("description"), QStringLiteral("pfDescription"));
    description_ = new ProductNoteBox(box);
    description_->setObjectName(QStringLiteral("pfDescription"));
    box->layout()->addWidget(description_);
  }
  field(QStringLiteral("itemCode"), QStringLiteral("pfProductNo"), productNo_);
  const auto buttonUnder = [this](const QString& section, const QString& key, const QString& icon) {
    QWidget* box = sections_.value(section);
    auto* b = new QPushButton(box);
    b->setObjectName(key);
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    b->setIcon(QIcon(IconRegistry::pixmap(icon, 18, sky().accent)));
    QWidget* row = box->findChild<QWidget*>(section + QStringLiteral("_buttons"));
    if (!row) {
      row = new QWidget(box);
      row->setObjectName(section + QStringLiteral("_buttons"));
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 0, 0, 0);
      h->addStretch(1);
      box->layout()->addWidget(row);
    }
    static_cast<QHBoxLayout*>(row->layout())->addWidget(b);
    return b;
  };
  // Each box leads with the icon of what it holds.
  for (const auto& [edit, icon] : {std::pair<QLineEdit*, const char*>{name_, "outlined/inventory_2"},
                                   {buyRate_, "outlined/shopping_bag"},
                                   {saleRate_, "outlined/payments"},
                                   {unit_, "outlined/ruler"},
                                   {productNo_, "round/tag"},
                                   {barcode_, "round/qr_code_2"},
                                   {alert_, "round/notifications"}}) {
    QAction* mark = edit->addAction(QIcon(IconRegistry::pixmap(QString::fromLatin1(icon), 20, sky().accent)), QLineEdit::LeadingPosition);
    mark->setObjectName(QStringLiteral("pfIcon"));
  }
  makeNoBtn_ = buttonUnder(QStringLiteral("itemCode"), QStringLiteral("pfMakeNo"), QStringLiteral("outlined/bolt"));
  connect(makeNoBtn_, &QPushButton::clicked, this, [this] { makeProductNo(); });
  scanBtn_ = buttonUnder(QStringLiteral("barcode"), QStringLiteral("pfScan"), QStringLiteral("round/qr_code_2"));
  connect(scanBtn_, &QPushButton::clicked, this, [this] { spawn(scanBarcode(), this, QStringLiteral("scan barcode")); });
  makeBarcodeBtn_ = buttonUnder(QStringLiteral("barcode"), QStringLiteral("pfMakeBarcode"), QStringLiteral("outlined/bolt"));
  connect(makeBarcodeBtn_, &QPushButton::clicked, this, [this] { makeBarcode(); });

  {
    QWidget* box = captioned(QStringLiteral("folder"), QStringLiteral("pfFolder"));
    folderBtn_ = new QPushButton(box);
    folderBtn_->setObjectName(QStringLiteral("pfFolder"));
    folderBtn_->setProperty("qirvaneButton", QStringLiteral("outlined"));
    folderBtn_->setMinimumHeight(44);
    folderBtn_->setIconSize(QSize(20, 20));
    alignButtonTextLeft(folderBtn_, 12);
    connect(folderBtn_, &QPushButton::clicked, this, [this] { spawn(pickFolder(), this, QStringLiteral("form folder")); });
    box->layout()->addWidget(folderBtn_);
  }

  auto* photosBox = new QWidget(inner);
  photosBox->setObjectName(QStringLiteral("pfSection_photos"));
  auto* pl = new QVBoxLayout(photosBox);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(6);
  auto* photosHead = pfCaption(photosBox);
  photosHead->setObjectName(QStringLiteral("cap_pfPhotos"));
  pl->addWidget(photosHead);
  // The thumbnails and the add tile (or the empty box with its hint); dropped image
  // files and pasted images land in the photos too.
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("pfPhotosArea"));
  auto* al = new QVBoxLayout(area);
  // Clear of the paste button at the top end, the same at the start so the row stays centred.
  const int pasteRoom = DropAndPasteImageStyle{}.pasteButtonSize + 2 * DropAndPasteImageStyle{}.pasteInset;
  al->setContentsMargins(pasteRoom, 0, pasteRoom, 0);
  al->setSpacing(8);
  photoRow_ = new PhotoFlow(area, 10);
  photoRow_->setObjectName(QStringLiteral("pfPhotoRow"));
  al->addWidget(photoRow_);
  photosHint_ = new QLabel(area);
  photosHint_->setObjectName(QStringLiteral("pfPhotosHint"));
  photosHint_->setFont(fontPx(12));
  photosHint_->setWordWrap(true);
  photosHint_->setAlignment(Qt::AlignHCenter);
  al->addWidget(photosHint_);
  QPointer<ProductFormScreen> me(this);
  auto* drop = new PhotoDropArea(
      area,
      [me](const QList<QByteArray>& images) {
        if (me) spawn(me->addImageBytes(images), me, QStringLiteral("photo drop"));
      },
      nullptr, photosBox);
  drop->setObjectName(QStringLiteral("pfPhotosDrop"));
  photosDrop_ = drop;
  pl->addWidget(drop);
  sections_.insert(QStringLiteral("photos"), photosBox);
  addPhotoBtn_ = new QPushButton(photoRow_);
  addPhotoBtn_->setObjectName(QStringLiteral("pfAddPhoto"));
  addPhotoBtn_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  addPhotoBtn_->setFixedSize(72, 72);
  addPhotoBtn_->setIconSize(QSize(24, 24));
  connect(addPhotoBtn_, &QPushButton::clicked, this, [this] { spawn(pickPhotos(), this, QStringLiteral("add photo")); });
  // The empty box's plus badge at its bottom right.
  addPhotoBadge_ = new QLabel(addPhotoBtn_);
  addPhotoBadge_->setObjectName(QStringLiteral("pfAddPhotoBadge"));
  addPhotoBadge_->setFixedSize(24, 24);
  addPhotoBadge_->setAlignment(Qt::AlignCenter);
  addPhotoBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* moreBox = new QWidget(inner);
  moreBox->setObjectName(QStringLiteral("pfSection_moreInfo"));
  auto* ml = new QVBoxLayout(moreBox);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(8);
  auto* moreHead = pfCaption(moreBox);
  moreHead->setObjectName(QStringLiteral("cap_pfMore"));
  ml->addWidget(moreHead);
  extrasBox_ = new QWidget(moreBox);
  auto* el = new QVBoxLayout(extrasBox_);
  el->setContentsMargins(0, 0, 0, 0);
  el->setSpacing(8);
  ml->addWidget(extrasBox_);
  addFieldBtn_ = new QPushButton(moreBox);
  addFieldBtn_->setObjectName(QStringLiteral("pfAddField"));
  addFieldBtn_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  addFieldBtn_->setMinimumHeight(44);
  connect(addFieldBtn_, &QPushButton::clicked, this, [this] { spawn(promptAddField(), this, QStringLiteral("add field")); });
  ml->addWidget(addFieldBtn_);
  sections_.insert(QStringLiteral("moreInfo"), moreBox);

  // Variations come from their own area; without it the section shows nothing.
  if (container_ && db()) {
    const ProductHooks hooks = container_->read(productHooksProvider);
    const auto business = container_->read(activeBusinessIdProvider).value();
    if (hooks.variationsSection && business && !business->isEmpty()) {
      variations_ = hooks.variationsSection(inner, *business, args_.id);
      if (variations_) {
        variations_->setObjectName(QStringLiteral("pfSection_variations"));
        sections_.insert(QStringLiteral("variations"), variations_);
      }
    }
  }
  saleRate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  buyRate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  alert_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Digits and one point only, as a number pad types them: what is saved is what shows.
  capMoneyInput(saleRate_);
  capMoneyInput(buyRate_);
  alert_->setValidator(new DecimalCapFormatter(DecimalCapFormatter::kMoneyDigits, 3, alert_));
  auto* showcaseBox = new QWidget(inner);
  showcaseBox->setObjectName(QStringLiteral("pfSection_showcase"));
  auto* sl = new QVBoxLayout(showcaseBox);
  sl->setContentsMargins(0, 0, 0, 0);
  {
    auto* head = pfCaption(showcaseBox);
    head->setObjectName(QStringLiteral("pfHead_showcase"));
    sl->addWidget(head);
  }
  // The switch tile: the storefront mark, the title over its line, the switch.
  auto* tile = new QWidget(showcaseBox);
  tile->setObjectName(QStringLiteral("pfShowcaseTile"));
  auto* tl = new QHBoxLayout(tile);
  tl->setContentsMargins(12, 8, 12, 8);
  tl->setSpacing(12);
  showcaseMark_ = new QLabel(tile);
  tl->addWidget(showcaseMark_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  showcaseTitle_ = new QLabel(tile);
  showcaseTitle_->setObjectName(QStringLiteral("pfShowcaseTitle"));
  showcaseTitle_->setFont(fontPx(14, 700));
  showcaseSub_ = new QLabel(tile);
  showcaseSub_->setObjectName(QStringLiteral("pfShowcaseSub"));
  showcaseSub_->setFont(fontPx(12));
  showcaseSub_->setWordWrap(true);
  texts->addWidget(showcaseTitle_);
  texts->addWidget(showcaseSub_);
  tl->addLayout(texts, 1);
  showcaseBox_ = new QCheckBox(tile);
  showcaseBox_->setObjectName(QStringLiteral("pfShowcaseSwitch"));
  connect(showcaseBox_, &QCheckBox::toggled, this, [this](bool on) { showcase_ = on; });
  tl->addWidget(showcaseBox_);
  sl->addWidget(tile);
  sections_.insert(QStringLiteral("showcase"), showcaseBox);
  connect(name_, &QLineEdit::textEdited, this, [this] {
    if (!nameError_.isEmpty()) {
      nameError_.clear();
      scheduleRender();
    }
  });
}

void ProductFormScreen::load(const QString& id, bool copy) {
  AppDb* d = db();
  if (!d) return;
  const auto p = Phase5Queries(*d).getProduct(id);
  if (!p) return;  // an edit of a missing product stays on its empty page
  name_->setText(copy ? p->name().trimmed() + QLatin1Char(' ') + pfText("copySuffix", "(copy)") : p->name());
  saleRate_->setText(rupeesFromPaisa(p->pricePaisa()));
  buyRate_->setText(p->buyRatePaisa() ? rupeesFromPaisa(*p->buyRatePaisa()) : QString());
  unit_->setText(p->unit());
  description_->setText(p->description().value_or(QString()));
  folderId_ = p->folderId();
  alert_->setText(p->lowStockThreshold() ? formatQty(*p->lowStockThreshold()) : QString());
  if (copy) {
    mergeCopiedFields(extras_, decodeProductExtras(p->extraJson()));
  } else {
    extras_ = decodeProductExtras(p->extraJson());
    photoKeys_ = productPhotoList(*p);
    origNo_ = {p->productNo(), p->productNoPrefix(), p->productNoSuffix()};
    productNo_->setText(p->productNo() ? khataNoLabel(p->productNoPrefix(), *p->productNo(), p->productNoSuffix()) : QString());
  }
  if (!copy) {
    product_ = p;
    barcode_->setText(p->barcode().value_or(QString()));
    showcase_ = p->isVisibleInShowcase();
    showcaseBox_->setChecked(showcase_);
    loaded_ = true;
  }
}

bool ProductFormScreen::save(bool barcodeKept) {
  AppDb* d = db();
  if (!d || !biz_ || saving_ || !container_) return false;
  if (!perm(isEdit() ? QStringLiteral("edit_product") : QStringLiteral("add_product"))) return false;
  const QString actor = currentUserId().value_or(QStringLiteral("offline"));
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    nameError_ = pfText("formNameRequired", "Please write the product name");
    scheduleRender();
    return false;
  }
  nameError_.clear();
  saving_ = true;
  const qint64 price = paisaFromText(saleRate_->text());
  QString unit = unit_->text().trimmed();
  if (unit.isEmpty() || (!isEdit() && !sectionOn(QStringLiteral("unit")))) unit = QStringLiteral("piece");
  const std::optional<QString> description = sectionOn(QStringLiteral("description")) ? pfTrimmed(description_->text()) : std::nullopt;
  bool alertOk = false;
  const double alertValue = alert_->text().trimmed().toDouble(&alertOk);
  const std::optional<double> threshold =
      alertOk && std::isfinite(alertValue) ? std::optional<double>(alertValue) : std::nullopt;
  const std::optional<qint64> buyRate = pfTrimmed(buyRate_->text()) ? std::optional<qint64>(paisaFromText(buyRate_->text().trimmed()))
                                                              : std::nullopt;
  const bool mayViewBuy = perm(QStringLiteral("view_buy_rate"));

  // The item code: written only while its section shows, and never a number taken.
  Phase5Queries q(*d);
  const QString business = *biz_;
  ProductNoWrite no;
  try {
    no = decideProductNo(productNo_->text(), sectionOn(QStringLiteral("itemCode")), !isEdit(), origNo_,
                         [&q, business](const std::optional<QString>& prefix) { return q.nextProductNo(business, prefix, std::nullopt); });
    const bool changed = !isEdit() || no.number != origNo_.number || no.prefix != origNo_.prefix || no.suffix != origNo_.suffix;
    if (no.write && no.number && changed && q.productNoExists(business, *no.number, args_.id, no.prefix, no.suffix)) {
      saving_ = false;
      showSnack(this, pfText("pnoTaken", "This number is already used"), SnackOptions{std::nullopt, true, {}});
      scheduleRender();
      return false;
    }
  } catch (const std::exception& e) {
    saving_ = false;
    logLine("[products] ", QStringLiteral("item code not read: %1").arg(QString::fromUtf8(e.what())));
    showSnack(this, pfText("formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}});
    scheduleRender();
    return false;
  }
  // The barcode: a code held by a live variant (its own product's included) or another
  // live product is kept only when the user says so.
  if (const std::optional<QString> code = pfTrimmed(barcode_->text()); code && !barcodeKept) {
    const std::optional<BarcodeConflict> holder = VariantRepo(*d).barcodeConflict(business, *code, args_.id);
    if (holder) {
      spawn(confirmBarcode(holder->name), this, QStringLiteral("form barcode"));
      return false;
    }
  }
  syncExtraValues();
  const QString extraJson = encodeProductExtras(extras_);

  ProductSaveRequest r;
  for (int i = 0; i < extras_.size(); ++i)
    if (extras_[i].autoAdd && !extras_[i].defId) r.newFieldDefs << ProductFieldDefDraft{extras_[i].label, extras_[i].type, i};
  r.isNew = !isEdit();
  r.businessId = *biz_;
  if (r.isNew) {
    NewProduct& c = r.create;
    c.actorUserId = actor;
    c.businessId = *biz_;
    c.name = name;
    c.pricePaisa = price;
    c.unit = unit;
    c.folderId = folderId_;
    c.barcode = pfTrimmed(barcode_->text());
    c.isVisibleInShowcase = showcase_;
    c.lowStockThreshold = threshold;
    c.openingUnitCostPaisa = buyRate;
    c.buyRatePaisa = buyRate;
    c.description = description;
    c.extraJson = extraJson;
    c.images = photoKeys_;
    if (no.write) {
      c.productNo = no.number;
      c.productNoPrefix = no.number ? no.prefix : std::nullopt;
      c.productNoSuffix = no.number ? no.suffix : std::nullopt;
    }
    c.gateApproval = true;
  } else {
    ProductUpdate& u = r.update;
    u.actorUserId = actor;
    u.productId = *args_.id;
    u.name = name;
    u.pricePaisa = price;
    u.unit = unit;
    u.barcode = pfTrimmed(barcode_->text());
    u.category = product_ && !categoryCleared_ ? product_->category() : std::nullopt;
    u.folderId = folderId_;
    u.clearFolder = !folderId_;
    u.lowStockThreshold = threshold;
    u.buyRatePaisa = mayViewBuy ? buyRate : std::nullopt;
    u.clearBuyRate = mayViewBuy && !buyRate;
    u.description = description;
    u.clearDescription = sectionOn(QStringLiteral("description")) && !description;
    u.extraJson = extraJson;
    u.images = photoKeys_;
    if (no.write) {
      u.productNo = no.number;
      u.productNoPrefix = no.number ? no.prefix : std::nullopt;
      u.productNoSuffix = no.number ? no.suffix : std::nullopt;
      u.clearProductNo = !u.productNo;
      u.clearProductNoPrefix = !u.productNoPrefix;
      u.clearProductNoSuffix = !u.productNoSuffix;
    }
    u.gateApproval = true;
    r.showcase = showcase_;
  }
  if (r.isNew && variations_) {
    // The staged variations go in with the product, in the same action.
    const auto commitVariations = container_->read(productHooksProvider).commitVariations;
    if (commitVariations) {
      QPointer<QWidget> section(variations_);
      r.afterWrite = [section, commitVariations, actor](const QString& id) {
        if (section) commitVariations(section, actor, id);
      };
    }
  }
  ProductRepo repo(*d);
  const ProductSaveResult result = saveProductAsOneAction(*d, repo, r);
  saving_ = false;
  if (!result.ok) {
    showSnack(this, pfText("formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}});
    scheduleRender();
    return false;
  }
  savedId_ = result.productId;
  requestSync(*container_, container_);
  AppRouter::instance().pop();
  return true;
}

void ProductFormScreen::loadAutoFields() {
  AppDb* d = db();
  if (!d || !biz_) return;
  try {
    mergeAutoFields(extras_, Phase1Queries(*d).autoAddFieldDefs(*biz_, QStringLiteral("product")));
  } catch (const std::exception& e) {
    logLine("[products] ", QStringLiteral("saved fields not read: %1").arg(QString::fromUtf8(e.what())));
  }
  scheduleRender();
}

void ProductFormScreen::syncExtraValues() {
  for (int i = 0; i < extras_.size() && i < extraEdits_.size(); ++i)
    if (extraEdits_[i] && !extras_[i].isPhoto()) extras_[i].value = pfBoxText(extraEdits_[i]);
}

QLineEdit* ProductFormScreen::extraField(int i) const { return qobject_cast<QLineEdit*>(extraEdits_.value(i)); }
ProductNoteBox* ProductFormScreen::extraNote(int i) const { return qobject_cast<ProductNoteBox*>(extraEdits_.value(i)); }

void ProductFormScreen::makeProductNo() {
  AppDb* d = db();
  if (!d || !biz_) return;
  try {
    Phase5Queries q(*d);
    const ProductNoParts parts = q.lastProductNoParts(*biz_);
    productNo_->setText(khataNoLabel(parts.prefix, q.nextProductNo(*biz_, parts.prefix, parts.suffix), parts.suffix));
    suggestedNo_.reset();  // now the user's own
  } catch (const std::exception& e) {
    logLine("[products] ", QStringLiteral("no number made: %1").arg(QString::fromUtf8(e.what())));
  }
}

void ProductFormScreen::makeBarcode() {
  AppDb* d = db();
  if (!d || !biz_ || !container_) return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.generateUniqueEan13) return;
  VariantRepo variants(*d);
  const QString business = *biz_;
  const std::optional<QString> except = args_.id;
  const std::optional<QString> code =
      hooks.generateUniqueEan13([&variants, business, except](const QString& c) { return !variants.barcodeConflict(business, c, except); });
  if (code) barcode_->setText(*code);
}

QCoro::Task<> ProductFormScreen::confirmBarcode(QString holder) {
  QPointer<ProductFormScreen> self(this);
  const QString message = pfText("formBarcodeDupe", "{x} already has this barcode. You can still keep it.").replace(QStringLiteral("{x}"), holder);
  const bool keep = co_await confirmDialog(this, message, QStringLiteral("Barcode"), currentStrings()[Txt::save]);
  if (!self) co_return;
  saving_ = false;
  if (keep) save(true);
  else scheduleRender();
}

QCoro::Task<> ProductFormScreen::scanBarcode() {
  QPointer<ProductFormScreen> self(this);
  if (!container_) co_return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.scanBarcode) co_return;
  auto scanning = hooks.scanBarcode(this);
  const std::optional<QString> code = co_await scanning;
  if (self && code) self->barcode_->setText(*code);
}

bool ProductFormScreen::addExtraField(const QString& labelIn, const QString& type, bool saveForAll) {
  const QString label = labelIn.trimmed();
  if (label.isEmpty()) return false;
  syncExtraValues();
  ProdExtra f{label, type, std::nullopt, saveForAll, QString()};
  AppDb* d = db();
  if (saveForAll && biz_ && d) {
    try {
      f.defId = PartyRepo(*d).createFieldDef(currentUserId().value_or(QStringLiteral("offline")), *biz_, label, type, true,
                                             extras_.size(), QStringLiteral("product"));
    } catch (const std::exception& e) {
      logLine("[products] ", QStringLiteral("saved field not made: %1").arg(QString::fromUtf8(e.what())));
      return false;
    }
    if (container_) requestSync(*container_, container_);
  }
  extras_ << f;
  scheduleRender();
  return true;
}

QCoro::Task<> ProductFormScreen::promptAddField() {
  QPointer<ProductFormScreen> self(this);
  const Strings& s = currentStrings();
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("pfAddFieldDialog"));
  dialog->setWindowTitle(QStringLiteral("Add extra field"));
  auto* col = new QVBoxLayout(dialog);
  auto* title = new QLabel(QStringLiteral("Add extra field"), dialog);
  title->setFont(fontPx(18, 800));
  col->addWidget(title);
  auto* name = new QLineEdit(dialog);
  name->setObjectName(QStringLiteral("pfAddFieldName"));
  name->setPlaceholderText(QStringLiteral("Field name"));
  name->setMinimumHeight(44);
  col->addWidget(name);
  auto type = std::make_shared<QString>(QStringLiteral("text"));
  col->addWidget(fieldTypeRow([type](const QString& t) { *type = t; }, *type, QStringLiteral("Text"), QStringLiteral("Type")));
  auto* forAll = new QCheckBox(pfText("saveForFuture", "Save for all products"), dialog);
  forAll->setObjectName(QStringLiteral("pfAddFieldForAll"));
  col->addWidget(forAll);
  auto* buttons = new QDialogButtonBox(dialog);
  auto* cancel = buttons->addButton(s[Txt::cancel], QDialogButtonBox::RejectRole);
  cancel->setProperty("qirvaneButton", QStringLiteral("text"));
  auto* ok = buttons->addButton(s[Txt::save], QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("pfAddFieldSave"));
  ok->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  col->addWidget(buttons);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  name->setFocus();
  struct Answer {
    bool done = false;
    bool yes = false;
    QString name;
    bool forAll = false;
  };
  auto answer = std::make_shared<Answer>();
  connect(dialog, &QDialog::finished, dialog, [answer, name, forAll](int r) {
    answer->done = true;
    answer->yes = r == QDialog::Accepted;
    answer->name = name->text();
    answer->forAll = forAll->isChecked();
  });
  dialog->open();
  co_await qCoro(dialog, &QDialog::finished);
  if (!self || !answer->yes) co_return;
  self->addExtraField(answer->name, *type, answer->forAll);
}

QCoro::Task<> ProductFormScreen::removeExtra(int index) {
  QPointer<ProductFormScreen> self(this);
  syncExtraValues();
  if (index < 0 || index >= extras_.size()) co_return;
  const ProdExtra f = extras_[index];
  if (!f.hasValue() && f.autoAdd && f.defId) {
    auto asking = confirmDialog(this, QStringLiteral("This field will stop appearing on new products. Products that already filled it keep their value."),
                                QStringLiteral("Remove saved field?"), QStringLiteral("Remove"), currentStrings()[Txt::cancel]);
    const bool yes = co_await asking;
    if (!yes || !self) co_return;
    AppDb* d = db();
    if (!d) co_return;
    try {
      PartyRepo(*d).stopAutoAddField(*f.defId);
    } catch (const std::exception& e) {
      logLine("[products] ", QStringLiteral("saved field not stopped: %1").arg(QString::fromUtf8(e.what())));
      co_return;
    }
    if (container_) requestSync(*container_, container_);
  }
  // The list may have changed while the question was open: take out that field.
  for (int i = 0; i < extras_.size(); ++i)
    if (extras_[i].label == f.label && extras_[i].type == f.type && extras_[i].defId == f.defId) {
      extras_.removeAt(i);
      break;
    }
  extrasSig_.clear();
  scheduleRender();
}

QCoro::Task<> ProductFormScreen::pickPhotos() {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || !db() || !biz_) co_return;
  auto asking = chooseImageSource(this);
  const std::optional<ImageSource> source = co_await asking;
  if (!self || !source) co_return;
  QList<PickedImage> picked;
  if (*source == ImageSource::camera) {
    auto taking = pickOneImage(ImageSource::camera, this);
    if (const std::optional<PickedImage> one = co_await taking) picked << *one;
  } else {
    // Several at once, without a limit.
    auto choosing = pickManyImages(0, this);
    picked = co_await choosing;
  }
  if (!self || picked.isEmpty()) co_return;
  QList<QByteArray> images;
  for (const PickedImage& p : picked) images << p.bytes;
  auto adding = stagePhotos(images);
  co_await adding;
}

QCoro::Task<> ProductFormScreen::addImageBytes(QList<QByteArray> images) {
  if (images.isEmpty() || !biz_ || !container_) co_return;
  // A dropped file the image reader cannot read is no photo.
  QList<QByteArray> readable;
  for (const QByteArray& raw : images)
    if (const std::optional<QByteArray> bytes = pickedImageBytes(raw)) readable << *bytes;
  if (readable.isEmpty()) co_return;
  auto adding = stagePhotos(readable);
  co_await adding;
}

QCoro::Task<> ProductFormScreen::stagePhotos(QList<QByteArray> images) {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || !biz_ || images.isEmpty()) co_return;
  const MediaStageSeam media = container_->read(mediaStageSeamProvider);
  if (!media.stage) co_return;
  if (images.size() == 1 && media.editImage) {
    // One photo: crop and turn it first; a cancel adds nothing.
    auto editing = media.editImage(this, images.first());
    const std::optional<QByteArray> edited = co_await editing;
    if (!self || !edited || edited->isEmpty()) co_return;
    images.first() = *edited;
  }
  for (const QByteArray& bytes : images) {
    if (!self || !self->biz_) co_return;
    const QString key = media.stage(*self->biz_, bytes, QStringLiteral("product_photo"));
    if (key.isEmpty()) continue;
    // One by one: each photo shows as it is staged.
    self->photoKeys_ << key;
    self->scheduleRender();
  }
}

QCoro::Task<std::optional<QByteArray>> ProductFormScreen::replacePhoto(int index) {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || index < 0 || index >= photoKeys_.size()) co_return std::nullopt;
  const QString key = photoKeys_[index];
  std::optional<QByteArray> bytes;
  const UploadTracker& tracker = container_->read(uploadTrackerProvider);
  if (key.startsWith(QStringLiteral("local://"))) {
    // An older upload's placeholder: the bytes its upload still holds.
    if (tracker.bytesFor) bytes = tracker.bytesFor(key);
  } else {
    const ImageSourceSeam images = container_->read(imageSourceSeamProvider);
    if (images.imageBytes) {
      auto fetching = images.imageBytes(key);
      bytes = co_await fetching;
    }
  }
  if (!self || !bytes || bytes->isEmpty()) co_return std::nullopt;
  const MediaStageSeam media = self->container_->read(mediaStageSeamProvider);
  std::optional<QByteArray> edited = bytes;
  if (media.editImage) {
    auto editing = media.editImage(self, *bytes);
    edited = co_await editing;
  }
  if (!self || !edited || edited->isEmpty() || !self->biz_ || !media.stage) co_return std::nullopt;
  // The list may have changed meanwhile: the photo goes where it is now.
  const int at = self->photoKeys_.indexOf(key);
  if (at < 0) co_return std::nullopt;
  const QString staged = media.stage(*self->biz_, *edited, QStringLiteral("product_photo"));
  if (staged.isEmpty()) co_return std::nullopt;
  self->photoKeys_[at] = staged;
  self->scheduleRender();
  co_return edited;
}

void ProductFormScreen::removePhoto(int index) {
  if (index < 0 || index >= photoKeys_.size()) return;
  photoKeys_.removeAt(index);
  scheduleRender();
}

void ProductFormScreen::makeMainPhoto(int index) {
  if (index <= 0 || index >= photoKeys_.size()) return;
  photoKeys_.move(index, 0);
  scheduleRender();
}

QCoro::Task<> ProductFormScreen::openPhotoGallery(int index) {
  QPointer<ProductFormScreen> self(this);
  if (index < 0 || index >= photoKeys_.size()) co_return;
  // The gallery keeps its own list in step with these; its positions are ours.
  GalleryCallbacks callbacks;
  callbacks.onDelete = [self](int i) {
    if (self) self->removePhoto(i);
  };
  callbacks.onMakeMain = [self](int i) {
    if (self) self->makeMainPhoto(i);
  };
  callbacks.onAddMore = [self]() -> QCoro::Task<> {
    if (!self) co_return;
    auto picking = self->pickPhotos();
    co_await picking;
  };
  callbacks.onReplace = [self](int i) -> QCoro::Task<std::optional<QByteArray>> {
    if (!self) co_return std::nullopt;
    auto replacing = self->replacePhoto(i);
    co_return co_await replacing;
  };
  auto showing = showImageGallery(this, photoKeys_, index, std::move(callbacks));
  co_await showing;
}

void ProductFormScreen::renderPhotos() {
  const bool canPick = container_ && db() && container_->read(mediaStageSeamProvider).bound() && biz_;
  const QString sig = photoKeys_.join(u'|') + QString::number(canPick) + sky().accent.name();
  if (sig == photosSig_) return;
  photosSig_ = sig;
  for (QWidget* w : photoRow_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != addPhotoBtn_) {
      w->hide();
      w->deleteLater();
    }
  QList<QWidget*> items;
  for (int i = 0; i < photoKeys_.size(); ++i) {
    auto* thumb = new PhotoThumb(
        *container_, photoKeys_[i], i == 0, 72,
        [this, i] { spawn(openPhotoGallery(i), this, QStringLiteral("photo gallery")); }, [this, i] { removePhoto(i); }, photoRow_);
    thumb->setObjectName(QStringLiteral("pfPhoto_") + QString::number(i));
    thumb->removeButton()->setObjectName(QStringLiteral("pfPhotoRemove_") + QString::number(i));
    items << thumb;
  }
  // Without photos the add box is the larger one, with its plus badge and its hint.
  const bool empty = photoKeys_.isEmpty();
  addPhotoBtn_->setFixedSize(empty ? QSize(96, 96) : QSize(72, 72));
  addPhotoBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), empty ? 30 : 24, sky().accent, devicePixelRatioF())));
  addPhotoBtn_->setIconSize(empty ? QSize(30, 30) : QSize(24, 24));
  addPhotoBadge_->setVisible(empty);
  addPhotoBadge_->move(96 - 24 - 4, 96 - 24 - 4);
  addPhotoBadge_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/add"), 16, sky().onBrand, devicePixelRatioF()));
  addPhotoBadge_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(sky().accent.name()));
  photosHint_->setVisible(canPick && empty);
  // Without staging no photo can be added: the kept ones still show.
  if (canPick) items << addPhotoBtn_;
  addPhotoBtn_->setVisible(canPick);
  static_cast<PhotoFlow*>(photoRow_)->setItems(items);
  photosDrop_->updateGeometry();
}

QWidget* ProductFormScreen::photoExtraRow(int i) {
  const ProdExtra& f = extras_[i];
  const QString n = QString::number(i);
  return photoFieldRow(
      container_, extrasBox_, QStringLiteral("pfExtraPhoto_") + n, QStringLiteral("pfExtraPhotoThumb_") + n,
      QStringLiteral("pfExtraRemove_") + n, f.label, f.hasValue() ? f.value : QString(),
      [this, i] { spawn(openExtraPhoto(i), this, QStringLiteral("photo field")); },
      [this, i] { spawn(removeExtra(i), this, QStringLiteral("remove field")); });
}

QCoro::Task<> ProductFormScreen::openExtraPhoto(int index) {
  QPointer<ProductFormScreen> self(this);
  if (index < 0 || index >= extras_.size() || !extras_[index].isPhoto()) co_return;
  if (!extras_[index].hasValue()) {
    auto picking = pickExtraPhoto(index);
    co_await picking;
    co_return;
  }
  const QString key = extras_[index].value;
  // The field may have moved or gone while the preview was open: each action looks first.
  const auto stillThere = [self, index, key] { return self && index < self->extras_.size() && self->extras_[index].value == key; };
  const auto onChange = [self, index, stillThere] {
    if (stillThere()) spawn(self->pickExtraPhoto(index), self, QStringLiteral("photo field change"));
  };
  const auto onDelete = [self, index, key, stillThere] {
    if (!stillThere()) return;
    self->extras_[index].value.clear();
    self->extraPhotoBytes_.remove(key);
    self->scheduleRender();
  };
  const std::optional<QByteArray> bytes =
      extraPhotoBytes_.contains(key) ? std::optional<QByteArray>(extraPhotoBytes_.value(key)) : std::nullopt;
  // A placeholder of an older upload is no object key to fetch.
  const std::optional<QString> objectKey = key.startsWith(QStringLiteral("local://")) ? std::nullopt : std::optional<QString>(key);
  auto showing = showImagePreview(this, bytes, objectKey, onChange, onDelete);
  co_await showing;
}

QCoro::Task<> ProductFormScreen::pickExtraPhoto(int index) {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || !biz_ || biz_->isEmpty()) co_return;
  if (index < 0 || index >= extras_.size() || !extras_[index].isPhoto()) co_return;
  const ProdExtra field = extras_[index];
  const PartyImageSeam& seam = container_->read(partyImageSeamProvider);
  if (!seam.pick) co_return;
  auto picking = seam.pick(this, *biz_, QStringLiteral("product_photo"));
  const std::optional<PartyImagePick> picked = co_await picking;
  if (!self || !picked || picked->key.isEmpty()) co_return;
  if (index >= self->extras_.size() || self->extras_[index].label != field.label || !self->extras_[index].isPhoto()) co_return;
  self->extras_[index].value = picked->key;
  if (!picked->bytes.isEmpty()) self->extraPhotoBytes_.insert(picked->key, picked->bytes);
  self->scheduleRender();
}

void ProductFormScreen::renderExtras() {
  QString sig;
  for (const ProdExtra& f : extras_)
    sig += f.label + u'|' + f.type + u'|' + f.defId.value_or(QString()) + u'|' + (f.isPhoto() ? f.value : QString()) + u'\n';
  if (sig == extrasSig_ && extraEdits_.size() == extras_.size()) return;
  syncExtraValues();
  extrasSig_ = sig;
  auto* l = extrasBox_->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  extraEdits_.clear();
  for (int i = 0; i < extras_.size(); ++i) {
    const ProdExtra& f = extras_[i];
    if (f.isPhoto()) {
      extraEdits_ << nullptr;
      l->addWidget(photoExtraRow(i));
      continue;
    }
    auto* row = new QWidget(extrasBox_);
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* cap = pfCaption(row);
    cap->setText(f.label);
    head->addWidget(cap, 1);
    auto* remove = new QPushButton(row);
    remove->setObjectName(QStringLiteral("pfExtraRemove_") + QString::number(i));
    remove->setProperty("qirvaneButton", QStringLiteral("text"));
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted)));
    remove->setFixedSize(32, 32);
    connect(remove, &QPushButton::clicked, this, [this, i] { spawn(removeExtra(i), this, QStringLiteral("remove field")); });
    head->addWidget(remove);
    v->addLayout(head);
    if (f.type == u"text") {
      // A text field takes two to five lines, as the description does.
      auto* note = new ProductNoteBox(row);
      note->setObjectName(QStringLiteral("pfExtra_") + QString::number(i));
      note->setText(f.value);
      note->setLeadingIcon(IconRegistry::pixmap(QStringLiteral("outlined/label"), 16, sky().accent, devicePixelRatioF()));
      v->addWidget(note);
      extraEdits_ << note;
    } else {
      auto* edit = new QLineEdit(row);
      edit->setObjectName(QStringLiteral("pfExtra_") + QString::number(i));
      edit->setMinimumHeight(44);
      edit->setText(f.value);
      edit->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/label"), 20, sky().accent)), QLineEdit::LeadingPosition)
          ->setObjectName(QStringLiteral("pfIcon"));
      if (f.type == u"number") edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      v->addWidget(edit);
      extraEdits_ << edit;
    }
    l->addWidget(row);
  }
}

void ProductFormScreen::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  title_->setContent(labelContent(isEdit() ? s[Txt::editProduct] : s[Txt::addProduct], fontPx(19, 800), t.ink));
  const bool allowed = perm(isEdit() ? QStringLiteral("edit_product") : QStringLiteral("add_product"));
  locked_->setVisible(!allowed || !loaded_);
  locked_->setText(!allowed ? QStringLiteral("You don't have access to this") : QString());
  form_->setVisible(allowed && loaded_);
  if (!allowed || !loaded_) return;

  findChild<QLabel*>(QStringLiteral("cap_pfName"))->setText(s[Txt::productName]);
  {
    // With the unit section on, the rates say what they are per: Sale rate (per kg).
    const QString unitWord = unit_->text().trimmed().isEmpty() ? QStringLiteral("piece") : unit_->text().trimmed();
    const QString per = sectionOn(QStringLiteral("unit")) ? QStringLiteral(" (per ") + unitWord + QLatin1Char(')') : QString();
    const QString sale = pfText("saleRate", "");
    findChild<QLabel*>(QStringLiteral("cap_pfSaleRate"))->setText((sale.isEmpty() ? s[Txt::price] : sale) + per);
    findChild<QLabel*>(QStringLiteral("cap_pfBuyRate"))->setText(pfText("buyRateDefault", "Buy rate") + per);
    buyBox_->setVisible(perm(QStringLiteral("view_buy_rate")));
    // The currency after the typed amount.
    for (QLineEdit* rate : {saleRate_, buyRate_}) {
      auto* suffix = rate->findChild<QLabel*>(QStringLiteral("pfCurrency"));
      if (!suffix) {
        auto* row = new QHBoxLayout(rate);
        row->setContentsMargins(0, 0, 12, 0);
        row->addStretch(1);
        suffix = new QLabel(rate);
        suffix->setObjectName(QStringLiteral("pfCurrency"));
        suffix->setFont(fontPx(13, 600));
        row->addWidget(suffix);
      }
      suffix->setText(currency_);
      QPalette cp = suffix->palette();
      cp.setColor(QPalette::WindowText, sky().muted);
      suffix->setPalette(cp);
      rate->setTextMargins(0, 0, suffix->sizeHint().width() + 12, 0);
    }
  }
  findChild<QLabel*>(QStringLiteral("pfHead_core"))->setText(pfText("formBasics", "Basics"));
  findChild<QLabel*>(QStringLiteral("pfHead_stock"))->setText(pfText("formStock", "Stock"));
  findChild<QLabel*>(QStringLiteral("pfHead_showcase"))->setText(pfText("formShowcaseCard", "Showcase"));
  for (const char* id : {"pfHead_core", "pfHead_stock", "pfHead_showcase"}) {
    auto* head = findChild<QLabel*>(QString::fromLatin1(id));
    QPalette hp = head->palette();
    hp.setColor(QPalette::WindowText, sky().muted);
    head->setPalette(hp);
    head->setContentsMargins(0, 6, 0, 0);
  }
  findChild<QLabel*>(QStringLiteral("cap_pfUnit"))->setText(pfText("unitTile", "Unit"));
  unit_->setPlaceholderText(s[Txt::piece]);
  findChild<QLabel*>(QStringLiteral("cap_pfAlert"))->setText(pfText("stockAlertAt", "Stock alert at"));
  findChild<QLabel*>(QStringLiteral("cap_pfDescription"))->setText(s[Txt::description]);
  description_->setPlaceholderText(s[Txt::addNote]);
  description_->setLeadingIcon(IconRegistry::pixmap(QStringLiteral("outlined/description"), 16, t.accent, devicePixelRatioF()));
  findChild<QLabel*>(QStringLiteral("cap_pfProductNo"))->setText(pfText("itemCode", "Unique item code"));
  findChild<QLabel*>(QStringLiteral("cap_pfFolder"))->setText(pfText("formFolderKeep", "Keep in folder"));
  {
    const auto folders = formFolders();
    const db::ProductFolder* current = nullptr;
    for (const auto& f : folders)
      if (folderId_ && f.id() == *folderId_) current = &f;
    const QPixmap icon = current ? IconRegistry::pixmap(folderIconOf(current->icon()), 20, folderLook(sky(), *current).first, devicePixelRatioF())
                                 : IconRegistry::pixmap(QStringLiteral("outlined/folder"), 20, sky().accent, devicePixelRatioF());
    folderBtn_->setIcon(QIcon(icon));
    folderBtn_->setText(folderBoxText());
    folderBtn_->setEnabled(biz_.has_value());
  }
  {
    const QString barcode = pfText("barcodeOptional", "");
    findChild<QLabel*>(QStringLiteral("cap_pfBarcode"))->setText(barcode.isEmpty() ? QStringLiteral("Barcode") : barcode);
  }
  findChild<QLabel*>(QStringLiteral("cap_pfMore"))->setText(pfText("formMore", "More info"));
  makeNoBtn_->setText(pfText("pnoGenerate", "Make a number"));
  const ProductHooks hooks = container_ ? container_->read(productHooksProvider) : ProductHooks{};
  // Scanning and making codes belong to the scanning area: hidden until it is there.
  scanBtn_->setVisible(bool(hooks.scanBarcode));
  scanBtn_->setText(QStringLiteral("Scan barcode"));
  makeBarcodeBtn_->setVisible(bool(hooks.generateUniqueEan13) && biz_.has_value());
  makeBarcodeBtn_->setText(pfText("bcGenerate", "Make a barcode"));
  addFieldBtn_->setText(QStringLiteral("+ ") + s[Txt::addField]);
  renderExtras();
  findChild<QLabel*>(QStringLiteral("cap_pfPhotos"))->setText(pfText("formPhotos", "Photos"));
  // No heading over the photos when they lead the form.
  QString firstOn = layout_.isEmpty() ? QString() : layout_.first().id;
  for (const LayoutEntry& e : layout_)
    if (e.on) {
      firstOn = e.id;
      break;
    }
  findChild<QLabel*>(QStringLiteral("cap_pfPhotos"))->setVisible(firstOn != u"photos");
  photosHint_->setText(pfText("photosAddHint", "Add photos — you can add more than one"));
  {
    QPalette hp = photosHint_->palette();
    hp.setColor(QPalette::WindowText, sky().muted);
    photosHint_->setPalette(hp);
  }
  renderPhotos();
  showcaseTitle_->setText(s[Txt::prShowToCustomers]);
  showcaseSub_->setText(s[Txt::customersCanSeeProduct]);
  {
    QPalette sp = showcaseSub_->palette();
    sp.setColor(QPalette::WindowText, sky().muted);
    showcaseSub_->setPalette(sp);
    showcaseMark_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/storefront"), 22, sky().accent, devicePixelRatioF()));
  }
  customizeBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/tune"), 22, sky().ink)));
  customizeBtn_->setToolTip(pfText("formCustomize", "Customize this page"));
  customizeBtn_->setEnabled(biz_.has_value());
  nameErrorLabel_->setText(nameError_);
  nameErrorLabel_->setVisible(!nameError_.isEmpty());
  QPalette ep = nameErrorLabel_->palette();
  ep.setColor(QPalette::WindowText, money().negative);
  nameErrorLabel_->setPalette(ep);

  // The sections in the layout's order; the buying rate only for those who may see it.
  // The low-stock alert rides with the stock section of an edit and with the basics
  // of a new product.
  for (QWidget* w : std::as_const(sections_)) {
    body_->removeWidget(w);
    w->hide();
  }
  for (const LayoutEntry& e : layout_) {
    QWidget* w = sections_.value(e.id);
    // A new product has no stock section; "kharid" and the other empty ids draw nothing.
    if (e.id == u"stock" && !isEdit()) continue;
    // A new product's variations are offered only to those who may edit products.
    if (e.id == u"variations" && !isEdit() && !perm(QStringLiteral("edit_product"))) continue;
    if (!w || !e.on) continue;
    body_->addWidget(w);
    w->show();
  }
  saveBtn_->setText(isEdit() ? s[Txt::save] : s[Txt::addProduct]);
  saveBtn_->setEnabled(!saving_);
  // Sections shown, hidden or grown above: lay the column out now, so no box is
  // squeezed to its old height until the next resize.
  if (auto* area = qobject_cast<QScrollArea*>(form_); area && area->widget() && area->widget()->layout()) {
    for (QWidget* w : std::as_const(sections_))
      if (w->layout()) w->layout()->activate();
    area->widget()->layout()->activate();
    area->widget()->adjustSize();
  }
}

void registerProductFormScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductFormScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   ProductFormArgs a;
                   a.id = match.args.optStr(QStringLiteral("id"));
                   a.folderId = match.args.optStr(QStringLiteral("folderId"));
                   a.copyOf = match.args.optStr(QStringLiteral("copyOf"));
                   a.barcode = match.args.optStr(QStringLiteral("barcode"));
                   return guardedProductForm(new ProductFormScreen(c, a), parent);
                 });
}

bool ProductFormScreen::hasUnsavedInput() const {
  if (isEdit() || savedId_) return false;
  auto typed = [](const QLineEdit* e) { return e && !e->text().trimmed().isEmpty(); };
  if (typed(name_) || typed(saleRate_) || typed(buyRate_)) return true;
  const QString prefilled = args_.barcode.value_or(QString()).trimmed();
  if (barcode_ && barcode_->text().trimmed() != prefilled) return true;
  if (!photoKeys_.isEmpty()) return true;
  if (variations_ && container_) {
    const auto staged = container_->read(productHooksProvider).hasStagedVariations;
    if (staged && staged(variations_)) return true;
  }
  for (int i = 0; i < extras_.size(); ++i) {
    if (extras_[i].hasValue()) return true;
    if (!extras_[i].isPhoto() && !pfBoxText(extraEdits_.value(i)).trimmed().isEmpty()) return true;
  }
  return productNo_ && productNo_->text().trimmed() != suggestedNo_.value_or(QString()).trimmed();
}

QWidget* guardedProductForm(ProductFormScreen* form, QWidget* parent) {
  const Strings& s = currentStrings();
  QPointer<ProductFormScreen> f(form);
  auto* guard = new DiscardGuard(
      !form->isEdit(), [f] { return f && f->hasUnsavedInput(); }, form, s[Txt::discardQ], s[Txt::loseWhatEntered],
      s[Txt::discard], s[Txt::cancel], parent);
  guard->setObjectName(QStringLiteral("ProductFormGuard"));
  return guard;
}

}  // namespace qirvane

namespace qirvane {

QList<db::ProductFolder> ProductFormScreen::formFolders() const {
  if (!container_ || !biz_) return {};
  return container_->read(productFoldersProvider(*biz_)).value().valueOr({});
}

QString ProductFormScreen::folderBoxText() const {
  for (const auto& f : formFolders())
    if (folderId_ && f.id() == *folderId_) return f.name();
  if (!categoryCleared_ && product_ && product_->category() && !product_->category()->trimmed().isEmpty()) return *product_->category();
  return pfText("folderNone", "No folder");
}

QCoro::Task<> ProductFormScreen::pickFolder() {
  QPointer<ProductFormScreen> self(this);
  if (!container_ || !biz_ || biz_->isEmpty()) co_return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.pickFolder) co_return;
  const QList<db::ProductFolder> folders = formFolders();
  const QHash<QString, qint64> counts =
      container_->read(productFolderCountsProvider(*biz_)).value().valueOr({});
  auto picking = hooks.pickFolder(this, folders, counts, folderId_, QString());
  const std::optional<PickedFolder> picked = co_await picking;
  if (!self || !picked) co_return;
  if (!*picked && folderId_) categoryCleared_ = true;
  folderId_ = *picked;
  scheduleRender();
}

QCoro::Task<> ProductFormScreen::pickUnit() {
  QPointer<ProductFormScreen> self(this);
  auto picking = showUnitSheet(this, unit_->text().trimmed(), currentStrings());
  const std::optional<QString> unit = co_await picking;
  if (!self || !unit) co_return;
  unit_->setText(*unit);
  scheduleRender();
}

}  // namespace qirvane
