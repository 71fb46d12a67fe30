/*
 * Lets the user narrow a product's variants by option chips and typed text, then answers with the
 * one tapped. A pure logic object holds the variants, picks and search; the sheet feeds it from a
 * database watch, the search field and the chips, and each such change goes through refresh(),
 * which redraws chips and rows from that state. A tapped row stores the choice, hands it to the
 * onChosen callback and pops the sheet, in that order, because the waiting coroutine reads the
 * stored copy after the sheet has closed.
 */
#include "features/common/stock/variant_picker.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/variant_matrix.h"
#include "core/repos/variant_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/picker_basis.h"
#include "core/prefs/user_prefs.h"
#include "core/prefs/account_notifiers.h"

namespace qirvane {

using controls::drawText;
using controls::fontPx;

namespace {
// The strings are looked up on each call, so text asked for while painting follows the language in
// force then; labels filled in build() keep what they were given.
QString vpText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }
}  // namespace

// ---- what is shown -----------------------------------------------------------------

void VariantPickerLogic::setVariants(QList<db::ProductVariant> variants) {
  // Axes and options are rebuilt from nothing on each call. Kinds and values keep the order in
  // which they are first met, so the order of the variants decides the order of the chips.
  variants_ = std::move(variants);
  axes_.clear();
  options_.clear();
  for (const auto& v : variants_) {
    // The reference stays valid through the inner loop because nothing else is inserted into
    // options_ until the next variant.
    QHash<QString, QString>& mine = options_[v.id()];
    for (const auto& [kind, value] : decodeVariantOptions(v.optionsJson())) {
      mine.insert(kind, value);
      const QString& kindName = kind;
      auto axis = std::find_if(axes_.begin(), axes_.end(), [&](const Axis& a) { return a.kind == kindName; });
      if (axis == axes_.end()) {
        axes_.append({kind, {}});
        axis = axes_.end() - 1;
      }
      if (!axis->values.contains(value)) axis->values << value;
    }
  }
  // Must come after the axes are rebuilt, since a pick is judged against them. A pick left on a
  // vanished value would match no variant, and there would be no chip left to undo it.
  dropStalePicks();
}

void VariantPickerLogic::dropStalePicks() {
  picked_.erase(std::remove_if(picked_.begin(), picked_.end(),
                               [this](const std::pair<QString, QString>& p) {
                                 const auto axis = std::find_if(axes_.begin(), axes_.end(), [&](const Axis& a) { return a.kind == p.first; });
                                 return axis == axes_.end() || !axis->values.contains(p.second);
                               }),
                picked_.end());
}

std::optional<QString> VariantPickerLogic::pick(const QString& kind) const {
  for (const auto& [k, v] : picked_)
    if (k == kind) return v;
  return std::nullopt;
}

// Changes at most one entry and returns at once, which keeps one pick per kind and makes the
// removal inside the loop harmless. With Red picked, tapping Blue leaves Blue; tapping Blue again
// leaves no colour pick.
void VariantPickerLogic::tapChip(const QString& kind, const QString& value) {
  for (qsizetype i = 0; i < picked_.size(); ++i)
    if (picked_[i].first == kind) {
      if (picked_[i].second == value) picked_.removeAt(i);
      else picked_[i].second = value;
      return;
    }
  picked_.append({kind, value});
}

// Picks of different kinds must all hold together. A variant that lacks a picked kind fails, as
// does one with another value. With no picks every variant passes.
bool VariantPickerLogic::matchesPicked(const db::ProductVariant& v, const QString& ignoreKind) const {
  const QHash<QString, QString> mine = options_.value(v.id());
  for (const auto& [kind, value] : picked_) {
    // An empty ignoreKind means that no pick is skipped.
    if (!ignoreKind.isEmpty() && kind == ignoreKind) continue;
    const auto it = mine.constFind(kind);
    if (it == mine.cend() || *it != value) return false;
  }
  return true;
}

