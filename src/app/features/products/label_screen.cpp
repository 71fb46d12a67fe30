/*
 * Lets the user pick products, counts and a sticker format, shows a live preview and turns the
 * choice into a PDF to print or share. rows_ holds the lines and spec_ the settings; a control
 * changes a copy of spec_ and hands it to save(), which stores it before the page adopts it.
 * render() refreshes the page except for the row widgets, which rebuildRows() makes anew when the
 * list, the counts as a whole or the currency change. go() builds the PDF and makeCodes() gives
 * barcodes to rows without one, and busy_ keeps these two from overlapping. showLabelSheet() opens
 * the screen and waits until it is closed.
 */
#include "features/products/label_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_present.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/stock/label_barcodes.h"
#include "core/stock/label_pdf.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "features/common/kit/control_support.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "db/tables/businesses.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// The screen does not know how products are chosen; it calls the picker found here. render() hides
// the add button while that picker has no pick function.
const Provider<LabelItemPicker> labelItemPickerProvider{QStringLiteral("labelItemPickerProvider"),
                                                        [](Ref&) { return std::make_shared<LabelItemPicker>(); }};

namespace {

// Reads currentStrings() on each call, so the texts set in render() follow the language of that
// moment.
QString lt(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

constexpr int kLabelPageWidth = 720;

// Leaves the chip without text and colours; the colours come from styleChip() with each render, as
// they depend on the theme and on the choice.
QPushButton* chip(QWidget* parent, const QString& name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setCheckable(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Qt flips a checkable button on every click, even the chosen one. Setting the state from the
// settings here puts it right again, and since setChecked() does not emit clicked, no handler
// runs.
void styleChip(QPushButton* b, bool on) {
  const SkyTokens& t = sky();
  b->setChecked(on);
  b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 15px; padding: 5px 11px; background: %2; color: %3; "
                                  "font-weight: %4; }")
                       .arg(on ? t.brand.name() : t.line.name(), on ? t.selected.name() : t.card.name(), on ? t.brand.name() : t.ink.name(),
                            on ? QStringLiteral("700") : QStringLiteral("500")));
}

// Changes the palette role a label draws its text with and leaves the rest of its palette alone.
void tint(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

}  // namespace

// ---- Sticker preview -------------------------------------------------------------------

StickerPreview::StickerPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("labelPreview"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Takes over everything the next paint needs. The size is fixed anew because another preset can
// have other proportions, and update() is needed for the case that the size stays the same.
void StickerPreview::show(std::optional<LabelItem> item, LabelSpec spec, QString shop, QString currency, QString emptyText) {
  item_ = std::move(item);
  spec_ = std::move(spec);
  shop_ = std::move(shop);
  currency_ = std::move(currency);
  emptyText_ = std::move(emptyText);
  setFixedSize(sizeHint());
  update();
}

// The preview is always 218 px wide; just its height follows the sticker.
QSize StickerPreview::sizeHint() const { return QSize(218, heightForWidth(218)); }

int StickerPreview::heightForWidth(int w) const {
  const LabelPreset p = spec_.preset();
  // A 50 x 25 mm sticker gives 218 * 25 / 50 = 109 px. Very flat stickers stop at 40 px, and a
  // preset without a width falls back to half of w, which also avoids a division by zero.
  return p.widthMm > 0 ? std::max(40, int(std::lround(w * p.heightMm / p.widthMm))) : w / 2;
}

void StickerPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(r, 6, 6);
  // Without an item the empty sheet and the message are the whole picture; the code below reads
  // item_ freely.
  if (!item_) {
    p.setPen(kLabelGrey);
    p.setFont(walletFont(13, 500));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
    return;
  }
  const LabelPreset preset = spec_.preset();
  // Pixels per millimetre, from the tighter of the two directions: a 100 x 10 mm sticker is raised
  // to 40 px high, so the width gives 2.18 and the height 4, and 2.18 counts. The factor just
  // under 1 keeps the drawing a touch inside the widget.
  const double scale = std::min(width() / preset.widthMm, height() / preset.heightMm) * 0.998;
  const double inset = labelInsetMm(preset);
  // The usable area inside the margin, in millimetres. Positions below stay in millimetres until
  // px() converts them.
  const double W = preset.widthMm - 2 * inset, H = preset.heightMm - 2 * inset;
  const bool qr = spec_.symbology == LabelSymbology::qr;
  const LabelCodeKind kind = labelCodeKindFor(item_->code, qr);
  // Empty when the setting is off or the item has no digits, and the layout is asked for
  // accordingly.
  const QString digits = spec_.showDigits ? item_->digits.value_or(QString()).trimmed() : QString();
  // A part that is switched off goes in as an empty string. For the shop name render() has already
  // done this, so there is no check of showShop here.
  const LabelLayout l = labelLayoutFor(labelCodeModules(kind, item_->code), digits, spec_.showName ? item_->name.trimmed() : QString(),
                                       spec_.showRate ? formatPaisaAscii(item_->pricePaisa, currency_) : QString(), shop_.trimmed(), spec_,
                                       H, W);
  auto px = [scale](double mm) { return mm * scale; };
  // One line of text in its box: shrunk to fit, never enlarged.
  auto drawLine = [&](const LabelTextLine& line, const QRectF& box, bool centred, const QColor& color) {
    QFont f = walletFont(1, line.bold ? 800 : 500);
    // The size is set in pixels so that it follows the scale of the sticker and not the screen's
    // font resolution. It is held at 1 or more, since Qt does not accept a pixel size of 0.
    f.setPixelSize(std::max(1, int(std::lround(px(line.sizeMm)))));
    const QFontMetricsF fm(f);
    const double tw = fm.horizontalAdvance(line.text);
    p.save();
    p.setFont(f);
    p.setPen(color);
    // Text that is too wide is scaled down in both directions. For 200 px of text in a 100 px box
    // s is 0.5, so it is laid out 200 wide and in twice the box's height, then drawn at half size.
    // It fills the box exactly, hence no centring.
    if (tw > box.width() && tw > 0) {
      const double s = box.width() / tw;
      p.translate(box.left(), box.center().y());
      p.scale(s, s);
      p.drawText(QRectF(0, -box.height() / (2 * s), tw, box.height() / s), Qt::AlignLeft | Qt::AlignVCenter, line.text);
    } else {
      p.drawText(box, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, line.text);
    }
    p.restore();
  };
  auto drawCode = [&](const QRectF& box) {
    const QList<BarRect> bars = labelCodeBars(kind, item_->code);
    // With no bars for this code, or no room for them, the place stays blank and the rest of the
    // sticker is still drawn.
    if (bars.isEmpty() || box.width() <= 0 || box.height() <= 0) return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kLabelInk);
    // Bars are given in thousandths of the box: in a box 200 px wide, a bar at 250 with width 10
    // starts at 50 px and is 2 px wide.
    for (const BarRect& b : bars)
      p.drawRect(QRectF(box.left() + b.left * box.width() / 1000, box.top() + b.top * box.height() / 1000, b.width * box.width() / 1000,
                        b.height * box.height() / 1000));
    p.restore();
  };
  double linesH = 0;
  // Gaps count between lines only: three lines of 3 mm with a gap of 0.5 make 10 mm.
  for (int i = 0; i < l.lines.size(); ++i) linesH += l.lines[i].heightMm + (i > 0 ? l.lineGapMm : 0);
  auto drawText = [&](double x0, double y0) {
    // Centres the lines in the height kept for them; lines that need more start at the top instead
    // of above it.
    double y = y0 + std::max(0.0, (l.textHeightMm - linesH) / 2);
    for (int i = 0; i < l.lines.size(); ++i) {
      if (i > 0) y += l.lineGapMm;
      const LabelTextLine& line = l.lines[i];
      drawLine(line, QRectF(px(x0), px(y), px(l.textWidthMm), px(line.heightMm)), false, line.muted ? kLabelGrey : kLabelInk);
      y += line.heightMm;
    }
  };
  if (qr) {
    // A QR sticker has the text on the left and the code on the right, centred as one block. Text
    // 20, gap 1, code 18 and a quiet zone of 1 on both sides make 41 mm, so in 46 mm the block
    // starts 2.5 mm in.
    const double blockW = l.textWidthMm + l.gapMm + l.codeWidthMm + 2 * l.quietMm;
    const double x0 = inset + std::max(0.0, (W - blockW) / 2);
    drawText(x0, inset + (H - l.textHeightMm) / 2);
    // The code column is centred by its own height, apart from the text beside it; its quiet zones
    // and the digits count as part of it.
    const double codeColH = l.codeHeightMm + 2 * l.quietMm + (l.digitsLine ? l.digitsLine->heightMm : 0);
    const double cx = x0 + l.textWidthMm + l.gapMm;
    const double cy = inset + (H - codeColH) / 2;
    // Shifted by the quiet zone, so that the blank margin lies around the code and the digits come
    // below it.
    drawCode(QRectF(px(cx + l.quietMm), px(cy + l.quietMm), px(l.codeWidthMm), px(l.codeHeightMm)));
    if (l.digitsLine)
      drawLine(*l.digitsLine, QRectF(px(cx), px(cy + l.codeHeightMm + 2 * l.quietMm), px(l.codeWidthMm + 2 * l.quietMm), px(l.digitsLine->heightMm)),
               true, kLabelGrey);
  } else {
    // A bar sticker stacks text, code and digits in one column that is centred as a whole; the
    // text block and the code are then centred separately across the width.
    const double colH = l.textHeightMm + l.gapMm + l.codeHeightMm + (l.digitsLine ? l.digitsLine->heightMm : 0);
    const double y0 = inset + (H - colH) / 2;
    drawText(inset + std::max(0.0, (W - l.textWidthMm) / 2), y0);
    const double cx = inset + (W - l.codeWidthMm) / 2;
    const double cy = y0 + l.textHeightMm + l.gapMm;
    drawCode(QRectF(px(cx), px(cy), px(l.codeWidthMm), px(l.codeHeightMm)));
    if (l.digitsLine)
      drawLine(*l.digitsLine, QRectF(px(cx), px(cy + l.codeHeightMm), px(l.codeWidthMm), px(l.digitsLine->heightMm)), true, kLabelGrey);
  }
}

// ---- Screen ----------------------------------------------------------------------------

LabelsScreen::LabelsScreen(ProviderContainer& container, QList<LabelSheetItem> items, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("LabelsScreen"));
  // Each row starts with at least one label. The count is kept as text because it mirrors what
  // stands in the row's box, which can be empty for a moment while the user types.
  for (const LabelSheetItem& i : items) rows_.append(LabelRow{i.product, i.variant, QString::number(std::max(1, i.qty)), std::nullopt});
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  count_ = new QLabel(bar_);
  count_->setObjectName(QStringLiteral("labelCount"));
  bar_->actions()->addWidget(count_);
  lock_ = new QLabel(this);
  lock_->setObjectName(QStringLiteral("labelLock"));
  lock_->setAlignment(Qt::AlignCenter);
  lock_->setWordWrap(true);

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("labelBody"));
  body->setMaximumWidth(kLabelPageWidth);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 24);
  bl->setSpacing(10);
  // Headings are gathered in the order of these calls, and render() gives them their texts by
  // index. A heading added or moved here needs the same change in the list there.
  auto heading = [&](const char* name) {
    auto* h = new QLabel(body);
    h->setObjectName(QString::fromLatin1(name));
    headings_.append(h);
    bl->addSpacing(6);
    bl->addWidget(h);
    return h;
  };
  // The preview card.
  auto* card = new QWidget(body);
  card->setObjectName(QStringLiteral("labelPreviewCard"));
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(12, 14, 12, 12);
  cl->setSpacing(8);
  preview_ = new StickerPreview(card);
  // The size under the sticker: at most two centred lines, then an ellipsis.
  presetLabel_ = new AutoText(card);
  presetLabel_->setObjectName(QStringLiteral("labelPresetLabel"));
  cl->addWidget(preview_, 0, Qt::AlignHCenter);
  cl->addWidget(presetLabel_);
  bl->addWidget(card);

  heading("labelItemsHeading");
  // The rows have a box and layout of their own, so rebuildRows() can empty it without touching
  // the rest of the page.
  rowsBox_ = new QWidget(body);
  rowsLayout_ = new QVBoxLayout(rowsBox_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(6);
  bl->addWidget(rowsBox_);
  noItems_ = new QLabel(body);
  noItems_->setObjectName(QStringLiteral("labelNoItems"));
  noItems_->setAlignment(Qt::AlignCenter);
  noItems_->setMinimumHeight(56);
  bl->addWidget(noItems_);
  auto* setRow = new QHBoxLayout();
  setRow->setSpacing(6);
  setAll_ = new QLabel(body);
  setRow->addWidget(setAll_);
  // render() reads the number back from the chip's text to see whether it applies, so the text
  // must stay a plain number.
  for (const int n : {1, 5, 10, 25, 50}) {
    QPushButton* c = chip(body, QStringLiteral("labelQty-%1").arg(n));
    c->setText(QString::number(n));
    connect(c, &QPushButton::clicked, this, [this, n] { setAllCounts(n); });
    qtyChips_.append(c);
    setRow->addWidget(c);
  }
  setRow->addStretch(1);
  bl->addLayout(setRow);
  add_ = new QPushButton(body);
  add_->setObjectName(QStringLiteral("labelAddProduct"));
  bl->addWidget(add_, 0, Qt::AlignLeft);

  heading("labelPaperHeading");
  paper_ = new QPushButton(body);
  paper_->setObjectName(QStringLiteral("labelPaperPick"));
  bl->addWidget(paper_);
  heading("labelSizeHeading");
  size_ = new QPushButton(body);
  size_->setObjectName(QStringLiteral("labelSizePick"));
  bl->addWidget(size_);

  heading("labelCodeHeading");
  auto* symRow = new QHBoxLayout();
  symBar_ = chip(body, QStringLiteral("labelSymBar"));
  symQr_ = chip(body, QStringLiteral("labelSymQr"));
  symRow->addWidget(symBar_);
  symRow->addWidget(symQr_);
  symRow->addStretch(1);
  bl->addLayout(symRow);
  printsAs_ = new QLabel(body);
  printsAs_->setObjectName(QStringLiteral("labelPrintsAs"));
  bl->addWidget(printsAs_);
  auto* codeRow = new QHBoxLayout();
  noCodeNote_ = new QLabel(body);
  noCodeNote_->setObjectName(QStringLiteral("labelNoCodeNote"));
  noCodeNote_->setWordWrap(true);
  makeCodes_ = new QPushButton(body);
  makeCodes_->setObjectName(QStringLiteral("labelMakeCodes"));
  codeRow->addWidget(noCodeNote_, 1);
  codeRow->addWidget(makeCodes_);
  bl->addLayout(codeRow);
  warn_ = new QLabel(body);
  warn_->setObjectName(QStringLiteral("labelCodeWarn"));
  warn_->setWordWrap(true);
  bl->addWidget(warn_);

  heading("labelShowHeading");
  showShop_ = new QCheckBox(body);
  showName_ = new QCheckBox(body);
  showRate_ = new QCheckBox(body);
  showDigits_ = new QCheckBox(body);
  showShop_->setObjectName(QStringLiteral("labelShowShop"));
  showName_->setObjectName(QStringLiteral("labelShowName"));
  showRate_->setObjectName(QStringLiteral("labelShowRate"));
  showDigits_->setObjectName(QStringLiteral("labelShowDigits"));
  for (QCheckBox* c : {showShop_, showName_, showRate_, showDigits_}) bl->addWidget(c);
  note_ = new QLabel(body);
  note_->setObjectName(QStringLiteral("labelDeviceNote"));
  note_->setWordWrap(true);
  bl->addWidget(note_);
  bl->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("labelScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area owns the page from here on; its width follows the window up to
  // kLabelPageWidth.
  scroll->setWidget(centredBody(scroll, body));
  scroll_ = scroll;

  actionsBar_ = new QWidget(this);
  actionsBar_->setObjectName(QStringLiteral("labelActions"));
  auto* al = new QHBoxLayout(actionsBar_);
  al->setContentsMargins(16, 10, 16, 12);
  al->setSpacing(10);
  share_ = new QPushButton(actionsBar_);
  share_->setObjectName(QStringLiteral("labelShare"));
  print_ = new QPushButton(actionsBar_);
  print_->setObjectName(QStringLiteral("labelPrint"));
  al->addStretch(1);
  al->addWidget(share_);
  al->addWidget(print_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  // The lock message and the page take the same place; render() shows one or the other.
  layout->addWidget(lock_, 1);
  layout->addWidget(scroll, 1);
  layout->addWidget(actionsBar_);

  connect(add_, &QPushButton::clicked, this, [this] {
    spawn(
        [](QPointer<LabelsScreen> self) -> QCoro::Task<> {
          if (!self || !self->container_) co_return;
          const auto biz = self->business();
          const LabelItemPicker picker = self->container_->read(labelItemPickerProvider);
          if (!biz || !picker.pick) co_return;
          auto picking = picker.pick(self, *biz);
          const auto picked = co_await picking;
          // The screen may have been closed while the picker was open, and an empty result means
          // nothing was picked.
          if (self && picked) self->addPicked(*picked);
        }(this),
        this, QStringLiteral("labels: add a product"));
  });
  connect(paper_, &QPushButton::clicked, this, [this] {
    spawn(
        [](QPointer<LabelsScreen> self) -> QCoro::Task<> {
          QList<std::pair<QString, QString>> options;
          for (const LabelPage& p : labelPages()) options.append({p.key, p.label()});
          // The effective spec is used for the mark, so the ticked paper is the one that the page
          // shows and prints on.
          auto choosing = self->choose(lt("labelPaper", "Which paper?"), options, effectiveLabelSpec(self->spec_).page().key);
          const auto picked = co_await choosing;
          if (self && picked) self->choosePaper(*picked);
        }(this),
        this, QStringLiteral("labels: paper"));
  });
  connect(size_, &QPushButton::clicked, this, [this] {
    spawn(
        [](QPointer<LabelsScreen> self) -> QCoro::Task<> {
          const LabelSpec s = effectiveLabelSpec(self->spec_);
          const QString page = s.page().key;
          QList<std::pair<QString, QString>> options;
          // Offers just the sizes of the paper in use, with labels resolved for that paper.
          for (const LabelSize& z : labelSizesForPage(page)) options.append({z.key, resolveLabelPreset(page, z.key).label});
          auto choosing = self->choose(lt("labelSizeQ", "Sticker size"), options, s.preset().key);
          const auto picked = co_await choosing;
          if (self && picked) self->chooseSize(*picked);
        }(this),
        this, QStringLiteral("labels: size"));
  });
  connect(symBar_, &QPushButton::clicked, this, [this] { setSymbology(LabelSymbology::bar); });
  connect(symQr_, &QPushButton::clicked, this, [this] { setSymbology(LabelSymbology::qr); });
  connect(makeCodes_, &QPushButton::clicked, this, [this] { spawn(makeCodes(), this, QStringLiteral("labels: make barcodes")); });
  connect(share_, &QPushButton::clicked, this, [this] { spawn(go(false), this, QStringLiteral("labels: share")); });
  connect(print_, &QPushButton::clicked, this, [this] { spawn(go(true), this, QStringLiteral("labels: print")); });
  // One handler serves four boxes through a pointer to the field. It listens to clicked and not to
  // toggled, because render() sets the boxes itself and would otherwise store the settings again.
  auto toggle = [this](QCheckBox* box, bool LabelSpec::*field) {
    connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
      LabelSpec next = spec_;
      next.*field = on;
      save(next);
    });
  };
  toggle(showShop_, &LabelSpec::showShop);
  toggle(showName_, &LabelSpec::showName);
  toggle(showRate_, &LabelSpec::showRate);
  toggle(showDigits_, &LabelSpec::showDigits);
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { scheduleRender(); });
  // The shop's row: its name and currency changed elsewhere show on the rows' prices and
  // the sticker at once.
  container.listen(activeBusinessProvider, this, [this](auto&) {
    // The rows are made anew only when the currency really changed, as a rebuild takes the focus
    // out of a count box. The sticker gets its new name and currency from the render.
    if (container_ && currency() != rowsCurrency_) rebuildRows();
    scheduleRender();
  });
  // The right is watched: taken while the page is open, it locks at once; given, it opens.
  container.listen(hasPermProvider(QStringLiteral("edit_product")), this, [this](bool&) { scheduleRender(); });
  // Must come before the first render is of use, since render() does not create rows; it also
  // notes the currency that the listener above compares with.
  rebuildRows();
  // The stored label settings are read after the first frame.
  QMetaObject::invokeMethod(this, [this] { restore(); }, Qt::QueuedConnection);
  scheduleRender();
}

