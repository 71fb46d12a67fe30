/*
 * Builds the widgets the supplier pages share and finds the wallet legs behind a payment. Rows
 * paint themselves and run a callback when clicked. The account list keeps two lists: the legs
 * last delivered by a database watch, and the subset this viewer may see. A change in legs,
 * viewer, membership or language goes through one rebuild, which replaces the subset and its lines
 * together, so a line's index stays a valid key for opening its wallet.
 */
#include "features/suppliers/supplier_view_kit.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/layout_aids.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

SupplierScrollTopStage supplierScrollTopStage(QWidget* content, QScrollBar* bar, const QString& heroTag, QWidget* parent) {
  SupplierScrollTopStage out;
  out.stage = new QWidget(parent);
  auto* grid = new QGridLayout(out.stage);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(content, 0, 0);
  // The corner is as small as the button; with the button hidden it covers nothing.
  auto* corner = new QWidget(out.stage);
  auto* cl = new QVBoxLayout(corner);
  cl->setContentsMargins(0, 0, 16, 0);
  out.fab = new ScrollTopFab(bar, heroTag, corner);
  cl->addWidget(out.fab, 0, Qt::AlignRight);
  out.corner = cl;
  // Shares cell (0, 0) with the content, so the corner floats over it instead of taking space;
  // raise() keeps it on top.
  grid->addWidget(corner, 0, 0, Qt::AlignBottom | Qt::AlignRight);
  corner->raise();
  return out;
}

namespace {
// Source key under which a supplier payment's wallet legs are looked up; with another value the
// lookup would miss them.
const QString kSupplierLegSource = QStringLiteral("supplier_payment");
// Left edge of the text, clear of the icon that spans 16 to 38. Painting and height measuring both
// use it, so they must change together.
constexpr int kSupplierRowLeft = 52;

// One leg's wallet: a card row on the payment page, a small indented link under a
// payment on the bill page.
class SupplierAccountLine : public QWidget {
 public:
  // The caption is drawn only on the card form; a compact line shows just the wallet name.
  SupplierAccountLine(QString caption, QString name, bool compact, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), caption_(std::move(caption)), name_(std::move(name)), compact_(compact), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    // SupplierPaymentAccounts::names() reads this back, so it must stay the plain wallet name.
    setAccessibleName(name_);
    setFixedHeight(compact_ ? 48 : 62);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (compact_) {
      IconRegistry::paint(&p, QRect(23, 16, 16, 16), QStringLiteral("outlined/account_balance_wallet"), 16, t.muted);
      p.setFont(walletFont(13, 600));
      p.setPen(t.ink);
      // At a width of 320 the name gets 247 px, from 45 to 292, and the chevron starts at 296;
      // longer names are elided.
      const QRect text(45, 0, width() - 45 - 28, height());
      p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(name_, Qt::ElideRight, text.width()));
      IconRegistry::paint(&p, QRect(width() - 24, 16, 16, 16), QStringLiteral("round/chevron_right"), 16, t.primary);
      return;
    }
    QPainterPath path;
    // The half-pixel inset keeps the 1 px outline, which is centred on the path, inside the widget
    // instead of being clipped at its edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, t.card);
    p.setPen(QPen(t.line, 1));
    p.drawPath(path);
    IconRegistry::paint(&p, QRect(16, 20, 22, 22), QStringLiteral("outlined/account_balance_wallet"), 21, t.accent);
    const int right = width() - 40;
    p.setFont(walletFont(12, 500));
    p.setPen(t.muted);
    p.drawText(QRect(kSupplierRowLeft, 9, right - kSupplierRowLeft, 18), Qt::AlignLeft | Qt::AlignVCenter, caption_);
    p.setFont(walletFont(15, 600));
    p.setPen(t.primary);
    p.drawText(QRect(kSupplierRowLeft, 29, right - kSupplierRowLeft, 24), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(name_, Qt::ElideRight, right - kSupplierRowLeft));
    IconRegistry::paint(&p, QRect(width() - 32, height() / 2 - 9, 18, 18), QStringLiteral("round/chevron_right"), 18, t.muted);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Releasing outside the line cancels the tap.
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  QString caption_;
  QString name_;
  bool compact_;
  std::function<void()> onTap_;
};
}  // namespace

// An empty onTap makes a plain row: no hand cursor, focus, chevron or button description.
SupplierViewRow::SupplierViewRow(QString icon, QString caption, QString value, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), caption_(std::move(caption)), value_(std::move(value)), onTap_(std::move(onTap)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  setMinimumHeight(62);
  setAccessibleName(caption_ + QStringLiteral(": ") + value_);
  if (onTap_) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral("button"));
  }
}

void SupplierViewRow::tap() {
  if (onTap_) onTap_();
}

// Measures the wrapped value at the width a tappable row leaves it, 228 px for w = 320. A plain
// row paints 24 px wider, so it never needs more height than this. The added 42 covers the 29 px
// above the value and the space below: text 60 px high gives a row of 102. The font must match the
// one paintEvent uses for the value.
int SupplierViewRow::heightForWidth(int w) const {
  const QFontMetrics fm(walletFont(15, 600));
  const QRect r = fm.boundingRect(QRect(0, 0, qMax(40, w - kSupplierRowLeft - 40), 10000), Qt::TextWordWrap, value_);
  return qMax(62, r.height() + 42);
}

