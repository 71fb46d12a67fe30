#pragma once
// The search words of the expense icon set: icon key to lower-case English and Roman
// Urdu words separated by single spaces. The expense and the product-folder icon
// pickers both search them.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace qirvane {

// Every icon key of the expense set except broken_image and money_off, in the set's order.
const QList<QPair<QString, QString>>& expIconSearchWords();
// The same words by icon key.
const QHash<QString, QString>& expIconWords();

}  // namespace qirvane
