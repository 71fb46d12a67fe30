#pragma once
// The "Add extra field" dialog of the forms that carry custom fields: a name, its type
// (text, number or photo) and whether the field is saved for every later record.
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/l10n/strings.h"

namespace qirvane {

struct ExtraFieldChoice {
  QString label;  // trimmed, never empty
  QString type;   // "text", "number" or "photo"
  bool forAll = false;
};

// The dialog's words. Each form fills them with its own: most take the text table's
// (`extraFieldTexts`) and their own "Save for all future …" box; a form whose words
// differ overrides the ones it has.
struct ExtraFieldTexts {
  QString title;        // also the window title
  QString nameHint;     // the name input's placeholder and accessible name
  QString typeCaption;  // above the three types
  QString text;         // the type names
  QString number;
  QString photo;
  QString forAll;       // the checkbox
  QString cancel;
  QString save;
};

// The text table's words ("Number" and "Photo" read the same in every language) with
// `forAll` as the checkbox.
ExtraFieldTexts extraFieldTexts(const Strings& s, QString forAll);

// The parts are named `namePrefix` followed by "AddFieldDialog", "FieldName",
// "FieldType", "FieldForAll", "FieldCancel" and "FieldSave". None when cancelled,
// dismissed or saved without a name.
QCoro::Task<std::optional<ExtraFieldChoice>> askExtraField(QWidget* parent, ExtraFieldTexts texts, QString namePrefix);

}  // namespace qirvane