// An empty id counts as no business, so callers need to test just one case.
std::optional<QString> LabelsScreen::business() const {
  if (!container_) return std::nullopt;
  const auto b = container_->read(activeBusinessIdProvider).value();
  return b && !b->isEmpty() ? b : std::nullopt;
}

// Needs both a business and the right to edit products. render() locks the page by it and
// makeCodes() asks it again before writing.
bool LabelsScreen::allowed() const {
  return container_ && business() && container_->read(hasPermProvider(QStringLiteral("edit_product")));
}

// Reads the row from the database on each call, so a render after a change of the business picks
// up the new name.
QString LabelsScreen::shopName() const {
  const auto biz = business();
  if (!biz) return {};
  const auto row = query::queryOne<db::BusinessesTable>(container_->read(dbProvider).connection(),
                                                       QStringLiteral("SELECT * FROM businesses WHERE id = ?"), *biz);
  return row ? row->name() : QString();
}

// Falls back to PKR without a business, without its row and with an empty currency, so prices can
// be formatted in each case.
QString LabelsScreen::currency() const {
  const auto biz = business();
  if (!biz) return QStringLiteral("PKR");
  const auto row = query::queryOne<db::BusinessesTable>(container_->read(dbProvider).connection(),
                                                       QStringLiteral("SELECT * FROM businesses WHERE id = ?"), *biz);
  return row && !row->currency().isEmpty() ? row->currency() : QStringLiteral("PKR");
}

