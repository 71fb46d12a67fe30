/*
 * Builds and runs the form that edits one product's lines on a bill: quantities, rates, condition,
 * status, stock alert and extra fields. The constructor makes the fixed widgets once and hooks up
 * stored data, rights and language; changes then call scheduleRender(), and render() brings the
 * widgets in line with the members. Costly parts are compared by a signature string first, so an
 * unchanged part is not rebuilt under the user's hands. placeSections() has to run before the
 * condition and status are drawn, because it decides whether they share one wrap.
 * openStockInItem() shows the page and waits, and done() writes the form's values into the filled
 * lines and pops the page with them as the result.
 */
#include "features/stock/stock_in_item_screen.h"
#include "features/stock/stock_in_item_kit.h"
#include "features/stock/stock_in_item_logic.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <tuple>
#include <algorithm>
#include "core/repos/variant_matrix.h"
#include "core/repos/variant_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/util/log.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/variant_providers.h"
#include "features/common/stock/variant_sheets.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/common/stock/variation_stage.h"
#include "features/common/stock/stock_sheet_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPalette>
#include <QDialog>
#include <QIcon>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

#include "core/auth/permission_providers.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/product_detail_logic.h"
#include "core/nav/app_router.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/prefs/account_notifiers.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/util/async.h"
#include "features/common/money/dialog_run.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using namespace siikit;