// Keeps the order of variants_. The picks and the search must both hold; the search ignores case
// and looks for the text anywhere in the name or the barcode, a missing barcode counting as empty.
QList<db::ProductVariant> VariantPickerLogic::shown() const {
  QList<db::ProductVariant> out;
  const QString q = search_.toLower();
  for (const auto& v : variants_) {
    if (!matchesPicked(v)) continue;
    if (!q.isEmpty() && !v.name().toLower().contains(q) && !v.barcode().value_or(QString()).toLower().contains(q)) continue;
    out << v;
  }
  return out;
}

// The chip's own kind is left out of the match so that the other values of that kind still show
// what a switch would give. Say Red/S has 3, Red/M 5 and Blue/S 2, with S picked: Red shows 3,
// Blue 2, and M still shows 5. The contains() test keeps a variant without the kind from counting
// towards an empty value. The search text plays no part here.
double VariantPickerLogic::chipStock(const QString& kind, const QString& value) const {
  double sum = 0;
  for (const auto& v : variants_)
    if (options_.value(v.id()).value(kind) == value && options_.value(v.id()).contains(kind) && matchesPicked(v, kind))
      sum += v.stockCached();
  return sum;
}

// ---- painted rows ----------------------------------------------------------------------

class VariantPickList : public QWidget {
 public:
  // One painted row, with its text already formatted. `out` puts the sub line in the warning
  // colour; `note` adds a third line and makes the row taller.
  struct Row {
    QString id;
    QString name;
    QString line;
    bool out = false;
    bool note = false;
  };
  VariantPickList(std::function<void(const QString&)> tap, QWidget* parent) : QWidget(parent), tap_(std::move(tap)) {
    setObjectName(QStringLiteral("variantPickList"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // Stacks the rows from the top and remembers where each starts, for painting and hit testing
  // alike. Heights of 62, 78 and 62 give tops 0, 62 and 140 and a fixed height of 206, with 4 px
  // spare at the bottom.
  void setRows(QList<Row> rows) {
    rows_ = std::move(rows);
    tops_.clear();
    int y = 0;
    for (const auto& r : rows_) {
      tops_ << y;
      y += heightOf(r);
    }
    setFixedHeight(y + 4);
    update();
  }
  const QList<Row>& rows() const { return rows_; }
  // Built on value(), so an index out of range gives a plain 62 px box at the top instead of a
  // failed access.
  QRect rowRect(int i) const { return QRect(0, tops_.value(i), width(), heightOf(rows_.value(i))); }

 protected:
  // The row's one source of height: setRows(), painting, hit testing and rowRect() must agree on
  // it.
  static int heightOf(const Row& r) { return r.note ? 78 : 62; }
  void paintEvent(QPaintEvent* e) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
    for (int i = 0; i < rows_.size(); ++i) {
      const Row& r = rows_[i];
      const QRect box(0, tops_[i], width(), heightOf(r));
      // Rows outside the area to be repainted are skipped, which keeps scrolling through a long
      // list cheap.
      if (!box.intersects(e->rect())) continue;
      const QRectF tile(rtl ? box.right() - 16 - 40 : box.left() + 16, box.top() + 11, 40, 40);
      QPainterPath tp;
      tp.addRoundedRect(tile, 10, 10);
      p.fillPath(tp, t.fill);
      IconRegistry::paint(&p, tile, QStringLiteral("outlined/category"), 22, t.muted);
      // Room for the margin, the tile and the gap, 68 px in all. At a width of 428 the text runs
      // from 68 to 412 left to right, and from 16 to 360 right to left, where the tile sits on the
      // other side.
      const qreal x0 = 16 + 40 + 12;
      const QRectF text = rtl ? QRectF(box.left() + 16, box.top(), box.width() - x0 - 16, box.height())
                              : QRectF(box.left() + x0, box.top(), box.width() - x0 - 16, box.height());
      drawText(&p, QRectF(text.left(), box.top() + 10, text.width(), 20), r.name, fontPx(14.5, 600), t.ink, 1, side);
      drawText(&p, QRectF(text.left(), box.top() + 32, text.width(), 18), r.line, fontPx(12.5, r.out ? 600 : 500),
               r.out ? controls::withAlpha(t.warn, 0.85) : t.muted, 1, side);
      if (r.note)
        drawText(&p, QRectF(text.left(), box.top() + 52, text.width(), 18), vpText("typeOutNote", "This one is finished. You can still choose it."),
                 fontPx(12), t.muted, 1, side);
      p.setPen(QPen(controls::withAlpha(t.line, 0.6), 0.7));
      p.drawLine(QPointF(text.left(), box.bottom() + 0.5), QPointF(box.right() - 16, box.bottom() + 0.5));
    }
  }
  // Each row owns its top edge but not its bottom one, so a release on a boundary picks the lower
  // row alone. The spare pixels under the last row pick nothing.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    for (int i = 0; i < rows_.size(); ++i)
      if (e->position().y() >= tops_[i] && e->position().y() < tops_[i] + heightOf(rows_[i])) return tap_(rows_[i].id);
  }

 private:
  std::function<void(const QString&)> tap_;
  QList<Row> rows_;
  QList<int> tops_;
};

// ---- the sheet ---------------------------------------------------------------------

VariantPicker::VariantPicker(ProviderContainer& container, db::Product product, bool outNote, QString title, QWidget* parent)
    : QWidget(parent), container_(&container), product_(std::move(product)), outNote_(outNote), title_(std::move(title)) {
  // build() has to run before the keys are set up, because they need the search field and the list
  // it creates.
  setObjectName(QStringLiteral("variantPickerBody"));
  // Read once, when the sheet is made. Without a loaded list of businesses, a match or a currency
  // on it, the default of the field stays.
  for (const auto& b : container.read(businessesProvider).value().valueOr({}))
    if (b.id() == product_.businessId() && !b.currency().isEmpty()) currency_ = b.currency();
  build();
  // The types listed are painted by one widget: the keys walk its rows.
  ListSheetKeys::Painted painted;
  painted.canvas = list_;
  painted.count = [this] { return int(list_->rows().size()); };
  painted.place = [this](int row) { return list_->rowRect(row).adjusted(4, 2, -4, -2); };
  // The row number is checked again when it is used, since the list may have become shorter. A key
  // pick then takes the same path as a tap.
  keys_ = new ListSheetKeys(this, search_, painted, [this](int row) {
    const auto& rows = list_->rows();
    if (row < rows.size()) tapRow(rows[row].id);
  });
  AppDb* db = nullptr;
  // If the database cannot be read the sheet still opens, without a watch; setVariants() can then
  // supply the rows.
  try {
    db = &container.read(dbProvider);
  } catch (...) {
  }
  if (db) {
    // The watch reads through its repository: the repository lives with the sheet.
    repo_ = std::make_unique<VariantRepo>(*db);
    watch_ = repo_->watchVariants(product_.id());
    watch_->listen(this, [this](const QList<db::ProductVariant>& rows) {
      logic_.setVariants(rows);
      refresh();
    });
  }
  // Draws the first state even if no rows have arrived: the clear button is hidden and the empty
  // text shows.
  refresh();
}

// Defined here because the header only declares VariantRepo, and the unique_ptr needs the full
// type to delete it. Members go in reverse order, so the picker lets go of watch_ before repo_.
VariantPicker::~VariantPicker() = default;

// Asks for the height of the content within limits set by the screen. With 800 px available the
// cap is 688 - 48 = 640; chips of 100 and a list of 252 ask for 522 and get it, while a list of
// 624 would ask for 894 and get 640. The cap is kept at 240 or more because std::clamp needs its
// lower bound not to exceed the upper.
QSize VariantPicker::sizeHint() const {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int screenH = screen ? screen->availableGeometry().height() : 800;
  const int cap = std::max(240, int(screenH * 0.86) - 48);
  const int wanted = 170 + (axesBox_ ? axesBox_->sizeHint().height() : 0) + (list_ ? list_->height() : 0);
  return {460, std::clamp(wanted, 240, cap)};
}

void VariantPicker::build() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 8, 16, 12);
  col->setSpacing(6);
  titleLabel_ = new QLabel(title_.isEmpty() ? vpText("typePick", "Choose the type") : title_, this);
  titleLabel_->setObjectName(QStringLiteral("variantPickTitle"));
  titleLabel_->setFont(fontPx(16.5, 700));
  col->addWidget(titleLabel_);
  productName_ = new QLabel(product_.name(), this);
  productName_->setObjectName(QStringLiteral("variantPickProduct"));
  productName_->setFont(fontPx(13));
  new ElideLabelText(productName_, product_.name());
  col->addWidget(productName_);

  auto* sb = new QHBoxLayout;
  sb->setSpacing(4);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("variantPickSearch"));
  search_->setPlaceholderText(vpText("typeSearchHint", "Search types\u2026"));
  search_->setMinimumHeight(42);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  sb->addWidget(search_, 1);
  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("variantPickClear"));
  clear_->setAutoRaise(true);
  clear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted)));
  // Clearing the field fires textChanged, so the filter and the rows follow without further code.
  connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });
  sb->addWidget(clear_);
  col->addLayout(sb);
  // The one way search text reaches the logic, for typing, the clear button and setSearch() alike.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    logic_.setSearchText(text);
    refresh();
  });

  // Chips, empty text and rows scroll together, while the title and the search field stay in place
  // above them.
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll_);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(0, 4, 0, 0);
  bl->setSpacing(6);
  axesBox_ = new QWidget(body);
  axesLayout_ = new QVBoxLayout(axesBox_);
  axesLayout_->setContentsMargins(0, 0, 0, 0);
  axesLayout_->setSpacing(6);
  bl->addWidget(axesBox_);
  empty_ = new QLabel(vpText("typeNoMatch", "No type found"), body);
  empty_->setObjectName(QStringLiteral("variantPickEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(80);
  bl->addWidget(empty_);
  list_ = new VariantPickList([this](const QString& id) { tapRow(id); }, body);
  bl->addWidget(list_);
  bl->addStretch(1);
  scroll_->setWidget(body);
  auto* pull = new SheetPullToClose(scroll_);
  // Pops without a value, which showVariantPicker() reads as a dismissal.
  connect(pull, &SheetPullToClose::closeRequested, this, [this] {
    if (NavStack* nav = NavStack::of(this)) nav->pop();
  });
  col->addWidget(scroll_, 1);
}

void VariantPicker::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // list_ is the last widget build() creates that refresh() needs, so testing it keeps an early
  // palette event from reaching null widgets.
  if (e->type() == QEvent::PaletteChange && list_) {
    // The signature covers values, figures and picks but not colours. Without clearing it
    // renderAxes() would return early and the out-of-stock chips would keep the old colours in
    // their rich text.
    axesSig_.clear();
    refresh();
  }
}

