/*
 * Shows a sheet in which the user walks the folder tree or searches it, and answers with a folder,
 * with no folder, or with nothing when dismissed. FolderPickerLogic holds the level and search
 * text and works out what is listed; ProductFolderPicker draws that state and sends input back to
 * it. Each change of level or search goes to the logic first and then through refresh(), which
 * rebuilds crumbs, rows and buttons. FolderPickList paints the rows and reports taps. Choices end
 * in closeWith(), whose map showProductFolderPicker turns back into the caller's answer.
 */
#include "features/common/stock/product_folder_picker.h"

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
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QAction>
#include <QVBoxLayout>

#include <algorithm>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
QString pickText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }
const QString kCrumbSep = QStringLiteral(" \u203A ");
}  // namespace

// ---- what is shown -----------------------------------------------------------------

FolderPickerLogic::FolderPickerLogic(const FolderPickerInput& input) {
  QStringList excluded;
  // The excluded folder and those below it are found with an index over the full input, before
  // anything is removed. Moving a folder is a case for this: it must not be offered a place inside
  // itself.
  if (input.excludeSubtreeOf) excluded = folderSubtreeIds(*input.excludeSubtreeOf, folderParentIndex(input.folders));
  for (const auto& f : input.folders)
    if (!excluded.contains(f.id())) all_ << f;
  // Built again from the folders that are left, so parents_ knows only those that can be shown.
  // The membership tests in this class rely on that.
  parents_ = folderParentIndex(all_);
  // Opens the level that lists the selected folder, not the folder's own inside. A selected folder
  // that is excluded or unknown is ignored and the level stays as it was initialised.
  if (input.selectedId && parents_.contains(*input.selectedId)) level_ = folderRenderParent(*input.selectedId, parents_);
}

std::optional<QString> FolderPickerLogic::shownLevel() const {
  // A level that is not among the listed folders reads as the root. Other methods ask this one
  // instead of level_, so a stale id cannot leave the sheet on a level without a way out.
  if (level_ && parents_.contains(*level_)) return level_;
  return std::nullopt;
}

QList<db::ProductFolder> FolderPickerLogic::levelFolders() const {
  const auto level = shownLevel();
  QList<db::ProductFolder> out;
  for (const auto& f : all_)
    if (folderRenderParent(f.id(), parents_) == level) out << f;
  return out;
}

QList<db::ProductFolder> FolderPickerLogic::hits() const {
  QList<db::ProductFolder> out;
  if (!searching()) return out;
  for (const auto& f : all_)
    if (f.name().toLower().contains(search_)) out << f;
  return out;
}

