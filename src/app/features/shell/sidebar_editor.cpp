#include "features/shell/sidebar_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/responsive/app_sheet.h"
#include "features/common/account/sidebar_catalog.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

namespace {
QLabel* sectionHeading(QWidget* parent) {
  auto* l = new QLabel(parent);
  QFont f = controls::fontPx(12, QFont::ExtraBold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  l->setFont(f);
  return l;
}

// A section's rounded, bordered card.
QFrame* editorCard(QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("editorCard"));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(4, 4, 4, 4);
  l->setSpacing(0);
  return card;
}

void paintEditorCard(QFrame* card) {
  card->setStyleSheet(QStringLiteral("QFrame#editorCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(sky().card.name(QColor::HexArgb), sky().line.name(QColor::HexArgb)));
}

QLabel* editorIcon(const QString& icon, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(22, 22);
  l->setAlignment(Qt::AlignCenter);
  if (!icon.isEmpty()) l->setPixmap(IconRegistry::pixmap(icon, 20, color, parent->devicePixelRatioF()));
  return l;
}
const SidebarItem* findItem(const QList<SidebarItem>& cat, const QString& key) {
  for (const auto& i : cat)
    if (i.key == key) return &i;
  return nullptr;
}
}  // namespace

SidebarEditorScreen::SidebarEditorScreen(QString businessId, const QStringList& ids, QWidget* parent)
    : Screen(parent), businessId_(std::move(businessId)) {
  setObjectName(QStringLiteral("SidebarEditorScreen"));
  setAutoFillBackground(true);
  for (const QString& id : ids)
    if (id != u"more") sel_.push_back(id);

  auto* outer = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("editorBack"));
  back->setAutoRaise(true);
  back->setIconSize(QSize(22, 22));
  connect(back, &QToolButton::clicked, this, [this] {
    if (auto* s = NavStack::of(this)) s->popPage(this);
  });
  bar->addWidget(back);
  title_ = new QLabel(this);
  title_->setFont(controls::fontPx(20, QFont::Bold));  // the app bar's title
  bar->addWidget(title_, 1);
  done_ = new QPushButton(this);
  done_->setObjectName(QStringLiteral("editorDone"));
  connect(done_, &QPushButton::clicked, this, &SidebarEditorScreen::finish);
  bar->addWidget(done_);
  outer->addLayout(bar);

  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  onHeading_ = sectionHeading(body);
  bl->addWidget(onHeading_);
  auto* chosenCard = editorCard(body);
  chosen_ = new QListWidget(chosenCard);
  chosen_->setObjectName(QStringLiteral("editorChosen"));
  chosen_->setFrameShape(QFrame::NoFrame);
  chosen_->setIconSize(QSize(20, 20));
  chosen_->setDragDropMode(QAbstractItemView::InternalMove);
  chosen_->setDefaultDropAction(Qt::MoveAction);
  connect(chosen_->model(), &QAbstractItemModel::rowsMoved, this, [this] {
    QStringList order;
    for (int i = 0; i < chosen_->count(); ++i) order.push_back(chosen_->item(i)->data(Qt::UserRole).toString());
    sel_ = order;
    scheduleRender();
  });
  chosenCard->layout()->addWidget(chosen_);
  bl->addWidget(chosenCard);
  // The fixed "More" row: its icon, its label and a lock.
  auto* moreCard = editorCard(body);
  auto* moreRow = new QWidget(moreCard);
  moreRow->setObjectName(QStringLiteral("editorMoreRow"));
  auto* ml = new QHBoxLayout(moreRow);
  ml->setContentsMargins(10, 8, 10, 8);
  moreIcon_ = editorIcon(QString(), QColor(), moreRow);
  ml->addWidget(moreIcon_);
  moreCard_ = new QLabel(moreRow);
  moreCard_->setObjectName(QStringLiteral("editorMore"));
  ml->addWidget(moreCard_, 1);
  moreLock_ = editorIcon(QString(), QColor(), moreRow);
  moreLock_->setObjectName(QStringLiteral("editorMoreLock"));
  ml->addWidget(moreLock_);
  moreCard->layout()->addWidget(moreRow);
  bl->addWidget(moreCard);
  offHeading_ = sectionHeading(body);
  bl->addWidget(offHeading_);
  auto* othersCard = editorCard(body);
  others_ = new QWidget(othersCard);
  othersLayout_ = new QVBoxLayout(others_);
  othersLayout_->setContentsMargins(0, 0, 0, 0);
  othersCard->layout()->addWidget(others_);
  bl->addWidget(othersCard);
  bl->addStretch();
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(new DeskPage(body, 720));
  outer->addWidget(scroll, 1);
  scheduleRender();
  renderNow();
}

void SidebarEditorScreen::remove(const QString& key) {
  const QList<SidebarItem> cat = sidebarCatalog();  // item points into it
  const SidebarItem* item = findItem(cat, key);
  if ((item && item->locked) || sel_.size() <= 1) return;
  sel_.removeOne(key);
  scheduleRender();
}

void SidebarEditorScreen::add(const QString& key) {
  if (key == u"more" || sel_.contains(key)) return;
  sel_.push_back(key);
  scheduleRender();
}

void SidebarEditorScreen::move(int from, int to) {
  sel_ = moveSidebarItem(sel_, from, to);
  scheduleRender();
}

void SidebarEditorScreen::finish() {
  QStringList out = sel_;
  out.push_back(QStringLiteral("more"));
  if (auto* s = NavStack::of(this)) s->popPage(this, QVariant(out));
}

void SidebarEditorScreen::render() {
  const QList<SidebarItem> cat = sidebarCatalog();
  title_->setText(shellText(ShellText::customizeSidebar));
  if (auto* back = findChild<QToolButton*>(QStringLiteral("editorBack")))
    back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink, devicePixelRatioF())));
  {
    QPalette p = title_->palette();
    p.setColor(QPalette::WindowText, sky().ink);
    title_->setPalette(p);
  }
  done_->setText(shellText(ShellText::done));
  onHeading_->setText(shellText(ShellText::onSidebar).toUpper());
  offHeading_->setText(shellText(ShellText::inMoreTab).toUpper());
  for (QLabel* heading : {onHeading_, offHeading_}) {
    QPalette p = heading->palette();
    p.setColor(QPalette::WindowText, sky().muted);
    heading->setPalette(p);
  }
  for (auto* card : findChildren<QFrame*>(QStringLiteral("editorCard"))) paintEditorCard(card);
  const qreal dpr = devicePixelRatioF();
  const SidebarItem* more = findItem(cat, QStringLiteral("more"));
  if (more) moreIcon_->setPixmap(IconRegistry::pixmap(more->icon, 20, sky().primary, dpr));
  moreLock_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 18, sky().muted, dpr));
  static_cast<QLabel*>(moreCard_)->setText(shellText(ShellText::tabMore));

  chosen_->clear();
  for (const QString& key : sel_) {
    const SidebarItem* item = findItem(cat, key);
    if (!item) continue;
    auto* row = new QListWidgetItem(QIcon(IconRegistry::pixmap(item->icon, 20, sky().primary, dpr)),
                                    shellText(item->label), chosen_);
    row->setData(Qt::UserRole, key);
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 8, 0);
    l->addStretch();
    auto* rm = new QToolButton(w);
    rm->setObjectName(QStringLiteral("remove_") + key);
    rm->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/remove_circle_outline"), 20, sky().bad, dpr)));
    rm->setAutoRaise(true);
    rm->setToolTip(shellText(ShellText::inMoreTab));
    rm->setEnabled(!item->locked && sel_.size() > 1);
    connect(rm, &QToolButton::clicked, this, [this, key] { remove(key); });
    l->addWidget(rm);
    auto* handle = editorIcon(QStringLiteral("round/drag_indicator"), sky().muted, w);
    handle->setObjectName(QStringLiteral("drag_") + key);
    l->addWidget(handle);
    row->setSizeHint(QSize(0, 44));
    chosen_->setItemWidget(row, w);
  }
  chosen_->setFixedHeight(std::max(1, chosen_->count()) * 44 + 2 * chosen_->frameWidth());

  while (QLayoutItem* it = othersLayout_->takeAt(0)) {
    delete it->widget();
    delete it;
  }
  for (const SidebarItem& item : cat) {
    if (item.key == u"more" || sel_.contains(item.key)) continue;
    auto* w = new QWidget(others_);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(8, 2, 8, 2);
    auto* icon = editorIcon(item.icon, sky().muted, w);
    icon->setObjectName(QStringLiteral("icon_") + item.key);
    l->addWidget(icon);
    l->addWidget(new QLabel(shellText(item.label), w), 1);
    auto* add = new QToolButton(w);
    add->setObjectName(QStringLiteral("add_") + item.key);
    add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_circle_outline"), 20, sky().primary, dpr)));
    add->setAutoRaise(true);
    const QString key = item.key;
    connect(add, &QToolButton::clicked, this, [this, key] { this->add(key); });
    l->addWidget(add);
    othersLayout_->addWidget(w);
  }
}

}  // namespace qirvane
