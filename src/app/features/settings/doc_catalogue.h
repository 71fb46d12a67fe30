#pragma once
// The document types whose layout the owner can change, in the order and groups the
// picker shows them, with their titles and one-line descriptions. Fixed English texts.
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace qirvane {

struct DocPaper {
  QString id;
  QString title;
  QString description;
  QString icon;  // "style/name"
};

struct DocPaperGroup {
  QString name;
  QColor color;
  QList<DocPaper> papers;
};

const QList<DocPaperGroup>& docPaperCatalogue();
// The paper of a document type id (exact match); none for a missing or unknown id.
std::optional<DocPaper> docPaperFor(const std::optional<QString>& id);
// Its group's colour (the first group's for an unknown id).
QColor docPaperColor(const QString& id);
// The paper's title, or "Documents customization".
QString docPaperLabel(const QString& id);

}  // namespace qirvane
