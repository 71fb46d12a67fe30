/*
 * Reads a user's notices from the local database and turns them into a painted, sectioned list, a
 * message dialog and the two screens that host them. A watched query fills rows_, rebuild()
 * filters and sections those rows into the model, and the delegate paints each model item by hand.
 * Writes go to the notification repo and touch neither rows_ nor the model, so a change shows when
 * the watch delivers a new list. A tap marks the notice read, then opens a route if one is found
 * and a dialog otherwise; a sideways drag deletes it. Both screens embed the same body and call
 * its render() from their own.
 */
#include "features/comms/notification_center.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "features/common/kit/language_follow.h"
#include "core/prefs/user_prefs.h"
#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/engage/ads_pacing.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/clock_step.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/team_repos.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "features/comms/chat_messaging.h"
#include "features/common/kit/in_feed_ads.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/comms/inbox_screen.h"
#include "features/common/kit/pull_refresh.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/loan_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "core/engage/tap_routing.h"

namespace qirvane {

// By default the hook is an empty object. Callers test its destination and beforeMessage members
// before calling them, so the list works with neither one set.
const Provider<NotificationTapHook> notificationTapHookProvider{QStringLiteral("notificationTapHookProvider"),
                                                                [](Ref&) { return std::make_shared<NotificationTapHook>(); }};

// Gives an empty object for empty text, for text that does not parse and for JSON that is not an
// object, such as [1,2]. Callers can therefore look up keys directly and treat bad data like
// missing data.
QJsonObject notificationData(const QString& json) {
  if (json.isEmpty()) return {};
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return {};
  return doc.object();
}

// A nullopt here means there is no screen to open, and tap() then goes on to the message dialog.
std::optional<QString> notificationRouteOf(const QJsonObject& data) { return safeAlertRoute(data); }

// Works out where a tap leads. The row's business id column fills in for a missing id in the JSON,
// so that the route lookup sees one place for it.
std::optional<QString> notificationDestination(ProviderContainer& container, const db::AppNotification& row) {
  QJsonObject data = notificationData(row.dataJson());
  const QJsonValue biz = data.value(QStringLiteral("business_id"));
  // An id already in the JSON wins over the column. The column is used when the key is absent or
  // null, and an empty column adds nothing.
  if (row.businessId() && !row.businessId()->isEmpty() && (biz.isUndefined() || biz.isNull()))
    data.insert(QStringLiteral("business_id"), *row.businessId());
  const NotificationTapHook& hook = container.read(notificationTapHookProvider);
  // An installed hook has the final word: when it returns nullopt the default route is not tried,
  // and the notice counts as having no destination.
  if (hook.destination) return hook.destination(container, row.kind(), data);
  return notificationRouteOf(data);
}

// Each step divides the previous unit and drops the remainder, so 119 seconds gives "1m ago" and
// 47 hours gives "Yesterday". The day count is elapsed time, not calendar days: a notice from 23
// hours ago reads "23h ago" even though it came before midnight. A time slightly in the future
// gives a negative count, which also lands in "Just now".
QString notificationRelTime(const QDateTime& at, const QDateTime& now) {
  const qint64 secs = at.secsTo(now);
  const qint64 minutes = secs / 60;
  if (minutes < 1) return QStringLiteral("Just now");
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  const qint64 hours = minutes / 60;
  if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
  const qint64 days = hours / 24;
  if (days == 1) return QStringLiteral("Yesterday");
  // From the seventh day on the date is shown. The "d ago" form below therefore covers 2 to 6
  // days.
  if (days > 6) return formatDate(at.toLocalTime());
  return QString::number(days) + QStringLiteral("d ago");
}

QString notificationDescription(const QString& kind) {
  static const QHash<QString, QString> texts{
      {QStringLiteral("payment_submitted"), QStringLiteral("Tap to review and confirm.")},
      {QStringLiteral("payment_confirmed"), QStringLiteral("Your payment was confirmed.")},
      {QStringLiteral("payment_rejected"), QStringLiteral("Your payment was not confirmed.")},
      {QStringLiteral("dispute_resolved"), QStringLiteral("Your dispute was reviewed.")},
      {QStringLiteral("installment_due"), QStringLiteral("An installment is due today.")},
      {QStringLiteral("installment_overdue"), QStringLiteral("An installment is now overdue.")},
      {QStringLiteral("guarantor_late"), QStringLiteral("A payment you guaranteed is overdue.")},
      {QStringLiteral("guarantee_request"), QStringLiteral("A shopkeeper asked you to be a guarantor.")},
      {QStringLiteral("guarantor_added"), QStringLiteral("You're now a guarantor.")},
      {QStringLiteral("guarantor_set"), QStringLiteral("A guarantor was added to your khata.")},
      {QStringLiteral("guarantor_removed"), QStringLiteral("A guarantor was removed from your khata.")},
      {QStringLiteral("new_offer"), QStringLiteral("A new offer is available.")},
      {QStringLiteral("product_report"), QStringLiteral("A product was reported.")},
      {QStringLiteral("complaint_opened"), QStringLiteral("A complaint was opened.")},
      {QStringLiteral("complaint_update"), QStringLiteral("There is a reply on a complaint.")},
      {QStringLiteral("complaint_status"), QStringLiteral("A complaint status changed.")},
  };
  return texts.value(kind);
}

// Picks badge colour, icon colour and icon in two steps: the kind chooses a tone and an icon, then
// the tone and the theme's brightness choose the colours. The list tiles and the message dialog
// both call it, so a notice looks the same in each.
NotificationLook notificationLook(const QirvaneTheme& theme, const QString& kind, const QJsonObject& data) {
  const bool dark = theme.sky.brightness == Brightness::dark;
  enum Tone { accent, success, danger, warning, neutral, offer };
  struct Pair {
    const char* lightIcon;
    const char* darkIcon;
    const char* lightBadge;
    const char* darkBadge;
  };
  // Indexed directly by Tone, so the entries must stay in the order of the enum: accent is 0 and
  // offer is 5. A tone added to the enum needs its row at the same position here.
  static const Pair tones[] = {
      {"#0369A1", "#0369A1", "#D7E7F0", "#123E58"}, {"#15803D", "#3BD89C", "#E7F3EB", "#123528"},
      {"#DC2626", "#FF838B", "#FCE9E9", "#3A1E22"}, {"#B45309", "#FBBF24", "#FBEFD8", "#3D3016"},
      {"#627077", "#A8B7BD", "#EBF3F7", "#14384E"}, {"#0EA5E9", "#0EA5E9", "#D9F1FB", "#11374A"},
  };
  struct KindLook {
    Tone tone;
    const char* icon;
  };
  static const QHash<QString, KindLook> kinds{
      {QStringLiteral("payment_submitted"), {accent, "outlined/account_balance_wallet"}},
      {QStringLiteral("approval_pending"), {accent, "outlined/fact_check"}},
      {QStringLiteral("approval_decided"), {accent, "outlined/task_alt"}},
      {QStringLiteral("payment_confirmed"), {success, "outlined/check_circle_outline"}},
      {QStringLiteral("payment_rejected"), {danger, "outlined/cancel"}},
      {QStringLiteral("entry_added"), {accent, "outlined/menu_book"}},
      {QStringLiteral("entry_edited"), {warning, "outlined/edit"}},
      {QStringLiteral("entry_deleted"), {danger, "outlined/delete_outline"}},
      {QStringLiteral("dispute_raised"), {danger, "outlined/flag"}},
      {QStringLiteral("dispute_resolved"), {success, "outlined/verified"}},
      {QStringLiteral("installment_due"), {warning, "outlined/event"}},
      {QStringLiteral("installment_overdue"), {danger, "outlined/error_outline"}},
      {QStringLiteral("guarantor_late"), {danger, "outlined/error_outline"}},
      {QStringLiteral("guarantee_request"), {accent, "outlined/verified_user"}},
      {QStringLiteral("guarantor_added"), {accent, "outlined/verified_user"}},
      {QStringLiteral("guarantor_set"), {accent, "outlined/verified_user"}},
      {QStringLiteral("guarantor_removed"), {neutral, "outlined/person_remove"}},
      {QStringLiteral("reminder"), {warning, "outlined/alarm"}},
      {QStringLiteral("broadcast"), {accent, "outlined/campaign"}},
      {QStringLiteral("new_offer"), {offer, "outlined/local_offer"}},
      {QStringLiteral("product_report"), {danger, "outlined/report"}},
      {QStringLiteral("complaint_opened"), {danger, "outlined/support_agent"}},
      {QStringLiteral("complaint_update"), {accent, "outlined/forum"}},
      {QStringLiteral("complaint_status"), {success, "outlined/published_with_changes"}},
  };
  // A kind missing from the table still gets a full look, the neutral tone with a plain bell.
  KindLook k = kinds.value(kind, KindLook{neutral, "outlined/notifications_none"});
  // One kind carries both outcomes of an approval, so the data's status decides. With "rejected"
  // on a dark theme the entry becomes the danger one: icon #FF838B on badge #3A1E22. Any other
  // status keeps the accent look.
  if (kind == QLatin1String("approval_decided") && data.value(QStringLiteral("status")).toString() == QLatin1String("rejected"))
    k = kinds.value(QStringLiteral("payment_rejected"));
  const Pair& p = tones[k.tone];
  return {QColor(QString::fromLatin1(dark ? p.darkBadge : p.lightBadge)),
          QColor(QString::fromLatin1(dark ? p.darkIcon : p.lightIcon)), QString::fromLatin1(k.icon)};
}

// Tells whether customer mode must leave a notice out. Only kinds that begin with "complaint_" are
// candidates; everything else is shown, and outside customer mode nothing is hidden. The key
// lookup is passed in as a function, so this code needs no container.
bool notificationRowHidden(const db::AppNotification& row, bool customerMode,
                           const std::function<std::optional<QSet<QString>>(const QString&)>& hiddenKeys) {
  if (!customerMode || !row.kind().startsWith(QStringLiteral("complaint_"))) return false;
  QString biz = row.businessId().value_or(QString());
  // The JSON is consulted when the column is null, not when it is an empty string. A row with an
  // empty column therefore keeps an empty id and is hidden below.
  if (!row.businessId()) {
    const QJsonValue v = notificationData(row.dataJson()).value(QStringLiteral("business_id"));
    if (v.isString()) biz = v.toString();
  }
  // Without a business the visibility setting cannot be looked up, so the complaint stays hidden.
  if (biz.isEmpty()) return true;
  // An absent lookup function and keys that have not arrived look the same to complaintsHidden:
  // both are passed on as nullopt.
  return complaintsHidden(hiddenKeys ? hiddenKeys(biz) : std::nullopt);
}

// Splits the rows into "Today" and "Earlier" by the local calendar day of now, keeping the
// incoming order within each part. The query already sorts newest first, and nothing is sorted
// again here.
QList<NotificationItem> notificationSections(const QList<db::AppNotification>& rows, const QDateTime& now, bool ads) {
  QList<NotificationItem> today, earlier;
  const QDate day = now.toLocalTime().date();
  for (const db::AppNotification& r : rows)
    (r.createdAt().toLocalTime().date() == day ? today : earlier).append({NotificationItem::Kind::row, {}, r});
  QList<NotificationItem> out;
  // Room for all tiles, at most one ad per nine of them and two headers. For 100 rows that is 100
  // + 11 + 2 = 113.
  out.reserve(rows.size() + rows.size() / 9 + 2);
  qsizetype remaining = rows.size();
  int sinceAd = 0;
  int placed = 0;
  // The counters live outside this lambda, so the ad rhythm runs on from "Today" into "Earlier"
  // instead of starting anew. An empty section adds no header.
  const auto addSection = [&](const QString& title, const QList<NotificationItem>& tiles) {
    if (tiles.isEmpty()) return;
    out << NotificationItem{NotificationItem::Kind::header, title, std::nullopt};
    for (const NotificationItem& tile : tiles) {
      out << tile;
      --remaining;
      // An ad follows every ninth tile as long as another tile comes after it, so the list never
      // ends in an ad. With 18 rows there is one ad, after the ninth; with 19 there are two, after
      // the ninth and the eighteenth. Headers do not count. Each ad gets the next number from 0 in
      // placed.
      if (ads && ++sinceAd == 9 && remaining > 0) {
        out << NotificationItem{NotificationItem::Kind::ad, {}, std::nullopt, placed++};
        sinceAd = 0;
      }
    }
  };
  addSection(QStringLiteral("Today"), today);
  addSection(QStringLiteral("Earlier"), earlier);
  return out;
}

// ---- Painted tiles -----------------------------------------------------------------

NotificationRowDelegate::NotificationRowDelegate(const WatchedListModel<NotificationItem>* model, const InFeedAdSource* ads,
                                                 QObject* parent)
    : QStyledItemDelegate(parent), model_(model), ads_(ads) {}

namespace {
// The text under the title, used for measuring, for painting and in the dialog. A body of nothing
// but whitespace counts as missing and falls back to the text for the kind.
QString tileBody(const db::AppNotification& n) {
  const QString body = n.body().value_or(QString()).trimmed();
  return body.isEmpty() ? notificationDescription(n.kind()) : body;
}
}  // namespace

// The heights here and the offsets in paint() belong together: a change to one needs the other
// checked. The model answers no data roles, so the size comes from the item itself.
QSize NotificationRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const NotificationItem& item = model_->rowAt(index.row());
  if (item.kind == NotificationItem::Kind::header) return {option.rect.width(), 34};
  if (item.kind == NotificationItem::Kind::ad) return {option.rect.width(), inFeedAdHeight(ads_ && ads_->loaded(), false)};
  // The card is 7 pixels lower than the row, so 92 leaves 85. With a 13-pixel font whose line
  // height is 17, the time line ends at 32 + 2 * 17 + 2 + 16 = 84. Without a body the time starts
  // at 32 and ends at 48, inside a card of 63.
  return {option.rect.width(), tileBody(*item.row).isEmpty() ? 70 : 92};
}

