#pragma once
// The rows of the khata and people lists. A tile shows one row of a read query
// (KhataBoardItem, PartyListItem) and hands every action back through callbacks; it
// never reads the database. What a row shows is worked out once (the *TileView
// functions) and painted by one painter, so the tile widgets and the list delegates
// that paint many rows without a widget each look the same.
//
// Money shows only with "view_balances"; the phone and WhatsApp numbers that matched
// a search only with "view_customer_contact". The widgets rebuild when either changes.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/providers/provider_container.h"
#include "features/common/kit/action_sheet.h"

class QPainter;
class QTimer;
class QVariantAnimation;

namespace qirvane {

class Strings;

// The party field that matched the list's search, with its icon.
struct TileMatch {
  QString icon;
  QString value;
  bool operator==(const TileMatch&) const = default;
};
// The first matching field in the order phone (the query's matched phone), WhatsApp,
// e-mail, identity number, profession, address and (khatas only) the item note; the
// two numbers only for a user who may see contacts. None for an empty query.
std::optional<TileMatch> tileMatchedField(const QString& query, const db::Party& party,
                                          const std::optional<QString>& matchedPhone, bool canSeeContacts,
                                          const std::optional<QString>& itemNote = std::nullopt);

// "#<label>", then "  ·  " and the trimmed item note when there is one.
QString khataTileSubtitle(const KhataBoardItem& item);
// "<n> khata" / "<n> khatas", then up to three khata labels by number and "+<rest>".
QString partyTileSubtitle(const Strings& s, qint64 khataCount, const std::optional<QString>& khataLabels);

// The one status pill of a khata row.
struct KhataPill {
  enum Kind { none, due, recovered, sale, discount } kind = none;
  QString text;
  QString detail;  // the recovered pill's second line
  QColor color;
};
KhataPill khataTilePill(const Strings& s, const KhataBoardItem& item, bool canSeeBalances, const QDateTime& now,
                        const QString& currency);
// "{n} days · no sale" with the count, from the keyed texts (the bare number without one).
QString notBoughtChipText(const Strings& s, qint64 days);

// Everything one row shows.
struct TileView {
  QString name;
  std::optional<QString> photoKey;
  bool installment = false;
  QString subtitle;
  std::optional<TileMatch> match;
  std::optional<qint64> amountPaisa;  // none: no amount shown
  std::optional<QString> amountMask;  // drawn (muted) instead of the amount while balances are hidden
  KhataPill pill;
  std::optional<QString> chip;  // the party's no-sale chip
  int moneyMaxWidth = 150;
  bool peek = false, remove = false;
  QString currency;
};
TileView khataTileView(const Strings& s, const KhataBoardItem& item, const QString& currency, bool canSeeBalances,
                       bool canSeeContacts, const QString& query, const QDateTime& now, bool peek, bool remove);
TileView partyTileView(const Strings& s, const PartyListItem& item, const QString& currency, bool canSeeBalances,
                       bool canSeeContacts, const QString& query, bool peek);

// Where the action icons were drawn, for the taps.
struct TileHits {
  QRect peek, remove;
};
constexpr int kTileHeight = 76;
// Paints the row into r (no background: the caller draws hover and selection).
TileHits paintTile(QPainter* p, const QRect& r, const TileView& view, const QFont& base);

// The common parts of both tile widgets: tap, long press, the action icons, the
// context menu ("Open", "Details") and the selection highlight of the detail pane.
class ListTileBase : public QWidget {
  Q_OBJECT
 public:
  QSize sizeHint() const override { return {360, kTileHeight}; }
  const TileView& view() const { return view_; }
  bool highlighted() const { return highlighted_; }
  // The actions of the context menu.
  QList<SheetAction> menuActions() const;

 protected:
  ListTileBase(ProviderContainer& container, QString detailRoute, std::function<void()> onTap, std::function<void()> onPeek,
               std::function<void()> onRemove, QWidget* parent);
  virtual TileView makeView(bool canSeeBalances, bool canSeeContacts) const = 0;
  void rebuild();
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;
  bool event(QEvent*) override;

 private:
  QColor targetBackground() const;
  bool can(const QString& key) const;
  QPointer<ProviderContainer> container_;
  QString detailRoute_;
  std::function<void()> onTap_, onPeek_, onRemove_;
  TileView view_;
  TileHits hits_;
  QTimer* longPress_ = nullptr;
  bool longPressed_ = false;
  bool highlighted_ = false;
  QColor background_;
  QVariantAnimation* fade_ = nullptr;
  QPointer<QObject> followedHost_;  // the split whose selection this row's highlight follows
};

class KhataTile : public ListTileBase {
  Q_OBJECT
 public:
  KhataTile(ProviderContainer& container, KhataBoardItem item, QString currency, std::function<void()> onTap,
            std::function<void()> onPeek = {}, std::function<void()> onRemove = {}, QString query = {},
            QWidget* parent = nullptr);

 protected:
  TileView makeView(bool canSeeBalances, bool canSeeContacts) const override;

 private:
  KhataBoardItem item_;
  QString currency_, query_;
};

class PartyTile : public ListTileBase {
  Q_OBJECT
 public:
  PartyTile(ProviderContainer& container, PartyListItem item, QString currency, std::function<void()> onTap,
            std::function<void()> onPeek = {}, QString query = {}, QWidget* parent = nullptr);

 protected:
  TileView makeView(bool canSeeBalances, bool canSeeContacts) const override;

 private:
  PartyListItem item_;
  QString currency_, query_;
};

}  // namespace qirvane
