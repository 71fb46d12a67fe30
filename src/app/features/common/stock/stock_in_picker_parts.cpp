// The item picker's parts around its list: the crumbs, the quick-add chips, the
// folders, the picked panel, the footer and the boxes laid over the list's rows.
#include "features/common/stock/stock_in_picker.h"

#include <QConcatenateTablesProxyModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/hooks/product_form_seam.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/stock_ops.h"
#include "core/repos/variant_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/stock/product_board_query.h"
#include "core/stock/product_view_prefs.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/scroll_foot.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_filter_page.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_folder_section.h"
#include "features/common/stock/variant_picker.h"
#include "features/common/stock/stock_in_picker_rows.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using namespace controls;

namespace {

QString pickPartsText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

}  // namespace

void ItemPickerPage::renderCrumbs() {
  const QStringList& path = logic_.folderPath();
  crumbs_->setVisible(!path.isEmpty());
  // The signature holds what the crumbs draw: texts, a theme colour and the folder names. The bar
  // is rebuilt when it differs, so a rename or a language change shows while an ordinary render
  // leaves the buttons alone.
  QString sig = pickPartsText("pickTitle", "Add items") + u'|' + sky().ink.name() + u'|' + pickPartsText("folderNone", "No folder");
  // An id that is not among the loaded folders shows as "No folder"; once its folder arrives, the
  // name changes the signature and the bar is rebuilt.
  const auto nameOf = [this](const QString& id) {
    for (const auto& f : folders_)
      if (f.id() == id) return f.name();
    return pickPartsText("folderNone", "No folder");
  };
  for (const QString& id : path) sig += u'|' + id + u'=' + nameOf(id);
  if (sig == crumbsSig_) return;
  crumbsSig_ = sig;
  auto* l = static_cast<QHBoxLayout*>(crumbs_->layout());
  while (QLayoutItem* item = l->takeAt(0)) {
    // takeAt() gives up the layout item but not its widget, so the two are freed separately.
    // deleteLater() lets a crumb finish handling its own click before it goes; the stretch has no
    // widget.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const SkyTokens& t = sky();
  const auto crumb = [&](const QString& text, int depth, bool last) {
    auto* c = new QPushButton(text, crumbs_);
    c->setObjectName(QStringLiteral("pickCrumb_") + QString::number(depth));
    c->setFlat(true);
    c->setFont(fontPx(13, last ? 700 : 600));
    c->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 4px; }").arg((last ? t.ink : t.accent).name()));
    c->setEnabled(!last);
    if (!last)
      connect(c, &QPushButton::clicked, this, [this, depth] {
        logic_.toLevel(depth);
        restartQueries();
        scheduleRender();
      });
    l->addWidget(c);
  };
  crumb(pickPartsText("pickTitle", "Add items"), 0, path.isEmpty());
  // The title is depth 0 and folder i is depth i + 1, the number of folders toLevel() keeps. In A,
  // B, C, a tap on A passes 1 and leaves A open.
  for (int i = 0; i < path.size(); ++i) {
    auto* chevron = new QLabel(crumbs_);
    chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 16, t.muted));
    l->addWidget(chevron);
    crumb(nameOf(path[i]), i + 1, i == path.size() - 1);
  }
  l->addStretch(1);
}

