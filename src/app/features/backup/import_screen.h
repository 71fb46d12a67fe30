#pragma once
// "/import": customers, guarantors or products from a .csv or .xlsx file or from
// pasted text. The rows are read off the UI thread and previewed before anything is
// written; the import runs behind the progress dialog and ends with a report card.
#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "core/util/clock.h"
#include "features/common/kit/delayed_input.h"
#include "features/backup/import_screen_logic.h"
#include "features/common/money/tools_support.h"

class QLabel;
class QPlainTextEdit;
class QVariantAnimation;

namespace qirvane {

class ProviderContainer;

class ImportScreen : public Screen {
  Q_OBJECT
 public:
  ImportScreen(ProviderContainer& container, const std::optional<QString>& kind, QWidget* parent = nullptr);
  ~ImportScreen() override;

  // The chosen file's path (none when cancelled; throws when no dialog can open).
  std::function<QCoro::Task<std::optional<QString>>(QWidget*)> pickFile;
  // Hands a file to the share sheet and completes when it is closed.
  std::function<QCoro::Task<>(QByteArray bytes, QString fileName, QString mimeType)> shareFile;

  ImportKind kind() const { return kind_; }
  void setKind(ImportKind kind);
  bool busy() const { return busy_; }
  const std::optional<ImportParse>& preview() const { return parse_; }
  const std::optional<importing::ImportResult>& result() const { return result_; }
  const std::optional<QString>& fileName() const { return fileName_; }
  QPlainTextEdit* pasteField() const { return paste_; }
  bool pasteOpen() const { return pasteOpen_; }
  void setPasteOpen(bool open);
  bool canImport() const;

  QCoro::Task<> chooseFile();
  QCoro::Task<> shareTemplate();
  QCoro::Task<> runImport();

 protected:
  void render() override;

 private:
  bool allowed(const QString& key) const;
  void setBusy(bool on);
  void pasteEdited();
  bool previewIsStale() const;
  void previewDue();
  QCoro::Task<> previewPaste(bool withIndicator);
  void applyRows(const importing::RowGrid& rows);
  void scrollToEnd();
  QWidget* previewCard(const ImportKindInfo& info);
  QWidget* resultCard();

  QPointer<ProviderContainer> container_;
  ToolsPage page_;
  QWidget* foot_ = nullptr;
  QWidget* importButton_ = nullptr;
  QWidget* pastePanel_ = nullptr;
  QPlainTextEdit* paste_ = nullptr;
  QPointer<QVariantAnimation> scrollAnim_;
  QPointer<QVariantAnimation> pasteFade_;
  ImportKind kind_;
  std::optional<ImportParse> parse_;
  std::optional<importing::ImportResult> result_;
  std::optional<QString> fileName_;
  bool busy_ = false;
  bool pasteOpen_ = false;
  bool settingPaste_ = false;
  // The text the preview was read from; the field's text is previewed 600 ms after an edit.
  QString parsedText_;
  DelayedInput pasteWait_{600, [this] { previewDue(); }};
};

void registerImportScreen(ProviderContainer& container);

}  // namespace qirvane