// Settings are kept under a key made from the business id. loaded_ is set even without a business,
// since it stands for the attempt being over.
void LabelsScreen::restore() {
  if (!container_) return;
  if (const auto biz = business()) spec_ = LabelSpec::decode(container_->read(dbProvider).getSetting(labelSpecKey(*biz)));
  loaded_ = true;
  scheduleRender();
}

// Takes a complete changed copy of the settings. It renders after a refusal too, which sets a
// clicked chip or box back to the value still in spec_.
void LabelsScreen::save(const LabelSpec& next) {
  // The page moves to the new paper once it is stored; refused, it stays where it was.
  const auto biz = business();
  // Without a business there is no key to store under, so the change holds for this page alone.
  // The order of the two tests matters, because the write uses *biz.
  if (!biz || runUserWrite(this, [&] { container_->read(dbProvider).setSetting(labelSpecKey(*biz), next.encode()); },
                          QStringLiteral("label paper")))
    spec_ = next;
  scheduleRender();
}

// Keeps the present sticker size if the new paper has it and takes the paper's first size
// otherwise, so that the stored pair fits together. A paper without sizes changes nothing.
void LabelsScreen::choosePaper(const QString& pageKey) {
  const QList<LabelSize> sizes = labelSizesForPage(pageKey);
  if (sizes.isEmpty()) return;
  LabelSpec next = spec_;
  next.pageKey = pageKey;
  const bool keeps = std::any_of(sizes.begin(), sizes.end(), [this](const LabelSize& s) { return s.key == spec_.presetKey; });
  next.presetKey = keeps ? spec_.presetKey : sizes.first().key;
  save(next);
}

