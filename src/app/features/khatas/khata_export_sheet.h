#pragma once
// The khata-list export sheet: format, columns, grouping and the list title, saved
// setups (templates), and the export itself as a PDF or a workbook of exactly the
// khatas the board shows.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/khatas/khata_export.h"

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class KhatasScreen;

class ProviderContainer;

// The export part of the board's setup.
struct KbExportSetup {
  QString format = QStringLiteral("pdf");
  KbExportOptions options;
  QString listTitle;
  // The number in the key of the newest own column ("custom:<n>").
  int customColSeq = 0;
  // The business whose saved choices were last taken in (none before the first sheet).
  std::optional<QString> loadedBiz;
};

// Takes in a business's saved export choices (the "khatas_export" entry of its document
// settings) unless they were last taken in for that same business; true when taken.
// Saved own columns come back as "custom:0", "custom:1"…, all of them chosen.
bool loadKbExportChoices(KbExportSetup& setup, const QString& businessId, const QString& settingsJson);
// Stores the choices `setup` changed against `asOpened` (the setup as the sheet opened
// on it) in the business's document settings, when the user may change those and they
// differ from what is stored (a sync follows a write); a choice left as it opened keeps
// what stands stored, another device's or another page's change included. A refused
// write (the right gone, the business gone, a refusing trigger) is said on `context`'s
// window in the refusal's words ("You don't have access to this"), else logged.
enum class KbChoicesSave { unchanged, written, refused };
KbChoicesSave saveKbExportChoices(ProviderContainer& container, const QString& businessId, const KbExportSetup& asOpened,
                                  const KbExportSetup& setup, QWidget* context = nullptr);

// The three export options. Grouping and the guarantors' khatas go together: the
// guarantors print inside their customer's group, so showing them turns grouping on
// and turning grouping off hides them.
enum class KbExportOption { groupByCustomer, showGuarantorKhatas, sortByKhataNo };
void setKbExportOption(KbExportOptions& o, KbExportOption which, bool on);

// The scrolling column of an export sheet (no sideways scrolling), added to `outer`.
QVBoxLayout* kbSheetColumn(QWidget* sheet, QVBoxLayout* outer);

class KhataExportSheet : public QWidget {
  Q_OBJECT
 public:
  explicit KhataExportSheet(KhatasScreen* board, QWidget* parent = nullptr);
  // Builds the export of the board as it stands; none when no khata matches.
  std::optional<KbExportBuild> build() const;
  QCoro::Task<> exportNow();
  // Draws the sheet again from the board's setup.
  void rebuild();

 private:
  QPointer<KhatasScreen> board_;
  QVBoxLayout* col_;
  QPushButton* go_ = nullptr;
  // While an export runs: the Export button waits and is off.
  bool busy_ = false;
};

QCoro::Task<> showKhataExportSheet(KhatasScreen* board);

// The line under the sheet's "Options" card: how the rows are grouped and ordered.
QString kbExportOrderLine(const Strings& s, const KbExportOptions& o);

// "Options": the three switches and, for a PDF, the list's own heading. Each change
// lands in the board's export setup at once.
class KhataExportOptionsSheet : public QWidget {
  Q_OBJECT
 public:
  explicit KhataExportOptionsSheet(KhatasScreen* board, QWidget* parent = nullptr);

 private:
  void showChoices();
  QPointer<KhatasScreen> board_;
  QList<QAbstractButton*> switches_;
};

QCoro::Task<> showKhataExportOptionsSheet(KhatasScreen* board);

// The preview of what an export of the board holds: page 1 of the PDF full screen, or
// the workbook's first rows as a table.
QCoro::Task<> showKhataExportPreview(QWidget* context, KhatasScreen* board);

}  // namespace qirvane
