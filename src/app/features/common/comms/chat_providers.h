#pragma once
// Counts the shells show as badges, and the portal parts a shop hides from a customer.
#include <QSet>
#include <QString>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"

namespace qirvane {

// Unread chat messages of the active business from the other side (for the shop's
// people: each customer's own login; for a customer: everyone else); 0 without a user
// or an active business.
extern const StreamProvider<qint64> unreadMessagesProvider;
// The signed-in user's unread team messages; 0 without a user.
extern const StreamProvider<qint64> unreadTeamMessagesProvider;
// The unread notices of the user over every business (the bell's badge); 0 without a user.
extern const StreamProvider<qint64> notificationsUnreadProvider;
// Per business: the customer-visibility keys switched off for the signed-in customer;
// loading until the first read, read again when the sign-in changes.
extern const Family<AsyncCell<QSet<QString>>, QString> hiddenVisibilityKeysProvider;

}  // namespace qirvane