void LabelsScreen::chooseSize(const QString& sizeKey) {
  LabelSpec next = spec_;
  // The sizes on offer were those of the effective paper, which can differ from the stored key;
  // storing both keeps the pair consistent.
  next.pageKey = effectiveLabelSpec(spec_).page().key;
  next.presetKey = sizeKey;
  save(next);
}

void LabelsScreen::setSymbology(LabelSymbology s) {
  LabelSpec next = spec_;
  next.symbology = s;
  save(next);
}

// The boxes get their text when they are built, so new counts need new rows; a render alone would
// leave the old numbers standing.
void LabelsScreen::setAllCounts(int n) {
  for (LabelRow& r : rows_) r.countText = QString::number(n);
  rebuildRows();
  scheduleRender();
}

void LabelsScreen::removeRow(int index) {
  if (index < 0 || index >= rows_.size()) return;
  rows_.removeAt(index);
  rebuildRows();
  scheduleRender();
}

void LabelsScreen::addPicked(const QList<LabelPickedLine>& lines) {
  for (const LabelPickedLine& l : lines) {
    // Picked quantities can be fractions or negative: 2.5 becomes 3 and -1 becomes 0.
    const int add = std::max(0, int(std::lround(l.qty)));
    LabelRow fresh{l.product, l.variant, QString::number(add), std::nullopt};
    // A product and variant already listed is not added twice; its count grows instead, so a row
    // of 3 and a pick of 2 make 5. The handlers in rebuildRows() find their row by key and rely on
    // this.
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const LabelRow& r) { return r.key() == fresh.key(); });
    if (it != rows_.end()) it->countText = QString::number(std::max(0, it->qty() + add));
    else rows_.append(fresh);
  }
  rebuildRows();
  scheduleRender();
}

