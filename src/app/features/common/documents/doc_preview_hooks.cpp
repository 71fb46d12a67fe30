/*
 * Supplies an empty hook set at first, so both functions test false until something binds them.
 */
#include "features/common/documents/doc_preview_hooks.h"

namespace qirvane {

const Provider<DocPreviewHooks> docPreviewHooksProvider{QStringLiteral("docPreviewHooksProvider"),
                                                        [](Ref&) { return std::make_shared<DocPreviewHooks>(); }};

}  // namespace qirvane