// Draws one list item from scratch. Ads and headers return early, and they must, because their row
// is empty and is dereferenced further down. The ad branch leaves before save(), while the other
// paths pair it with restore().
void NotificationRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const NotificationItem& item = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const bool dark = t.sky.brightness == Brightness::dark;
  const QRect r = option.rect;
  if (item.kind == NotificationItem::Kind::ad) {
    if (ads_) paintInFeedAd(p, r, ads_->banner(), false, t.sky.card);
    return;
  }
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (item.kind == NotificationItem::Kind::header) {
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::ExtraBold);
    p->setFont(f);
    p->setPen(t.sky.muted);
    p->drawText(QRectF(r.left() + 4, r.top() + 10, r.width() - 8, 20), Qt::AlignLeft | Qt::AlignVCenter, item.header);
    p->restore();
    return;
  }
  const db::AppNotification& n = *item.row;
  const bool unread = !n.readAt();
  // The half-pixel offsets put the one-pixel border on whole pixels. The 3.5 pixels above and
  // below form the gap between neighbouring cards.
  const QRectF card(r.left() + 0.5, r.top() + 3.5, r.width() - 1.0, r.height() - 7.0);
  if (index.row() == swipeRow_ && swipeDx_ != 0) {
    // What the swipe uncovers: the red money colour at 15 % with a red bin at the end
    // edge; the tile follows the pointer over it.
    QColor tint = t.money.negative;
    tint.setAlphaF(0.15);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawRoundedRect(card, 14, 14);
    // A negative offset means the tile has moved left and uncovers the right end, so the 24-pixel
    // bin stands 20 pixels in from there. A positive offset mirrors this for right-to-left
    // layouts.
    const bool fromRight = swipeDx_ < 0;
    const QPointF bin(fromRight ? card.right() - 20 - 24 : card.left() + 20, card.center().y() - 12);
    p->drawPixmap(bin, IconRegistry::pixmap(QStringLiteral("outlined/delete"), 24, t.money.negative, p->device()->devicePixelRatioF()));
    // Everything painted after this moves with the pointer, while the tint and the bin stay put.
    // The restore() at the end undoes the shift, so the next item is not affected.
    p->translate(swipeDx_, 0);
  }
  QColor border(0x03, 0x69, 0xA1);
  border.setAlphaF(0.35);
  p->setPen(QPen(unread ? border : t.sky.line, 1));
  p->setBrush(unread ? QColor(dark ? "#14384E" : "#EBF3F7") : QColor(dark ? "#182C39" : "#FFFFFF"));
  p->drawRoundedRect(card, 14, 14);
  const NotificationLook look = notificationLook(t, n.kind(), notificationData(n.dataJson()));
  const QRectF badge(card.left() + 12, card.top() + 12, 42, 42);
  p->setPen(Qt::NoPen);
  p->setBrush(look.badge);
  p->drawRoundedRect(badge, 12, 12);
  p->drawPixmap(QPointF(badge.left() + 10, badge.top() + 10),
                IconRegistry::pixmap(look.iconName, 22, look.icon, p->device()->devicePixelRatioF()));
  const qreal left = badge.right() + 12, right = card.right() - 12, w = right - left;
  QFont tf;
  tf.setPixelSize(14);
  tf.setWeight(unread ? QFont::ExtraBold : QFont::DemiBold);
  p->setFont(tf);
  p->setPen(t.sky.ink);
  const QFontMetrics tm(tf);
  // An unread title gives up 16 pixels so that the dot fits behind it: a gap of 6 and a width of
  // 9. The dot's position below is measured from the elided title, so it follows the text that is
  // really drawn.
  const QString title = tm.elidedText(n.title(), Qt::ElideRight, int(w - (unread ? 16 : 0)));
  p->drawText(QRectF(left, card.top() + 10, w, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
  if (unread) {
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0x03, 0x69, 0xA1));
    p->drawEllipse(QRectF(left + tm.horizontalAdvance(title) + 6, card.top() + 15.5, 9, 9));
  }
  qreal y = card.top() + 32;
  const QString body = tileBody(n);
  if (!body.isEmpty()) {
    QFont bf;
    bf.setPixelSize(13);
    p->setFont(bf);
    p->setPen(t.sky.ink);
    const QFontMetrics bm(bf);
    // Line breaks become spaces because the tile has room for two lines and does its own wrapping.
    const QString flat = QString(body).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString first = flat, second;
    if (bm.horizontalAdvance(flat) > w) {
      // Shortens the first line a character at a time until it fits, and stops at one character so
      // that the line is never empty.
      int cut = int(flat.size());
      while (cut > 1 && bm.horizontalAdvance(flat.left(cut)) > w) --cut;
      // Moves the break back to a space if that costs less than half the line. With 41 characters
      // fitting and the last space at 36, the line ends at 36; with the last space at 12 it stays
      // at 41 and the word is split. The rest goes on the second line and is elided there.
      const int sp = int(flat.left(cut).lastIndexOf(QLatin1Char(' ')));
      if (sp > cut / 2) cut = sp;
      first = flat.left(cut);
      second = bm.elidedText(flat.mid(cut).trimmed(), Qt::ElideRight, int(w));
    }
    p->drawText(QRectF(left, y, w, bm.height()), Qt::AlignLeft | Qt::AlignVCenter, first);
    y += bm.height();
    if (!second.isEmpty()) {
      p->drawText(QRectF(left, y, w, bm.height()), Qt::AlignLeft | Qt::AlignVCenter, second);
    }
    // The time stands below the space of two lines even when the body needs one, so it sits at the
    // same height in all tiles that have a body.
    y = card.top() + 32 + 2 * bm.height() + 2;
  }
  QFont cf;
  cf.setPixelSize(11);
  p->setFont(cf);
  p->setPen(t.sky.muted);
  p->drawText(QRectF(left, y, w, 16), Qt::AlignLeft | Qt::AlignVCenter,
              notificationRelTime(n.createdAt(), Clock::current().now()));
  p->restore();
}

