#pragma once
// The "Add extra field" dialog of the forms that carry custom fields: a name, its type
// (text, number or photo) and whether the field is saved for every later record.
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace qirvane {

struct ExtraFieldChoice {
  QString label;  // trimmed, never empty
  QString type;   // "text", "number" or "photo"
  bool forAll = false;
};

// `forAllText` is the checkbox's text; the parts are named `namePrefix` followed by
// "AddFieldDialog", "FieldName", "FieldType", "FieldForAll", "FieldCancel" and
// "FieldSave". None when cancelled, dismissed or saved without a name.
QCoro::Task<std::optional<ExtraFieldChoice>> askExtraField(QWidget* parent, QString forAllText, QString namePrefix);

}  // namespace qirvane