QStringList FolderPickerLogic::crumbChain() const {
  const auto level = shownLevel();
  if (!level) return {};
  // folderChain starts at the folder itself and climbs, while the crumbs read from the outermost
  // folder inwards, so the order is turned round.
  QStringList chain = folderChain(*level, parents_);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::optional<QString> FolderPickerLogic::upTarget() const {
  const auto level = shownLevel();
  if (!level) return std::nullopt;
  return folderRenderParent(*level, parents_);
}

QString FolderPickerLogic::nameOf(const QString& id) const {
  for (const auto& f : all_)
    if (f.id() == id) return f.name();
  // An id that is not listed shows as an ellipsis, so a crumb never has empty text.
  return QStringLiteral("\u2026");
}

QString FolderPickerLogic::hitLocation(const QString& id) const {
  const QStringList chain = folderChain(id, parents_);
  // The chain begins with the folder itself, so fewer than two entries means there is no parent to
  // name.
  if (chain.size() < 2) return {};
  QStringList names;
  // Walks from the outermost folder down and stops before index 0, the folder itself. For a chain
  // of Cables, Phones, Electronics the result is "Electronics › Phones".
  for (qsizetype i = chain.size() - 1; i >= 1; --i)
    for (const auto& f : all_)
      if (f.id() == chain[i]) {
        names << f.name();
        break;
      }
  return names.join(kCrumbSep);
}

QString newFolderRoute(const std::optional<QString>& parent) {
  if (!parent) return QStringLiteral("/products/folders/new");
  // The id is escaped so that it stays one query value: "a&b" becomes "parent=a%26b" and does not
  // start a second parameter.
  return QStringLiteral("/products/folders/new?parent=") + QString::fromUtf8(QUrl::toPercentEncoding(*parent));
}

// ---- the painted rows ----------------------------------------------------------------

struct FolderPickRow {
  db::ProductFolder folder;
  // None draws no number at all, while a count of zero is drawn as 0.
  std::optional<qint64> count;
  QString subtitle;
  bool selected = false;
  bool levelRow = false;  // a level row: check mark when selected, then a chevron
};

// One widget paints every row, so a row has no child widgets and is known only by its index. Row i
// covers the pixels from i * kRowH on; painting, hit testing and the keyboard's rectangles all
// depend on that one height.
class FolderPickList : public QWidget {
 public:
  static constexpr int kRowH = 60;
  FolderPickList(std::function<void(const QString&)> tap, QWidget* parent) : QWidget(parent), tap_(std::move(tap)) {
    setObjectName(QStringLiteral("folderPickList"));
    setCursor(Qt::PointingHandCursor);
    // Without tracking, move events come only while a button is held, and the hover mark would not
    // follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setRows(QList<FolderPickRow> rows) {
    rows_ = std::move(rows);
    // The old hover index belonged to the previous rows and would mark an unrelated one until the
    // pointer moves.
    hover_ = -1;
    // The 8 extra pixels below the last row belong to no row. Three rows give a height of 188, and
    // a click at y = 182 divides to index 3, which rowAt() rejects.
    setFixedHeight(int(rows_.size()) * kRowH + 8);
    update();
  }
  const QList<FolderPickRow>& rows() const { return rows_; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painter coordinates are not mirrored for right-to-left layouts, so each rectangle below is
    // worked out for both directions.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < rows_.size(); ++i) {
      const QRect r(0, i * kRowH, width(), kRowH);
      if (!r.intersects(e->rect())) continue;
      const FolderPickRow& row = rows_[i];
      if (i == hover_) {
        QPainterPath hp;
        hp.addRoundedRect(QRectF(r).adjusted(4, 2, -4, -2), 12, 12);
        p.fillPath(hp, t.fill);
      }
      const auto [fg, bg] = folderLook(t, row.folder);
      const QRectF badge(rtl ? r.right() - 16 - 40 : r.left() + 16, r.top() + (kRowH - 40) / 2.0, 40, 40);
      QPainterPath bp;
      bp.addRoundedRect(badge, 11, 11);
      p.fillPath(bp, bg);
      IconRegistry::paint(&p, badge, folderIconOf(row.folder.icon()), 22, fg);

      // Trailing marks.
      qreal trailW = 0;
      // Each call takes the next strip inward from the trailing edge and adds it to trailW, so the
      // order of calls sets the order of the marks. All marks must be placed before the text
      // rectangle is computed, as it uses the total.
      const auto trailRect = [&](qreal w) {
        trailW += w;
        return rtl ? QRectF(r.left() + 12 + trailW - w, r.top(), w, kRowH) : QRectF(r.right() - 12 - trailW, r.top(), w, kRowH);
      };
      if (row.levelRow) {
        IconRegistry::paint(&p, trailRect(26), rtl ? QStringLiteral("round/arrow_back") : QStringLiteral("round/chevron_right"),
                            rtl ? 18 : 22, t.muted);
        if (row.selected) IconRegistry::paint(&p, trailRect(26), QStringLiteral("round/check"), 20, t.accent);
      } else if (row.selected) {
        IconRegistry::paint(&p, trailRect(28), QStringLiteral("filled/check_circle"), 22, t.accent);
      }

      const qreal textStart = badge.width() + 16 + 12;
      // The text gets what badge and marks leave over. In a selected level row 400 wide the two
      // marks take 52, so 400 - 68 - 12 - 52 - 6 = 262 remains.
      const QRectF text = rtl ? QRectF(r.left() + 12 + trailW + 6, r.top(), r.width() - textStart - 12 - trailW - 6, kRowH)
                              : QRectF(r.left() + textStart, r.top(), r.width() - textStart - 12 - trailW - 6, kRowH);
      const bool two = !row.subtitle.isEmpty();
      const QFont titleFont = walletFont(14.5, row.selected ? 700 : 600);
      const QFont countFont = walletFont(13, 700);
      const QString countText = row.count ? QStringLiteral("  ") + QString::number(*row.count) : QString();
      const QFontMetrics cm(countFont);
      const int countW = countText.isEmpty() ? 0 : cm.horizontalAdvance(countText);
      const QFontMetrics tm(titleFont);
      // The name is shortened to leave room for the count, so a long name loses its end while the
      // number stays whole.
      const QString name = tm.elidedText(row.folder.name(), Qt::ElideRight, int(text.width()) - countW);
      const QRectF titleLine(text.left(), two ? text.top() + 10 : text.top(), text.width(), two ? 22 : kRowH);
      p.setFont(titleFont);
      p.setPen(t.ink);
      const Qt::Alignment side = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
      p.drawText(titleLine, side, name);
      if (countW > 0) {
        // Measured on the shortened name, so the count follows directly after the text that was
        // really drawn.
        const int nameW = tm.horizontalAdvance(name);
        const QRectF countRect = rtl ? QRectF(titleLine.right() - nameW - countW, titleLine.top(), countW, titleLine.height())
                                     : QRectF(titleLine.left() + nameW, titleLine.top(), countW, titleLine.height());
        p.setFont(countFont);
        p.setPen(t.muted);
        p.drawText(countRect, side, countText);
      }
      if (two) {
        p.setFont(walletFont(12.5));
        p.setPen(t.muted);
        const QRectF sub(text.left(), text.top() + 32, text.width(), 18);
        p.drawText(sub, side, QFontMetrics(p.font()).elidedText(row.subtitle, Qt::ElideRight, int(sub.width())));
      }
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const int i = rowAt(e->position().y());
    if (i != hover_) {
      hover_ = i;
      update();
    }
  }
  void leaveEvent(QEvent*) override {
    hover_ = -1;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    const int i = rowAt(e->position().y());
    if (i >= 0) tap_(rows_[i].folder.id());
  }

 private:
  int rowAt(qreal y) const {
    const int i = int(y) / kRowH;
    // The test on y is needed because the division truncates towards zero: y = -5 would otherwise
    // give row 0.
    return y >= 0 && i < rows_.size() ? i : -1;
  }
  std::function<void(const QString&)> tap_;
  QList<FolderPickRow> rows_;
  int hover_ = -1;
};

// ---- the sheet ---------------------------------------------------------------------

ProductFolderPicker::ProductFolderPicker(FolderPickerInput input, QWidget* parent)
    : QWidget(parent), input_(std::move(input)), logic_(input_) {
  setObjectName(QStringLiteral("folderPickerBody"));
  // Opens the route for a new folder and waits for its id; a cancelled, missing or empty result
  // counts as nothing made. The lambda captures nothing, and should stay so: the closure lives in
  // the picker, which may be destroyed while the coroutine is suspended. Its parameters are copied
  // into the coroutine and remain valid.
  create_ = [](QWidget*, std::optional<QString> parentId) -> QCoro::Task<std::optional<QString>> {
    const NavResult r = co_await AppRouter::instance().push(newFolderRoute(parentId));
    if (r.cancelled || !r.value || r.value->toString().isEmpty()) co_return std::nullopt;
    co_return r.value->toString();
  };
  // build() comes first because the keyboard helper below needs list_ and search_. refresh() comes
  // last so the first rows are also announced to keys_.
  build();
  // The folders listed are painted by one widget: the keys walk its rows.
  ListSheetKeys::Painted painted;
  painted.canvas = list_;
  painted.count = [this] { return int(list_->rows().size()); };
  painted.place = [this](int row) {
    return QRect(0, row * FolderPickList::kRowH, list_->width(), FolderPickList::kRowH).adjusted(4, 2, -4, -2);
  };
  keys_ = new ListSheetKeys(this, search_, painted, [this](int row) {
    // The row is checked against the current list before use. From there the keyboard takes the
    // same path as a mouse tap.
    const QList<FolderPickRow>& rows = list_->rows();
    if (row < rows.size()) tapRow(rows[row].folder.id());
  });
  refresh();
}

ProductFolderPicker::~ProductFolderPicker() = default;

QString ProductFolderPicker::title() const {
  return input_.title.isEmpty() ? pickText("folderPick", "Choose folder") : input_.title;
}
QString ProductFolderPicker::noFolderLabel() const {
  return input_.noFolderLabel.isEmpty() ? pickText("folderNone", "No folder") : input_.noFolderLabel;
}

QSize ProductFolderPicker::sizeHint() const {
  // At most the larger of 240 and 86 % of the screen less 48; the keyboard is the
  // desktop's own and takes nothing from the window.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int screenH = screen ? screen->availableGeometry().height() : 800;
  // The lower bound also keeps std::clamp valid, since its upper limit must not fall below 240. On
  // a screen of 800 the cap is 688 - 48 = 640: five rows want 260 + 308 = 568 and get it, ten want
  // 868 and are held to 640, where the list scrolls.
  const int cap = std::max(240, int(screenH * 0.86) - 48);
  const int wanted = 260 + (list_ ? list_->height() : 0);
  return {460, std::clamp(wanted, 240, cap)};
}

void ProductFolderPicker::build() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 8, 16, 12);
  col->setSpacing(10);

  title_ = new QLabel(title(), this);
  title_->setObjectName(QStringLiteral("folderPickTitle"));
  title_->setFont(walletFont(16.5, 700));
  new ElideLabelText(title_, title());
  col->addWidget(title_);

  searchBox_ = new QWidget(this);
  searchBox_->setObjectName(QStringLiteral("folderPickSearchBox"));
  auto* sb = new QHBoxLayout(searchBox_);
  sb->setContentsMargins(0, 0, 0, 0);
  sb->setSpacing(4);
  search_ = new QLineEdit(searchBox_);
  search_->setObjectName(QStringLiteral("folderPickSearch"));
  search_->setPlaceholderText(pickText("folderSearchHint", "Search folders\u2026"));
  search_->setMinimumHeight(42);
  glass_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  sb->addWidget(search_, 1);
  clear_ = new QToolButton(searchBox_);
  clear_->setObjectName(QStringLiteral("folderPickClear"));
  clear_->setAutoRaise(true);
  clear_->setCursor(Qt::PointingHandCursor);
  sb->addWidget(clear_);
  // The one way a search text reaches the logic. Typing, the clear button and setSearch() all
  // change the line edit and arrive here.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    logic_.setSearchText(text);
    refresh();
  });
  connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });
  col->addWidget(searchBox_);

  crumbArea_ = new QScrollArea(this);
  crumbArea_->setObjectName(QStringLiteral("folderPickCrumbs"));
  crumbArea_->setFrameShape(QFrame::NoFrame);
  crumbArea_->setWidgetResizable(true);
  crumbArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbArea_->setFixedHeight(40);
  crumbRow_ = new QWidget(crumbArea_);
  crumbLayout_ = new QHBoxLayout(crumbRow_);
  crumbLayout_->setContentsMargins(0, 0, 0, 0);
  crumbLayout_->setSpacing(2);
  crumbArea_->setWidget(crumbRow_);
  // Anchored at the end: the shown level stays in view.
  connect(crumbArea_->horizontalScrollBar(), &QScrollBar::rangeChanged, crumbArea_, [this](int, int max) {
    // Done on the range signal because the new maximum is known only after the rebuilt crumbs have
    // been laid out; refresh() itself would still see the old one.
    crumbArea_->horizontalScrollBar()->setValue(layoutDirection() == Qt::RightToLeft ? 0 : max);
  });
  col->addWidget(crumbArea_);

  newRow_ = new QPushButton(pickText("folderNew", "New folder"), this);
  newRow_->setObjectName(QStringLiteral("folderPickNew"));
  newRow_->setProperty("qirvaneButton", QStringLiteral("text"));
  newRow_->setIconSize(QSize(22, 22));
  newRow_->setMinimumHeight(44);
  newRow_->setCursor(Qt::PointingHandCursor);
  alignButtonTextLeft(newRow_, 14);
  connect(newRow_, &QPushButton::clicked, this, &ProductFolderPicker::createNew);
  col->addWidget(newRow_);

  listArea_ = new QScrollArea(this);
  listArea_->setObjectName(QStringLiteral("folderPickListArea"));
  listArea_->setFrameShape(QFrame::NoFrame);
  listArea_->setWidgetResizable(true);
  listArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* listBody = new QWidget(listArea_);
  auto* lb = new QVBoxLayout(listBody);
  lb->setContentsMargins(0, 0, 0, 0);
  lb->setSpacing(0);
  list_ = new FolderPickList([this](const QString& id) { tapRow(id); }, listBody);
  lb->addWidget(list_);
  // The empty block: a sign over the centred text.
  emptyIcon_ = new QLabel(listBody);
  emptyIcon_->setObjectName(QStringLiteral("folderPickEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  emptyIcon_->setMinimumHeight(64);
  lb->addWidget(emptyIcon_);
  empty_ = new QLabel(listBody);
  empty_->setObjectName(QStringLiteral("folderPickEmpty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setWordWrap(true);
  empty_->setMinimumHeight(76);
  empty_->setContentsMargins(0, 8, 0, 0);
  lb->addWidget(empty_);
  lb->addStretch(1);
  listArea_->setWidget(listBody);
  auto* pull = new SheetPullToClose(listArea_);
  connect(pull, &SheetPullToClose::closeRequested, this, [this] {
    // Pops without a folder map, which showProductFolderPicker reads as dismissed and not as a
    // choice of no folder.
    if (NavStack* nav = NavStack::of(this)) nav->pop();
  });
  col->addWidget(listArea_, 1);

  bottom_ = new QWidget(this);
  auto* bb = new QVBoxLayout(bottom_);
  bb->setContentsMargins(0, 4, 0, 0);
  bb->setSpacing(4);
  select_ = new QPushButton(bottom_);
  select_->setObjectName(QStringLiteral("folderPickSelect"));
  select_->setProperty("qirvaneButton", QStringLiteral("filled"));
  select_->setMinimumHeight(46);
  select_->setIconSize(QSize(20, 20));
  select_->setCursor(Qt::PointingHandCursor);
  connect(select_, &QPushButton::clicked, this, &ProductFolderPicker::chooseShown);
  bb->addWidget(select_);
  none_ = new QPushButton(noFolderLabel(), bottom_);
  none_->setObjectName(QStringLiteral("folderPickNone"));
  none_->setProperty("qirvaneButton", QStringLiteral("text"));
  none_->setCursor(Qt::PointingHandCursor);
  connect(none_, &QPushButton::clicked, this, &ProductFolderPicker::chooseNone);
  bb->addWidget(none_);
  col->addWidget(bottom_);
  paintColours();
}

// The icons are pixmaps with the colour painted in, so they do not follow a theme change by
// themselves and are made again here. It touches widgets made by build() and may run only once
// they exist.
void ProductFolderPicker::paintColours() {
  const SkyTokens& t = sky();
  glass_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())));
  clear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
  newRow_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/create_new_folder"), 22, t.accent, devicePixelRatioF())));
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, t.muted);
  empty_->setPalette(ep);
}