// Throws away the row widgets and builds them from rows_. It must not run while the user types in
// a count box, since that box would be replaced.
void LabelsScreen::rebuildRows() {
  // takeAt() hands the layout item to the caller, so it is deleted here. The widget waits for
  // deleteLater(), because the call may come from the click of a button inside that very row.
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const SkyTokens& t = sky();
  const QString cur = currency();
  // Remembered so that the business listener can tell whether the prices shown are out of date.
  rowsCurrency_ = cur;
  for (int i = 0; i < rows_.size(); ++i) {
    const LabelRow& r = rows_[i];
    auto* line = new QWidget(rowsBox_);
    line->setObjectName(QStringLiteral("labelRow-") + r.key());
    auto* l = new QHBoxLayout(line);
    l->setContentsMargins(12, 6, 6, 6);
    l->setSpacing(10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    // The name on one line of the row's own width, a long one ending in an ellipsis.
    auto* name = new AutoText(controls::labelContent(r.name(), walletFont(15, 600), t.ink), line);
    name->setObjectName(QStringLiteral("labelRowName"));
    name->setToolTip(r.name());
    auto* price = new QLabel(formatPaisa(r.pricePaisa(), cur), line);
    price->setFont(walletFont(13, 400));
    tint(price, t.muted);
    texts->addWidget(name);
    texts->addWidget(price);
    l->addLayout(texts, 1);
    auto* count = new QLineEdit(r.countText, line);
    count->setObjectName(QStringLiteral("labelQtyBox-") + r.key());
    count->setPlaceholderText(QStringLiteral("1"));
    // Digits only, so no sign or fraction can be typed, while an empty box stays possible.
    count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), count));
    count->setFixedWidth(70);
    count->setAlignment(Qt::AlignCenter);
    // The handlers hold the key and not the index, as indexes shift when a row above is removed.
    const QString key = r.key();
    // Keeps the text as typed and asks for a render, which updates title, preview and chips but
    // leaves this box and its cursor alone. The signal is connected after the box got its text, so
    // building a row does not set it off.
    connect(count, &QLineEdit::textChanged, this, [this, key](const QString& text) {
      for (LabelRow& row : rows_)
        if (row.key() == key) row.countText = text;
      scheduleRender();
    });
    l->addWidget(count);
    auto* remove = new QToolButton(line);
    remove->setObjectName(QStringLiteral("labelRemove-") + r.key());
    remove->setToolTip(lt("labelRemove", "Remove"));
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, key] {
      for (int k = 0; k < rows_.size(); ++k)
        if (rows_[k].key() == key) {
          removeRow(k);
          // Stops at once, because removeRow() has changed rows_ and replaced the widgets.
          return;
        }
    });
    l->addWidget(remove);
    line->setAttribute(Qt::WA_StyledBackground, true);
    // In a style sheet a colon after a name begins a state such as hover. Colons therefore become
    // underscores, both in this selector and in the object name set below, which have to match.
    line->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(line->objectName().replace(QLatin1Char(':'), QLatin1Char('_')), t.card.name(), t.line.name()));
    line->setObjectName(line->objectName().replace(QLatin1Char(':'), QLatin1Char('_')));
    rowsLayout_->addWidget(line);
  }
}