// Zero and negative stock both read as finished.
QString VariantPicker::chipFigure(const QString& kind, const QString& value) const {
  const double stock = logic_.chipStock(kind, value);
  return stock <= 0 ? vpText("typeOut", "Finished") : formatQty(stock);
}

void VariantPicker::renderAxes() {
  // Rebuilt only when what the chips show changes.
  QString sig;
  // Joins each kind, value, figure and pick mark, with control characters as separators. Sizes S
  // (5, picked) and M (none) give "Size", then "S=5*", then "M=Finished " in English.
  for (const auto& a : logic_.axes()) {
    sig += a.kind + u'\x1f';
    for (const auto& v : a.values) sig += v + u'=' + chipFigure(a.kind, v) + (logic_.pick(a.kind) == v ? u'*' : u' ') + u'\x1e';
  }
  if (sig == axesSig_) return;
  axesSig_ = sig;
  while (QLayoutItem* item = axesLayout_->takeAt(0)) {
    // Deletion is deferred because a tap on a chip leads here while that chip is still emitting
    // clicked; deleting it on the spot would destroy the sender in the middle of its signal.
    if (QWidget* w = item->widget()) w->deleteLater();
    // takeAt() hands the layout item to the caller, so it is freed here, separately from its
    // widget. The spacing item at the end has no widget.
    delete item;
  }
  const SkyTokens& t = sky();
  for (const auto& a : logic_.axes()) {
    auto* label = new QLabel(a.kind, axesBox_);
    label->setFont(fontPx(12.5, 700));
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, t.muted);
    label->setPalette(lp);
    axesLayout_->addWidget(label);
    auto* flow = new ChipFlow(axesBox_);
    for (const QString& value : a.values) {
      const bool picked = logic_.pick(a.kind) == value;
      const double stock = logic_.chipStock(a.kind, value);
      auto* chip = new QPushButton(value + QStringLiteral("  ") + chipFigure(a.kind, value), flow);
      chip->setObjectName(QStringLiteral("variantChip_") + a.kind + u'_' + value);
      chip->setProperty("qirvaneButton", picked ? QStringLiteral("filled") : QStringLiteral("outlined"));
      chip->setCursor(Qt::PointingHandCursor);
      // A picked chip keeps its plain filled look even when its stock is gone; the figure still
      // says so.
      if (!picked && stock <= 0) {
        // Out of stock: the value muted and the figure ("Finished") in the warning colour.
        const QString figure = chipFigure(a.kind, value);
        // A button's text has a single colour, so a label laid over it draws the two parts. The
        // accessible name keeps the words for screen readers.
        chip->setText(QString());
        chip->setAccessibleName(value + QStringLiteral("  ") + figure);
        auto* face = new QLabel(chip);
        face->setObjectName(QStringLiteral("variantChipFace"));
        face->setTextFormat(Qt::RichText);
        // Without this the label would take the mouse events and the chip would not be clickable.
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Value and figure are escaped because the label reads HTML: a value such as "<S>" would
        // otherwise be taken for a tag.
        face->setText(QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;&nbsp;<span style=\"color:%3\">%4</span>")
                          .arg(t.muted.name(), value.toHtmlEscaped(), t.warn.name(), figure.toHtmlEscaped()));
        auto* fl = new QHBoxLayout(chip);
        fl->setContentsMargins(14, 0, 14, 0);
        fl->addWidget(face, 0, Qt::AlignCenter);
        // The button works out its size from its own text, now empty, so the width comes from the
        // label plus the two 14 px side margins.
        chip->setMinimumWidth(face->sizeHint().width() + 28);
      }
      // The handler keeps its own copies of kind and value, as the axes they come from are rebuilt
      // when new variants arrive.
      const QString kind = a.kind;
      connect(chip, &QPushButton::clicked, this, [this, kind, value] { tapChip(kind, value); });
      flow->add(chip);
    }
    axesLayout_->addWidget(flow);
  }
  if (!logic_.axes().isEmpty()) axesLayout_->addSpacing(6);
}

