/*
 * Builds the grouped list of document papers once and shows it in two places: a page whose rows
 * push the settings route, and a sheet whose rows complete an awaited result. addDocPaperGroups
 * walks the catalogue and makes a heading and a card for each group, while the caller supplies the
 * tap action, so a row knows nothing of navigation. In the sheet a tap runs from the row to
 * finish() and closeWalletPage, and showDocPaperSheet then turns the result into an id or nothing.
 * The painted widgets read their colours from sky() on each paint instead of storing them.
 */
#include "features/settings/doc_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {

struct DocPickerStyle {
  int rowHeight = 64;
  int iconBox = 36;
  int iconRadius = 10;
  int iconSize = 20;
  int cardRadius = 18;
  // Equals the x where a row's text starts: 14 margin + 36 icon box + 12 gap = 62. Change it
  // together with iconBox or those two gaps, or the divider no longer lines up with the titles.
  int dividerIndent = 62;
  int maxWidth = 720;
};
const DocPickerStyle kPick;

// A row drawn entirely in paintEvent, without child widgets. It holds its own copies of the group
// and the paper, so it does not depend on how long the caller's objects live.
class PaperRow : public QWidget {
 public:
  PaperRow(QWidget* parent, DocPaperGroup group, DocPaper paper, std::function<void()> onTap, bool selected)
      : QWidget(parent), group_(std::move(group)), paper_(std::move(paper)), onTap_(std::move(onTap)), selected_(selected) {
    setObjectName(QStringLiteral("docPaperRow_") + paper_.id);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kPick.rowHeight);
    // The title is painted, not held by a label, so this name is what assistive tools can read.
    setAccessibleName(paper_.title);
  }
  QSize sizeHint() const override { return {320, kPick.rowHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    // At the minimum height of 64 the top offset is (64 - 36) / 2 = 14, the same as the left
    // margin.
    const QRectF box(14, (height() - kPick.iconBox) / 2.0, kPick.iconBox, kPick.iconBox);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(group_.color, 0.14));
    p.drawRoundedRect(box, kPick.iconRadius, kPick.iconRadius);
    IconRegistry::paint(&p, box, paper_.icon, kPick.iconSize, group_.color);
    const int textX = 14 + kPick.iconBox + 12;
    const int endW = 40;
    // What remains between the icon and the 40 px strip for the end icon: a 320 px row leaves 320
    // - 62 - 40 = 218 px, and longer texts are elided to fit.
    const QRect textRect(textX, 0, width() - textX - endW, height());
    const QFont titleFont = fontPx(14, 600);
    const QFont descFont = fontPx(12);
    const QFontMetrics tm(titleFont), dm(descFont);
    // Title, a 2 px gap and description are centred as one block, so a taller row keeps the two
    // lines together.
    const int block = tm.height() + dm.height() + 2;
    const int top = (height() - block) / 2;
    p.setPen(t.ink);
    p.setFont(titleFont);
    p.drawText(QRect(textRect.x(), top, textRect.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(paper_.title, Qt::ElideRight, textRect.width()));
    p.setPen(t.muted);
    p.setFont(descFont);
    p.drawText(QRect(textRect.x(), top + tm.height() + 2, textRect.width(), dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               dm.elidedText(paper_.description, Qt::ElideRight, textRect.width()));
    // Stops 8 px short of the strip's right side to keep the icon off the card's edge.
    const QRectF end(width() - endW, 0, endW - 8, height());
    if (selected_) IconRegistry::paint(&p, end, QStringLiteral("filled/check_circle"), 22, t.accent);
    else IconRegistry::paint(&p, end, QStringLiteral("round/chevron_right"), 22, t.muted);
  }
 public:
  // What a tap on the row does (also Enter on it as the sheet's current row).
  void tap() {
    if (!onTap_) return;
    // The copy keeps the callable and its captures alive until the call returns, even when onTap_
    // is destroyed with the row. Nothing after the call may touch a member.
    const auto tapped = onTap_;  // the tap may delete this row
    tapped();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release outside the row does not count, so dragging off before letting go cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
  }

 private:
  DocPaperGroup group_;
  DocPaper paper_;
  std::function<void()> onTap_;
  bool selected_;
};

class PaperGroupCard : public QWidget {
 public:
  explicit PaperGroupCard(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    p.setPen(QPen(t.line, 1));
    p.setBrush(t.card);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget instead of clipping half of it.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPick.cardRadius, kPick.cardRadius);
  }
};

class PaperDivider : public QWidget {
 public:
  explicit PaperDivider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("docPaperDivider"));
    setFixedHeight(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(kPick.dividerIndent, 0, width() - kPick.dividerIndent, 1), withAlpha(sky().line, 0.5));
  }
};

QLabel* paperGroupHeading(const QString& name, QWidget* parent) {
  auto* l = new QLabel(name.toUpper(), parent);
  QFont f = fontPx(12, 800);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(pal);
  l->setContentsMargins(6, 14, 0, 6);
  return l;
}

}  // namespace

// PaperRow is private to this source, so callers get a plain QWidget owned by the given parent.
QWidget* docPaperRow(QWidget* parent, const DocPaperGroup& group, const DocPaper& paper, std::function<void()> onTap,
                     bool selected) {
  return new PaperRow(parent, group, paper, std::move(onTap), selected);
}

// Takes the rows over: each one is reparented to the card and deleted with it. Three rows give
// row, divider, row, divider, row; an empty list gives a bare card.
QWidget* docPaperGroupCard(QWidget* parent, const QList<QWidget*>& rows) {
  auto* card = new PaperGroupCard(parent);
  card->setObjectName(QStringLiteral("docPaperGroupCard"));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(0, 2, 0, 2);
  l->setSpacing(0);
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) l->addWidget(new PaperDivider(card));
    rows[i]->setParent(card);
    l->addWidget(rows[i]);
  }
  return card;
}