// args_.lines must not be empty, as first() is read here and throughout the form;
// openStockInItem() checks this before it creates the page. product_ is read from args_ after the
// move into it, and members are initialised in the order of their declaration, so args_ has to
// stay declared before product_ in the class.
StockInItemScreen::StockInItemScreen(ProviderContainer& container, StockInItemArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)), product_(args_.lines.first()->product) {
  setObjectName(QStringLiteral("StockInItemScreen"));
  paintCanvas(this);
  handedIn_ = args_.lines;
  lines_ = StockInItemLines(args_.lines);
  stage_ = new VariationStage(this);
  // The shared rate: the first line without a rate of its own (the first line when all have one).
  StockInLinePtr rateFrom = args_.lines.first();
  for (const auto& l : args_.lines)
    if (!l->ownRate) {
      rateFrom = l;
      break;
    }
  const StockInLinePtr& first = args_.lines.first();
  // Condition, status and shelf choice are shared by the whole form and start from the first line.
  // Blank text falls back to "new" and "received". done() writes the three back onto all filled
  // lines, so lines that came in with different values leave with the same ones.
  condition_ = first->condition.isEmpty() ? QStringLiteral("new") : first->condition;
  status_ = first->status.isEmpty() ? QStringLiteral("received") : first->status;
  toShelf_ = first->toShelf;
  saleBasePaisa_ = product_.pricePaisa();
  // A return overrides whatever status the line carried, since its status section is not shown and
  // the user could not change it.
  if (args_.isReturn) {
    status_ = QStringLiteral("received");
    toShelf_ = true;
  }
  statuses_ = parseStockInStatuses(container.read(userPrefsProvider).get(stockInStatusesKey(args_.businessId)));
  // statusOnShelf_ holds what the chosen status means for stock, while toShelf_ holds what will be
  // done. They differ once the user turns on the switch for a status that does not go into stock:
  // statusOnShelf_ stays false and toShelf_ is true. A status missing from the stored list has no
  // meaning to look up, so the line's own shelf choice stands in.
  const auto listed = stockInStatusFor(statuses_, status_);
  statusOnShelf_ = listed ? listed->intoStock : toShelf_;

  bar_ = new WalletAppBar(this);
  QToolButton* customize = bar_->addAction(QStringLiteral("siiCustomize"), QStringLiteral("round/tune"),
                                           iiText("formCustomize", "Customize this page"));
  wordings_ << [customize] { customize->setToolTip(iiText("formCustomize", "Customize this page")); };
  // The coroutine takes the screen as a parameter and not as a capture: parameters are copied into
  // the coroutine's frame, while captures live in the lambda object, which is gone after this
  // statement. The customize page may stay open longer than this screen, hence the second look at
  // the QPointer after the wait.
  connect(customize, &QToolButton::clicked, this, [this] {
    spawn([](QPointer<StockInItemScreen> self) -> QCoro::Task<> {
      if (!self || !self->container_) co_return;
      co_await openStockInItemCustomize(self, *self->container_, self->args_.businessId);
      if (self) self->scheduleRender();
    }(this), this);
  });
  auto* column = new QWidget;
  column->setMaximumWidth(kItemWidth);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 8, 16, 16);
  cl->setSpacing(10);
  // The header: the product's picture, name and stock as stored now; with the right to
  // edit products, a tap opens the product's form.
  header_ = new QPushButton(column);
  header_->setObjectName(QStringLiteral("siiHeader"));
  header_->setFlat(true);
  header_->setMinimumHeight(64);
  auto* hl = new QHBoxLayout(header_);
  hl->setContentsMargins(12, 10, 8, 10);
  hl->setSpacing(12);
  headerThumb_ = new R2Image(container, productPhotoList(product_).value(0), ImageFit::cover, true, header_);
  headerThumb_->setFixedSize(40, 40);
  // The picture, name and stock label let the mouse through, so a tap on them lands on the header
  // button beneath.
  headerThumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Without a photo (or until it comes): a box mark on a pale accent square, as on the bill's cards.
  headerThumb_->setPlaceholder([](QPainter* p, const QRectF& box) {
    const QColor accent = sky().accent;
    QPainterPath square;
    square.addRoundedRect(box, 10, 10);
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(square, controls::withAlpha(accent, 0.14));
    const qreal mark = 22;
    IconRegistry::paint(p, QRectF(box.center().x() - mark / 2, box.center().y() - mark / 2, mark, mark),
                        QStringLiteral("outlined/inventory_2"), mark, accent);
  });
  hl->addWidget(headerThumb_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // The name in bold on at most two lines, cut with an ellipsis.
  name_ = new AutoText(header_);
  name_->setObjectName(QStringLiteral("siiProductName"));
  name_->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerStock_ = new QLabel(header_);
  headerStock_->setObjectName(QStringLiteral("siiHeaderStock"));
  headerStock_->setFont(controls::fontPx(12.5, 500));
  headerStock_->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(name_);
  texts->addWidget(headerStock_);
  hl->addLayout(texts, 1);
  headerEdit_ = new QToolButton(header_);
  headerEdit_->setObjectName(QStringLiteral("siiHeaderEdit"));
  headerEdit_->setAutoRaise(true);
  headerEdit_->setFixedSize(36, 36);
  hl->addWidget(headerEdit_, 0, Qt::AlignVCenter);
  // The right is read again at the tap, so one taken away since the last render already counts.
  auto openProduct = [this] {
    if (canEdit()) AppRouter::instance().pushLocation(QStringLiteral("/product/") + product_.id() + QStringLiteral("/edit"));
  };
  connect(header_, &QPushButton::clicked, this, openProduct);
  connect(headerEdit_, &QToolButton::clicked, this, openProduct);
  cl->addWidget(header_);
  linesBox_ = new QVBoxLayout;
  linesBox_->setSpacing(8);
  cl->addLayout(linesBox_);

  // A packed line is priced by the pack, so the words beside the rate name the pack unit;
  // otherwise they name the product's own unit. The first line decides for the whole form, just as
  // it does in lastBuyingRate().
  const QString rateUnit = first->packed() ? product_.packUnit().value_or(QString()).trimmed() : product_.unit();
  const QString perUnit = iiText("siPerUnit", "per {u}").replace(QStringLiteral("{u}"), rateUnit);
  // One row: the buying-rate box ("per {u}" at its end) and, beside it, the sale-rate box.
  rateSettled_ = !rateFrom->rateText.trimmed().isEmpty();
  auto* rateRow = new QHBoxLayout;
  rateRow->setSpacing(10);
  rateRow->addWidget(numBox(column, QStringLiteral("siiRate"), iiText("moveCostRate", "Buying rate"), rateFrom->rateText, perUnit,
                            [this](const QString&) {
                              rateSettled_ = true;
                              applyRate();
                            },
                            &rate_),
                     1);
  // Opens with the line's new sale price if it has one, else the product's price. It has no change
  // handler: done() reads the text, also when the box is hidden, so a new price that came with the
  // line survives an edit by someone who cannot see the box.
  saleBox_ = numBox(column, QStringLiteral("siiSaleRate"), iiText("saleRate", "Sale rate"),
                    rupeesFromPaisa(first->newSalePaisa.value_or(saleBasePaisa_)), QString(), {}, &sale_);
  if (QWidget* rateBox = rate_->parentWidget()) {
    // The labels are picked by position among the box's direct children: the caption first, the
    // unit second. Changing the order in which numBox() creates them would swap the texts at the
    // next render. A label that is not there comes back as null and is passed over.
    const QList<QLabel*> words = rateBox->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    keepWorded(words.value(0), "moveCostRate", "Buying rate");
    if (QLabel* unitLabel = words.value(1))
      wordings_ << [unitLabel, rateUnit] {
        unitLabel->setText(iiText("siPerUnit", "per {u}").replace(QStringLiteral("{u}"), rateUnit));
      };
  }
  keepWorded(saleBox_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).value(0), "saleRate", "Sale rate");
  rateRow->addWidget(saleBox_, 1);
  cl->addLayout(rateRow);
  lastCost_ = new QLabel(column);
  lastCost_->setObjectName(QStringLiteral("siiLastCost"));
  lastCost_->setFont(controls::fontPx(12));
  lastCost_->hide();
  cl->addWidget(lastCost_);

  // The optional sections, placed in the user's order on every render.
  sectionsBox_ = new QVBoxLayout;
  sectionsBox_->setSpacing(10);
  cl->addLayout(sectionsBox_);
  condSec_ = new QWidget(column);
  auto* csl = new QVBoxLayout(condSec_);
  csl->setContentsMargins(0, 0, 0, 0);
  QLabel* condCaption = iiCaption(condSec_, iiText("siiCondition", "Condition"));
  keepWorded(condCaption, "siiCondition", "Condition");
  csl->addWidget(condCaption);
  condChips_ = new ChipFlow(condSec_, 8);
  condChips_->setObjectName(QStringLiteral("siiCondChips"));
  csl->addWidget(condChips_);

  statusSec_ = new QWidget(column);
  auto* ssl = new QVBoxLayout(statusSec_);
  ssl->setContentsMargins(0, 0, 0, 0);
  statusCaption_ = iiCaption(statusSec_, iiText("siiStatus", "Status"));
  keepWorded(statusCaption_, "siiStatus", "Status");
  ssl->addWidget(statusCaption_);
  statusChips_ = new ChipFlow(statusSec_, 8);
  statusChips_->setObjectName(QStringLiteral("siiStatusChips"));
  // "Add to stock now": a bordered box with the stock sign, the words and the switch.
  shelfBox_ = new QFrame(statusSec_);
  shelfBox_->setObjectName(QStringLiteral("siiShelfBox"));
  auto* sbl = new QHBoxLayout(shelfBox_);
  sbl->setContentsMargins(12, 6, 8, 6);
  sbl->setSpacing(10);
  shelfIcon_ = new QLabel(shelfBox_);
  sbl->addWidget(shelfIcon_);
  shelf_ = new ProductSwitch(QString(), shelfBox_);
  sbl->addWidget(shelf_, 1);
  shelf_->setObjectName(QStringLiteral("siiShelfAnyway"));
  // Listens to clicked and not to toggled, because renderStatus() calls setChecked() on each pass
  // and that emits toggled on a change, but not clicked. Only toShelf_ changes here;
  // statusOnShelf_ keeps the status's own meaning for the view to compare with.
  connect(shelf_, &QCheckBox::clicked, this, [this](bool on) {
    toShelf_ = on;
    scheduleRender();
  });
  // The note under the switch: its sign (info, or a check) and its text.
  statusNoteRow_ = new QWidget(statusSec_);
  auto* nrl = new QHBoxLayout(statusNoteRow_);
  nrl->setContentsMargins(0, 0, 0, 0);
  nrl->setSpacing(6);
  statusNoteIcon_ = new QLabel(statusNoteRow_);
  statusNoteIcon_->setObjectName(QStringLiteral("siiStatusNoteIcon"));
  // The sign keeps its whole square beside a note that wraps.
  statusNoteIcon_->setFixedSize(16, 16);
  nrl->addWidget(statusNoteIcon_, 0, Qt::AlignTop);
  statusNote_ = new QLabel(statusNoteRow_);
  statusNote_->setObjectName(QStringLiteral("siiStatusNote"));
  statusNote_->setWordWrap(true);
  statusNote_->setFont(controls::fontPx(12.5));
  nrl->addWidget(statusNote_, 1);
  ssl->addWidget(statusChips_);
  ssl->addWidget(shelfBox_);
  ssl->addWidget(statusNoteRow_);
  // Condition directly followed by status: one centred wrap of both, the status
  // section's switch and note under it.
  merged_ = new QWidget(column);
  merged_->setObjectName(QStringLiteral("siiCondStatus"));
  auto* ml = new QVBoxLayout(merged_);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(8);
  mergedChips_ = new ChipFlow(merged_, 8);
  mergedChips_->setObjectName(QStringLiteral("siiCondStatusChips"));
  mergedChips_->setCentred(true);
  ml->addWidget(mergedChips_);

  alertSec_ = new QWidget(column);
  auto* asl = new QVBoxLayout(alertSec_);
  asl->setContentsMargins(0, 0, 0, 0);
  QLabel* alertCaption = iiCaption(alertSec_, iiText("stockAlertAt", "Stock alert at"));
  keepWorded(alertCaption, "stockAlertAt", "Stock alert at");
  asl->addWidget(alertCaption);
  auto* alertRow = new QHBoxLayout;
  alert_ = new QLineEdit(alertSec_);
  alert_->setObjectName(QStringLiteral("siiStockAlert"));
  alert_->setPlaceholderText(QStringLiteral("0"));
  alert_->setMinimumHeight(40);
  // The threshold as last known to be stored. writeStockAlert() compares with it and writes only a
  // real change; an empty optional means no alert is set and shows as an empty box.
  alertWas_ = product_.lowStockThreshold();
  alert_->setText(alertWas_ ? formatQty(*alertWas_) : QString());
  connect(alert_, &QLineEdit::textEdited, this, [this] { typedInBox(); });
  alertUnit_ = iiCaption(alertSec_, product_.unit());
  alertRow->addWidget(alert_, 1);
  alertRow->addWidget(alertUnit_);
  asl->addLayout(alertRow);

  moreSec_ = new QWidget(column);
  auto* msl = new QVBoxLayout(moreSec_);
  msl->setContentsMargins(0, 0, 0, 0);
  QLabel* moreCaption = iiCaption(moreSec_, iiText("formMore", "More info"));
  keepWorded(moreCaption, "formMore", "More info");
  msl->addWidget(moreCaption);
  extrasBox_ = new QVBoxLayout;
  extrasBox_->setSpacing(6);
  msl->addLayout(extrasBox_);
  addField_ = new QPushButton(moreSec_);
  addField_->setObjectName(QStringLiteral("siiAddField"));
  addField_->setCursor(Qt::PointingHandCursor);
  addField_->setMinimumHeight(40);
  connect(addField_, &QPushButton::clicked, this, [this] { spawn(promptAddField(), this); });
  msl->addWidget(addField_, 0, Qt::AlignLeft);
  // The sections are children of the column but stand in no layout yet. Left visible, they would
  // be drawn on top of the form until placeSections() puts them in place.
  for (QWidget* w : {condSec_, statusSec_, merged_, alertSec_, moreSec_}) w->hide();

  // One line without a type brings its extras as the shared fields; otherwise each
  // line keeps its own under its row.
  auto hydrate = [](const QVariantMap& m) {
    // A stored field without a type is read as text. It carries no definition id, unlike the
    // fields added from the business's definitions further down.
    return Extra{m.value(QStringLiteral("label")).toString(), m.value(QStringLiteral("type"), QStringLiteral("text")).toString(),
                 m.value(QStringLiteral("value")).toString(), std::nullopt, false};
  };
  if (args_.lines.size() == 1 && !args_.lines.first()->variant) {
    for (const QVariantMap& m : args_.lines.first()->extras) extras_ << hydrate(m);
  } else {
    for (const auto& l : args_.lines) {
      if (l->extras.isEmpty()) continue;
      // Fields are kept by variant id, with "loose" for a line without a type. done() builds the
      // same key to find them again, so the two must stay alike or the line would lose its fields
      // on Done.
      QList<Extra>& own = varExtras_[l->variant ? l->variant->id() : QStringLiteral("loose")];
      for (const QVariantMap& m : l->extras) own << hydrate(m);
    }
  }
  // Fields the business adds to every item.
  {
    QStringList have;
    for (const Extra& e : extras_) have << e.label.trimmed().toLower();
    for (const db::CustomFieldDef& d : Phase1Queries(container.read(dbProvider)).autoAddFieldDefs(args_.businessId, QStringLiteral("purchase_item"))) {
      // Labels are compared trimmed and in lower case, so a stored "Batch " keeps a defined
      // "batch" from being added a second time. The list grows inside the loop, which means two
      // definitions with the same label give one field.
      const QString key = d.label().trimmed().toLower();
      if (have.contains(key)) continue;
      have << key;
      extras_ << Extra{d.label(), d.type(), QString(), d.id(), true};
    }
  }
  buildExtras();
  cl->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QWidget* body = centredBody(this, column);
  body->setAutoFillBackground(false);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);

  auto* doneRow = new QWidget;
  // The same limit as the column above, so the buttons line up with the form on a wide window.
  doneRow->setMaximumWidth(kItemWidth);
  auto* dr = new QHBoxLayout(doneRow);
  dr->setContentsMargins(16, 8, 16, 12);
  addNext_ = new QPushButton(doneRow);
  addNext_->setObjectName(QStringLiteral("siiDoneAdd"));
  addNext_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  addNext_->setMinimumHeight(46);
  addNext_->setVisible(args_.allowAnother);
  connect(addNext_, &QPushButton::clicked, this, [this] { done(true); });
  done_ = new QPushButton(doneRow);
  done_->setObjectName(QStringLiteral("siiDone"));
  done_->setProperty("qirvaneButton", QStringLiteral("filled"));
  done_->setMinimumHeight(46);
  connect(done_, &QPushButton::clicked, this, [this] { done(false); });
  // Both labels on one line, cut with an ellipsis at the button's half of the row.
  for (QPushButton* b : {addNext_, done_}) {
    // Ignored makes the layout disregard the text's width, so a long total on Done cannot push its
    // neighbour aside; the equal stretch factors then share the row evenly.
    b->setSizePolicy(QSizePolicy::Ignored, b->sizePolicy().verticalPolicy());
    b->installEventFilter(new ElideButtonText(b));
  }
  dr->addWidget(addNext_, 1);
  dr->addWidget(done_, 1);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll, 1);
  l->addWidget(centredBody(this, doneRow));

  followVariants();
  liveWatch_ = Phase5Queries(container.read(dbProvider)).watchProduct(product_.id());
  // The header shows this row as soon as it arrives. An empty result leaves the last known row in
  // place, so the header does not go blank; ids and units are still read from product_.
  liveWatch_->listen(this, [this](const std::optional<db::Product>& row) {
    if (row) live_ = *row;
    scheduleRender();
  });
  // The business's own statuses follow the stored list, also when another device changes it.
  statusesWatch_ = container.read(userPrefsProvider).watch(stockInStatusesKey(args_.businessId));
  // Only the list is replaced, not the chosen status. If the chosen one has gone from the list, it
  // stays selected and addStatusChips() shows it as an extra chip in front.
  statusesWatch_->listen(this, [this](const std::optional<QString>& text) {
    statuses_ = parseStockInStatuses(text);
    scheduleRender();
  });
  // The page's layout follows the stored one at once, also when another device changes it.
  layoutWatch_ = container.read(userPrefsProvider).watch(stockInItemLayoutKey(args_.businessId));
  layoutWatch_->listen(this, [this](const std::optional<QString>&) { scheduleRender(); });
  // The language, the rights (the edit door, the type actions and the buying figures
  // follow a right given or taken while the form is open) and the business row (the
  // currency of every amount on the form) are part of what the lines are built from
  // (linesSignature): a pull reads them again mostly unchanged, and that must not
  // rebuild the box being typed in.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  for (const char* key : kLinesRights)
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { scheduleRender(); });
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  scheduleRender();
}