// Row -1 means that no tile is being dragged, and the offset then drops to 0 whatever was passed
// in. Repainting is left to the caller.
void NotificationRowDelegate::setSwipe(int row, qreal dx) {
  swipeRow_ = row;
  swipeDx_ = row < 0 ? 0 : dx;
}

// ---- Body ----------------------------------------------------------------------------

NotificationCenterBody::NotificationCenterBody(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("notificationCenterBody"));
  loansCard_ = new QPushButton(this);
  loansCard_->setObjectName(QStringLiteral("loansDueCard"));
  loansCard_->setMinimumHeight(64);
  loansCard_->setCursor(Qt::PointingHandCursor);
  connect(loansCard_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/loans?who=overdue")); });
  {
    // The red mark on its tint, a bold first line over a small second one, and a chevron.
    auto* row = new QHBoxLayout(loansCard_);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);
    auto* icon = new QLabel(loansCard_);
    icon->setObjectName(QStringLiteral("loansDueIcon"));
    icon->setFixedSize(38, 38);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* first = new QLabel(loansCard_);
    first->setObjectName(QStringLiteral("loansDueFirst"));
    auto* second = new QLabel(loansCard_);
    second->setObjectName(QStringLiteral("loansDueSecond"));
    lines->addWidget(first);
    lines->addWidget(second);
    auto* chevron = new QLabel(loansCard_);
    chevron->setObjectName(QStringLiteral("loansDueChevron"));
    // Clicks on the labels pass through to the button beneath, so the whole card works as one
    // target.
    for (QLabel* l : {icon, first, second, chevron}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addLayout(lines, 1);
    row->addWidget(chevron);
  }
  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("notificationList"));
  // Items are matched by their key, and the data function returns nothing because the delegate and
  // the handlers read items through rowAt().
  model_ = new WatchedListModel<NotificationItem>(
      nullptr, [](const NotificationItem& i) { return i.key(); }, [](const NotificationItem&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  ads_ = new InFeedAdSource(container, this);
  // The delegate keeps plain pointers to the model and the ad source, so both have to exist before
  // it is made.
  list_->setItemDelegate(new NotificationRowDelegate(model_, ads_, list_));
  // A banner that comes or goes changes the height of the ad slots.
  connect(ads_, &InFeedAdSource::changed, this, [this] {
    list_->doItemsLayout();
    list_->viewport()->update();
  });
  container.listen(showAdsProvider, this, [this](bool&) { rebuild(); });
  // Mouse events of a list view arrive at its viewport, hence the filter there. It goes in after
  // the delegate is set, because eventFilter() fetches and casts that delegate for each event.
  list_->viewport()->installEventFilter(this);
  pull_ = pullToSync(list_, container);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (!i.isValid()) return;
    const NotificationItem& item = model_->rowAt(i.row());
    // Headers and ads carry no row, so clicking them does nothing here.
    if (item.row) tap(item.row->id());
  });
  empty_ = new QWidget(this);
  auto* el = new QVBoxLayout(empty_);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setObjectName(QStringLiteral("notificationsEmpty"));
  emptyText_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyIcon_);
  el->addWidget(emptyText_);
  el->addStretch(2);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(12, 8, 12, 0);
  l->setSpacing(6);
  l->addWidget(loansCard_);
  l->addWidget(list_, 1);
  l->addWidget(empty_, 1);

  container.listen(appModeProvider, this, [this](auto&) { rebuild(); });
  // "Today" and the times ago follow the clock while the list stands open.
  onClockStep(container, this, [this](const ClockStep&) { rebuild(); });
  if (commsDb(container)) container.listen(loanOverdueSummaryProvider, this, [this](auto&) { render(); });
  // The user is read once, at construction, and the watch stays bound to that id. Without a
  // signed-in user or a comms database there is no watch, and render() then shows neither the list
  // nor the empty text.
  if (const std::optional<QString> user = currentUserId(); user && commsDb(container)) {
    const QString u = *user;
    // The query captures its own copy of the user id, since it runs in the background apart from
    // this constructor. It returns at most the 100 newest live notices; the id in the sort order
    // settles equal times, so the order does not change between runs. Chat and team messages are
    // left out.
    watch_ = container.read(dbProvider).watchInBackground<QList<db::AppNotification>>([u](sqlite::Connection& c) {
      return query::queryList<db::NotificationsTable>(
          c, QStringLiteral("SELECT * FROM notifications WHERE user_id = ? AND deleted_at IS NULL AND kind NOT IN "
                            "('chat_message', 'team_message') ORDER BY created_at DESC, id DESC LIMIT 100"),
          u);
    });
    watch_->listen(this, [this](const QList<db::AppNotification>& rows) {
      rows_ = rows;
      // Separates "not read yet" from "read and empty", so render() does not claim there are no
      // notices before the first result arrives.
      loaded_ = true;
      rebuild();
    });
    // A fresh look at the server once the centre is shown.
    QPointer<ProviderContainer> c(&container);
    // Runs once control is back in the event loop, after construction has finished. The container
    // is held weakly because it may be gone by then.
    QTimer::singleShot(0, this, [c] {
      if (c) requestSync(*c);
    });
  }
  rebuild();
}

