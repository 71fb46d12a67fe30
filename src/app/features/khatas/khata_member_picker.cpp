// The sheet that picks the khatas to add to a group or take out of it: a search over
// the shop's khatas, the rows to tick, and the count on its button.
#include "features/khatas/khata_groups_screens.h"
#include "features/khatas/khata_groups_kit.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

#include "core/l10n/count_text.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/widget_tint.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/sync/request_sync.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/khata/khata_reminders.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/khata/khata_quick_view.h"
#include "features/common/khata/khata_sheets.h"

namespace qirvane {

using namespace controls;
using khata_groups::applyGroupRowRights;
using khata_groups::groupBusinessCurrency;

namespace {
QLabel* pickerTitle(const QString& text, qreal size, int weight, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(fontPx(size, weight));
  l->setWordWrap(true);
  return l;
}
}  // namespace

// ---- member picker -------------------------------------------------------------------

KhataMemberPicker::KhataMemberPicker(ProviderContainer& container, QString businessId, QString groupId, bool adding,
                                     QWidget* parent)
    : QWidget(parent), container_(&container), biz_(std::move(businessId)), groupId_(std::move(groupId)), adding_(adding),
      limit_(adding ? 50 : 200) {
  setObjectName(adding ? QStringLiteral("addKhatasSheet") : QStringLiteral("removeKhatasSheet"));
  const Strings& s = currentStrings();
  if (adding) {
    const QStringList ids = container.read(khataGroupRepoProvider).khataIdsOf(groupId_);
    members_ = QSet<QString>(ids.begin(), ids.end());
  }
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->addWidget(pickerTitle(adding ? s[Txt::addKhatas] : s[Txt::removeKhatas], 17, 800, this));
  auto* field = new QLineEdit(this);
  field->setObjectName(QStringLiteral("pickerSearch"));
  field->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  field->setMinimumHeight(40);
  field->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted, devicePixelRatioF())),
                   QLineEdit::LeadingPosition)
      ->setObjectName(QStringLiteral("pickerSearchIcon"));
  connect(field, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
  col->addWidget(field);
  model_ = new KhataBoardModel(
      nullptr, [](const KhataBoardItem& i) { return i.khata.id(); },
      [](const KhataBoardItem& i, int role) -> QVariant { return role == Qt::DisplayRole ? QVariant(i.party.name()) : QVariant(); },
      this);
  list_ = new QListView(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setModel(model_);
  delegate_ = new KhataRowDelegate(model_, list_);
  delegate_->setSelecting(true, &ticked_);
  delegate_->setDense(true);
  delegate_->setCurrency(groupBusinessCurrency(container, biz_));
  applyGroupRowRights(delegate_, container_);
  list_->setItemDelegate(delegate_);
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier&) {
    applyGroupRowRights(delegate_, container_);
    list_->viewport()->update();
  });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& idx) {
    if (idx.isValid()) toggle(model_->rowAt(idx.row()).khata.id());
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    const qint64 content = qint64(model_->rowCount()) * KhataRowDelegate::kDenseHeight;
    const qint64 seen = qint64(list_->verticalScrollBar()->value()) + list_->viewport()->height();
    if (received_ >= limit_ && content - seen < 400) {
      limit_ += adding_ ? 50 : 200;
      restart();
    }
  });
  col->addWidget(list_, 1);
  {
    auto* none = new QLabel(currentStrings()[Txt::noResults], list_->viewport());
    none->setObjectName(QStringLiteral("pickerNoResults"));
    none->setAlignment(Qt::AlignCenter);
    none->setFont(fontPx(14, 500));
    tint(none, QPalette::WindowText, sky().muted);
    none->hide();
  }
  if (adding) {
    auto* ring = new TurningRing(this, 28);
    ring->setObjectName(QStringLiteral("pickerRing"));
    ring->setColor(sky().primary);
    ring->hide();
    col->addWidget(ring, 0, Qt::AlignHCenter);
    ring_ = ring;
  }
  action_ = new QPushButton(this);
  action_->setObjectName(QStringLiteral("pickerAction"));
  // "Add" in the filled style, "Remove" in the danger red.
  action_->setProperty("qirvaneButton", adding ? QStringLiteral("filled") : QStringLiteral("danger"));
  action_->setMinimumHeight(48);
  connect(action_, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop(QVariant(tickOrder_));
  });
  col->addWidget(action_);
  restart();
  refresh();
}

void KhataMemberPicker::restart() {
  if (!container_) return;
  if (scope_) scope_->deleteLater();
  scope_ = new QObject(this);
  KhataBoardOptions o;
  o.includeGroupHidden = true;
  o.hideSettled = false;
  if (!adding_) {
    o.groupId = groupId_;
    o.sort = QStringLiteral("khataNo");
  }
  delegate_->setQuery(search_);
  watch_ = RedesignHomeQueries(container_->read(dbProvider))
               .watchKhataBoard(biz_, container_->read(assignedFilterUserIdProvider), limit_, search_, o);
  watch_->listen(scope_, [this](const QList<KhataBoardItem>& rows) {
    received_ = int(rows.size());
    QList<KhataBoardItem> shown;
    for (const auto& r : rows)
      if (!members_.contains(r.khata.id())) shown << r;
    model_->setRows(shown);
    // Loaded with nothing to offer: "No results" in the list's middle.
    if (auto* none = list_->viewport()->findChild<QLabel*>(QStringLiteral("pickerNoResults"))) {
      none->setVisible(shown.isEmpty() && !(adding_ && received_ >= limit_));
      none->setGeometry(list_->viewport()->rect());
    }
    // Members fill the first pages: ask for more while few rows show, with the
    // ring in the list's place while none shows yet.
    const bool further = adding_ && received_ >= limit_ && shown.size() < 20;
    if (ring_) {
      ring_->setVisible(further && shown.isEmpty());
      list_->setVisible(!ring_->isVisible());
    }
    if (further) {
      limit_ += 50;
      QMetaObject::invokeMethod(this, [this] { restart(); }, Qt::QueuedConnection);
    }
  });
}

void KhataMemberPicker::toggle(const QString& khataId) {
  if (ticked_.remove(khataId)) {
    tickOrder_.removeAll(khataId);
  } else {
    ticked_.insert(khataId);
    tickOrder_ << khataId;
  }
  refresh();
}

QSize KhataMemberPicker::sizeHint() const {
  const QWidget* w = window();
  return {360, std::max(400, int((w ? w->height() : 800) * 0.85))};
}

bool KhataMemberPicker::searchingFurther() const { return ring_ && !ring_->isHidden(); }

void KhataMemberPicker::setSearch(const QString& text) {
  search_ = text.trimmed();
  restart();
}

void KhataMemberPicker::refresh() {
  const Strings& s = currentStrings();
  action_->setText((adding_ ? s[Txt::add] : s[Txt::remove]) + QStringLiteral(" (") + QString::number(ticked_.size()) + u')');
  action_->setEnabled(!ticked_.isEmpty());
  list_->viewport()->update();
}

QCoro::Task<std::optional<QStringList>> pickGroupMembers(QWidget* context, ProviderContainer& container,
                                                         QString businessId, QString groupId, bool adding) {
  QPointer<ProviderContainer> c(&container);
  SheetBuilder build = [c, businessId, groupId, adding]() -> QWidget* {
    if (!c) return new QWidget;
    return new KhataMemberPicker(*c, businessId, groupId, adding);
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  options.maxHeight = 0.95;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toStringList();
}

}  // namespace qirvane
