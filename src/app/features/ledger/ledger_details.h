#pragma once
// The ledger's "Details" card: the khata's description, its custom fields, its
// guarantors (managed from a sheet) and the shop's private note about it (read and
// changed from a sheet). Collapsed to a summary line on narrow windows.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/queries/phase1_queries.h"
#include "core/db/watch.h"
#include "db/tables/khata_private_notes.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"

class QLayout;
class QVBoxLayout;

namespace qirvane {

class HighlightPulse;
class ProviderContainer;
class Strings;

// "Description · 1 extra fields · Guarantors · Private note" of the parts present.
QString detailsSummaryLine(const Strings& s, bool description, int fields, bool guarantors, bool note);

class LedgerDetailsCard : public QWidget {
  Q_OBJECT
 public:
  LedgerDetailsCard(ProviderContainer& container, QString khataId, QWidget* parent = nullptr);
  void setKhata(const db::Khata& khata);
  // Wide windows show the card open; narrow ones follow the open flag.
  void setWide(bool wide);
  void setOpen(bool open);
  bool isOpen() const { return open_; }
  bool hasContent() const;
  QString summaryText() const { return summary_; }
  // The guarantors block plays the one-off highlight of a link that pointed at it, from
  // the moment it shows; the block, or none while the khata has no guarantors.
  void setGuarantorHighlight(bool on);
  QWidget* guarantorsBlock() const;

  QCoro::Task<> removeGuarantor(QString partyId);
  QCoro::Task<> addGuarantor();
  // Stores the khata's guarantors and asks for a push at once; a refused write shows the error snack.
  void writeGuarantors(const QStringList& ids);
  void openPrivateNoteSheet();
  void openGuarantorsSheet();
  // A guarantor chip cuts the name at this width.
  static constexpr int kGuarantorNameWidth = 180;
  // A photo field's thumbnail of the stored picture.
  static constexpr int kPhotoSize = 64;
  static constexpr qreal kPhotoRadius = 10;

 signals:
  void openLocation(const QString& location);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  // Starts or ends the private note's watch as "view_private_notes" is granted or taken.
  void followNoteRight();

  QPointer<ProviderContainer> container_;
  QString khataId_;
  std::optional<db::Khata> khata_;
  std::shared_ptr<Watch<QList<KhataFieldEntry>>> fieldsWatch_;
  std::shared_ptr<Watch<QList<db::Party>>> guarantorsWatch_;
  std::shared_ptr<Watch<std::optional<db::KhataPrivateNote>>> noteWatch_;
  QList<KhataFieldEntry> fields_;
  QList<db::Party> guarantors_;
  QString note_;
  bool wide_ = true;
  bool open_ = false;
  bool highlight_ = false;
  // Kept across rebuilds, so that a rebuild does not start the highlight again.
  QWidget* guarantorsBox_ = nullptr;
  HighlightPulse* guarantorsPulse_ = nullptr;
  QWidget* guarantorsShown_ = nullptr;
  QString summary_;
  QVBoxLayout* layout_;
};

}  // namespace qirvane