// Rebuilds the model from rows_: filter for the mode, split into sections, then render(). It runs
// on new rows, a change of mode or ad setting, a clock step and the arrival of visibility keys.
// render() comes last because it looks at the model's row count.
void NotificationCenterBody::rebuild() {
  if (!container_) return;
  const bool customer = container_->read(appModeProvider).value() == appmode::kCustomer;
  QPointer<ProviderContainer> c = container_;
  QPointer<NotificationCenterBody> self(this);
  // Looks up the hidden keys of one business for notificationRowHidden() and, on first use, starts
  // listening for them. It returns nullopt while there is no value.
  const auto keys = [c, self](const QString& biz) -> std::optional<QSet<QString>> {
    if (!c) return std::nullopt;
    // A business is listened to once, however many rows or rebuilds ask for it. Without the set
    // each rebuild would add another listener, and each of those would cause one more rebuild.
    if (self && !self->keysHeard_.contains(biz)) {
      // Rows hidden while the keys load come back by themselves once they arrive.
      self->keysHeard_.insert(biz);
      c->listen(hiddenVisibilityKeysProvider(biz), self.data(), [self](auto&) {
        // The rebuild waits for the next turn of the event loop, so the model is not reset and the
        // providers are not read again in the middle of a provider's own notification. The weak
        // pointer is tested again because the body may be destroyed in between.
        if (self) QTimer::singleShot(0, self, [self] {
            if (self) self->rebuild();
          });
      });
    }
    AsyncCell<QSet<QString>>& cell = c->read(hiddenVisibilityKeysProvider(biz));
    if (!cell.value().hasValue()) return std::nullopt;
    return cell.value().valueOr(QSet<QString>{});
  };
  QList<db::AppNotification> shown;
  for (const db::AppNotification& r : rows_)
    if (!notificationRowHidden(r, customer, keys)) shown.append(r);
  // Ads stand between the tiles only outside the customer portal.
  model_->setRows(notificationSections(shown, Clock::current().now(), !customer && container_->read(showAdsProvider)));
  render();
}

