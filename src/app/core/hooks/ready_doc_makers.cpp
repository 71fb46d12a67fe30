/*
 * Defines the shared registry of document makers, which starts with no kinds.
 */
#include "core/hooks/ready_doc_makers.h"

namespace qirvane {

const Provider<ReadyDocMakers> readyDocMakersProvider{QStringLiteral("readyDocMakersProvider"),
                                                      [](Ref&) { return std::make_shared<ReadyDocMakers>(); }};

}  // namespace qirvane
