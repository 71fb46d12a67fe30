#pragma once
// The document kit's screens and the app's sources for document pictures.
namespace qirvane {

class ProviderContainer;

// Registers the export screen and binds the chrome completion of the document share
// entry points to this container (its database, image source and cache folder).
void registerPdfScreens(ProviderContainer& container);

}  // namespace qirvane