// Registers a label to have its text looked up again on each render, which is how a change of
// language reaches widgets that are built once. The lambda keeps the bare pointers, so key and
// fallback have to be string literals or live as long as the form, and the label must not be
// deleted earlier. A null label is ignored.
void StockInItemScreen::keepWorded(QLabel* label, const char* key, const char* fallback) {
  if (label) wordings_ << [label, key, fallback] { label->setText(iiText(key, fallback)); };
}

// Asks the container at each call and keeps no copy, so a right given or taken while the form is
// open counts at the next render or tap.
bool StockInItemScreen::canEdit() const { return container_ && stockPerm(*container_, "edit_product"); }

// The layout's entries in order, each only when on; the sale box by its own switch.
void StockInItemScreen::placeSections() {
  // The sale box has a fixed place beside the rate box. Only its visibility depends on the layout,
  // so it is set on each pass, ahead of the early return below; its layout entry matches no branch
  // of the loop.
  const StockInItemLayout layout = stockInItemLayoutOf(*container_, args_.businessId);
  saleBox_->setVisible(canEdit() && !args_.isReturn && stockInSectionOn(layout, QStringLiteral("saleRate")));
  // Placed again only when what decides the places changed: taking a section down and
  // up again while the user types in it would move the keys to the next control.
  QStringList sig{QString::number(int(args_.isReturn)), QString::number(int(canEdit())), QString::number(int(variantMode())),
                  QString::number(int(extras_.isEmpty()))};
  // Each entry adds its id and a plus or minus, after four flags: return, edit right, types in
  // use, no shared extras. A purchase with the edit right, no types, no extras and two sections on
  // gives "0,1,0,1,condition+,status+". Switching a section off or changing the order changes the
  // text and so causes a new placing.
  for (const StockInItemSection& e : layout) sig << e.id + (e.on ? QLatin1Char('+') : QLatin1Char('-'));
  const QString placing = sig.join(QLatin1Char(','));
  if (placing == placedSig_) return;
  placedSig_ = placing;
  // Hiding or moving a section takes the focus from a control inside it, so the control is
  // remembered here and given the focus back at the end. A QPointer goes null by itself should the
  // control be deleted meanwhile. The loop below deletes only layout items; the section widgets
  // live on and are placed again.
  QPointer<QWidget> typing = QApplication::focusWidget();
  while (QLayoutItem* it = sectionsBox_->takeAt(0)) delete it;
  // Position 0 of this column is the shared chip wrap, which stays; position 1 exists only after a
  // merged placing.
  auto* mergedCol = static_cast<QVBoxLayout*>(merged_->layout());
  if (mergedCol->count() > 1) delete mergedCol->takeAt(1);  // the status section of the last placing
  for (QWidget* w : {condSec_, statusSec_, merged_, alertSec_, moreSec_}) w->hide();
  shown_.clear();
  const bool wasMerged = mergedMode_;
  mergedMode_ = false;
  auto place = [this](QWidget* w, const QString& id) {
    // The status section may still belong to merged_ from the last placing and has to come back to
    // the column first. setParent() hides a widget, so show() has to follow it.
    if (w->parentWidget() != sectionsBox_->parentWidget()) w->setParent(sectionsBox_->parentWidget());
    sectionsBox_->addWidget(w);
    w->show();
    shown_ << id;
  };
  for (int i = 0; i < layout.size(); ++i) {
    const StockInItemSection& e = layout[i];
    if (!e.on) continue;
    // Merging looks at direct neighbours in the stored layout, including entries that are off.
    // Condition on, then status on, gives one merged block, placed at the condition's turn. With a
    // switched-off entry between them they stand apart, as the neighbour is then neither condition
    // nor status. The status branch below makes the mirrored check, and the two must agree, or the
    // section would be placed twice or not at all.
    const bool nextStatusOn = i + 1 < layout.size() && layout[i + 1].id == u"status" && layout[i + 1].on;
    if (e.id == u"condition") {
      if (!args_.isReturn && nextStatusOn) {
        mergedMode_ = true;
        statusSec_->setParent(merged_);
        mergedCol->addWidget(statusSec_);
        statusSec_->show();
        place(merged_, QStringLiteral("condition+status"));
      } else {
        place(condSec_, e.id);
      }
    } else if (e.id == u"status") {
      // On a return the goods go back through the shelf: no status to choose.
      const bool merged = i > 0 && layout[i - 1].id == u"condition" && layout[i - 1].on;
      if (!args_.isReturn && !merged) place(statusSec_, e.id);
    } else if (e.id == u"stockAlert") {
      if (canEdit()) place(alertSec_, e.id);
    } else if (e.id == u"moreInfo") {
      // With types chosen, new fields are added on each type's row.
      if (!(variantMode() && extras_.isEmpty())) place(moreSec_, e.id);
      // With types in use the section can still be here for shared fields that already exist; only
      // the button for a new one goes away.
      addField_->setVisible(!variantMode());
    }
  }
  // Merged, the chips stand in the shared wrap; apart, in each section's own.
  statusCaption_->setVisible(!mergedMode_);
  statusChips_->setVisible(!mergedMode_);
  // The chips now belong in a different wrap. With the signatures emptied, renderCondition() and
  // renderStatus() find a difference in this same pass and fill the wrap in use afresh.
  if (mergedMode_ != wasMerged) condSig_.clear(), statusSig_.clear(), mergedSig_.clear();
  // The focus goes back only if the control is still on show. When its section was switched off,
  // the focus stays wherever Qt has put it.
  if (typing && typing->isVisible() && QApplication::focusWidget() != typing) typing->setFocus(Qt::OtherFocusReason);
}