// The listed products' costs, read only while buying rates are shown; a new list keeps
// the last figures until its own arrive.
void ItemPickerPage::watchCostFacts() {
  // With buying rates hidden the list stays empty, which gives an empty key and so ends the watch
  // and clears the figures below.
  QList<db::Product> listed;
  if (look_.showBuy)
    for (int i = 0; i < model_->rowCount(); ++i) listed << model_->rowAt(i);
  const QString key = pickCostKey(listed);
  if (key == costKey_) return;
  costKey_ = key;
  delete costScope_.data();
  costWatch_.reset();
  if (key.isEmpty() || !container_) {
    look_.costFacts.clear();
    return;
  }
  costScope_ = new QObject(this);
  const QString biz = logic_.config().businessId;
  const QStringList ids = key.split(QLatin1Char(','));
  // The read runs in the background, so the business id and the product ids are captured by value
  // and the page is not touched until the listener runs.
  costWatch_ = container_->read(dbProvider).watchInBackground<QHash<QString, ProductCostFacts>>(
      [biz, ids](sqlite::Connection& c) { return pickCostFactsOn(c, biz, ids); });
  costWatch_->listen(costScope_, [this](const QHash<QString, ProductCostFacts>& facts) {
    look_.costFacts = facts;
    list_->viewport()->update();
  });
}

// The heading and one chip per product; a chip shows a check once the product has a
// line without a variant, and a tap picks it (one more on that line).
void ItemPickerPage::renderQuickAdd() {
  quickShown_ = logic_.quickAddShown() ? logic_.quickAddProducts(quickRows_) : QList<db::Product>();
  quick_->setVisible(!quickShown_.isEmpty());
  const SkyTokens& t = sky();
  const QString heading = pickPartsText("pickQuickAdd", "Quick add");
  QString sig = heading + u'|' + t.muted.name() + u'|' + t.ink.name();
  // The 0 or 1 after the name says whether the line without a variant exists. Its first pick turns
  // p1's 0 into 1 and rebuilds the chips; a later tap that just raises the quantity leaves them.
  for (const auto& p : quickShown_) sig += u'|' + p.id() + u'=' + p.name() + u'=' + QString::number(logic_.lineFor(p.id(), std::nullopt) >= 0);
  if (sig == quickSig_) return;
  quickSig_ = sig;
  if (auto* bolt = quick_->findChild<QLabel*>(QStringLiteral("pickQuickAddIcon")))
    bolt->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/bolt"), 14, t.muted));
  quickLabel_->setText(heading.toUpper());
  quickLabel_->setFont(fontPx(11.5, 800));
  quickLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted.name()));
  quickChips_->clear();
  // A chip's tap starts work that may outlast the page, so the callback holds a guarded pointer
  // and checks it first.
  QPointer<ItemPickerPage> self(this);
  for (const db::Product& p : quickShown_) {
    const bool picked = logic_.lineFor(p.id(), std::nullopt) >= 0;
    auto* chip = new FilterChip(
        quickChips_->fontMetrics().elidedText(p.name(), Qt::ElideRight, 180), picked,
        [self, p] {
          if (self) spawn(self->tapProduct(p), self, QStringLiteral("quick add"));
        },
        picked ? QStringLiteral("round/check") : QStringLiteral("round/add"), QStringLiteral("pickQuick_") + p.id(), quickChips_);
    quickChips_->add(chip);
  }
  quickChips_->updateGeometry();
}

