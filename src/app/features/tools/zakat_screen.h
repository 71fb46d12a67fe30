#pragma once
// "/tools/zakat": the owner's zakat for today (2.5 % of the business's worth, or of an
// own figure), the Ramadan reminder switch, saving the day's working and the history
// of saved workings (paid mark, note, delete). Anyone but the shop owner sees a lock.
#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/insights/insight_math.h"
#include "core/nav/screen.h"
#include "core/zakat/ramadan.h"
#include "core/zakat/zakat_math.h"
#include "db/tables/zakat_records.h"
#include "features/common/money/tools_support.h"

class QCheckBox;
class QPushButton;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class Strings;

// The lattice of circles and the open arch behind the zakat card.
class ArchBackdropPainter {
 public:
  explicit ArchBackdropPainter(QColor color) : color_(std::move(color)) {}
  // The arch's outline in a box (open at the bottom).
  static QPainterPath archPath(const QSizeF& box);
  void paint(QPainter& p, const QSizeF& box) const;
  bool shouldRepaint(const ArchBackdropPainter& old) const { return old.color_ != color_; }

 private:
  QColor color_;
};

// A crescent opening towards the upper right, filling the shorter side of its box.
class CrescentPainter {
 public:
  explicit CrescentPainter(QColor color) : color_(std::move(color)) {}
  static QPainterPath crescentPath(const QSizeF& box);
  void paint(QPainter& p, const QSizeF& box) const;
  bool shouldRepaint(const CrescentPainter& old) const { return old.color_ != color_; }

 private:
  QColor color_;
};

// The header card: crescent, caption with the rate, the zakat, the worth and a status pill.
class ZakatArchHero : public QWidget {
  Q_OBJECT
 public:
  ZakatArchHero(std::optional<qint64> zakatPaisa, std::optional<qint64> worthPaisa, QString currency, QString status,
                const Strings& s, QWidget* parent = nullptr);
  QString amountText() const { return amount_; }
  QString worthText() const { return worth_; }
  QString statusText() const { return status_; }
  QSize sizeHint() const override { return QSize(340, 236); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString caption_, amount_, worth_, status_;
};

// What a typed own worth does: nothing (none), clears it (the marker), or sets it.
struct ZakatWorthEdit {
  bool clear = false;
  std::optional<qint64> worth;  // set: store it
};
ZakatWorthEdit zakatWorthEditOf(const QString& text);

class ZakatScreen : public Screen {
  Q_OBJECT
 public:
  explicit ZakatScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ZakatScreen() override;

  bool owner() const { return owner_; }
  ZakatToday today() const;
  const QList<db::ZakatRecord>& records() const { return records_; }
  bool recordsLoaded() const { return recordsLoaded_; }
  std::optional<bool> remindersOn() const { return remindersOn_; }
  bool scheduleSynced() const { return synced_; }
  ZakatArchHero* hero() const { return hero_; }

  // The keyed text, or the key itself.
  QString t(const Strings& s, const char* key) const;
  QString reminderLabel(const Strings& s, const ZakatReminderSlot& next) const;
  void save(qint64 worthPaisa, bool custom);
  void flipReminders(bool on);
  // What the own-worth sheet's text and the note sheet's text do.
  void applyWorthText(const QString& text);
  void applyNote(const db::ZakatRecord& record, const QString& text);
  void togglePaid(const db::ZakatRecord& record);
  void openRowMenu(const db::ZakatRecord& record);
  void editWorth();
  void editNote(const db::ZakatRecord& record);
  void explain();
  void confirmDelete(const db::ZakatRecord& record);

 protected:
  void render() override;

 private:
  void follow();
  void syncSchedule();
  QPointer<ProviderContainer> container_;
  ToolsPage page_;
  QToolButton* info_ = nullptr;
  ZakatArchHero* hero_ = nullptr;
  QPointer<QObject> ctx_;
  QString followed_;
  bool owner_ = false;
  QString biz_;
  QString currency_ = QStringLiteral("PKR");
  std::optional<QSet<QString>> enabled_;
  WorthComponents comps_;
  bool agrees_ = true;
  bool customLoaded_ = false;
  std::optional<qint64> custom_;
  std::optional<bool> remindersOn_;
  QList<db::ZakatRecord> records_;
  bool recordsLoaded_ = false;
  bool synced_ = false;
  std::shared_ptr<Watch<std::optional<QString>>> worthPref_, remindPref_;
  std::shared_ptr<BackgroundWatch<QList<db::ZakatRecord>>> recordsWatch_;
};

void registerZakatScreen(ProviderContainer& container);

}  // namespace qirvane