void StockInItemScreen::writeStockAlert() {
  if (!container_ || !canEdit()) return;
  if (!stockInSectionOn(stockInItemLayoutOf(*container_, args_.businessId), QStringLiteral("stockAlert"))) return;
  const QString text = alert_->text().trimmed();
  std::optional<double> value;
  if (!text.isEmpty()) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return;
    value = v;
  }
  // Compared as optionals: with 5 stored, "5.0" writes nothing and an empty box does write; with
  // nothing stored, "0" counts as a change.
  if (value == alertWas_) return;
  // The item goes back to the bill whatever becomes of the alert: a refusal shows its
  // snack and the next Done tries it again.
  if (runUserWrite(this, [&] {
        ProductRepo(container_->read(dbProvider)).setLowStockThreshold(product_.id(), currentUserId().value_or(QStringLiteral("offline")), value);
      }, QStringLiteral("stock alert")))
    alertWas_ = value;
}

// The rate a line is reckoned with: its own text, or the shared box while it has none.
// typedTotal() relies on this, so a line still without a rate is counted at the shared one.
QString StockInItemScreen::effRateText(const StockInLine& line) const {
  return line.rateText.trimmed().isEmpty() ? rate_->text() : line.rateText;
}

// Copies the shared rate into the lines that follow it. With "120" in the box, a line marked
// ownRate and holding "110" keeps it, while a line without the mark becomes "120" whatever it held
// before.
void StockInItemScreen::applyRate() {
  for (const auto& l : lines_.all())
    if (!(l->ownRate && !l->rateText.trimmed().isEmpty())) l->rateText = rate_->text();
}