void ProductFolderPicker::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // searchBox_ is null until build() has started, and a palette change before that has nothing to
  // repaint. refresh() is needed too, because crumbs and the select button carry theme colours set
  // there.
  if (e->type() == QEvent::PaletteChange && searchBox_) {
    paintColours();
    refresh();
  }
}

// Brings every part of the sheet in line with logic_ and can be called again at any time. Whoever
// changes the level or the search text has to call it afterwards, as the logic does not announce
// changes.
void ProductFolderPicker::refresh() {
  const SkyTokens& t = sky();
  const bool searching = logic_.searching();
  const auto level = logic_.shownLevel();
  clear_->setVisible(!search_->text().isEmpty());

  // Breadcrumbs.
  crumbArea_->setVisible(!searching);
  while (QLayoutItem* item = crumbLayout_->takeAt(0)) {
    // A click on a crumb or the up button leads here through openLevel(), so the sender may still
    // be inside its own signal; deleteLater() lets that finish. The layout item is ours after
    // takeAt() and goes at once. Spacers have no widget, hence the test.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  crumbTexts_.clear();
  if (level) {
    auto* up = new QToolButton(crumbRow_);
    up->setObjectName(QStringLiteral("folderPickUp"));
    up->setAutoRaise(true);
    up->setCursor(Qt::PointingHandCursor);
    up->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, t.ink, devicePixelRatioF())));
    connect(up, &QToolButton::clicked, this, &ProductFolderPicker::goUp);
    crumbLayout_->addWidget(up);
  } else {
    crumbLayout_->addSpacing(4);
  }
  const QStringList chain = logic_.crumbChain();
  // "All" takes index 0, so crumb i stands for entry i - 1 of the chain; tapCrumb() depends on
  // this shift.
  crumbTexts_ << pickText("allFolders", "All");
  for (const QString& id : chain) crumbTexts_ << logic_.nameOf(id);
  for (int i = 0; i < crumbTexts_.size(); ++i) {
    const bool last = i == crumbTexts_.size() - 1;
    auto* crumb = new QPushButton(crumbTexts_[i], crumbRow_);
    crumb->setObjectName(QStringLiteral("folderPickCrumb%1").arg(i));
    crumb->setFlat(true);
    // The last crumb is the level already shown, so it cannot be pressed.
    crumb->setEnabled(!last);
    crumb->setFont(walletFont(13.5, last ? 700 : 500));
    crumb->setCursor(last ? Qt::ArrowCursor : Qt::PointingHandCursor);
    crumb->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 4px; color: %1; }")
                             .arg((last ? t.ink : t.accent).name()));
    connect(crumb, &QPushButton::clicked, this, [this, i] { tapCrumb(i); });
    crumbLayout_->addWidget(crumb);
    if (!last) {
      auto* sep = new QLabel(QStringLiteral("\u203A"), crumbRow_);
      QPalette sp = sep->palette();
      sp.setColor(QPalette::WindowText, t.muted);
      sep->setPalette(sp);
      crumbLayout_->addWidget(sep);
    }
  }
  crumbLayout_->addStretch(1);

  newRow_->setVisible(input_.allowCreate && !searching);

  // Rows.
  QList<FolderPickRow> rows;
  const QList<db::ProductFolder> shown = searching ? logic_.hits() : logic_.levelFolders();
  for (const auto& f : shown) {
    FolderPickRow row{f};
    // The test keeps a folder without an entry free of a number; value() alone would turn it into
    // a count of 0.
    if (input_.counts.contains(f.id())) row.count = input_.counts.value(f.id());
    row.selected = input_.selectedId && *input_.selectedId == f.id();
    row.levelRow = !searching;
    // Hits come from every level, so folders of the same name are told apart by their path. In a
    // level the crumbs already give it.
    if (searching) row.subtitle = logic_.hitLocation(f.id());
    rows << row;
  }
  // Must be read before setRows(), since rowIds() looks at the list that is about to be replaced.
  // Equal ids mean a mere redraw, such as after a theme change, and the keyboard's current row is
  // then kept.
  const QStringList before = rowIds();
  list_->setRows(rows);
  if (keys_ && rowIds() != before) {
    // Another level or search: its first row is current, or the chosen folder when listed.
    keys_->rowsChanged();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].selected && !searching) keys_->setCurrent(i);
  } else if (keys_) {
    keys_->redraw();
  }
  list_->setVisible(!rows.isEmpty());
  empty_->setVisible(rows.isEmpty());
  emptyIcon_->setVisible(rows.isEmpty());
  empty_->setText(searching ? pickText("folderNoMatch", "No folder found") : pickText("folderInsideNone", "No folder inside this one"));
  if (rows.isEmpty())
    emptyIcon_->setPixmap(IconRegistry::pixmap(searching ? QStringLiteral("round/search_off") : QStringLiteral("outlined/folder"), 40,
                                               sky().muted, devicePixelRatioF()));

  // Bottom bar.
  bottom_->setVisible(!searching);
  // At the root the main button itself offers no folder, matching chooseShown(), which then
  // answers with the empty level. The separate button below would say the same and is shown only
  // inside a folder.
  if (level) {
    select_->setText(pickText("folderSelectThis", "Choose this folder"));
    select_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 20, t.onBrand, devicePixelRatioF())));
  } else {
    select_->setText(noFolderLabel());
    select_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/folder_off"), 20, t.onBrand, devicePixelRatioF())));
  }
  none_->setVisible(level.has_value());
  // sizeHint() depends on the list's height, so the layout has to be told to ask again.
  updateGeometry();
}

