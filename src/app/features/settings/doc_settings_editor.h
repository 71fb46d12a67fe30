#pragma once
// The state behind the document settings page, without widgets: the open document
// type and its configuration, the drafts of the three text editors and the extra rows,
// saving every change into the business settings, and the debounced live preview.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_preview.h"
#include "core/util/clock.h"
#include "features/common/documents/doc_rights.h"

namespace qirvane {

class ProviderContainer;

// Renders the preview of a document type with the given settings (docType, config, dpi,
// cacheResult).
using DocPreviewRenderer =
    std::function<QCoro::Task<pdf::PreviewResult>(QString docType, pdf::PdfDocConfig config, double dpi, bool cacheResult)>;

// The real renderer: the business's own records, read and drawn off the UI thread.
QCoro::Task<pdf::PreviewResult> renderDocPreview(QPointer<ProviderContainer> container, QString docType,
                                                 pdf::PdfDocConfig config, double dpi, bool cacheResult);

struct DocSettingsTiming {
  qint64 previewDebounceMs = 400;
  double narrowDpi = 110;
  double wideDpi = 150;
  // The zoom view asks for a sharper page once it has stayed open this long.
  qint64 zoomSharpenMs = 320;
  double zoomDpi = 220;
  int maxExtraRows = 4;
};


class DocSettingsEditor : public QObject {
  Q_OBJECT
 public:
  DocSettingsEditor(ProviderContainer& container, QString docType, QObject* parent = nullptr);
  ~DocSettingsEditor() override;

  const QString& docType() const { return docType_; }
  const pdf::PdfDocConfig& config() const { return cfg_; }

  // The open type may be changed by the signed-in user; without the right the editor
  // only shows it.
  bool canEdit() const;
  bool canChangeDoc() const;

  // Applies a new configuration: shown at once, saved, preview re-rendered 400 ms later.
  // Nothing changes without the right to edit the open type.
  void update(const pdf::PdfDocConfig& config);
  void schedulePreview();
  void refreshPreview();
  // Opens another document type; the open type's text edits are committed first. A
  // user who may not change the type, or may not edit the one asked for, stays.
  void selectDoc(const QString& docType);

  // ---- text editors ----
  QString noteDraft, termsDraft, titleDraft;
  QList<QPair<QString, QString>> rowDrafts;  // at most 4
  void saveNote();
  void saveTerms();
  void saveExtra();
  bool addExtraRow();
  void removeExtraRow(int index);

  // ---- preview ----
  const QByteArray& previewPng() const { return png_; }
  bool previewBusy() const { return busy_; }
  pdf::PreviewMiss previewMiss() const { return miss_; }
  int previewGeneration() const { return generation_; }
  bool previewPending() const { return timer_ != 0; }
  void setWide(bool wide) { wide_ = wide; }
  void setRenderer(DocPreviewRenderer renderer) { renderer_ = std::move(renderer); }
  const DocPreviewRenderer& renderer() const { return renderer_; }
  std::optional<QString> businessId() const;

  static const DocSettingsTiming& timing();

 signals:
  void configChanged();
  // A document type was (re)loaded: the text editors take the drafts again.
  void loaded();
  void previewChanged();

 private:
  void applyDoc(const QString& docType);
  void persist(const QString& docType, const pdf::PdfDocConfig& config);
  static QCoro::Task<> runPreview(QPointer<DocSettingsEditor> self, int generation);

  QPointer<ProviderContainer> container_;
  QString docType_;
  pdf::PdfDocConfig cfg_;
  std::optional<QString> loadedFor_;  // the business whose settings were loaded
  QByteArray png_;
  bool busy_ = false;
  pdf::PreviewMiss miss_ = pdf::PreviewMiss::none;
  int generation_ = 0;
  TimerId timer_ = 0;
  bool wide_ = false;
  DocPreviewRenderer renderer_;
};

}  // namespace qirvane