QList<StockInLinePtr> StockInItemScreen::filledLines() const { return lines_.filled(); }

// Adds the amounts of the filled lines in whole paisa, so there is no rounding drift from adding
// up decimals. Each amount comes from toPurchaseLine(), not from a sum of its own here.
qint64 StockInItemScreen::typedTotal() const {
  qint64 sum = 0;
  for (const auto& l : filledLines()) sum += l->toPurchaseLine(effRateText(*l)).amountPaisa();
  return sum;
}

// Hands the form back to the bill. The shared rate is copied first, so that each line leaves with
// its rate written in it. Without a filled line the form stays open with a message, and the
// condition, status, price and extras are not yet written to any line.
void StockInItemScreen::done(bool another) {
  applyRate();
  // Stands before the quantity check, so a changed alert is stored even when the form then stays
  // open for want of a quantity.
  writeStockAlert();
  const QList<StockInLinePtr> filled = filledLines();
  if (filled.isEmpty()) {
    tried_ = true;
    scheduleRender();
    showSnack(this, iiText("siNeedQty", "Write how many"), SnackOptions{std::nullopt, true, {}});
    return;
  }
  std::optional<qint64> saleOverride;
  // A new sale price is sent along only if it differs from the product's own. With a product price
  // of 15000 paisa, a box reading "150" gives no override and "160" gives 16000. The comparison is
  // with the product and not with the text at opening, so typing the old price back also removes
  // an override that came with the line. An empty box gives none either.
  if (!sale_->text().trimmed().isEmpty() && paisaFromText(sale_->text()) != saleBasePaisa_)
    saleOverride = paisaFromText(sale_->text());
  // Fields left without a value are dropped, so an automatically added field that nobody filled
  // leaves no trace on the bill.
  auto pack = [](const QList<Extra>& list) {
    QList<QVariantMap> out;
    for (const Extra& e : list)
      if (e.hasValue())
        out << QVariantMap{{QStringLiteral("label"), e.label}, {QStringLiteral("type"), e.type}, {QStringLiteral("value"), e.value.trimmed()}};
    return out;
  };
  const QList<QVariantMap> shared = pack(extras_);
  for (const auto& l : filled) {
    const QString key = l->variant ? l->variant->id() : QStringLiteral("loose");
    // Replaces the line's fields and does not append to them: the constructor has read the stored
    // ones into extras_ or varExtras_, so appending would double them at each edit. Shared fields
    // come first, then the line's own.
    l->extras = shared + pack(varExtras_.value(key));
    // Only a type whose sale price has an entry in saleTexts_ gets a new one; the others keep what
    // they came with.
    if (saleTexts_.contains(key)) l->variantSale = saleMsgFor(key);
    l->condition = condition_;
    l->status = status_;
    l->toShelf = toShelf_;
    l->newSalePaisa = saleOverride;
    // Marks a line already stored without reaching the shelf, when the switch or the status now
    // puts it there. New lines, and those that were on the shelf before, keep their shelvedNow
    // untouched.
    if (l->stored && !l->wasOnShelf) l->shelvedNow = toShelf_;
    l->needsQty = false;
  }
  // The result uses the list taken earlier, so clearing out the empty lines here does not change
  // what is handed back.
  lines_.dropUnfilled();
  if (NavStack* nav = NavStack::of(this))
    nav->popPage(this, QVariant::fromValue(StockInItemResult{another, filled}));
}

