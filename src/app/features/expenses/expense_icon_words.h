#pragma once
// The search words of the expense icon set: icon key to lower-case English and Roman
// Urdu words separated by single spaces. The expense and the product-folder icon
// pickers both search them.
#include <QHash>
#include <QString>

namespace qirvane {

// Every icon key of the expense set except broken_image and money_off.
const QHash<QString, QString>& expIconWords();

}  // namespace qirvane