// isVisibleTo() asks whether the label would show if this body were shown, so the answer is also
// right while the body sits on a hidden page.
QString NotificationCenterBody::emptyText() const { return empty_->isVisibleTo(this) ? emptyText_->text() : QString(); }
bool NotificationCenterBody::loansCardShown() const { return loansCard_->isVisibleTo(this); }

// Handles a tap by row id. The row is looked up in rows_, and a notice that has left the list
// since is ignored. The order is fixed: store the read mark, try a destination, then the hook's
// preparation, and the dialog last.
void NotificationCenterBody::tap(const QString& rowId) {
  if (!container_) return;
  const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const db::AppNotification& r) { return r.id() == rowId; });
  if (it == rows_.end()) return;
  // A copy, not a reference: a new result from the watch replaces rows_, and the row is still
  // needed after the write and inside the callback that may run much later.
  const db::AppNotification row = *it;
  // A read mark that cannot be stored now does not keep the user from what the notice speaks of.
  try {
    container_->read(notificationRepoProvider).markRead(row.id());
  } catch (const std::exception& e) {
    logLine("[alerts] ", QStringLiteral("read mark not stored: ") + QString::fromUtf8(e.what()));
  }
  if (const std::optional<QString> to = notificationDestination(*container_, row)) {
    AppRouter::instance().pushLocation(*to);
    return;
  }
  const NotificationTapHook& hook = container_->read(notificationTapHookProvider);
  std::function<QCoro::Task<>()> first =
      hook.beforeMessage ? hook.beforeMessage(*container_, row.kind(), notificationData(row.dataJson())) : nullptr;
  // With no hook, or a hook that returns no task for this kind, there is nothing to wait for and
  // the dialog opens at once.
  if (!first) {
    showMessage(row);
    return;
  }
  // The message opens once that is done, if the list is still on screen.
  QPointer<NotificationCenterBody> self(this);
  spawn(openUpdateStore(std::move(first),
                        [self, row] {
                          // The body may have been destroyed or left while the task ran, so both
                          // are checked. The captured copy of the row supplies the content.
                          if (self && self->isVisible()) self->showMessage(row);
                        }),
        this, QStringLiteral("notice before its message"));
}

// Changes the stored row and leaves the list alone. The tile goes when the watch reports rows
// without it, since the query skips rows with deleted_at set.
void NotificationCenterBody::remove(const QString& rowId) {
  if (!container_) return;
  if (const std::optional<QString> user = currentUserId()) container_->read(notificationRepoProvider).softDelete(rowId, *user);
}

bool NotificationCenterBody::eventFilter(QObject* o, QEvent* e) {
  // A sideways drag towards the start edge deletes the notice under it.
  auto* rows = static_cast<NotificationRowDelegate*>(list_->itemDelegate());
  if (o == list_->viewport() && e->type() == QEvent::MouseButtonPress) {
    pressAt_ = static_cast<QMouseEvent*>(e)->position().toPoint();
  } else if (o == list_->viewport() && e->type() == QEvent::MouseMove) {
    // While the button is held, a sideways drag towards the start edge pulls the tile
    // under it along and uncovers the bin.
    const auto* me = static_cast<QMouseEvent*>(e);
    if (me->buttons() & Qt::LeftButton) {
      const QPoint at = me->position().toPoint();
      // The start edge is on the left in left-to-right layouts and on the right otherwise.
      // Movement the other way is clamped to 0, so the tile cannot be pulled towards its end edge.
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      const int dx = at.x() - pressAt_.x();
      const int towardStart = rtl ? std::max(0, dx) : std::min(0, dx);
      // The tile is the one under the press point, not under the pointer now, so a slanting drag
      // keeps hold of the same notice.
      const QModelIndex i = list_->indexAt(pressAt_);
      const bool tile = i.isValid() && model_->rowAt(i.row()).row;
      // A drag counts after more than 8 pixels sideways and while it stays within 30 pixels up or
      // down. Smaller movement or a steeper path gives -1, which puts the tile back.
      const int row = tile && std::abs(towardStart) > 8 && std::abs(at.y() - pressAt_.y()) < 30 ? i.row() : -1;
      if (row != rows->swipeRow() || towardStart != rows->swipeOffset()) {
        rows->setSwipe(row, towardStart);
        list_->viewport()->update();
      }
    }
  } else if (o == list_->viewport() && e->type() == QEvent::MouseButtonRelease) {
    // The tile returns to its place on release whether or not the drag was long enough to delete.
    if (rows->swipeRow() >= 0) {
      rows->setSwipe(-1, 0);
      list_->viewport()->update();
    }
    const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
    const int dx = at.x() - pressAt_.x();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Deleting takes more than 80 pixels. Pressing at x 200 and releasing at x 110 in a
    // left-to-right layout gives 90 and deletes; releasing at x 130 gives 70 and does not.
    if ((rtl ? dx : -dx) > 80 && std::abs(at.y() - pressAt_.y()) < 30) {
      const QModelIndex i = list_->indexAt(pressAt_);
      if (i.isValid() && model_->rowAt(i.row()).row) {
        remove(model_->rowAt(i.row()).row->id());
        // Swallows the release, so the list does not also report a click and open the notice that
        // was just deleted.
        return true;
      }
    }
  }
  return QWidget::eventFilter(o, e);
}