// Brings all widgets in line with the members and may run at any time. The order counts:
// placeSections() sets mergedMode_, which renderCondition() and renderStatus() read, and the rows
// are rebuilt before the refreshers run over them.
void StockInItemScreen::render() {
  if (!container_) return;
  const SkyTokens& t = sky();
  const QString title = args_.seeded ? (args_.isReturn ? iiText("siiTitleReturn", "Return item") : iiText("siAddItem", "Add item"))
                                     : (args_.isReturn ? iiText("siiTitleReturnEdit", "Edit return item")
                                                       : iiText("siiTitleEdit", "Edit item"));
  bar_->setTitle(title);
  bar_->retheme();
  placeSections();
  renderHeader();
  for (QLabel* c : captions_) c->deleteLater();
  captions_.clear();
  alertUnit_->setText(product_.unit());
  // The add-field tile: a dashed rounded outline round a plus and "Add extra field".
  addField_->setText(currentStrings()[Txt::addExtraField]);
  addField_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, t.accent, devicePixelRatioF())));
  // Setting a style sheet makes Qt polish the widget again even when the text is the same, so it
  // is set only when a colour has changed.
  if (const QString look = QStringLiteral("QPushButton#siiAddField{border:1px dashed %1;border-radius:12px;background:transparent;"
                                          "color:%2;font-weight:600;padding:0 12px;}")
                               .arg(t.line.name(), t.accent.name());
      addField_->styleSheet() != look)
    addField_->setStyleSheet(look);
  const QString sig = linesSignature();
  if (sig != linesSig_) {
    linesSig_ = sig;
    buildLines();
  }
  // std::as_const makes the loops use const iterators, so a shared Qt list is not copied just by
  // being read.
  for (const auto& refresh : std::as_const(refreshers_)) refresh();
  for (const auto& word : std::as_const(wordings_)) word();
  // The shared rate is for the lines that follow it; with every line on its own, it rests.
  bool anyFollows = lines_.all().isEmpty();
  // The shared box is usable as long as one line takes its rate from it, or when there are no
  // lines yet. Two lines marked ownRate with "110" and "115" disable it; emptying one of them
  // enables it again.
  for (const auto& l : lines_.all()) anyFollows = anyFollows || !l->ownRate || l->rateText.trimmed().isEmpty();
  rate_->setEnabled(anyFollows);
  renderCondition();
  renderStatus();
  if (const auto last = lastBuyingRate()) {
    // Offers the last buying rate once, in an empty box that is not settled. The flag is set
    // before the next render is asked for, so the filling cannot repeat. The refreshers have
    // already run in this pass with the rate still blank, and the extra render lets them see it.
    if (!rateSettled_ && anyFollows && rate_->text().trimmed().isEmpty()) {
      rateSettled_ = true;
      rate_->setText(rupeesFromPaisa(*last));
      applyRate();
      scheduleRender();  // the Done total follows the rate
    }
    lastCost_->setText(iiText("moveLastCost", "Last buying rate") + u' ' +
                       formatPaisa(*last, walletCurrencyOf(container_->read(dbProvider), args_.businessId)));
    QPalette lp = lastCost_->palette();
    lp.setColor(QPalette::WindowText, t.muted);
    lastCost_->setPalette(lp);
  }
  lastCost_->setVisible(lastBuyingRate().has_value());
  ElideButtonText::setFullText(addNext_, iiText("siiDoneAdd", "Add next item"));
  const qint64 total = typedTotal();
  // The amount appears on the button from 1 paisa upwards; with nothing typed, or no rate yet, it
  // reads plain "Done".
  ElideButtonText::setFullText(
      done_, total < 1 ? currentStrings()[Txt::done]
                       : iiText("siiDoneTotal", "Done · {r}")
                             .replace(QStringLiteral("{r}"), formatPaisa(total, walletCurrencyOf(container_->read(dbProvider), args_.businessId))));
}

