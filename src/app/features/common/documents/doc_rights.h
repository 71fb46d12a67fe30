#pragma once
#include <QString>

namespace qirvane {

class ProviderContainer;

// Who may change a document type's settings: whoever may edit the business, for every
// type; staff who manage loans, for the loan statement; staff who manage employees, for
// the person statement (the salary slip and the staff statement print with it).
bool mayEditDocSettings(ProviderContainer& container, const QString& docType);
// Whether the editor may move on to another document type (the business's own right).
bool mayChangeDocSettingsType(ProviderContainer& container);

}  // namespace qirvane
