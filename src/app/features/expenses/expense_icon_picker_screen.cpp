/*
 * Lets the user pick an icon for an expense category from a grouped, searchable grid and hands its
 * key back as the page's result. Typing goes through setQuery(), which schedules a draw; render()
 * then filters the groups and passes them to the grid. The grid works out its cells in layoutFor()
 * for painting, clicks and keyboard alike, and emits the key that choose() closes the page with.
 */
#include "features/expenses/expense_icon_picker_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/expense_icon_words.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "core/nav/app_router.h"
#include "features/common/kit/pressed_by_keys.h"

namespace qirvane {


// Matches the key with its underscores read as spaces, or the search words listed for it. The
// comparison is case-sensitive, so the query must arrive trimmed and in lower case, as setQuery()
// makes it. For a key local_cafe both "cafe" and "local c" hit, but "local_c" does not match the
// key.
bool expIconHit(const QString& key, const QString& query) {
  if (query.isEmpty()) return true;
  const QHash<QString, QString>& byKey = expIconWords();
  if (QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).contains(query)) return true;
  return byKey.value(key).contains(query);
}

QList<ExpIconPickGroup> expIconPickerGroups(const Strings& strings, const QString& query) {
  QList<ExpIconPickGroup> out;
  const auto add = [&](const QString& key, const QString& label, const QStringList& icons) {
    ExpIconPickGroup g{key, label, {}};
    for (const QString& k : icons)
      if (expIconHit(k, query)) g.icons.append(k);
    // Groups without a hit are dropped together with their heading, so an empty result means that
    // no icon matched at all; render() relies on this to show its message.
    if (!g.icons.isEmpty()) out.append(g);
  };
  for (const ExpIconGroup& g : expIconGroups()) add(g.key, expIconGroupLabel(strings, g.key), g.icons);
  // Icons that belong to no group come last, under the general "other" label.
  add(QStringLiteral("__other__"), strings[Txt::catOther], expIconsUngrouped());
  return out;
}

namespace {
// Pixel measures for layoutFor(): the widest a cell may get, the space between cells, and the
// height of a group heading.
constexpr int kMaxCell = 64;
constexpr int kGap = 8;
constexpr int kHeading = 40;
}  // namespace

// The two callbacks give keyboard handling the cell rectangles and the index to start from. Both
// take the order of layoutFor().cells, so an index from one fits the list of the other.
ExpenseIconGrid::ExpenseIconGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("expenseIconGrid"));
  setCursor(Qt::PointingHandCursor);
  // The keys walk the cells, the chosen icon first.
  new PlacesByKeys(
      this,
      [this] {
        QList<QRectF> out;
        for (const auto& cell : layoutFor(width()).cells) out << QRectF(cell.second);
        return out;
      },
      [this] {
        const auto cells = layoutFor(width()).cells;
        for (int i = 0; i < cells.size(); ++i)
          if (selected_ && cells[i].first == *selected_) return i;
        // With no icon selected, or the selected one filtered out, the walk starts at the first
        // cell.
        return 0;
      });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ExpenseIconGrid::setContent(QList<ExpIconPickGroup> groups, std::optional<QString> selected, QColor tint) {
  groups_ = std::move(groups);
  selected_ = std::move(selected);
  tint_ = tint;
  // A different set of icons changes the height the grid needs, so the layout around it must be
  // told as well as the painting.
  updateGeometry();
  update();
}