// Brings every changing part in line with the logic, chips first and then rows. It may be called
// at any time after build(), and a repeat with nothing changed leaves the chips as they are.
void VariantPicker::refresh() {
  // Goes by the raw text, not the trimmed search: typed spaces alone filter nothing but can still
  // be cleared.
  clear_->setVisible(!search_->text().isEmpty());
  QPalette pp = productName_->palette();
  pp.setColor(QPalette::WindowText, sky().muted);
  productName_->setPalette(pp);
  empty_->setPalette(pp);
  renderAxes();
  QList<VariantPickList::Row> rows;
  for (const auto& v : logic_.shown()) {
    VariantPickList::Row r;
    r.id = v.id();
    r.name = v.name();
    // A variant without a price of its own shows the product's price.
    r.line = formatPaisa(v.pricePaisa().value_or(product_.pricePaisa()), currency_) + QStringLiteral(" \u00B7 ") +
             formatQty(v.stockCached()) + u' ' + product_.unit();
    r.out = v.stockCached() <= 0;
    r.note = r.out && outNote_;
    rows << r;
  }
  // Taken before the rows are replaced, to tell a new set or order of rows from new figures on the
  // same ones. If just a stock figure changes, the keys are redrawn and not told that the rows
  // changed.
  const QStringList before = rowIds();
  list_->setRows(rows);
  if (keys_ && rowIds() != before) keys_->rowsChanged();
  else if (keys_) keys_->redraw();
  empty_->setVisible(rows.isEmpty());
  // The size hint depends on the heights of the chips and the list, so the layout must ask for it
  // again.
  updateGeometry();
}

