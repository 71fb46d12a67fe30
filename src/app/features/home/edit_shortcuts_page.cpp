/*
 * Edits an ordered list of home shortcut ids in a working copy. The row controls and the drag grip
 * change working_ through removeAt(), add() and move(), each of which schedules a render that
 * builds the page anew from that list. Nothing is stored here: "Done" hands the list out, and the
 * back button drops it. The controls keep at least one shortcut and add none beyond the limit
 * taken from the window width.
 */
#include "features/home/edit_shortcuts_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/home/home_catalog.h"
#include "features/home/home_editor_widgets.h"
#include "features/home/home_layout_edit.h"
#include "l10n/text_fields.h"

namespace qirvane {

// The target is a gap in the list as it was before the move: 0 is before the first id, size is
// after the last. With a, b, c, d, moving 0 to gap 2 gives b, a, c, d, and moving 3 to gap 1 gives
// a, d, b, c. A source out of range changes nothing.
QStringList moveShortcut(QStringList ids, int from, int to) {
  if (from < 0 || from >= ids.size()) return ids;
  // Taking the id out shifts the later gaps down by one.
  if (from < to) --to;
  const QString id = ids.takeAt(from);
  // The size is already one smaller here, so the upper bound means append; a target below 0 lands
  // at the front.
  ids.insert(std::clamp(to, 0, int(ids.size())), id);
  return ids;
}

EditShortcutsPage::EditShortcutsPage(const QString& businessId, const QStringList& ids, int windowWidth, QWidget* parent)
    : Screen(parent), businessId_(businessId), working_(ids), max_(maxShortcutsFor(windowWidth)) {
  setObjectName(QStringLiteral("EditShortcutsScreen"));
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  body_ = new QWidget(scroll);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(16, 8, 16, 16);
  scroll->setWidget(body_);
  outer->addWidget(scroll);
  scheduleRender();
}

void EditShortcutsPage::removeAt(int i) {
  // The index was captured when the row was built, so it is checked against the list as it is now.
  // The last shortcut cannot be removed.
  if (working_.size() <= 1 || i < 0 || i >= working_.size()) return;
  working_.removeAt(i);
  scheduleRender();
}

// Appends without looking for a duplicate; render() offers only ids that are not yet in the list.
void EditShortcutsPage::add(const QString& id) {
  if (working_.size() >= max_) return;
  working_ << id;
  scheduleRender();
}

void EditShortcutsPage::move(int from, int to) {
  working_ = moveShortcut(working_, from, to);
  scheduleRender();
}

void EditShortcutsPage::dropAt(int from, int bodyY) {
  // The shown rows of the list, in order; the drop goes before the first whose middle is below.
  QList<homeedit::ShownRow> rows;
  for (int i = 0; i < working_.size(); ++i)
    for (const QWidget* w : body_->findChildren<QWidget*>(QStringLiteral("esRow_") + working_[i], Qt::FindDirectChildrenOnly)) {
      // Rows replaced by render() are deleted later, so two children can share a name for a while.
      // The first one that is not hidden is measured.
      if (w->isHidden()) continue;
      // The row carries its index in working_, not its place on screen; the two differ when an
      // earlier id has no row.
      rows << homeedit::ShownRow{i, w->geometry().top(), w->geometry().bottom()};
      break;
    }
  const int to = homeedit::dropPosition(rows, bodyY, int(working_.size()));
  // Both gaps next to the row keep the order: row 2 dropped at gap 2 or 3 ends at index 2 again,
  // so no render is needed.
  if (to == from || to == from + 1) return;  // dropped where it was
  move(from, to);
}

void EditShortcutsPage::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    // Deferred deletion lets a widget that is still handling an event finish first. The layout
    // item belongs to the caller after takeAt() and is deleted directly.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  auto heading = [&](const QString& text) {
    auto* l = new QLabel(text, body_);
    QFont f = l->font();
    f.setPixelSize(12);
    f.setWeight(QFont::ExtraBold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, t.muted);
    l->setPalette(pal);
    bodyLayout_->addWidget(l);
  };
  // Returns the row's layout so the caller can add its own controls; parentWidget() of that layout
  // is the row itself.
  auto row = [&](const HomeAction& a) {
    auto* w = new QWidget(body_);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    auto* icon = new QLabel(w);
    icon->setPixmap(IconRegistry::pixmap(a.icon, 22, t.accent, devicePixelRatioF()));
    h->addWidget(icon);
    h->addWidget(new QLabel(a.label(s), w), 1);
    bodyLayout_->addWidget(w);
    return h;
  };
  // Title bar.
  auto* bar = new QWidget(body_);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(0, 0, 0, 8);
  // Back leaves without storing anything; "Done" hands the list back.
  auto* back = home_ui::iconButton(QStringLiteral("round/arrow_back"), QStringLiteral("esBack"), QStringLiteral("Back"), bar, sky().ink);
  connect(back, &QToolButton::clicked, this, [this] {
    if (NavStack* stack = NavStack::of(this)) stack->popPage(this);
  });
  bl->addWidget(back);
  auto* title = new QLabel(s[Txt::editShortcuts], bar);
  QFont tf = title->font();
  tf.setPixelSize(18);
  tf.setWeight(QFont::ExtraBold);
  title->setFont(tf);
  bl->addWidget(title, 1);
  auto* doneBtn = new QPushButton(s[Txt::done], bar);
  doneBtn->setObjectName(QStringLiteral("esDone"));
  doneBtn->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(doneBtn, &QPushButton::clicked, this, [this] {
    // One copy serves both the signal and the page result, so they agree even if a receiver of the
    // signal changes the working list.
    const QStringList ids = working_;
    emit done(ids);
    if (NavStack* stack = NavStack::of(this)) stack->popPage(this, QVariant(ids));
  });
  bl->addWidget(doneBtn);
  bodyLayout_->addWidget(bar);

  heading(QStringLiteral("HOME"));
  const QList<HomeAction> catalog = homeActionCatalog();
  // The pointer leads into the local catalog, so it is valid only during this render.
  auto find = [&catalog](const QString& id) -> const HomeAction* {
    for (const HomeAction& a : catalog)
      if (a.id == id) return &a;
    return nullptr;
  };
  for (int i = 0; i < working_.size(); ++i) {
    const HomeAction* a = find(working_[i]);
    // An id the catalog does not know gets no row, but it stays in the list, counts toward the
    // limit and is handed back by "Done".
    if (!a) continue;
    QHBoxLayout* h = row(*a);
    h->parentWidget()->setObjectName(QStringLiteral("esRow_") + a->id);
    QPointer<EditShortcutsPage> self(this);
    auto* grip = new HomeEditorDragGrip(
        {}, [self, i](QPoint global) {
          // Converted to body_ coordinates, the same ones the row geometry uses, so the drop is
          // right when the page is scrolled.
          if (self) self->dropAt(i, self->body_->mapFromGlobal(global).y());
        },
        h->parentWidget());
    grip->setObjectName(QStringLiteral("esDrag_") + a->id);
    h->insertWidget(0, grip);
    auto* up = new QToolButton(h->parentWidget());
    up->setObjectName(QStringLiteral("esUp_") + a->id);
    up->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_upward"), 18, t.muted, devicePixelRatioF())));
    up->setEnabled(i > 0);
    up->setAutoRaise(true);
    // Gap i - 1 lies before the row above: pressing this on c in a, b, c gives a, c, b.
    connect(up, &QToolButton::clicked, this, [this, i] { move(i, i - 1); });
    h->addWidget(up);
    auto* rm = new QToolButton(h->parentWidget());
    rm->setObjectName(QStringLiteral("esRemove_") + a->id);
    rm->setToolTip(s[Txt::deleteAction]);
    rm->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.bad, devicePixelRatioF())));
    // Follows the rule in removeAt(), so the button is disabled when a press would do nothing.
    rm->setEnabled(working_.size() > 1);
    rm->setAutoRaise(true);
    connect(rm, &QToolButton::clicked, this, [this, i] { removeAt(i); });
    h->addWidget(rm);
  }
  auto* line = new QFrame(body_);
  line->setFrameShape(QFrame::HLine);
  bodyLayout_->addWidget(line);
  heading(s[Txt::navMore].toUpper());
  for (const HomeAction& a : catalog) {
    if (working_.contains(a.id)) continue;
    QHBoxLayout* h = row(a);
    auto* addBtn = new QPushButton(QStringLiteral("+"), h->parentWidget());
    addBtn->setObjectName(QStringLiteral("esAdd_") + a.id);
    addBtn->setProperty("qirvaneButton", QStringLiteral("outlined"));
    addBtn->setFixedWidth(44);
    addBtn->setEnabled(working_.size() < max_);
    // Copied because the catalog entry is gone once this render returns, while the button lives
    // on.
    const QString id = a.id;
    connect(addBtn, &QPushButton::clicked, this, [this, id] { add(id); });
    h->addWidget(addBtn);
  }
  if (working_.size() >= max_) {
    auto* note = new QLabel(QStringLiteral("Max ") + QString::number(max_), body_);
    note->setObjectName(QStringLiteral("esMaxNote"));
    bodyLayout_->addWidget(note);
  }
  bodyLayout_->addStretch(1);
}

}  // namespace qirvane
