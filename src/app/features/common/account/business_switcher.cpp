/*
 * Builds the list a signed-in user picks a business from, and carries out the pick. The opener
 * takes one snapshot of the businesses, the mode and the active id, then hands it to the sheet,
 * which reads no list of its own. Rows keep one order for drawing, clicking and the keyboard, so
 * the position in rows_ is what links a key press to a row. A pick is written to the active
 * business provider first and closes the sheet second, because the write may already have taken
 * the sheet away.
 */
#include "features/common/account/business_switcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/errors.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/list_sheet_keys.h"

namespace qirvane {

namespace {

// An AppError while reading the mode counts as "not an employee", so the caller goes on with the
// owner's list instead of failing.
bool switcherEmployeeMode(ProviderContainer& container) {
  try {
    return container.read(appModeProvider).value() == appmode::kEmployee;
  } catch (const AppError&) {
    return false;
  }
}

// The key becomes the object name, which gives each row its own findable name: a business with id
// 7 is "bizRow_7".
QPushButton* switcherRow(QWidget* parent, const QString& key) {
  auto* b = new QPushButton(parent);
  b->setObjectName(key);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(56);
  b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 12px; padding: 0 8px; }"
                                  "QPushButton:hover { background: %1; }")
                       .arg(sky().fill.name()));
  return b;
}

}  // namespace

// Takes the current value of the watched query once; later changes to the table do not reach a
// list already returned. The mode chooses between the employee query and the owner query, and
// without a user the database is not read at all.
QList<db::Business> switcherBusinesses(ProviderContainer& container) {
  const std::optional<QString> user = currentUserId();
  if (!user) return {};
  AppDb& db = container.read(dbProvider);
  if (switcherEmployeeMode(container)) return Phase4Queries(db).watchEmployeeBusinesses(*user)->value();
  return Phase2Queries(db).watchOwnedBusinesses(*user)->value();
}

BusinessSwitcherSheet::BusinessSwitcherSheet(ProviderContainer& container, QList<db::Business> businesses,
                                             std::optional<QString> activeId, bool employee, QWidget* parent)
    : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("businessSwitcher"));
  const SkyTokens& t = sky();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(2);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("bizSwitchTitle"));
  kit::setTextFollowing(title, Txt::myBusinesses);
  QFont tf = title->font();
  tf.setPixelSize(18);
  tf.setBold(true);
  title->setFont(tf);
  l->addWidget(title);
  l->addSpacing(8);
  for (const db::Business& b : businesses) {
    auto* row = switcherRow(this, QStringLiteral("bizRow_") + b.id());
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(8, 6, 8, 6);
    rl->setSpacing(12);
    rl->addWidget(new AvatarCircle(b.name(), 18, std::nullopt, row));
    auto* name = new QLabel(b.name(), row);
    name->setTextInteractionFlags(Qt::NoTextInteraction);
    // The label lies over the button, so it lets the mouse through; otherwise a press on the name
    // would not reach the row's click. The check mark does the same.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont nf = name->font();
    nf.setPixelSize(15);
    nf.setWeight(QFont::DemiBold);
    name->setFont(nf);
    rl->addWidget(name, 1);
    if (activeId && *activeId == b.id()) {
      auto* check = new QLabel(row);
      check->setObjectName(QStringLiteral("bizActiveMark"));
      check->setPixmap(IconRegistry::pixmap(QStringLiteral("filled/check_circle"), 22, t.primary, devicePixelRatioF()));
      check->setAttribute(Qt::WA_TransparentForMouseEvents);
      rl->addWidget(check);
    }
    // The click handler outlives the loop, so it keeps its own copy of the id rather than a
    // reference to b.
    const QString id = b.id();
    connect(row, &QPushButton::clicked, this, [this, id] { choose(id); });
    l->addWidget(row);
    // Append in the same order as the layout. With three businesses the indexes 0 to 2 are
    // businesses and 3 is the add row.
    rows_ << row;
  }
  if (!employee) {
    auto* add = switcherRow(this, QStringLiteral("bizAdd"));
    add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_business"), 22, t.accent, devicePixelRatioF())));
    add->setIconSize(QSize(22, 22));
    kit::followLanguage(add, [add] { add->setText(QStringLiteral("  ") + currentStrings()[Txt::addBusiness]); });
    QFont af = add->font();
    af.setPixelSize(15);
    af.setWeight(QFont::DemiBold);
    add->setFont(af);
    connect(add, &QPushButton::clicked, this, [this] { addBusiness(); });
    l->addWidget(add);
    rows_ << add;
  }
  l->addStretch(1);
  // Enter on a row does what its click does.
  keys_ = new ListSheetKeys(
      this, nullptr, [this] { return QList<QWidget*>(rows_.begin(), rows_.end()); },
      [this](int row) {
        // The rows differ in number by mode, so the index is checked against the list before the
        // click.
        if (row < rows_.size()) rows_[row]->click();
      });
}

// Setting the business can make watching screens rebuild, and that may delete this sheet. The
// guarded pointer is taken before the write and tested after it, and no member is touched in
// between.
void BusinessSwitcherSheet::choose(const QString& businessId) {
  QPointer<BusinessSwitcherSheet> self(this);
  if (container_) container_->read(activeBusinessIdProvider).setBusiness(businessId);
  // The screens that watch the active business rebuild on their own.
  if (!self) return;
  // Pops only while this sheet is in the top page; otherwise the pop would close some other page
  // that now lies above it.
  if (NavStack* nav = NavStack::of(self); nav && nav->isInTopPage(self)) nav->pop();
}

// The sheet is popped before the new location is pushed, so the create screen does not open on top
// of it. The push goes through the router's single instance and needs nothing from this object.
void BusinessSwitcherSheet::addBusiness() {
  if (NavStack* nav = NavStack::of(this); nav && nav->isInTopPage(this)) nav->pop();
  AppRouter::instance().pushLocation(QStringLiteral("/create-business?more=1"));
}

QCoro::Task<> showBusinessSwitcher(QWidget* context, ProviderContainer& container) {
  QPointer<QWidget> ctx(context);
  QPointer<ProviderContainer> c(&container);
  const QList<db::Business> businesses = switcherBusinesses(container);
  const bool employee = switcherEmployeeMode(container);
  if (!ctx || !c) co_return;
  const std::optional<QString> active = container.read(activeBusinessIdProvider).value();
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto opening = showAppSheet(
      ctx, [c, businesses, active, employee]() -> QWidget* {
        // The builder has to return a widget, so an empty one stands in when the container is gone
        // by the time it runs.
        if (!c) return new QWidget;
        return new BusinessSwitcherSheet(*c, businesses, active, employee);
      },
      options);
  co_await opening;
}

}  // namespace qirvane
