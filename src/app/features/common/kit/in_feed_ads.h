#pragma once
// Banner ads between the rows of a list. `InFeedAdSource` loads the banner while ads
// are shown to the user (never in this build), retries a failed load after 4, 8 and 12
// seconds and drops the banner when ads are switched off; the in-feed card and the
// painted lists' ad rows draw from one. `withAdSlots` lays a list's rows out with an
// ad position after every nine of them, as `AdSlots` places them.
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "core/engage/ads_service.h"
#include "core/providers/provider_container.h"
#include "core/util/clock.h"

class QPainter;

namespace qirvane {

class InFeedAdSource : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxRetries = 3;
  explicit InFeedAdSource(ProviderContainer& container, QObject* parent = nullptr);
  ~InFeedAdSource() override;
  bool loaded() const { return loaded_; }
  bool loading() const { return loading_; }
  int retries() const { return retries_; }
  const QPixmap& banner() const { return banner_; }

 signals:
  // The banner came or went.
  void changed();

 private:
  void follow();
  void load();
  QPointer<ProviderContainer> container_;
  QPixmap banner_;
  bool loaded_ = false;
  bool loading_ = false;
  int retries_ = 0;
  TimerId retry_ = 0;
};

// The banner of a card: 320 by 50 compact, else 300 by 250.
inline QSize inFeedAdSize(bool compact) { return compact ? QSize(320, 50) : QSize(300, 250); }
inline QMargins inFeedAdMargins() { return {12, 6, 12, 6}; }
// The height a card takes: the banner and its margins once loaded, else none.
inline int inFeedAdHeight(bool loaded, bool compact, const QMargins& margin = inFeedAdMargins()) {
  return loaded ? inFeedAdSize(compact).height() + margin.top() + margin.bottom() : 0;
}
// Draws the banner centred in the rect, below the top margin, in rounded corners.
void paintInFeedAd(QPainter* p, const QRect& rect, const QPixmap& banner, bool compact, const QColor& base,
                   const QMargins& margin = inFeedAdMargins());

// The positions of a list of rows with ad positions among them: `row` makes the item
// of a data row, `ad` the item of the n-th ad position (counted from 0). With ads off,
// or nine rows or fewer, the rows one to one.
template <typename Item, typename Row, typename MakeRow, typename MakeAd>
QList<Item> withAdSlots(const QList<Row>& rows, bool adsOn, MakeRow row, MakeAd ad) {
  const AdSlots positions{rows.size(), 9, adsOn};
  QList<Item> out;
  out.reserve(positions.itemCount());
  int ads = 0;
  for (qint64 p = 0; p < positions.itemCount(); ++p) {
    const std::optional<qint64> at = positions.dataIndexAt(p);
    if (at) out.append(row(rows[*at]));
    else out.append(ad(ads++));
  }
  return out;
}

}  // namespace qirvane