// The height follows the current width, so a narrow row already asks for its wrapped lines; 320
// stands in while the width is zero.
QSize SupplierViewRow::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

void SupplierViewRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
  IconRegistry::paint(&p, QRect(16, 20, 22, 22), icon_, 21, t.accent);
  // Without a chevron the text may run to 16 px from the edge instead of 40.
  const int right = width() - (onTap_ ? 40 : 16);
  p.setFont(walletFont(12, 500));
  p.setPen(t.muted);
  p.drawText(QRect(kSupplierRowLeft, 9, right - kSupplierRowLeft, 18), Qt::AlignLeft | Qt::AlignVCenter, caption_);
  p.setFont(walletFont(15, 600));
  p.setPen(onTap_ ? t.primary : t.ink);
  p.drawText(QRect(kSupplierRowLeft, 29, right - kSupplierRowLeft, height() - 36), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value_);
  if (onTap_) IconRegistry::paint(&p, QRect(width() - 32, height() / 2 - 9, 18, 18), QStringLiteral("round/chevron_right"), 18, t.muted);
}

void SupplierViewRow::mouseReleaseEvent(QMouseEvent* e) {
  if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
}

// Looks up the wallet separately for each leg and keeps a leg whose wallet is not found; rebuild()
// drops it later.
QList<SupplierPaymentLeg> supplierPaymentLegsOf(AppDb& db, const QString& paymentId) {
  WalletRepo repo(db);
  QList<SupplierPaymentLeg> out;
  for (const auto& tx : repo.ops().liveLegsFor(kSupplierLegSource, paymentId)) out.append({tx, repo.getWallet(tx.walletId())});
  return out;
}

// Wallet "w1" and leg "t9" give "/wallet/w1?tx=t9".
QString walletLegLocation(const QString& walletId, const QString& txId) {
  return QStringLiteral("/wallet/") + walletId + QStringLiteral("?tx=") + txId;
}

SupplierPaymentAccounts::SupplierPaymentAccounts(ProviderContainer& container, QString paymentId, bool compact, QWidget* parent)
    : QWidget(parent), container_(&container), paymentId_(std::move(paymentId)), compact_(compact) {
  setObjectName(QStringLiteral("supplierPaymentAccounts"));
  list_ = new QVBoxLayout(this);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(compact_ ? 0 : 10);
  AppDb* db = &container.read(dbProvider);
  // The query captures its own copy of the id and a plain pointer to the database, so it does not
  // depend on this widget, but the database must outlive the watch.
  watch_ = db->watch<QList<SupplierPaymentLeg>>([db, id = paymentId_] { return supplierPaymentLegsOf(*db, id); });
  watch_->listen(this, [this](const QList<SupplierPaymentLeg>& legs) {
    legs_ = legs;
    rebuild();
  });
  // Permission, visibility and wording are worked out only in rebuild(), so a change in viewer,
  // membership or language has to run it again even when the legs stay the same.
  container.listen(walletViewerProvider, this, [this](auto&) { rebuild(); });
  container.listen(myMembershipProvider, this, [this](auto&) { rebuild(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuild(); });
  rebuild();
}

// Relies on the account lines being the only direct child widgets; another child added here would
// show up as a name.
QStringList SupplierPaymentAccounts::names() const {
  QStringList out;
  for (auto* l : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) out << l->accessibleName();
  return out;
}

// The index counts shown lines, not legs: if the first of two legs is hidden, 0 opens the second.
// An index out of range does nothing.
void SupplierPaymentAccounts::openLine(int index) {
  if (index < 0 || index >= shown_.size()) return;
  AppRouter::instance().pushLocation(walletLegLocation(shown_[index].tx.walletId(), shown_[index].tx.id()));
}

// Old lines and shown_ are cleared before the permission check, so a viewer who loses access keeps
// no stale entries.
void SupplierPaymentAccounts::rebuild() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // deleteLater() leaves the line alive until the event loop runs, so it is detached at once;
      // otherwise names() would still list it beside its replacement.
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  shown_.clear();
  if (!container_ || !container_->read(canSeeSupplierBalancesProvider)) return setVisible(false);
  const WalletViewer viewer = container_->read(walletViewerProvider).value();
  const WalletGroupPerms perms = walletGroupPermsOf(viewer);
  for (const SupplierPaymentLeg& leg : legs_)
    if (leg.wallet && walletVisible(*leg.wallet, leg.wallet->businessId(), viewer.allowedWalletIds(), perms)) shown_.append(leg);
  // Hidden when empty, so the page's layout reserves no room for it.
  setVisible(!shown_.isEmpty());
  const Strings& s = *container_->read(stringsProvider);
  for (int i = 0; i < shown_.size(); ++i)
    list_->addWidget(new SupplierAccountLine(s[Txt::paidFrom], walletDisplayName(s, *shown_[i].wallet), compact_, [this, i] { openLine(i); }, this));
}

}  // namespace qirvane