QStringList ProductFolderPicker::rowIds() const {
  QStringList ids;
  for (const auto& r : list_->rows()) ids << r.folder.id();
  return ids;
}

QStringList ProductFolderPicker::rowKeys() const {
  QStringList keys;
  for (const auto& r : list_->rows()) keys << (r.levelRow ? QStringLiteral("folderPickRow_") : QStringLiteral("folderPickHit_")) + r.folder.id();
  return keys;
}

QString ProductFolderPicker::rowSubtitle(const QString& id) const {
  for (const auto& r : list_->rows())
    if (r.folder.id() == id) return r.subtitle;
  return {};
}

// The crumbs are still built during a search, only hidden, so the stored texts are held back here
// to match what is seen.
QStringList ProductFolderPicker::crumbTexts() const { return logic_.searching() ? QStringList() : crumbTexts_; }
bool ProductFolderPicker::showsEmptyBlock() const { return list_->rows().isEmpty(); }
QString ProductFolderPicker::emptyText() const { return showsEmptyBlock() ? empty_->text() : QString(); }

void ProductFolderPicker::setSearch(const QString& text) { search_->setText(text); }

void ProductFolderPicker::openLevel(const std::optional<QString>& id) {
  logic_.openLevel(id);
  refresh();
}

void ProductFolderPicker::tapRow(const QString& id) {
  if (choice_) return;
  // During a search a tap is the answer itself. In a level it only opens the folder, which is then
  // chosen with the button at the bottom.
  if (logic_.searching()) return closeWith(id);
  openLevel(id);
}