// Single source of the geometry: painting, clicks, the keyboard and the height all call it, so
// what is drawn and what reacts cannot drift apart. Nothing is cached, so a new width or new
// groups count at once.
ExpenseIconGrid::Layout ExpenseIconGrid::layoutFor(int width) const {
  Layout l;
  const int w = qMax(width, kMaxCell);
  // Rounds the column count up, then shrinks the cells to fit. Width 360 gives 439 / 72 = 6
  // columns and cells of (360 - 40) / 6 = 53 pixels; width 352 gives exactly 5 columns of 64.
  const int cols = qMax(1, (w + kGap + kMaxCell + kGap - 1) / (kMaxCell + kGap));
  const int cell = qMin(kMaxCell, (w - kGap * (cols - 1)) / cols);
  int y = 0;
  for (const ExpIconPickGroup& g : groups_) {
    l.headings.append({g.label, QRect(0, y, w, kHeading)});
    y += kHeading;
    for (int i = 0; i < g.icons.size(); ++i) {
      const int r = i / cols;
      const int c = i % cols;
      l.cells.append({g.icons[i], QRect(c * (cell + kGap), y + r * (cell + kGap), cell, cell)});
    }
    // Rounds up to whole rows: 7 icons in 6 columns take (7 + 5) / 6 = 2 rows.
    const int rows = (int(g.icons.size()) + cols - 1) / cols;
    y += rows * (cell + kGap);
  }
  // At width 360 a single group of 7 icons comes to 40 + 2 * 61 + 8 = 170 pixels.
  l.height = y + kGap;
  return l;
}

int ExpenseIconGrid::heightForWidth(int width) const { return layoutFor(width).height; }

// Before the widget has a width, 360 stands in for it, so the hint still has a usable height.
QSize ExpenseIconGrid::sizeHint() const { return {360, heightForWidth(width() > 0 ? width() : 360)}; }

// Gives an empty rectangle when the key is filtered out or unknown.
QRect ExpenseIconGrid::cellRect(const QString& key) const {
  for (const auto& [k, r] : layoutFor(width()).cells)
    if (k == key) return r;
  return {};
}

void ExpenseIconGrid::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Layout l = layoutFor(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(walletFont(13.5, 700));
  p.setPen(t.ink);
  for (const auto& [label, r] : l.headings)
    p.drawText(r.adjusted(2, 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(label, Qt::ElideRight, r.width() - 4));
  for (const auto& [key, r] : l.cells) {
    const bool on = selected_ && *selected_ == key;
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
    // cell.
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    if (on) {
      QColor fill = tint_;
      fill.setAlphaF(0.18f);
      p.fillPath(path, fill);
      p.setPen(QPen(tint_, 1.6));
    } else {
      p.fillPath(path, t.card);
      p.setPen(QPen(t.line, 1));
    }
    p.drawPath(path);
    // Scales with the cell up to 26 pixels: a 53-pixel cell gets about 23.9, a 64-pixel cell
    // reaches the cap.
    const qreal icon = qMin(26.0, r.width() * 0.45);
    IconRegistry::paint(&p, QRectF(r), expCatIconOf(key), icon, on ? tint_ : t.muted);
  }
}

void ExpenseIconGrid::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // A release in a gap or on a heading hits no cell and is ignored.
  for (const auto& [key, r] : layoutFor(width()).cells)
    if (r.contains(e->position().toPoint())) {
      emit tapped(key);
      return;
    }
}

namespace {
// The current icon in its tinted square.
class IconPreview : public QWidget {
 public:
  // Takes functions, not values: they are asked at each paint, so update() alone is enough to show
  // the current icon and colour.
  IconPreview(QWidget* parent, std::function<QString()> icon, std::function<QColor()> color)
      : QWidget(parent), icon_(std::move(icon)), color_(std::move(color)) {
    setFixedSize(56, 56);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color_();
    QColor fill = c;
    fill.setAlphaF(0.16f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, fill);
    IconRegistry::paint(&p, QRectF(rect()), icon_(), 28, c);
  }

 private:
  std::function<QString()> icon_;
  std::function<QColor()> color_;
};
}  // namespace