namespace {
// The 55 % black veil over the window while the message dialog is open; it follows the
// window's size and goes with the dialog.
class NoticeScrim : public QWidget {
 public:
  NoticeScrim(QWidget* window, QDialog* dialog) : QWidget(window) {
    setObjectName(QStringLiteral("notificationMessageScrim"));
    // The veil takes no mouse input itself; it only darkens.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());
    window->installEventFilter(this);
    // Two signals cover both endings: the dialog being closed, and the dialog being destroyed
    // without closing, for example together with its window. Asking twice for deleteLater() does
    // no harm.
    connect(dialog, &QDialog::finished, this, &QObject::deleteLater);
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    show();
    raise();
  }
  static QColor colour() { return QColor(0, 0, 0, 140); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The window must still handle the resize itself, so the event is only observed.
    return false;
  }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour()); }
};
}  // namespace

// Shows one notice in full, for those that lead to no screen. Everything is read from the row
// before the dialog opens, so later changes to the list do not alter it.
void NotificationCenterBody::showMessage(const db::AppNotification& row) {
  const QirvaneTheme& t = ThemeController::instance().theme();
  const NotificationLook look = notificationLook(t, row.kind(), notificationData(row.dataJson()));
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("notificationMessage"));
  dialog->setMinimumWidth(320);
  dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; border-radius: 18px; }").arg(t.sky.card.name()));
  // No pointer is kept: the window owns the veil, and the veil deletes itself when the dialog
  // ends.
  new NoticeScrim(window(), dialog);
  auto* l = new QVBoxLayout(dialog);
  l->setSpacing(10);
  // The head: the kind's badge colour fading into the card, under the icon and the title.
  auto* head = new QFrame(dialog);
  head->setObjectName(QStringLiteral("notificationMessageHead"));
  // The selector names this frame, so the gradient is not inherited by the labels inside it. They
  // are set transparent as well, to let it show through. HexArgb keeps the alpha of both colours.
  head->setStyleSheet(QStringLiteral("QFrame#notificationMessageHead { border-radius: 14px; background: qlineargradient(x1: 0, y1: 0, "
                                     "x2: 0, y2: 1, stop: 0 %1, stop: 1 %2); }")
                          .arg(look.badge.name(QColor::HexArgb), t.sky.card.name(QColor::HexArgb)));
  auto* hl = new QVBoxLayout(head);
  hl->setContentsMargins(12, 16, 12, 12);
  hl->setSpacing(10);
  auto* icon = new QLabel(head);
  icon->setAlignment(Qt::AlignCenter);
  QPixmap circle(62, 62);
  circle.fill(Qt::transparent);
  {
    QPainter p(&circle);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look.badge);
    p.drawEllipse(QRectF(0, 0, 62, 62));
    // The 30-pixel icon is centred in the 62-pixel circle: (62 - 30) / 2 = 16.
    p.drawPixmap(16, 16, IconRegistry::pixmap(look.iconName, 30, look.icon));
  }
  icon->setPixmap(circle);
  icon->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* title = new QLabel(row.title(), head);
  title->setObjectName(QStringLiteral("notificationMessageTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  title->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 16px; color: %1; background: transparent;").arg(t.sky.ink.name()));
  hl->addWidget(icon);
  hl->addWidget(title);
  l->addWidget(head);
  const QString body = tileBody(row);
  if (!body.isEmpty()) {
    auto* b = new QLabel(body, dialog);
    b->setAlignment(Qt::AlignCenter);
    b->setWordWrap(true);
    b->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.ink.name()));
    l->addWidget(b);
  }
  // The time as a chip: a clock, the relative time and the date.
  auto* chip = new QFrame(dialog);
  chip->setObjectName(QStringLiteral("notificationMessageWhen"));
  chip->setStyleSheet(QStringLiteral("QFrame#notificationMessageWhen { background: %1; border-radius: 12px; }").arg(t.sky.fill.name()));
  auto* cl = new QHBoxLayout(chip);
  cl->setContentsMargins(10, 4, 12, 4);
  cl->setSpacing(6);
  auto* clock = new QLabel(chip);
  clock->setObjectName(QStringLiteral("notificationMessageClock"));
  clock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/schedule"), 14, t.sky.muted, devicePixelRatioF()));
  clock->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* when = new QLabel(notificationRelTime(row.createdAt(), Clock::current().now()) + QStringLiteral(" · ") +
                              formatDate(row.createdAt().toLocalTime()),
                          chip);
  when->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(t.sky.muted.name()));
  cl->addWidget(clock);
  cl->addWidget(when);
  l->addWidget(chip, 0, Qt::AlignHCenter);
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setObjectName(QStringLiteral("notificationMessageOk"));
  ok->setMinimumHeight(44);
  connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  l->addWidget(ok);
  // The dialog is passed as an argument rather than captured. Arguments are copied into the
  // coroutine's frame, whereas captures belong to the lambda object, which is gone after this
  // statement while the dialog is still open. The dialog is deleted once it has finished.
  spawn([](QDialog* d) -> QCoro::Task<> {
    co_await runDialog(d);
    d->deleteLater();
  }(dialog), this, QStringLiteral("notification message"));
}

// Texts, icons and colours are set by hand in render(), so a change of language or palette has to
// run it again.
void NotificationCenterBody::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) render();
  QWidget::changeEvent(e);
}

