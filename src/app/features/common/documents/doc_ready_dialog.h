#pragma once
// The "Document ready" choice of a finished PDF: download (save a copy) or print.
#include <QDialog>
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_present.h"

namespace qirvane {
class Strings;

struct DocReadyDialogStyle {
  int maxWidth = 420;
  int padding = 22;
  qreal titleSize = 17;
  qreal fileSize = 12.5;
  int tileRadius = 14;
  int badge = 36;
  int iconSize = 20;
  qreal labelSize = 15.5;
  int tileHeight = 60;
  int gap = 10;
};

class DocReadyDialog : public QDialog {
  Q_OBJECT
 public:
  DocReadyDialog(QWidget* parent, QString fileName, const Strings& strings);
  pdf::DocChoice choice() const { return choice_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  pdf::DocChoice choice_ = pdf::DocChoice::Dismissed;
};

// Shows the dialog over context's window; Dismissed when closed any other way.
QCoro::Task<pdf::DocChoice> docReadyDialog(QWidget* context, QString fileName, const Strings& strings);

}  // namespace qirvane