// The folders are drawn either as leading rows of the product list, for the mixed order, or in
// their own section. The steps depend on one another: the section's content decides whether it
// shows, that decides its place and margins, and the height is measured with those margins set.
void ItemPickerPage::renderFolders() {
  FolderSectionLook look;
  look.grid = look_.grid;
  look.cols = look_.columns;
  look.showCount = true;
  look.showStock = true;
  look.rowScale = look_.scale;
  look.reserveLine = look_.grid && look_.showCode;
  look.currency = currency();
  look.textScale = look_.textScale;
  const QHash<QString, qint64> counts = rolledUpFolderCounts(folders_, folderCounts_);
  const ProductsBoardOrder order = productsOrderFromPref(prefs_.value(productsOrderKey(logic_.config().businessId)));
  // "Mixed": the folders to show lead the list or grid of products, drawn as the
  // section draws them; without folders to show the page is laid out as folders first.
  foldersMerged_ = order == ProductsBoardOrder::mixed && !scope_.foldersShown.isEmpty();
  if (foldersMerged_) {
    merged_.counts = counts;
    merged_.worth.reset();
    merged_.look = look;
  }
  // A renamed or recoloured folder is a changed row: the list draws it again.
  const QList<db::ProductFolder> leading = foldersMerged_ ? scope_.foldersShown : QList<db::ProductFolder>();
  // Replacing the rows makes the list lay out everything again, so it is done only when they
  // differ.
  if (folderModel_->rows() != leading) {
    folderModel_->setRows(leading);
    list_->doItemsLayout();
  }
  // In the merged order the section gets no folders, so none is drawn twice and the area is hidden
  // just below.
  folderSection_->setContent(foldersMerged_ ? QList<db::ProductFolder>() : scope_.foldersShown, counts, std::nullopt, {}, look);
  const bool shown = !folderSection_->isEmptySection();
  foldersArea_->setVisible(shown);
  // Room at the foot of the last part for the floating doors: 96 with the New item
  // door, 20 without it.
  const int foot = canAdd() ? 96 : 20;
  // The board's order: the folders above the products, or below them for products
  // first (when there are products to put them after).
  const bool below = shown && model_->rowCount() > 0 && order == ProductsBoardOrder::productsFirst;
  placeFolderSection(below);
  // The list must have been created as a FootedListView; the cast is not checked. The large foot
  // goes to whichever part comes last: with the New item door and folders below, the list gets 12
  // and the folders 96, otherwise the list gets 96 and the folders 4.
  static_cast<FootedListView*>(list_)->setFoot(below ? 12 : foot);
  foldersArea_->widget()->layout()->setContentsMargins(12, 4, 12, below ? foot : 4);
  if (shown) {
    // A viewport of 100 or less is taken as not laid out yet, and the page's width stands in. The
    // 24 is the left and right margin of 12 each: a viewport of 400 gives 376.
    const int inner = std::max(120, foldersArea_->viewport()->width() > 100 ? foldersArea_->viewport()->width() - 24 : width() - 24);
    const int wanted = folderSection_->heightForWidth(inner) + 4 + foldersArea_->widget()->layout()->contentsMargins().bottom();
    // At most 40% of the page, though that limit does not fall under 120: on a page 600 high,
    // folders wanting 300 get 240 and scroll inside.
    foldersArea_->setFixedHeight(std::min(wanted, std::max(120, int(height() * 0.4))));
  }
}

void ItemPickerPage::placeFolderSection(bool below) {
  auto* l = static_cast<QVBoxLayout*>(layout());
  // Above: just before the products' label; below: after the list and its empty state.
  if ((l->indexOf(foldersArea_) > l->indexOf(list_)) == below) return;
  // Removed first, because taking it out shifts the positions looked up on the next line. The
  // widget itself stays alive under the page.
  l->removeWidget(foldersArea_);
  l->insertWidget(below ? l->indexOf(empty_) + 1 : l->indexOf(productsLabel_), foldersArea_);
}

// The list shows folders and products as one joined model, so a product's row moves down by the
// folders before it: with 3 leading folders, product row 0 is list row 3.
QModelIndex ItemPickerPage::viewIndexOf(int productRow) const { return joined_->mapFromSource(model_->index(productRow)); }