// Brings the loans card, the list and the empty text in line with the current state, language and
// theme. It does not filter or section rows; that is rebuild()'s work. It can be called as often
// as needed.
void NotificationCenterBody::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  // Without a comms database the provider is not read, and the default summary stands in for it.
  const LoanOverdueSummary due = commsDb(*container_) ? container_->read(loanOverdueSummaryProvider) : LoanOverdueSummary{};
  loansCard_->setVisible(due.loans > 0);
  if (due.loans > 0) {
    const QString first = due.loans == 1 ? keyedText(s, "loanDueOne", "1 loan is past its day")
                                         : fill(keyedText(s, "loanDueMany", "{n} loans are past their day"),
                                                {{QStringLiteral("{n}"), QString::number(due.loans)}});
    const QString second = due.people == 1 ? keyedText(s, "loanCountOne", "1 person")
                                           : fill(keyedText(s, "loanCount", "{n} people"),
                                                  {{QStringLiteral("{n}"), QString::number(due.people)}});
    const qreal dpr = devicePixelRatioF();
    // The pixmap is allocated in device pixels but drawn in logical ones. At a ratio of 2 it holds
    // 76 by 76 pixels, while the circle is still drawn as 38 by 38 and stays sharp.
    QPixmap mark(QSize(38, 38) * dpr);
    mark.setDevicePixelRatio(dpr);
    mark.fill(Qt::transparent);
    {
      QPainter p(&mark);
      p.setRenderHint(QPainter::Antialiasing);
      QColor tint = t.money.negative;
      tint.setAlphaF(0.13);
      p.setPen(Qt::NoPen);
      p.setBrush(tint);
      p.drawEllipse(QRectF(0, 0, 38, 38));
      p.drawPixmap(QPointF(8, 8), IconRegistry::pixmap(QStringLiteral("outlined/event_busy"), 22, t.money.negative, dpr));
    }
    // The labels are found by the object names given in the constructor and the result is used
    // directly, so the names in both places must stay the same.
    loansCard_->findChild<QLabel*>(QStringLiteral("loansDueIcon"))->setPixmap(mark);
    auto* firstLine = loansCard_->findChild<QLabel*>(QStringLiteral("loansDueFirst"));
    firstLine->setText(first);
    firstLine->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700; background: transparent;").arg(t.sky.ink.name()));
    auto* secondLine = loansCard_->findChild<QLabel*>(QStringLiteral("loansDueSecond"));
    secondLine->setText(second);
    secondLine->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(t.sky.muted.name()));
    loansCard_->findChild<QLabel*>(QStringLiteral("loansDueChevron"))
        ->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.sky.muted, dpr));
    loansCard_->setStyleSheet(QStringLiteral("QPushButton#loansDueCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                  .arg(t.sky.card.name(), t.sky.line.name()));
  }
  const bool has = watch_ != nullptr;
  // The count is that of the model, after filtering, so the empty text also appears when rows
  // exist but all are hidden. Before the first result the list stays visible, though blank.
  const bool none = has && loaded_ && model_->rowCount() == 0;
  list_->setVisible(has && !none);
  empty_->setVisible(none);
  if (none) {
    emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/notifications_none"), 48, t.sky.muted));
    emptyText_->setText(s[Txt::noNotifications]);
    emptyText_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(t.sky.muted.name()));
  }
  // The delegate takes its colours from the theme at paint time, and the view cannot notice such a
  // change by itself.
  list_->viewport()->update();
}

// ---- Delete all ------------------------------------------------------------------------

AlertsDeleteAllButton::AlertsDeleteAllButton(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), container_(&container) {
  setObjectName(QStringLiteral("alertsDeleteAll"));
  setAutoRaise(true);
  kit::setToolTipFollowing(this, Txt::deleteAll);
  setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/delete"), 22, ThemeController::instance().theme().sky.ink)));
  setIconSize(QSize(22, 22));
  setVisible(currentUserId().has_value());
  connect(this, &QToolButton::clicked, this, &AlertsDeleteAllButton::press);
}

// The question is not even asked when nobody is signed in.
void AlertsDeleteAllButton::press() {
  if (currentUserId()) spawn(run(this), this, QStringLiteral("delete all alerts"));
}

// Works through self and not through this, because the button can be destroyed while the dialog
// waits for an answer.
QCoro::Task<> AlertsDeleteAllButton::run(QPointer<AlertsDeleteAllButton> self) {
  const Strings& s = currentStrings();
  const bool yes = co_await confirmDialog(self, s[Txt::deleteAllAlertsQ], s[Txt::deleteAll], s[Txt::deleteAction], s[Txt::cancel]);
  if (!yes || !self || !self->container_) co_return;
  // The user is read after the answer, so the deletion applies to whoever is signed in at that
  // moment. If nobody is, nothing is deleted.
  const std::optional<QString> user = currentUserId();
  if (!user) co_return;
  // A write that does not go through ends here, so the message about the deletion appears only
  // after a successful one.
  if (!runUserWrite(self, [&] { self->container_->read(notificationRepoProvider).deleteAll(*user, *user); },
                    QStringLiteral("delete all alerts")))
    co_return;
  if (self) showSnack(self, s[Txt::apDeleted]);
}

// ---- Centre screen ---------------------------------------------------------------------