void ProductFolderPicker::tapCrumb(int index) {
  // "All" leads to the root. With All, Electronics and Phones shown, index 1 opens chain[0],
  // Electronics; an index past the chain does nothing.
  if (index <= 0) return openLevel(std::nullopt);
  const QStringList chain = logic_.crumbChain();
  if (index - 1 < chain.size()) openLevel(chain[index - 1]);
}

void ProductFolderPicker::goUp() { openLevel(logic_.upTarget()); }

void ProductFolderPicker::chooseShown() {
  if (logic_.searching()) return;
  closeWith(logic_.shownLevel());
}

void ProductFolderPicker::chooseNone() { closeWith(std::nullopt); }

void ProductFolderPicker::closeWith(const std::optional<QString>& folderId) {
  // The first answer stands: once choice_ is set, later taps or a folder creation that ends late
  // change nothing.
  if (choice_) return;
  choice_ = folderId;
  QVariantMap answer;
  // No folder is sent as a map holding a null value, not as an empty result, so it can be told
  // apart from a dismissed sheet.
  answer.insert(QStringLiteral("folderId"), folderId ? QVariant(*folderId) : QVariant());
  if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(answer));
}

// Holds the picker through a QPointer taken by value, because the sheet can be closed and
// destroyed while the new folder is being made. The pointer therefore has to be tested again after
// the wait. The folder is created under the level shown at the start.
QCoro::Task<> createFromPicker(QPointer<ProductFolderPicker> picker) {
  if (!picker || !picker->create_) co_return;
  auto making = picker->create_(picker, picker->logic_.shownLevel());
  const std::optional<QString> id = co_await making;
  // A folder made after the sheet went is left as made; the sheet answers only while open.
  if (!picker || !id) co_return;
  picker->closeWith(*id);
}

void ProductFolderPicker::createNew() {
  if (!input_.allowCreate || logic_.searching() || choice_) return;
  spawn(createFromPicker(QPointer<ProductFolderPicker>(this)), this, QStringLiteral("folder from picker"));
}

QCoro::Task<std::optional<std::optional<QString>>> showProductFolderPicker(QWidget* context, FolderPickerInput input) {
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto sheet = showAppSheet(context, [input] { return new ProductFolderPicker(input); }, options);
  const NavResult r = co_await sheet;
  // Anything other than a map counts as dismissed and gives an empty outer optional, so the caller
  // should leave its current folder as it is.
  if (r.cancelled || !r.value || !r.value->canConvert<QVariantMap>()) co_return std::nullopt;
  const QVariant id = r.value->toMap().value(QStringLiteral("folderId"));
  // The inner type is spelled out so that the outer optional is filled with an empty one, meaning
  // no folder was chosen. A plain std::nullopt would give the same answer as a dismissed sheet.
  if (id.isNull() || id.toString().isEmpty()) co_return std::optional<QString>();
  co_return std::optional<QString>(id.toString());
}

}  // namespace qirvane
