#pragma once
// The stamp maker ("/stamp-maker"): the business's own rubber stamp (shape, ink,
// name, proprietor, phone) with a live picture; saved into the business settings
// under "stamp", removed from there, or saved as a large PNG.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/nav/screen.h"
#include "core/pdf/pdf_stamps.h"
#include "core/repos/team_repos.h"
#include "core/util/clock.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qirvane {

class DocChip;
class DocSwatch;
class ProviderContainer;
class WalletAppBar;

struct StampMakerTiming {
  qint64 debounceMs = 250;
  double previewScale = 3.0;
  double downloadScale = 6.0;
};

// "stamp-" + the trimmed name with every run of other characters than A-Z, a-z and 0-9
// turned into one "-", + ".png".
QString stampFileName(const QString& businessName);
// The stamp the form describes; none while the trimmed name is empty.
std::optional<pdf::StampDesign> stampFromForm(const QString& design, const QString& colour, const QString& name,
                                              const QString& proprietor, const QString& phone);

class StampMakerScreen : public Screen {
  Q_OBJECT
 public:
  explicit StampMakerScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~StampMakerScreen() override;

  std::optional<pdf::StampDesign> spec() const;
  QString design() const { return design_; }
  QString colour() const { return colour_; }
  void setDesign(const QString& design);
  void setColour(const QString& colour);
  const QByteArray& previewPng() const { return preview_; }
  int previewGeneration() const { return generation_; }
  bool previewPending() const { return timer_ != 0; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* proprietorField() const { return proprietor_; }
  QLineEdit* phoneField() const { return phone_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* downloadButton() const { return download_; }
  QToolButton* removeButton() const { return remove_; }

  static QCoro::Task<> save(QPointer<StampMakerScreen> self);
  static QCoro::Task<> remove(QPointer<StampMakerScreen> self);
  static QCoro::Task<> download(QPointer<StampMakerScreen> self);
  static const StampMakerTiming& timing();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void loadStored();
  void refreshPreview();
  void schedulePreview();
  std::optional<QString> settingsOfActive(QString* businessId) const;
  void showRemove();
  void close();
  // True when written; otherwise says why nothing was (no right, the business gone).
  bool writtenOrSaid(BusinessRepo::ProfileWrite result);

  QPointer<ProviderContainer> container_;
  QString design_ = QStringLiteral("circle");
  QString colour_ = QStringLiteral("red");
  QByteArray preview_;
  QImage previewImage_;
  int generation_ = 0;
  TimerId timer_ = 0;
  WalletAppBar* bar_;
  QToolButton* remove_;
  QLabel* picture_;
  QLabel* designHeading_;
  QLabel* inkHeading_;
  QList<QPair<QString, DocChip*>> shapes_;
  QList<QPair<QString, DocSwatch*>> inks_;
  QLineEdit* name_;
  QLineEdit* proprietor_;
  QLineEdit* phone_;
  QPushButton* save_;
  QPushButton* download_;
};

void registerStampMakerScreen(ProviderContainer& container);

}  // namespace qirvane