QString LabelsScreen::countTitle() const {
  return labelCountTitle(rows_, effectiveLabelSpec(spec_), lt("labelUnit", "labels"), lt("labelSheets", "sheets"));
}

// Shows the options in a sheet and gives back the key of the chosen one. The result is empty if
// the sheet is closed without a choice or the screen is gone by then.
QCoro::Task<std::optional<QString>> LabelsScreen::choose(QString title, QList<std::pair<QString, QString>> options, QString current) {
  QPointer<LabelsScreen> self(this);
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  // The builder captures copies, so it does not depend on this function's parameters when the
  // sheet calls it.
  SheetBuilder builder = [title, options, current]() -> QWidget* {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("labelPicker"));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(16, 12, 16, 16);
        auto* h = new QLabel(title, w);
        h->setFont(walletFont(17, 700));
        l->addWidget(h);
        auto* list = new QWidget;
        auto* ll = new QVBoxLayout(list);
        ll->setContentsMargins(0, 0, 0, 0);
        ll->setSpacing(2);
        const SkyTokens& t = sky();
        for (const auto& [key, label] : options) {
          auto* b = new QPushButton(key == current ? QStringLiteral("✓  ") + label : label, list);
          b->setObjectName(QStringLiteral("labelOpt-") + key);
          b->setFlat(true);
          b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 9px 8px; color: %1; font-weight: %2; }")
                               .arg(key == current ? t.brand.name() : t.ink.name(), key == current ? QStringLiteral("700") : QStringLiteral("400")));
          // Closes the sheet with the key as its result, which the co_await below receives. The
          // key is copied by name because it comes from a structured binding of the loop.
          QObject::connect(b, &QPushButton::clicked, b, [b, k = key] {
            if (NavStack* nav = NavStack::of(b)) nav->pop(QVariant(k));
          });
          ll->addWidget(b);
        }
        auto* scroll = new QScrollArea(w);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        l->addWidget(scroll, 1);
        return w;
      };
  auto sheet = showAppSheet(this, builder, o);
  const NavResult r = co_await sheet;
  if (!self || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

// Gives saved barcodes to the rows that lack one. The work itself has no co_await, so it runs in
// one go and rows_ cannot change between collecting the rows and filling in the codes.
QCoro::Task<> LabelsScreen::makeCodes() {
  const auto biz = business();
  if (!biz || busy_ || !container_ || !allowed()) co_return;
  QString actor = currentActorId();
  if (actor.isEmpty()) actor = QStringLiteral("offline");
  busy_ = true;
  // Rendered at once, because a scheduled render could come only after the work, when busy_ is
  // false again.
  renderNow();
  // Two lists in step: if rows 0 and 2 have no barcode, indexes is {0, 2} and targets has two
  // entries, so the second code goes to row 2.
  QList<int> indexes;
  QList<LabelCodeTarget> targets;
  for (int i = 0; i < rows_.size(); ++i) {
    if (rows_[i].savedBarcode()) continue;
    indexes.append(i);
    targets.append(LabelCodeTarget{rows_[i].product.id(), rows_[i].variant ? std::optional<QString>(rows_[i].variant->id()) : std::nullopt});
  }
  const LabelCodeOutcome out = makeLabelBarcodes(container_->read(dbProvider), *biz, actor, targets);
  // An entry without a code leaves its row as it was, and the row stays among those counted as
  // missing.
  for (int k = 0; k < out.codes.size(); ++k)
    if (out.codes[k]) rows_[indexes[k]].madeBarcode = out.codes[k];
  busy_ = false;
  // With nothing made and nothing found the settings stay untouched and an error is shown.
  if (out.made + out.found == 0) {
    showSnack(this, lt("labelFailed", "Could not make the labels"), SnackOptions{std::nullopt, true, {}});
    scheduleRender();
    co_return;
  }
  // Switches the labels to the saved barcodes, now that there are some, and stores this like any
  // other setting.
  LabelSpec next = spec_;
  next.source = LabelCodeSource::saved;
  save(next);
  // Codes that were merely found need no sync, as nothing new was written; the message counts the
  // new ones.
  if (out.made > 0) {
    showSnack(this, lt("labelCodesMade", "Barcodes saved") + QStringLiteral(" (") + QString::number(out.made) + QLatin1Char(')'));
    requestSync(*container_, this);
  }
}

// Builds the PDF for the current rows, then prints it or hands it on for sharing. Spec and runs
// are taken before the first wait, so later changes on the page do not reach a PDF under way.
QCoro::Task<> LabelsScreen::go(bool print) {
  QPointer<LabelsScreen> self(this);
  const LabelSpec spec = effectiveLabelSpec(spec_);
  const QList<LabelRun> runs = labelRunsOf(rows_, spec);
  // Counts of zero in each row leave no runs, and a second click during a run ends here.
  if (runs.isEmpty() || busy_) co_return;
  busy_ = true;
  scheduleRender();
  const QString cur = currency();
  const QString shop = spec.showShop ? shopName() : QString();
  try {
    // The task works on copies of its inputs and does not refer to the screen.
    std::function<QCoro::Task<LabelPdfResult>()> build = [cur, runs, shop, spec] { return buildLabelPdfBytes(cur, runs, shop, spec); };
    auto building = runWithProgress<LabelPdfResult>(this, build, lt("labelTitle", "Price labels"), false);
    const LabelPdfResult r = co_await building;
    // If the page was closed meanwhile, nothing is printed or shared; busy_ went with the screen.
    if (!self) co_return;
    if (print) {
      auto printing = Printing().printPdf(r.bytes, r.fileName);
      co_await printing;
    } else {
      pdf::PresentContext ctx;
      ctx.strings = &currentStrings();
      // Presenting can outlast the screen, so each callback holds a guarded pointer and the
      // presenter can ask whether the page still exists.
      ctx.mounted = [self] { return !self.isNull(); };
      ctx.snack = [self](const QString& text) {
        if (self) showSnack(self, text);
      };
      ctx.choose = [self](const QString& fileName) -> QCoro::Task<pdf::DocChoice> {
        return docReadyDialog(self, fileName, currentStrings());
      };
      auto presenting = pdf::presentPdf(ctx, r.bytes, r.fileName);
      co_await presenting;
    }
  } catch (const std::exception&) {
    if (self) showSnack(self, lt("labelFailed", "Could not make the labels"), SnackOptions{std::nullopt, true, {}});
  }
  if (!self) co_return;
  busy_ = false;
  scheduleRender();
}

// Sets every text, colour and state again on each run, which is how changes of theme, language and
// settings arrive. Rows are the exception and are left to rebuildRows().
void LabelsScreen::render() {
  if (!container_) return;
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(lt("labelTitle", "Price labels"));
  const bool ok = allowed();
  lock_->setVisible(!ok);
  scroll_->setVisible(ok);
  actionsBar_->setVisible(ok);
  count_->setVisible(ok);
  // A locked page shows just the message, and the return keeps the shop's data from being read for
  // it.
  if (!ok) {
    lock_->setText(QStringLiteral("🔒\n") + lt("noAccessProducts", "You do not have access to products"));
    lock_->setFont(walletFont(15, 500));
    tint(lock_, t.muted);
    return;
  }
  // What is shown comes from the effective spec, while changes are made to spec_ itself.
  const LabelSpec spec = effectiveLabelSpec(spec_);
  const QString shop = shopName();
  const QString cur = currency();
  count_->setText(countTitle());
  count_->setFont(walletFont(13, 600));
  tint(count_, t.muted);

  // The first row stands for all of them in the preview; an empty list gives the message instead.
  preview_->show(rows_.isEmpty() ? std::nullopt : std::optional<LabelItem>(rows_.first().itemFor(spec)), spec,
                 spec.showShop ? shop : QString(), cur, lt("labelNoItems", "Nothing chosen yet"));
  AutoTextContent presetLook = controls::labelContent(spec.preset().label, walletFont(13, 500), t.muted, 2);
  presetLook.align = Qt::AlignHCenter;
  presetLabel_->setContent(presetLook);
  // The selector names this one widget, so the border does not spread to the sticker and label
  // inside.
  findChild<QWidget*>(QStringLiteral("labelPreviewCard"))->setStyleSheet(
      QStringLiteral("QWidget#labelPreviewCard { background: %1; border: 1px solid %2; border-radius: 14px; }").arg(t.card.name(), t.line.name()));
  findChild<QWidget*>(QStringLiteral("labelPreviewCard"))->setAttribute(Qt::WA_StyledBackground, true);

  const QStringList heads{lt("labelItems", "What to print"), lt("labelPaper", "Which paper?"), lt("labelSizeQ", "Sticker size"),
                          lt("labelCode", "Which code?"), lt("labelShow", "What to show")};
  // Pairs headings and texts by position; value() gives an empty string if the lists ever differ
  // in length.
  for (int i = 0; i < headings_.size(); ++i) {
    headings_[i]->setText(heads.value(i));
    headings_[i]->setFont(walletFont(15, 700));
    tint(headings_[i], t.ink);
  }
  noItems_->setVisible(rows_.isEmpty());
  noItems_->setText(lt("labelNoItems", "Nothing chosen yet"));
  tint(noItems_, t.muted);
  setAll_->setText(lt("labelSetAll", "Set all to"));
  tint(setAll_, t.muted);
  for (QPushButton* c : qtyChips_) {
    const int n = c->text().toInt();
    // A chip lights up if each row has its number. The test for an empty list is needed, as all_of
    // is true for no rows and would light every chip.
    const bool on = !rows_.isEmpty() && std::all_of(rows_.begin(), rows_.end(), [n](const LabelRow& r) { return r.qty() == n; });
    styleChip(c, on);
  }
  add_->setText(lt("labelAdd", "Add a product"));
  add_->setVisible(bool(container_->read(labelItemPickerProvider).pick));
  paper_->setText(spec.page().label());
  size_->setText(spec.preset().label);
  for (QPushButton* b : {paper_, size_})
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border: 1px solid %1; border-radius: 12px; "
                                    "background: %2; color: %3; }")
                         .arg(t.line.name(), t.card.name(), t.ink.name()));
  symBar_->setText(lt("labelBar", "Bar lines"));
  symQr_->setText(lt("labelQr", "QR"));
  styleChip(symBar_, spec.symbology == LabelSymbology::bar);
  styleChip(symQr_, spec.symbology == LabelSymbology::qr);

  // Works out which kinds of code the rows will print as and whether they can be read at this
  // size; the notes below depend on it.
  const LabelCodeFacts facts = labelCodeFactsOf(rows_, spec, spec.showShop ? shop : QString(), cur);
  QStringList kinds;
  for (LabelCodeKind k : facts.kinds) kinds << labelCodeKindTitle(k);
  printsAs_->setVisible(!kinds.isEmpty());
  printsAs_->setText(lt("labelPrintsAs", "Prints as") + QLatin1Char(' ') + kinds.join(QStringLiteral(" · ")));
  tint(printsAs_, t.muted);
  // Decides both visibility and wording: 0 hides the note and button, 1 uses the singular texts
  // and 3 gives "3 items have no barcode".
  const int missing = int(std::count_if(rows_.begin(), rows_.end(), [](const LabelRow& r) { return !r.savedBarcode(); }));
  noCodeNote_->setVisible(missing > 0);
  makeCodes_->setVisible(missing > 0);
  noCodeNote_->setText(missing == 1 ? lt("labelNoBarcodeOne", "This item has no barcode")
                                    : fill(lt("labelNoBarcodeN", "{n} items have no barcode"), {{QStringLiteral("{n}"), QString::number(missing)}}));
  tint(noCodeNote_, t.ink);
  makeCodes_->setText(missing == 1 ? lt("labelMakeCode", "Make barcode") : lt("labelMakeCodes", "Make barcodes"));
  makeCodes_->setEnabled(!busy_);
  warn_->setVisible(facts.tooSmall);
  // The text for items without a barcode comes first, since for them the advice is the QR code and
  // not a bigger sticker.
  warn_->setText(facts.tooSmallNoCode ? lt("labelNoCodeWarn", "Print the QR — bar lines will not scan without a barcode.")
                                      : lt("labelTinyCode", "Too small to scan on this sticker — pick a bigger sticker size."));
  warn_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 8px 10px; }")
                           .arg(QColor(0xB4, 0x53, 0x09).name(), QColor(0xFE, 0xF3, 0xC7).name()));

  showShop_->setText(lt("labelShopName", "Shop name"));
  showName_->setText(lt("labelProductName", "Product name"));
  showRate_->setText(lt("labelRate", "Selling rate"));
  showDigits_->setText(lt("labelDigits", "Numbers under the code"));
  // Shows the stored state again, also after a refused change. setChecked() does not emit clicked,
  // so save() is not called from here.
  showShop_->setChecked(spec.showShop);
  showName_->setChecked(spec.showName);
  showRate_->setChecked(spec.showRate);
  showDigits_->setChecked(spec.showDigits);
  for (QCheckBox* c : {showShop_, showName_, showRate_, showDigits_}) {
    QPalette p = c->palette();
    p.setColor(QPalette::WindowText, t.ink);
    c->setPalette(p);
  }
  note_->setText(lt("viewSettingsSub", "These settings are for this phone only."));
  tint(note_, t.muted);

  // At least one label must result, so rows that all stand at 0 disable both buttons. loaded_
  // keeps a PDF from being made with the default settings before the stored ones are read.
  const bool any = labelTotalCount(labelRunsOf(rows_, spec)) >= 1;
  share_->setText(lt("labelShare", "Share PDF"));
  print_->setText(lt("labelPrint", "Print"));
  share_->setEnabled(any && !busy_ && loaded_);
  print_->setEnabled(any && !busy_ && loaded_);
}

// ---- Doors -----------------------------------------------------------------------------

QCoro::Task<> showLabelSheet(QWidget* context, QList<LabelSheetItem> items) {
  // Does nothing without a context, a container or a navigation stack. The checks come before the
  // screen is created, so no screen is left without an owner.
  ProviderContainer* c = context ? providerContainerOf(context) : nullptr;
  // The router's main view is preferred; the stack around the context is used if there is none.
  NavStack* root = AppRouter::instance().view();
  if (!root && context) root = NavStack::of(context);
  if (!c || !root) co_return;
  auto slot = root->pushPage(new LabelsScreen(*c, std::move(items)), QStringLiteral("LabelsScreen"));
  auto waiting = awaitNavResult(slot);
  // Returns to the caller when the page has been closed, so a caller can wait for it.
  co_await waiting;
}

// One label for each product and no variant; the counts can be changed on the screen.
QCoro::Task<> showLabelSheetForProducts(QWidget* context, QList<db::Product> products) {
  QList<LabelSheetItem> items;
  for (const db::Product& p : products) items.append(LabelSheetItem{p, 1, std::nullopt});
  auto showing = showLabelSheet(context, std::move(items));
  co_await showing;
}

}  // namespace qirvane