QStringList VariantPicker::rowIds() const {
  QStringList ids;
  for (const auto& r : list_->rows()) ids << r.id;
  return ids;
}

QString VariantPicker::rowLine(const QString& variantId) const {
  for (const auto& r : list_->rows())
    if (r.id == variantId) return r.line;
  return {};
}

bool VariantPicker::rowHasOutNote(const QString& variantId) const {
  for (const auto& r : list_->rows())
    if (r.id == variantId) return r.note;
  return false;
}

// Answers from the rows, so it holds even while the sheet is not on screen.
bool VariantPicker::showsEmptyText() const { return list_->rows().isEmpty(); }
void VariantPicker::setSearch(const QString& text) { search_->setText(text); }

void VariantPicker::tapChip(const QString& kind, const QString& value) {
  logic_.tapChip(kind, value);
  refresh();
}

void VariantPicker::setVariants(QList<db::ProductVariant> variants) {
  logic_.setVariants(std::move(variants));
  refresh();
}

// The first tap wins: once a choice is stored, further taps and key picks do nothing. An id that
// is not among the variants is ignored and the sheet stays open.
void VariantPicker::tapRow(const QString& variantId) {
  if (choice_) return;
  for (const auto& v : logic_.variants())
    if (v.id() == variantId) {
      choice_ = v;
      // Runs before the pop, which carries just the id; the full variant travels through this
      // callback.
      if (onChosen) onChosen(v);
      if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(variantId));
      return;
    }
}