ExpenseIconPickerScreen::ExpenseIconPickerScreen(ProviderContainer& container, std::optional<QString> icon,
                                                 std::optional<QString> color, QWidget* parent)
    : Screen(parent), container_(&container), icon_(std::move(icon)), color_(std::move(color)) {
  setObjectName(QStringLiteral("ExpenseIconPickerScreen"));
  // A blank icon argument counts as none, so no cell is marked as chosen.
  if (icon_ && icon_->trimmed().isEmpty()) icon_.reset();
  header_ = new QWidget(this);
  auto* hl = new QHBoxLayout(header_);
  hl->setContentsMargins(16, 4, 16, 8);
  hl->setSpacing(12);
  preview_ = new IconPreview(
      header_, [this] { return expCatIconOf(icon_); }, [this] { return previewColor(); });
  preview_->setObjectName(QStringLiteral("expenseIconPreview"));
  hl->addWidget(preview_);
  search_ = new QLineEdit(header_);
  search_->setObjectName(QStringLiteral("expenseIconSearch"));
  search_->setMinimumHeight(44);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)),
                     QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, &ExpenseIconPickerScreen::setQuery);
  hl->addWidget(search_, 1);
  clear_ = new QToolButton(header_);
  clear_->setObjectName(QStringLiteral("expenseIconClear"));
  clear_->setAutoRaise(true);
  clear_->setIconSize(QSize(20, 20));
  connect(clear_, &QToolButton::clicked, this, [this] {
    // Clearing a filled field already reaches setQuery() through textChanged; the direct call then
    // finds the same query and returns without another draw.
    search_->clear();
    setQuery(QString());
    search_->clearFocus();
  });
  hl->addWidget(clear_);
  auto* hw = new QVBoxLayout;
  hw->setContentsMargins(0, 0, 0, 0);
  hw->addWidget(header_);
  // The search header is built first because it goes into the page through hw, above the scrolling
  // part.
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseIcon"), nullptr, hw);
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 0, 16, 16);
  grid_ = new ExpenseIconGrid(body);
  connect(grid_, &ExpenseIconGrid::tapped, this, &ExpenseIconPickerScreen::choose);
  bl->addWidget(grid_);
  bl->addStretch(1);
  scroll_->setWidget(body);
  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);
  scheduleRender();
}

bool ExpenseIconPickerScreen::allowed() const {
  return expensesOn(container_) && expensePerm(container_, "view_expenses") &&
         expensePerm(container_, "manage_expense_categories");
}

// A missing colour, or one that doesn't parse as hex, falls back to the theme's primary colour.
// The preview and the selected cell both use this result, so they match.
QColor ExpenseIconPickerScreen::previewColor() const {
  if (const auto c = expCatHexColor(color_)) return *c;
  return sky().primary;
}

QString ExpenseIconPickerScreen::title() const { return bar_->title(); }

void ExpenseIconPickerScreen::setQuery(const QString& text) {
  // Brings the text into the form expIconHit() expects: " Car " becomes "car". Adding a trailing
  // space therefore changes nothing and causes no draw.
  const QString q = text.trimmed().toLower();
  if (q == query_) return;
  query_ = q;
  scheduleRender();
}

// Ends the page with the key as its result, for whoever opened it to apply. icon_ stays at the
// value the page was opened with.
void ExpenseIconPickerScreen::choose(const QString& key) {
  if (key.isEmpty()) return;
  chosen_ = key;
  closeWalletPage(this, QVariant(key));
}

void ExpenseIconPickerScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bar_->setTitle(s[Txt::chooseIcon]);
  setExpenseLocked(message_, !allowed());
  // Without access the groups are emptied and the header and grid hidden, leaving just the
  // message. The branch below must therefore show the header again when the right returns.
  if (!allowed()) {
    groups_.clear();
    header_->hide();
    scroll_->hide();
    message_->setText(s[Txt::noAccessToThis]);
    message_->show();
    return;
  }
  header_->show();
  search_->setPlaceholderText(s[Txt::searchIcon]);
  clear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, t.muted, devicePixelRatioF())));
  clear_->setVisible(!query_.isEmpty());
  preview_->update();
  // Rebuilt on each draw, so a new query and a changed language both take effect here. The grid
  // and the message are shown in turn, depending on whether any group is left.
  groups_ = expIconPickerGroups(s, query_);
  grid_->setContent(groups_, icon_, previewColor());
  message_->setText(s[Txt::noIconFound]);
  message_->setVisible(groups_.isEmpty());
  scroll_->setVisible(!groups_.isEmpty());
}

// Both arguments are optional: without them the page opens with no icon marked and the fallback
// colour.
void registerExpenseIconPickerScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExpenseIconPickerScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpenseIconPickerScreen(c, m.args.optStr(QStringLiteral("icon")),
                                                      m.args.optStr(QStringLiteral("color")), parent);
                 });
}

}  // namespace qirvane