// Gives nothing when stockInLastBuyingRate() finds no rate to show, and then render() neither
// fills the box nor shows the line below it. The right to see buying rates is passed in, as the
// figure would otherwise reach the screen by both ways. A product without a pack size counts as
// packs of 1.
std::optional<qint64> StockInItemScreen::lastBuyingRate() const {
  const bool mayViewBuy = container_ && container_->read(hasPermProvider(QStringLiteral("view_buy_rate")));
  return stockInLastBuyingRate(productCost_, product_.buyRatePaisa(), mayViewBuy, args_.lines.first()->packed(),
                               product_.packSize().value_or(1));
}

// The two condition chips, "New" and "Old", the chosen one filled.
QString StockInItemScreen::conditionSig() const {
  // Holds the choice, the card colour and both labels, so the chips are rebuilt after a tap, a
  // change of theme or a change of language, and otherwise left standing.
  return condition_ + u'|' + sky().card.name() + u'|' + iiText("siiCondNew", "New") + u'|' + iiText("siiCondOld", "Old");
}

void StockInItemScreen::addConditionChips(ChipFlow* flow) {
  for (const auto& [word, key, label] : {std::tuple{QStringLiteral("new"), QStringLiteral("siiCondNew"), iiText("siiCondNew", "New")},
                                         std::tuple{QStringLiteral("old"), QStringLiteral("siiCondOld"), iiText("siiCondOld", "Old")}}) {
    // The click comes long after the loop's tuples are gone, so each chip carries its own copy of
    // the word.
    const QString w = word;
    flow->add(chip(flow, key, label, condition_ == w, false, [this, w] {
      condition_ = w;
      scheduleRender();
    }));
  }
}

// In merged mode this fills the status chips as well, and renderStatus() then leaves the chips
// alone. The merged signature therefore has to contain statusSig(), or a newly chosen status would
// not show up as chosen.
void StockInItemScreen::renderCondition() {
  if (mergedMode_) {
    // One wrap, centred: "Condition", its chips, "Status", the status chips.
    const QString sig = conditionSig() + u'#' + statusSig() + u'#' + iiText("siiCondition", "Condition");
    if (sig == mergedSig_) return;
    mergedSig_ = sig;
    mergedChips_->clear();
    mergedChips_->add(iiCaption(mergedChips_, iiText("siiCondition", "Condition")));
    addConditionChips(mergedChips_);
    mergedChips_->add(iiCaption(mergedChips_, iiText("siiStatus", "Status")));
    addStatusChips(mergedChips_);
    return;
  }
  const QString sig = conditionSig();
  if (sig == condSig_) return;
  condSig_ = sig;
  condChips_->clear();
  addConditionChips(condChips_);
}

void StockInItemScreen::renderHeader() {
  const SkyTokens& t = sky();
  // The stored row once it has arrived, until then the product as handed to the form.
  const db::Product& p = live_ ? *live_ : product_;
  header_->setStyleSheet(QStringLiteral("#siiHeader { background: %1; border: 1px solid %2; border-radius: 14px; text-align: left; }")
                             .arg(t.card.name(), t.line.name()));
  name_->setContent(controls::labelContent(p.name(), controls::fontPx(16, 700), t.ink, 2));
  // Zero and negative stock both read as nothing in stock; a negative figure is not shown.
  const double stock = p.stockCached();
  headerStock_->setText(stock > 0 ? iiText("siNowInStock", "In stock:") + u' ' + packQtyLabel(p, stock)
                                  : iiText("siNothingYet", "Nothing in stock yet"));
  QPalette sp = headerStock_->palette();
  sp.setColor(QPalette::WindowText, t.muted);
  headerStock_->setPalette(sp);
  headerThumb_->setRef(productPhotoList(p).value(0));
  const bool edit = canEdit();
  header_->setEnabled(edit);
  header_->setCursor(edit ? Qt::PointingHandCursor : Qt::ArrowCursor);
  headerEdit_->setVisible(edit);
  headerEdit_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/edit"), 18, t.muted, devicePixelRatioF())));
}

// The status chips (an unknown stored status first), the shelf switch and the notes.
QString StockInItemScreen::statusSig() const {
  // Covers the chosen key and each status's key and label, so adding, removing, renaming or
  // reordering statuses rebuilds the chips. toShelf_ is left out, because the switch and its note
  // are set on each render without a signature.
  QString sig = status_ + u'|' + sky().card.name() + u'|' + iiText("siiStatus", "Status");
  for (const auto& st : statuses_) sig += u'|' + st.key + u'=' + stockInStatusLabel(currentStrings(), st);
  return sig;
}

