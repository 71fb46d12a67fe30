#pragma once
#include <QString>

namespace qirvane {

class ProviderContainer;

// Who may change a document type's settings: whoever may edit the business (the settings
// are the business row's, which the backend takes from no one else).
bool mayEditDocSettings(ProviderContainer& container, const QString& docType);
// Whether the editor may move on to another document type (the business's own right).
bool mayChangeDocSettingsType(ProviderContainer& container);

}  // namespace qirvane
