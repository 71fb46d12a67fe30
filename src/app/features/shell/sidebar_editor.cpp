#include "features/shell/sidebar_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "features/common/sidebar_catalog.h"

namespace qirvane {

namespace {
QLabel* sectionHeading(QWidget* parent) {
  auto* l = new QLabel(parent);
  QFont f = l->font();
  f.setPointSizeF(12 * 0.75 + 0.5);
  f.setWeight(QFont::ExtraBold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  l->setFont(f);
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
  back->setText(QStringLiteral("\u2190"));
  connect(back, &QToolButton::clicked, this, [this] {
    if (auto* s = NavStack::of(this)) s->popPage(this);
  });
  bar->addWidget(back);
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setPointSizeF(tf.pointSizeF() * 1.3);
  tf.setBold(true);
  title_->setFont(tf);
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
  chosen_ = new QListWidget(body);
  chosen_->setObjectName(QStringLiteral("editorChosen"));
  chosen_->setDragDropMode(QAbstractItemView::InternalMove);
  chosen_->setDefaultDropAction(Qt::MoveAction);
  connect(chosen_->model(), &QAbstractItemModel::rowsMoved, this, [this] {
    QStringList order;
    for (int i = 0; i < chosen_->count(); ++i) order.push_back(chosen_->item(i)->data(Qt::UserRole).toString());
    sel_ = order;
    scheduleRender();
  });
  bl->addWidget(chosen_);
  moreCard_ = new QLabel(body);
  moreCard_->setObjectName(QStringLiteral("editorMore"));
  bl->addWidget(moreCard_);
  offHeading_ = sectionHeading(body);
  bl->addWidget(offHeading_);
  others_ = new QWidget(body);
  othersLayout_ = new QVBoxLayout(others_);
  othersLayout_->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(others_);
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
  done_->setText(shellText(ShellText::done));
  onHeading_->setText(shellText(ShellText::onSidebar).toUpper());
  offHeading_->setText(shellText(ShellText::inMoreTab).toUpper());
  static_cast<QLabel*>(moreCard_)->setText(QStringLiteral("%1  \U0001F512").arg(shellText(ShellText::tabMore)));

  chosen_->clear();
  for (const QString& key : sel_) {
    const SidebarItem* item = findItem(cat, key);
    if (!item) continue;
    auto* row = new QListWidgetItem(shellText(item->label), chosen_);
    row->setData(Qt::UserRole, key);
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 8, 0);
    l->addStretch();
    auto* rm = new QToolButton(w);
    rm->setObjectName(QStringLiteral("remove_") + key);
    rm->setText(QStringLiteral("\u2212"));
    rm->setToolTip(shellText(ShellText::inMoreTab));
    rm->setEnabled(!item->locked && sel_.size() > 1);
    connect(rm, &QToolButton::clicked, this, [this, key] { remove(key); });
    l->addWidget(rm);
    l->addWidget(new QLabel(QStringLiteral("\u2261"), w));
    row->setSizeHint(QSize(0, 44));
    chosen_->setItemWidget(row, w);
  }
  chosen_->setFixedHeight(std::max(1, chosen_->count()) * 46 + 4);

  while (QLayoutItem* it = othersLayout_->takeAt(0)) {
    delete it->widget();
    delete it;
  }
  for (const SidebarItem& item : cat) {
    if (item.key == u"more" || sel_.contains(item.key)) continue;
    auto* w = new QWidget(others_);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(8, 2, 8, 2);
    l->addWidget(new QLabel(shellText(item.label), w), 1);
    auto* add = new QToolButton(w);
    add->setObjectName(QStringLiteral("add_") + item.key);
    add->setText(QStringLiteral("+"));
    const QString key = item.key;
    connect(add, &QToolButton::clicked, this, [this, key] { this->add(key); });
    l->addWidget(add);
    othersLayout_->addWidget(w);
  }
}

}  // namespace qirvane
