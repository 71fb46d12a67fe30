#pragma once
// The list of the document types to customise, grouped as the catalogue holds them:
// as a page (the document settings route without a known type) and as a sheet that
// switches the settings page to another type. Fixed English texts.
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/nav/screen.h"
#include "features/settings/doc_catalogue.h"

class QVBoxLayout;

namespace qirvane {

class WalletAppBar;

// One document row: the icon in a tinted square, the title and description, a chevron
// (or a check when selected).
QWidget* docPaperRow(QWidget* parent, const DocPaperGroup& group, const DocPaper& paper, std::function<void()> onTap,
                     bool selected = false);
// A rounded card of rows with a divider between neighbours.
QWidget* docPaperGroupCard(QWidget* parent, const QList<QWidget*>& rows);
// The headings and cards of the whole catalogue; `onPick` gets the tapped paper's id.
void addDocPaperGroups(QVBoxLayout* column, QWidget* parent, const QString& current, const std::function<void(QString)>& onPick);

class DocumentPickerScreen : public Screen {
  Q_OBJECT
 public:
  explicit DocumentPickerScreen(QWidget* parent = nullptr);
  // Opens the settings of a document type.
  static void open(const QString& docType);

 protected:
  void render() override;

 private:
  WalletAppBar* bar_;
  QWidget* body_;
};

// The sheet: completes with the chosen id, or nothing when closed or when the open
// document is tapped.
QCoro::Task<std::optional<QString>> showDocPaperSheet(QWidget* context, QString current);

}  // namespace qirvane
