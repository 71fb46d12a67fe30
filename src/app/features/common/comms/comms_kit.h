#pragma once
// What the shop's announcement screens share: the worked-out texts and choices of the
// broadcasts, groups, offers and the showcase (plain functions, tested without
// widgets), the right checks, the page frame (app bar, the no-access line) and the
// hook through which the groups open the group message sheet.
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "core/util/payload.h"
#include "db/tables/businesses.h"
#include "db/tables/offers.h"
#include "db/tables/parties.h"
#include "db/tables/products.h"

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class Screen;
class Strings;
class WalletAppBar;

// ---- Broadcasts -------------------------------------------------------------------

struct BroadcastTemplate {
  QString title;
  QString body;
  friend bool operator==(const BroadcastTemplate&, const BroadcastTemplate&) = default;
};
// The business's "quick_send_templates" when its settings hold a non-empty list of
// objects with text (or missing) titles and bodies; the four built-in ones otherwise.
QList<BroadcastTemplate> broadcastTemplates(const Strings& s, const std::optional<db::Business>& business);
// "all", "group", "employees"; anything else reads as the hand-picked customers.
QString broadcastAudienceLabel(const Strings& s, const QString& audience);
// The audience as the broadcast repository takes it.
Payload broadcastAudienceMap(const QString& audience, const QStringList& tagIds, const QStringList& partyIds);
// The icon of a listed broadcast from its stored audience.
QString broadcastChannelIcon(const QString& audienceJson);
bool broadcastCanSend(bool sending, const QString& title, const QString& audience, int groupCount, int customerCount);

// ---- Groups -----------------------------------------------------------------------

struct GroupTotals {
  qint64 total = 0;
  int owing = 0;
  int members = 0;
};
GroupTotals groupTotals(const QList<db::Party>& members);

// ---- Offers -----------------------------------------------------------------------

// The first moment of a picked day and its last second: an offer ending on a day
// still runs through that day.
QDateTime offerDayStart(const QDate& day);
QDateTime offerDayEnd(const QDate& day);
// "dd/MM/yyyy → dd/MM/yyyy", either side alone, or empty.
QString offerDateText(const db::Offer& offer);
// Discount, dates and the inactive marker, joined by " · ".
QString offerSubtitle(const Strings& s, const db::Offer& offer);

// ---- Showcase ---------------------------------------------------------------------

// images_json when it is a non-empty list of texts, else photo_url, else nothing.
QStringList showcaseImageKeys(const db::Product& product);
// The snack bar of a report action: the chosen action's own text.
QString reportActionText(const Strings& s, const QString& status);

// ---- Rights and the page frame ---------------------------------------------------

bool commsPerm(ProviderContainer* container, const QString& key);
// Re-renders the screen on a change of language or of any of the rights.
void commsRedrawOn(Screen* screen, ProviderContainer& container, const QStringList& rights);

struct CommsPage {
  WalletAppBar* bar = nullptr;
  QLabel* denied = nullptr;  // "You don't have access to this"
  QVBoxLayout* layout = nullptr;
};
// The app bar and the no-access line over an empty column the screen fills.
CommsPage buildCommsPage(QWidget* screen, const QString& prefix);
void commsMuted(QLabel* label);
// A rounded card with an optional heading; its layout holds the content.
QFrame* commsCard(QWidget* parent, const QString& objectName, QVBoxLayout** body, QLabel** heading = nullptr);
void commsRestyleCard(QFrame* card);
void commsStyleButton(QPushButton* b, bool filled, const QString& icon = {});
// While `busy`, a small turning ring in `colour` stands on the button: in place of its
// icon when the button has text, else in its middle. The caller clears the text it hides.
void commsButtonBusy(QPushButton* b, bool busy, const QColor& colour);

// ---- Hooks ------------------------------------------------------------------------

// The group message sheet belongs to the messaging screens: until they bind it, the
// controls that open it stay hidden.
struct GroupMessageHooks {
  std::function<QCoro::Task<>(QWidget* context, QString businessId, QStringList tagIds)> openSheet;
  // The same sheet written to the customers given, under the label given.
  std::function<QCoro::Task<>(QWidget* context, QString businessId, QList<db::Party> parties, QString label)> openForParties;
};
extern const Provider<GroupMessageHooks> groupMessageHooksProvider;
bool groupMessageAvailable(ProviderContainer* container);
void openGroupMessage(QWidget* context, ProviderContainer* container, const QString& businessId, const QString& tagId);

}  // namespace qirvane
