#pragma once
// Handing a finished document to the user: save or print the PDF, or save its pages as
// PNG images; the share sheet when no screen is left; whether page images can be made.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/pdf/pdf_png.h"

namespace qirvane {
class PluginRegistry;
class Strings;
}  // namespace qirvane

namespace qirvane::pdf {

enum class DocChoice { Dismissed, Download, Print };

// What the asking screen gives the presentation: its "Document ready" dialog, its snack
// bar and whether it is still shown.
struct PresentContext {
  PluginRegistry* registry = nullptr;
  const Strings* strings = nullptr;
  std::function<bool()> mounted = [] { return true; };
  std::function<void(const QString&)> snack = [](const QString&) {};
  std::function<QCoro::Task<DocChoice>(const QString& fileName)> choose;
  // Called once the pages are made, just before the user is asked where they go: the
  // screen puts away what stood over their making (its progress).
  std::function<void()> offered;
  // The asking member's app mode and "khata_closed_stamp" right, when the screen knows
  // them: the khata documents' "KHATA CLOSED" mark follows them.
  std::optional<QString> appMode;
  bool khataClosedStampPerm = true;
};

// A call made while another presentation runs is ignored.
QCoro::Task<> presentPdf(PresentContext ctx, QByteArray bytes, QString fileName, bool asPng = false);
bool presentingDocument();
QCoro::Task<> shareDocBytes(QByteArray bytes, QString fileName, PluginRegistry* registry = nullptr);
QCoro::Task<DocPngMiss> shareDocAsPng(PresentContext ctx, QByteArray pdf, QString fileName);
QCoro::Task<> presentDocPngs(PresentContext ctx, QList<QByteArray> pngs, QString fileName);

QCoro::Task<> ensureDocPngSupportKnown(PluginRegistry* registry = nullptr);
bool docPngSupported();

// Announces the one change of the PNG-support answer in a run.
class DocPngSupport : public QObject {
  Q_OBJECT
 public:
  static DocPngSupport& instance();
  bool supported() const { return supported_; }
  void set(bool supported);

 signals:
  void changed(bool supported);

 private:
  bool supported_ = true;
};

}  // namespace qirvane::pdf
