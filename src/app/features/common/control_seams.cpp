#include "features/common/control_seams.h"

namespace qirvane {

const Provider<ControlAccessSeam> controlAccessSeamProvider{QStringLiteral("controlAccessSeamProvider"),
                                                            [](Ref&) { return std::make_shared<ControlAccessSeam>(); }};
const Provider<EmailCodeSeam> emailCodeSeamProvider{QStringLiteral("emailCodeSeamProvider"),
                                                    [](Ref&) { return std::make_shared<EmailCodeSeam>(); }};
const Provider<DocGenGateSeam> docGenGateSeamProvider{QStringLiteral("docGenGateSeamProvider"),
                                                      [](Ref&) { return std::make_shared<DocGenGateSeam>(); }};
const Provider<PartyCreateSeam> partyCreateSeamProvider{QStringLiteral("partyCreateSeamProvider"),
                                                        [](Ref&) { return std::make_shared<PartyCreateSeam>(); }};
const Provider<MediaStageSeam> mediaStageSeamProvider{QStringLiteral("mediaStageSeamProvider"),
                                                      [](Ref&) { return std::make_shared<MediaStageSeam>(); }};

}  // namespace qirvane