QCoro::Task<std::optional<db::ProductVariant>> showVariantPicker(QWidget* context, ProviderContainer& container,
                                                                 db::Product product, bool outNote, QString title) {
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  // The chosen row is kept here: the sheet is gone by the time the answer is read.
  auto chosen = std::make_shared<std::optional<db::ProductVariant>>();
  QPointer<ProviderContainer> c = &container;
  // Taken before the sheet opens, so that stands() can judge after the wait whether the starting
  // point still holds.
  const PickerBasis basis(context, container);
  auto sheet = showAppSheet(
      context,
      [c, product, outNote, title, chosen]() -> QWidget* {
        // The container is held weakly, as it may be gone by the time the sheet is built; an empty
        // widget then takes the picker's place.
        if (!c) return new QWidget;
        auto* picker = new VariantPicker(*c, product, outNote, title);
        picker->onChosen = [chosen](const db::ProductVariant& v) { *chosen = v; };
        return picker;
      },
      options);
  const NavResult r = co_await sheet;
  // The page, the boot or the shop gone meanwhile: the type of a product left behind is no answer.
  if (r.cancelled || !r.value || !basis.stands()) co_return std::nullopt;
  co_return *chosen;
}

// Uses the defaults of showVariantPicker(): the note on finished variants is on and the title is
// the standard one.
QCoro::Task<std::optional<db::ProductVariant>> showVariantPickerFor(QWidget* context, db::Product product) {
  ProviderContainer* c = providerContainerOf(context);
  if (!c) co_return std::nullopt;
  co_return co_await showVariantPicker(context, *c, std::move(product));
}

}  // namespace qirvane
