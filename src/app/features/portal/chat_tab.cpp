/*
 * Shows the registered "ChatScreen" inside a tab, or a waiting page in its place. Provider changes
 * and setActive() lead into follow(), which reduces the tab's state to one location string and
 * swaps the hosted screen when that string changes. render() then picks what is visible: the
 * hosted screen, the waiting page, or neither while the tab is inactive.
 */
#include "features/portal/chat_tab.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/turning_spinner.h"
#include "features/portal/pay_customer.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

CustomerChatTab::CustomerChatTab(ProviderContainer& container, bool active, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("CustomerChatTab"));
  paintCanvas(this);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  waiting_ = new QWidget(this);
  auto* wl = new QVBoxLayout(waiting_);
  wl->setContentsMargins(0, 0, 0, 0);
  bar_ = new WalletAppBar(waiting_);
  auto* loading = new TurningRing(waiting_, 32);
  loading->setObjectName(QStringLiteral("chatTabSpinner"));
  loading->setColor(ThemeController::instance().theme().sky.primary);
  loading_ = loading;
  message_ = new QLabel(waiting_);
  message_->setObjectName(QStringLiteral("chatTabMessage"));
  message_->setAlignment(Qt::AlignCenter);
  refresh_ = new QPushButton(waiting_);
  refresh_->setObjectName(QStringLiteral("chatTabRefresh"));
  refresh_->setCursor(Qt::PointingHandCursor);
  connect(refresh_, &QPushButton::clicked, this, [this] {
    // The party row may not have come from the server yet.
    if (container_) requestSync(*container_, this);
  });
  wl->addWidget(bar_);
  wl->addStretch(1);
  wl->addWidget(loading_, 0, Qt::AlignHCenter);
  wl->addWidget(message_);
  wl->addSpacing(12);
  wl->addWidget(refresh_, 0, Qt::AlignHCenter);
  wl->addStretch(1);
  root_->addWidget(waiting_);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(myPartyProvider, this, [this](auto&) { follow(); });
  container.listen(activeCustomerBusinessIdProvider, this, [this](auto&) { follow(); });
  // Comes last because follow() may add a chat screen to root_ at once, so the layout must already
  // exist.
  setActive(active);
}

void CustomerChatTab::setActive(bool active) {
  active_ = active;
  follow();
}

// The key stays empty when the tab is inactive, no business is chosen, no chat screen is
// registered or the party has no value. Otherwise it carries both ids, so a change of either
// replaces the screen.
void CustomerChatTab::follow() {
  if (!container_) return;
  const std::optional<QString> biz = container_->read(activeCustomerBusinessIdProvider).value();
  QString key;
  const ScreenFactory* factory = container_->read(screenRegistryProvider).screen(QStringLiteral("ChatScreen"));
  if (active_ && biz && factory) {
    const auto& party = container_->read(myPartyProvider).value();
    if (party.hasValue() && party.value()) {
      // Encoding keeps an id from splitting the query: "a&b" goes in as "a%26b".
      key = QStringLiteral("/chat?biz=") + QString::fromUtf8(QUrl::toPercentEncoding(*biz)) + QStringLiteral("&party=") +
            QString::fromUtf8(QUrl::toPercentEncoding(party.value()->id()));
    }
  }
  // Providers may report again with the same ids; the equal key then leaves the open screen and
  // its state alone.
  if (key != chatKey_) {
    // Messages are loaded only while the tab is shown, and dropped when it is left.
    if (chat_) chat_->deleteLater();
    // deleteLater() leaves the old screen alive until the event loop runs, so the QPointer has to
    // be cleared by hand for render() to see that no chat is hosted.
    chat_ = nullptr;
    // Stored even if the location resolves to nothing, so the same failing key is not tried again
    // on the next call.
    chatKey_ = key;
    if (!key.isEmpty()) {
      const std::optional<RouteMatch> match = resolveLocation(key);
      if (match) {
        chat_ = (*factory)(*match, *container_, this);
        root_->addWidget(chat_, 1);
      }
    }
  }
  scheduleRender();
}

QString CustomerChatTab::messageText() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

void CustomerChatTab::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  waiting_->setVisible(active_ && !chat_);
  if (chat_) chat_->setVisible(active_);
  if (!active_ || chat_) return;
  bar_->setTitle(s[Txt::messages]);
  bar_->retheme();
  const bool noBusiness = !container_->read(activeCustomerBusinessIdProvider).value();
  const bool partyLoading = container_->read(myPartyProvider).value().isLoading();
  // A missing business counts as waiting too. The message and the refresh button need a chosen
  // business and a party read that is no longer loading.
  const bool spin = noBusiness || partyLoading;
  loading_->setVisible(spin);
  message_->setVisible(!spin);
  refresh_->setVisible(!spin);
  message_->setText(s[Txt::noMessagesYet]);
  message_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
  refresh_->setText(s[Txt::refresh]);
  refresh_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/refresh"), 18, t.sky.primary)));
  refresh_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 12px; "
                                         "padding: 8px 16px; color: %2; font-weight: 600; }")
                              .arg(t.sky.line.name(), t.sky.primary.name()));
}

}  // namespace qirvane