NotificationCenterScreen::NotificationCenterScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("NotificationCenterScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  markAll_ = new QPushButton(bar_);
  markAll_->setObjectName(QStringLiteral("notificationsMarkAll"));
  markAll_->setFlat(true);
  markAll_->setCursor(Qt::PointingHandCursor);
  // The click handler outlives this constructor, so it holds the container weakly and reads the
  // user at each click.
  QPointer<ProviderContainer> c(&container);
  connect(markAll_, &QPushButton::clicked, this, [this, c] {
    if (c && currentUserId())
      runUserWrite(this, [&] { c->read(notificationRepoProvider).markAllRead(*currentUserId()); }, QStringLiteral("mark alerts read"));
  });
  bar_->actions()->addWidget(markAll_);
  deleteAll_ = new AlertsDeleteAllButton(container, bar_);
  bar_->actions()->addWidget(deleteAll_);
  body_ = new NotificationCenterBody(container, this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(body_, 1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

// Sets texts, icons and colours anew and hands on to the body. The delete button's icon from its
// own constructor is replaced here by the one both screens use.
void NotificationCenterScreen::render() {
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(QStringLiteral("Alerts"));
  bar_->retheme();
  markAll_->setVisible(currentUserId().has_value());
  deleteAll_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/delete_sweep"), 22, t.sky.ink)));
  markAll_->setText(s[Txt::markAllRead]);
  markAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none; padding: 4px 8px; }").arg(t.sky.primary.name()));
  body_->render();
}

// ---- Alerts screen -----------------------------------------------------------------------

AlertsScreen::AlertsScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("AlertsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  markAll_ = new QPushButton(bar_);
  markAll_->setObjectName(QStringLiteral("alertsMarkAll"));
  markAll_->setFlat(true);
  markAll_->setCursor(Qt::PointingHandCursor);
  QPointer<ProviderContainer> c(&container);
  connect(markAll_, &QPushButton::clicked, this, [this, c] {
    if (c && currentUserId())
      runUserWrite(this, [&] { c->read(notificationRepoProvider).markAllRead(*currentUserId()); }, QStringLiteral("mark alerts read"));
  });
  bar_->actions()->addWidget(markAll_);
  deleteAll_ = new AlertsDeleteAllButton(container, bar_);
  bar_->actions()->addWidget(deleteAll_);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("alertsMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  tabs_ = new QWidget(this);
  auto* tl = new QHBoxLayout(tabs_);
  tl->setContentsMargins(12, 0, 12, 0);
  tabMessages_ = new QPushButton(tabs_);
  tabMessages_->setObjectName(QStringLiteral("alertsTabMessages"));
  tabAlerts_ = new QPushButton(tabs_);
  tabAlerts_->setObjectName(QStringLiteral("alertsTabAlerts"));
  for (QPushButton* b : {tabMessages_, tabAlerts_}) {
    b->setMinimumHeight(42);
    b->setCursor(Qt::PointingHandCursor);
    tl->addWidget(b, 1);
  }
  connect(tabMessages_, &QPushButton::clicked, this, [this] { setTab(0); });
  connect(tabAlerts_, &QPushButton::clicked, this, [this] { setTab(1); });
  // The pages' order is used as a number elsewhere: 0 is the inbox and 1 the notices, in setTab()
  // as well as in render(). The two addWidget() calls below must keep it.
  auto* stack = new QStackedWidget(this);
  pages_ = stack;
  inbox_ = new ChatInboxBody(container, stack);
  centre_ = new NotificationCenterBody(container, stack);
  stack->addWidget(inbox_);
  stack->addWidget(centre_);
  pages_->setMaximumWidth(760);
  fabRow_ = new QWidget(this);
  auto* fr = new QHBoxLayout(fabRow_);
  fr->setContentsMargins(16, 8, 16, 16);
  fr->addStretch(1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(tabs_);
  l->addWidget(message_, 1);
  // message_ and the pages both ask for the stretch, but render() shows one or the other, so the
  // visible one gets all the room.
  l->addWidget(centredBody(this, pages_), 1);
  l->addWidget(fabRow_);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(hasPermProvider(QStringLiteral("chat_customers")), this, [this](bool&) { scheduleRender(); });
  container.listen(hasPermProvider(QStringLiteral("view_alerts")), this, [this](bool&) { scheduleRender(); });
  container.listen(activeBusinessIdProvider, this, [this](auto&) { scheduleRender(); });
  // The unread counts feed the dots on the tabs. They are listened to when there is a comms
  // database, the same condition that messagesDot() and alertsDot() test before reading them.
  if (commsDb(container)) {
    container.listen(unreadMessagesProvider, this, [this](auto&) { scheduleRender(); });
    container.listen(unreadTeamMessagesProvider, this, [this](auto&) { scheduleRender(); });
    container.listen(notificationsUnreadProvider, this, [this](auto&) { scheduleRender(); });
  }
  scheduleRender();
}

// Derives the layout from two permissions: both give the tabs, one gives that page alone, none
// gives the message about access. It is worked out anew at each render, so a changed permission
// takes effect through the listeners above.
AlertsScreen::Form AlertsScreen::form() const {
  if (!container_) return Form::none;
  const bool chat = container_->read(hasPermProvider(QStringLiteral("chat_customers")));
  const bool alerts = container_->read(hasPermProvider(QStringLiteral("view_alerts")));
  if (chat && alerts) return Form::tabs;
  if (chat) return Form::messages;
  if (alerts) return Form::alerts;
  return Form::none;
}

// Values outside 0 and 1 are clamped. The choice is kept in tab_ even while another form is shown,
// and applies again when the tabs return.
void AlertsScreen::setTab(int tab) {
  tab_ = std::clamp(tab, 0, 1);
  scheduleRender();
}

// Adds customer and team messages. A count that is still loading or has failed counts as 0, so the
// dot appears only for known unread messages.
bool AlertsScreen::messagesDot() const {
  if (!container_ || !commsDb(*container_)) return false;
  return container_->read(unreadMessagesProvider).value().valueOr(0) +
             container_->read(unreadTeamMessagesProvider).value().valueOr(0) > 0;
}

bool AlertsScreen::alertsDot() const {
  return container_ && commsDb(*container_) && container_->read(notificationsUnreadProvider).value().valueOr(0) > 0;
}

QString AlertsScreen::messageText() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }
QString AlertsScreen::titleText() const { return bar_->title(); }

// Decides what is visible from the form, the sign-in state, the active business and the chosen
// tab, then refreshes both pages.
void AlertsScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  const Form f = form();
  const bool signedIn = currentUserId().has_value();
  const bool hasBiz = container_->read(activeBusinessIdProvider).value().has_value();
  bar_->setTitle(f == Form::messages ? s[Txt::messages] : QStringLiteral("Alerts"));
  bar_->retheme();
  message_->setVisible(f == Form::none);
  message_->setText(s[Txt::accessTurnedOff]);
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
  // The stack is shown and hidden through its parent, so that the space around it is given up too
  // and message_ can fill the screen.
  pages_->parentWidget()->setVisible(f != Form::none);
  tabs_->setVisible(f == Form::tabs);
  // A form with a single page overrides the chosen tab: messages gives 0, alerts gives 1, and tab_
  // decides for the tabs.
  const int page = f == Form::messages ? 0 : f == Form::alerts ? 1 : tab_;
  static_cast<QStackedWidget*>(pages_)->setCurrentIndex(page);
  markAll_->setVisible(signedIn && (f == Form::alerts || f == Form::tabs));
  markAll_->setText(s[Txt::markAllRead]);
  markAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none; padding: 4px 8px; }").arg(t.sky.primary.name()));
  // Stricter than the button for marking all as read: with tabs, deleting is offered only while
  // the notices are the open page.
  deleteAll_->setVisible(signedIn && (f == Form::alerts || (f == Form::tabs && tab_ == 1)));
  deleteAll_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/delete_sweep"), 22, t.sky.ink)));
  // Comes before the test below, which reads fab_.fab. The button's row shows when there is a
  // button, a business is active and messages are the open page.
  refreshMessagingFab(fab_, fabRow_, *container_);
  const bool fabOn = fab_.fab && hasBiz && (f == Form::messages || (f == Form::tabs && tab_ == 0));
  fabRow_->setVisible(fabOn);
  const auto tabStyle = [&](QPushButton* b, const QString& label, bool dot, bool on) {
    b->setText(label + (dot ? QStringLiteral("  ●") : QString()));
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-bottom: 2px solid %1; color: %2; font-weight: 700; font-size: 14px; background: transparent; }")
                         .arg(on ? t.sky.primary.name() : QStringLiteral("transparent"), on ? t.sky.primary.name() : t.sky.muted.name()));
  };
  tabStyle(tabMessages_, s[Txt::messages], messagesDot(), tab_ == 0);
  tabStyle(tabAlerts_, QStringLiteral("Alerts"), alertsDot(), tab_ == 1);
  // Both pages are refreshed, the hidden one included, so that switching tabs shows current texts
  // and colours. The casts rely on the types created in the constructor.
  static_cast<ChatInboxBody*>(inbox_)->render();
  static_cast<NotificationCenterBody*>(centre_)->render();
}

// Registers a factory for each screen under its name. Each call builds a new screen as a child of
// the given parent, which then owns it.
void registerNotificationScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("NotificationCenterScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new NotificationCenterScreen(c, parent);
                 });
  registerScreen(container, QStringLiteral("AlertsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new AlertsScreen(c, parent);
                 });
}

}  // namespace qirvane
