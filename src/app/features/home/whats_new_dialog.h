#pragma once
// The release notes of the program, newest first, with links to the longer articles.
#include <QDialog>
#include <QString>

namespace qirvane {

class Strings;

// The updates index page: one for English, one for the other languages.
QString updatesIndexUrl(bool english);

class WhatsNewDialog : public QDialog {
  Q_OBJECT
 public:
  WhatsNewDialog(const Strings& s, bool english, QWidget* parent = nullptr);
  // The addresses the dialog's buttons open, in the order the buttons stand.
  const QStringList& articleLinks() const { return links_; }

 private:
  QStringList links_;
};

// Shows the dialog over the window of `context` and returns when it closes.
void showWhatsNewDialog(QWidget* context, const Strings& s, bool english);

}  // namespace qirvane
