#pragma once
// The khata filter page: the board's filter edited live in five tabs (All, Status,
// Due, Money, More) of tiles. List filters combine freely; money reports work alone.
// A change that turns other filters off names them in an undo pill for five seconds
// and makes their tiles pulse once.
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/db/watch.h"
#include "db/tables/business_members.h"
#include "db/tables/khata_groups.h"
#include "features/common/filters/khata_filter_vm.h"

class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace qirvane {

class FilterUndoPill;
class KhatasScreen;
class KhataFilterTabs;
struct KhataFilterTileSlot;

// The label of a filter key in the undo pill.
QString filterKeyLabel(const QString& key);

// A change of tab over the panels: the panel left behind fades out (easing in) while the
// new one fades in (easing out) and slides to its place from 5 % of its width on the side
// it comes from. Both are pictures of what the panels area shows; the live new panel lies
// beneath at its place and takes the taps. It goes when the change is done.
class KhataPanelFade : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMs = 320;
  KhataPanelFade(QPixmap outgoing, QPixmap incoming, QColor background, int direction, QWidget* parent);
  QVariantAnimation* animation() const { return anim_; }
  // The panels area took another size: the new panel's picture is taken again.
  void setIncoming(QPixmap incoming);
  // The incoming picture's distance from its place (its sign is the direction).
  int incomingOffset() const;
  qreal incomingOpacity() const;
  qreal outgoingOpacity() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPixmap outgoing_, incoming_;
  QColor background_;
  int direction_;
  qreal t_ = 0;
  QVariantAnimation* anim_;
};

class KhataFilterPage : public QWidget {
  Q_OBJECT
 public:
  explicit KhataFilterPage(KhatasScreen* board, QWidget* parent = nullptr);
  ~KhataFilterPage() override;
  // One change through the board; names what it turned off and offers the undo.
  void change(const QString& key, const std::function<void(KhataFilterVm&)>& mutation);
  void undo();
  const QStringList& displaced() const { return displaced_; }
  bool undoOffered() const { return snap_.has_value(); }
  const QSet<QString>& pulseKeys() const { return pulseKeys_; }
  int pulseCounter() const { return pulseCounter_; }
  int tab() const { return tab_; }
  void selectTab(int tab);
  // A horizontal fling over the panels: below -250 the next tab, above +250 the previous.
  void fling(double velocityX);
  bool tabDot(int tab) const;
  // The date sheets of the tiles (awaitable in tests).
  QCoro::Task<> openDates(QString which);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void buildPanel();
  // The part of the current panel that the panels area shows.
  QPixmap panelPicture() const;
  void refresh();
  void refreshSummary();
  void hideUndo();

  QPointer<KhatasScreen> board_;
  KhataFilterTabs* tabs_;
  QScrollArea* area_;
  QLabel* count_;
  QLabel* owed_;
  QWidget* clear_;
  QPointer<KhataPanelFade> fade_;
  int tab_ = 0;
  int direction_ = 1;
  std::optional<KhataFilterSnap> snap_;
  QStringList displaced_;
  QSet<QString> pulseKeys_;
  int pulseCounter_ = 0;
  int pillCounter_ = 0;
  QPointer<FilterUndoPill> pill_;
  quint64 hideTimer_ = 0;
  std::vector<std::unique_ptr<KhataFilterTileSlot>> tiles_;
  // The staff and the groups, followed while the page lives: a change of either list
  // builds the panel again (a first group brings its tile in).
  void followLists();
  std::shared_ptr<Watch<QList<db::BusinessMember>>> staffWatch_;
  std::shared_ptr<Watch<QList<std::pair<db::KhataGroup, qint64>>>> groupsWatch_;
  std::optional<QString> staffSig_, groupsSig_;
  QPoint pressPos_;
  qint64 pressMs_ = 0;
};

QCoro::Task<> showKhataFilterPage(KhatasScreen* board);

}  // namespace qirvane