void StockInItemScreen::addStatusChips(ChipFlow* flow) {
  // A chosen status that is not in the list gets a chip of its own, marked as chosen and without a
  // click action. It shows the user what the line holds; once another status is chosen, the chip
  // is gone at the next rebuild.
  const StockInStatusView view = stockInStatusView(statuses_, status_, statusOnShelf_, toShelf_, args_.isReturn);
  if (!view.listed)
    flow->add(chip(flow, QStringLiteral("siiStatus-unknown"), stockInStatusLabelFor(currentStrings(), status_, statuses_),
                             true, false, {}));
  for (const StockInStatus& st : statuses_) {
    const QString key = st.key;
    std::function<void()> onRemove;
    // Built-in statuses keep an empty onRemove; only the business's own ones get a removal action.
    if (!isBuiltInStockInStatus(key))
      onRemove = [this, key] {
        if (!container_) return;
        // The stored list as it is now (another device may have added to it since the
        // form opened), without this status.
        UserPrefs& prefs = container_->read(userPrefsProvider);
        const QString prefKey = stockInStatusesKey(args_.businessId);
        const QList<StockInStatus> left = withoutStockInStatus(parseStockInStatuses(prefs.get(prefKey)), key);
        // When the write does not go through, the list and the choice stay as they were, so the
        // form does not show a removal that was not stored.
        if (!runUserWrite(this, [&] { prefs.set(prefKey, encodeStockInStatuses(left)); }, QStringLiteral("stock-in status removal"))) return;
        statuses_ = left;
        // Removing the status in use would leave the line with one that no longer exists, so the
        // choice falls back to "received", with the goods going into stock.
        if (status_ == key) {
          status_ = QStringLiteral("received");
          statusOnShelf_ = toShelf_ = true;
        }
        scheduleRender();
      };
    const bool intoStock = st.intoStock;
    flow->add(chip(flow, QStringLiteral("siiStatus-") + key, stockInStatusLabel(currentStrings(), st), key == status_,
                           false,
                           [this, key, intoStock] {
                             status_ = key;
                             // Choosing a status sets both flags to its own meaning and so drops
                             // an earlier "Add to stock now". With the switch on for one status
                             // that stays out of stock, moving to another such status turns it off
                             // again.
                             statusOnShelf_ = toShelf_ = intoStock;
                             scheduleRender();
                           },
                           QStringLiteral("siiStatusRemove-") + key, onRemove));
  }
}

void StockInItemScreen::renderStatus() {
  const SkyTokens& t = sky();
  const StockInStatusView view = stockInStatusView(statuses_, status_, statusOnShelf_, toShelf_, args_.isReturn);
  // When merged, renderCondition() has already put the status chips in the shared wrap, so only
  // the switch and the note are left to do here.
  if (!mergedMode_) {
    const QString sig = statusSig();
    if (sig != statusSig_) {
      statusSig_ = sig;
      statusChips_->clear();
      addStatusChips(statusChips_);
    }
  }
  shelfBox_->setVisible(view.showShelf);
  if (const QString look = QStringLiteral("#siiShelfBox{border:1px solid %1;border-radius:12px;background:%2;}").arg(t.line.name(), t.card.name());
      shelfBox_->styleSheet() != look)
    shelfBox_->setStyleSheet(look);
  shelfIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/inventory_2"), 20, t.muted, devicePixelRatioF()));
  shelf_->setText(iiText("siiShelfAnyway", "Add to stock now"));
  shelf_->setChecked(toShelf_);
  using Note = StockInStatusView::Note;
  // An empty note means there is nothing to explain, and its whole row is hidden. The pending note
  // takes the negative money colour and the info sign; the other takes the accent colour and a
  // check.
  const QString note = view.note == Note::pending         ? iiText("siiStatusPendingNote", "Stock not added yet.")
                       : view.note == Note::shelvedAnyway ? iiText("siiShelfAnywayOn", "Stock will be added now.")
                                                          : QString();
  const QColor colour = view.note == Note::pending ? money().negative : t.accent;
  statusNoteRow_->setVisible(!note.isEmpty());
  // The row's object name follows the kind of note, so code that looks the row up by name can tell
  // the two apart. It also changes while the row is hidden.
  statusNoteRow_->setObjectName(view.note == Note::pending ? QStringLiteral("siiPendingNote") : QStringLiteral("siiShelfAnywayNote"));
  if (!note.isEmpty())
    statusNoteIcon_->setPixmap(IconRegistry::pixmap(view.note == Note::pending ? QStringLiteral("outlined/info") : QStringLiteral("round/check"),
                                                    16, colour, devicePixelRatioF()));
  statusNote_->setText(note);
  QPalette np = statusNote_->palette();
  np.setColor(QPalette::WindowText, colour);
  statusNote_->setPalette(np);
}

// Opens the form and completes when it closes. args is taken by value, so it stays valid across
// the wait; container is a reference that the page keeps as a pointer, so it has to outlive the
// page.
QCoro::Task<std::optional<StockInItemResult>> openStockInItem(QWidget* context, ProviderContainer& container,
                                                              StockInItemArgs args) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  // Checked before the page is made, because its constructor reads the first line at once.
  if (!nav || args.lines.isEmpty()) co_return std::nullopt;
  auto* page = new StockInItemScreen(container, std::move(args));
  const NavResult r = co_await nav->push(page, QStringLiteral("StockInItemScreen"));
  // Leaving without Done, closing without a value and a value of another type all come back as
  // nullopt, so the caller has one case to handle for "nothing to take over".
  if (r.cancelled || !r.value || !r.value->canConvert<StockInItemResult>()) co_return std::nullopt;
  co_return r.value->value<StockInItemResult>();
}

}  // namespace qirvane
