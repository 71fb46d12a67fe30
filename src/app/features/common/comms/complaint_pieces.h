#pragma once
// What every complaint screen shares, the shop's and the customer portal's: the three
// statuses with their labels and colours, the status chip, the day label, the stored
// photo lists, the photo strip, staging a new photo, the status sheet, the list filter
// and its matching rule, and whether complaints are hidden from a customer.
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/complaints.h"

class QLabel;
class QLayout;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace qirvane {

class ReplyBox;

class ProviderContainer;
class ChipFlow;
class Strings;
struct QirvaneTheme;

// The statuses in the one order every screen lists them.
inline const QStringList kComplaintStatuses{QStringLiteral("pending"), QStringLiteral("solving"),
                                            QStringLiteral("solved")};
// "solving" and "solved" stand as they are; any other value reads as "pending".
QString complaintStatusKey(const QString& status);
QString complaintStatusLabel(const Strings& s, const QString& status);
QColor complaintStatusColor(const QirvaneTheme& theme, const QString& status);
QColor complaintStatusColor(const QString& status);  // the current theme's

// "Today", "Yesterday" or dd/MM/yyyy, by local calendar days (future days show their date).
QString complaintDayLabel(const Strings& s, const QDateTime& time, const QDateTime& now);
QString complaintDayLabel(const Strings& s, const QDateTime& time);  // against the program clock
// The photo keys of an images_json text; anything malformed gives none.
QStringList decodeImageKeys(const QString& json);
QString encodeImageKeys(const QStringList& keys);
// The 24-hour local time of day, "09:05".
QString complaintClock(const QDateTime& time);

// The pill with a status's label in its colour.
class ComplaintStatusChip : public QWidget {
  Q_OBJECT
 public:
  explicit ComplaintStatusChip(QString status, qreal textSize = 11.5, QWidget* parent = nullptr);
  void setStatus(const QString& status);
  QString status() const { return status_; }
  QString label() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Paints the chip with its top-left corner at `at`; answers its width.
  static int paint(QPainter* p, QPointF at, const QString& status, qreal textSize = 11.5);
  static QSize sizeFor(const QString& status, qreal textSize = 11.5);

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  QString status_;
  qreal textSize_;
};

// The wrapping row of photo tiles; nothing and no space without keys. With a remove
// callback each tile carries a close target.
class ComplaintPhotoStrip : public QWidget {
  Q_OBJECT
 public:
  ComplaintPhotoStrip(ProviderContainer& container, QStringList keys, std::function<void(const QString&)> onRemove,
                      int tileSize, QWidget* parent = nullptr);
  const QStringList& keys() const { return keys_; }
  int closeTargetCount() const;
  QWidget* tile(int i) const;

 private:
  QPointer<ProviderContainer> container_;
  QStringList keys_;
  ChipFlow* flow_;
};

// Empties a photo list's layout and, when there are keys, puts their strip (tiles of
// `tileSize`) into it; the tiles carry close targets calling `onRemove` unless `busy`.
void refillComplaintPhotos(QLayout* layout, QWidget* host, ProviderContainer& container, const QStringList& keys,
                           bool busy, const std::function<void(const QString&)>& onRemove, int tileSize);

// Opens the photo of a key over the window.
void previewComplaintPhoto(QWidget* context, const QString& key);

// Picks, edits and stages one photo of the kind "complaint_photo"; answers its key,
// or none for every cancel and for a context that went away meanwhile.
QCoro::Task<std::optional<QString>> stageComplaintPhoto(QWidget* context, ProviderContainer& container,
                                                        QString businessId);
// Whether photos can be picked at all on this device.
bool complaintPhotosAvailable(ProviderContainer& container);

// The status sheet's content: the three statuses, the note and "Save" (enabled only
// for a status other than the complaint's own). Closes its page with the choice; given
// a write, Save writes the choice first and a write that fails leaves the sheet open
// with the status and note chosen, the error snack shown. A write refused because the
// complaint went meanwhile (RowGone) turns the sheet into what the complaint's page
// shows for it, "No results", without Save; the choice and the note stay.
class ComplaintStatusSheet : public QWidget {
  Q_OBJECT
 public:
  ComplaintStatusSheet(QString currentStatus, QWidget* parent = nullptr);
  void writeOnSave(std::function<void(const QVariant& choice)> write) { write_ = std::move(write); }
  void choose(const QString& status);
  std::optional<QString> selected() const { return selected_; }
  QPushButton* saveButton() const { return save_; }
  ReplyBox* noteField() const { return note_; }
  QWidget* row(const QString& status) const;
  // The pair (status, trimmed note) the sheet closes with.
  QVariant result() const;
  void save();

 private:
  void render();
  QString current_;
  bool gone_ = false;
  QLabel* goneText_;
  std::optional<QString> selected_;
  QList<QPushButton*> rows_;
  ReplyBox* note_;
  QLabel* noteLabel_;
  QPushButton* save_;
  std::function<void(const QVariant&)> write_;
};

// Opens the status sheet; true when a new status was saved (and a sync started).
QCoro::Task<bool> showComplaintStatusSheet(QWidget* context, ProviderContainer& container, db::Complaint complaint);
// Writes a status chosen in the sheet: none for a dismissed sheet; an empty note
// stores no note. True when something was written.
bool applyComplaintStatusChoice(ProviderContainer& container, const db::Complaint& complaint, const QVariant& choice);

struct ComplaintFilterChange {
  std::optional<QString> status;
  std::optional<QString> query;
  std::optional<QDate> from;
  std::optional<QDate> to;
  bool clearStatus = false;
  bool clearDates = false;
};

// What the complaints list shows: one status or all, a search text and a day range.
struct ComplaintListFilter {
  std::optional<QString> status;
  QString query;
  std::optional<QDate> from;
  std::optional<QDate> to;

  int activeCount() const { return (status ? 1 : 0) + (from || to ? 1 : 0); }
  ComplaintListFilter copyWith(const ComplaintFilterChange& c) const;
};

// Maps a party id to lower-case text about that party.
using PartySearchText = std::function<QString(const QString& partyId)>;
QList<db::Complaint> applyComplaintFilter(const QList<db::Complaint>& complaints, const ComplaintListFilter& filter,
                                          const PartySearchText& partyText);

// True while the hidden keys are not known yet, or when they hide complaints.
bool complaintsHidden(const std::optional<QSet<QString>>& hiddenKeys);

class AppDb;
// The account's database, or none before the boot has set it.
AppDb* commsDb(ProviderContainer& container);

// The actor of a write: the signed-in user, else "offline".
QString complaintActor();

}  // namespace qirvane