void addDocPaperGroups(QVBoxLayout* column, QWidget* parent, const QString& current, const std::function<void(QString)>& onPick) {
  for (const DocPaperGroup& g : docPaperCatalogue()) {
    column->addWidget(paperGroupHeading(g.name, parent));
    QList<QWidget*> rows;
    for (const DocPaper& paper : g.papers) {
      const QString id = paper.id;
      // The lambda copies both onPick and the id, because the rows outlive this call and the
      // reference it was given. The row starts under the common parent and moves into its card
      // below.
      rows << docPaperRow(parent, g, paper, [onPick, id] { onPick(id); }, id == current);
    }
    column->addWidget(docPaperGroupCard(parent, rows));
  }
}

DocumentPickerScreen::DocumentPickerScreen(QWidget* parent) : Screen(parent) {
  setObjectName(QStringLiteral("DocumentPickerScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  bar_->setTitle(QStringLiteral("Customize documents"));
  body_ = new QWidget;
  body_->setMaximumWidth(kPick.maxWidth);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(16, 12, 16, 24);
  column->setSpacing(0);
  auto* intro = new QLabel(QStringLiteral("Pick the paper you want to change. Every one has its own settings and its own live preview."), body_);
  intro->setObjectName(QStringLiteral("docPickerIntro"));
  intro->setWordWrap(true);
  intro->setFont(fontPx(13));
  column->addWidget(intro);
  addDocPaperGroups(column, body_, QString(), [](const QString& id) { open(id); });
  column->addStretch(1);
  auto* scroll = centredScroll(this, body_, QStringLiteral("docPickerScroll"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  // The bar sits outside the scroll area, so it stays in place while the list moves.
  l->addWidget(bar_);
  l->addWidget(scroll, 1);
  scheduleRender();
}

// Static, so a row's lambda needs no screen instance. For "wallet_details" it pushes
// "/document-settings?type=wallet_details".
void DocumentPickerScreen::open(const QString& docType) {
  AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=") + docType);
}

void DocumentPickerScreen::render() {
  bar_->retheme();
  // The label is found by object name, not through a member. The name must match the one set in
  // the constructor, or the text silently keeps its old colour.
  if (auto* intro = findChild<QLabel*>(QStringLiteral("docPickerIntro"))) {
    QPalette pal = intro->palette();
    pal.setColor(QPalette::WindowText, sky().muted);
    intro->setPalette(pal);
  }
}

namespace {

// The sheet's content: a title line with a close button, then the catalogue. The rows are gathered
// into papers_ only after addDocPaperGroups has created them, and keyboard control works on that
// list.
class DocPaperSheet : public QWidget {
 public:
  DocPaperSheet(const QString& current) {
    setObjectName(QStringLiteral("DocPaperSheet"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 12, 16, 16);
    l->setSpacing(0);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Change document"), this);
    title->setFont(fontPx(16, 800));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("docSheetClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, sky().ink, devicePixelRatioF())));
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    head->addWidget(title, 1);
    head->addWidget(close);
    l->addLayout(head);
    const QString open = current;
    addDocPaperGroups(l, this, current, [this, open](const QString& id) {
      // Tapping the document that is already open ends the sheet just as the close button does,
      // with no value.
      finish(id == open ? std::nullopt : std::optional<QVariant>(id));
    });
    // The papers, in order: the arrows move the current one, Enter does what its tap does.
    for (QWidget* w : findChildren<QWidget*>())
      if (auto* row = dynamic_cast<PaperRow*>(w)) papers_ << row;
    new ListSheetKeys(
        this, nullptr,
        [this] {
          QList<QWidget*> rows;
          // The list is rebuilt on each request, and rows that have been deleted are left out.
          for (const QPointer<QWidget>& r : papers_)
            if (r) rows << r.data();
          return rows;
        },
        [this](int row) {
          // The static_cast is valid because only PaperRow pointers are ever added to papers_.
          // Going through tap() gives Enter the same path as the mouse.
          if (row < papers_.size() && papers_[row]) static_cast<PaperRow*>(papers_[row].data())->tap();
        });
  }

 private:
  // The way out for both the close button and the rows; an empty optional means nothing was
  // chosen.
  void finish(std::optional<QVariant> value) {
    closeWalletPage(this, std::move(value));
  }
  // QPointers turn null when a row is deleted, so a late key press cannot reach a dead widget.
  QList<QPointer<QWidget>> papers_;
};

}  // namespace

// A coroutine: `current` is taken by value because it is read again after the suspension, when a
// caller's reference could be gone.
QCoro::Task<std::optional<QString>> showDocPaperSheet(QWidget* context, QString current) {
  SheetBuilder build = [current]() -> QWidget* {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the sheet follow the viewport's width; the rows elide their texts, so no horizontal bar
    // is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new DocPaperSheet(current));
    return scroll;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  const NavResult r = co_await showAppSheet(context, build, options);
  // A sheet closed without a pick carries no value, and a value that cannot become a string is
  // treated the same way.
  if (!r.value || !r.value->canConvert<QString>()) co_return std::nullopt;
  const QString id = r.value->toString();
  // Checked here as well as in the sheet, so a caller gets an id only when the document really
  // changes.
  if (id.isEmpty() || id == current) co_return std::nullopt;
  co_return id;
}

}  // namespace qirvane