// The picked panel: in the grid view, every line framed above the footer.
void ItemPickerPage::renderPanel() {
  const bool shown = logic_.config().multi && look_.grid && !logic_.lines().isEmpty();
  panel_->setVisible(shown);
  QString sig = QString::number(shown) + u'|' + look_.currency + u'|' + sky().accent.name() + u'|' + sky().muted.name();
  for (const PickLine& l : logic_.lines()) sig += u'|' + l.key() + u'=' + QString::number(l.valuePaisa());
  if (sig == panelSig_) return;
  panelSig_ = sig;
  // Keep the box being typed in: rebuild only the rows whose shape changed.
  QSet<QString> wanted;
  if (shown)
    for (const PickLine& l : logic_.lines()) wanted.insert(l.key());
  for (QWidget* w : panelBody_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!wanted.contains(w->property("pickKey").toString())) {
      // deleteLater() leaves the strip among the children until the event loop runs. The mark
      // keeps the search below from taking it up again if the same line is picked meanwhile.
      w->setProperty("gone", true);
      w->hide();
      panelLayout_->removeWidget(w);
      w->deleteLater();
    }
  if (!shown) return;
  const SkyTokens& t = sky();
  int at = 0;
  for (const PickLine& line : logic_.lines()) {
    QWidget* strip = nullptr;
    for (QWidget* w : panelBody_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->property("pickKey").toString() == line.key() && !w->property("gone").toBool()) strip = w;
    if (!strip) {
      strip = new QWidget(panelBody_);
      strip->setObjectName(QStringLiteral("pickLine_") + line.key());
      strip->setProperty("pickKey", line.key());
      strip->setAttribute(Qt::WA_StyledBackground);
      auto* sl = new QHBoxLayout(strip);
      sl->setContentsMargins(10, 4, 4, 4);
      sl->setSpacing(8);
      auto* mark = new QLabel(strip);
      mark->setObjectName(QStringLiteral("pickLineMark"));
      mark->setFixedSize(16, 16);
      sl->addWidget(mark);
      auto* name = new QLabel(line.variant ? line.variant->name() : line.product.name(), strip);
      name->setObjectName(QStringLiteral("pickLineName"));
      name->setFont(fontPx(13, 700));
      sl->addWidget(name, 1);
      auto* value = new QLabel(strip);
      value->setObjectName(QStringLiteral("pickLineValue"));
      value->setFont(fontPx(12.5, 700));
      sl->addWidget(value);
      // The handlers outlive this loop and the line may leave the list, so they hold a copy of the
      // key rather than the line.
      const QString key = line.key();
      if (logic_.config().editQty) {
        QLineEdit* qty = newPickQtyField(strip, line);
        qty->setFixedWidth(64);
        // textEdited fires for typing alone, so the setText() further down does not come back here
        // as an edit.
        connect(qty, &QLineEdit::textEdited, this, [this, key](const QString& text) { setLineQty(key, text); });
        sl->addWidget(qty);
      } else {
        auto* times = new QLabel(strip);
        times->setObjectName(QStringLiteral("pickLineTimes"));
        times->setFont(fontPx(13, 700));
        sl->addWidget(times);
      }
      QToolButton* remove = newPickRemoveButton(strip, line);
      connect(remove, &QToolButton::clicked, this, [this, key] { removeLine(key); });
      sl->addWidget(remove);
      // The line's frame (its name holds a "|", so the style names the plain widget class).
      strip->setStyleSheet(QStringLiteral(".QWidget { border: 1px solid %1; border-radius: 10px; }").arg(t.line.name()));
    }
    // Inserting a reused strip again moves it to its place, so the strips follow the order of the
    // lines.
    panelLayout_->insertWidget(at++, strip);
    strip->show();  // counted in the panel's height at once, not after a later turn
    if (auto* mark = strip->findChild<QLabel*>(QStringLiteral("pickLineMark")))
      mark->setPixmap(IconRegistry::pixmap(QStringLiteral("filled/check_circle"), 16, t.accent, devicePixelRatioF()));
    if (auto* value = strip->findChild<QLabel*>(QStringLiteral("pickLineValue"))) {
      value->setVisible(logic_.config().selling);
      value->setText(formatPaisa(line.valuePaisa(), look_.currency));
      value->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted.name()));
    }
    if (auto* times = strip->findChild<QLabel*>(QStringLiteral("pickLineTimes"))) times->setText(QStringLiteral("×") + formatQty(line.qty));
    // Equal text is left alone, since setText() would throw the cursor to the end while someone
    // types.
    if (auto* qty = strip->findChild<QLineEdit*>(QStringLiteral("pickQty_") + line.key()); qty && qty->text() != line.qtyText)
      qty->setText(line.qtyText);
  }
  // The layout is brought up to date first, so that its size hint counts strips added or removed
  // just now.
  panelLayout_->activate();
  const int tall = panelLayout_->sizeHint().height() + 4;
  // Limited to 30% of the window, with 60 as the lowest limit: a window 800 high allows 240, and
  // more lines than that have to scroll.
  panel_->setFixedHeight(std::min(tall, std::max(60, int(window()->height() * 0.3))));
}

void ItemPickerPage::renderFooter() {
  footer_->setVisible(logic_.config().multi);
  const SkyTokens& t = sky();
  // Counts lines, not quantities: 3 of one product read as "1 item".
  count_->setText(pickCountText(int(logic_.lines().size())));
  count_->setFont(fontPx(14, 700));
  total_->setVisible(logic_.config().selling);
  total_->setText(formatPaisa(logic_.totalPaisa(), look_.currency));
  total_->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted.name()));
  done_->setText(pickPartsText("pickDone", "Done"));
  done_->setEnabled(!logic_.lines().isEmpty());
}

// The list view's lines sit under their rows: their boxes are laid over the painted
// strips of the rows in view.
void ItemPickerPage::placeRowEditors() {
  QSet<QString> placed;
  // In the grid, or with the list hidden, nothing is placed and the sweep at the end hides the
  // boxes that remain.
  if (!look_.grid && list_->isVisible()) {
    const QRect view = list_->viewport()->rect();
    for (const PickLine& line : logic_.lines()) {
      const int row = model_->indexOfKey(line.product.id());
      // A line stays picked while its product is not listed, for instance in another folder; it
      // simply has no row to lie on.
      if (row < 0) continue;
      const QRect item = list_->visualRect(viewIndexOf(row));
      if (!item.intersects(view)) continue;
      const QList<PickLine> lines = logic_.linesOf(line.product.id());
      // The line's position among its product's lines picks the painted strip: of two variants
      // picked, the second lies on strip 1.
      int i = 0;
      while (i < lines.size() && lines[i].key() != line.key()) ++i;
      const QRect strip = delegate_->stripRect(item, i);
      const QString key = line.key();
      if (logic_.config().editQty) {
        QLineEdit*& qty = rowQty_[key];
        if (!qty) {
          qty = newPickQtyField(list_->viewport(), line);
          connect(qty, &QLineEdit::textEdited, this, [this, key](const QString& text) { setLineQty(key, text); });
        }
        // A box with the focus keeps what is being typed; the others catch up, for example after
        // one more tap on the product.
        if (qty->text() != line.qtyText && !qty->hasFocus()) qty->setText(line.qtyText);
        qty->setGeometry(delegate_->qtyRect(strip));
        qty->show();
      }
      QToolButton*& remove = rowRemove_[key];
      if (!remove) {
        remove = newPickRemoveButton(list_->viewport(), line);
        connect(remove, &QToolButton::clicked, this, [this, key] { removeLine(key); });
      }
      remove->setGeometry(delegate_->removeRect(strip));
      remove->show();
      placed.insert(key);
    }
  }
  // A removed line's boxes go; those of lines scrolled away only hide.
  QSet<QString> live;
  for (const PickLine& l : logic_.lines()) live.insert(l.key());
  // Takes either map, as one holds line edits and the other buttons. erase() returns the next
  // entry, so that branch must not step on as well; deleteLater() is used because a remove
  // button's own click can lead here.
  const auto sweep = [&](auto& boxes) {
    for (auto it = boxes.begin(); it != boxes.end();) {
      if (!live.contains(it.key())) {
        it.value()->deleteLater();
        it = boxes.erase(it);
        continue;
      }
      if (!placed.contains(it.key())) it.value()->hide();
      ++it;
    }
  };
  sweep(rowQty_);
  sweep(rowRemove_);
}

}  // namespace qirvane
