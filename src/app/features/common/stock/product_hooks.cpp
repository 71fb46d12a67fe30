/*
 * Creates the ProductHooks object that productHooksProvider hands out, with pickFolder already
 * bound to showProductFolderPicker and the other calls left as empty functions, which must be
 * tested before they are called, since calling an empty std::function throws.
 */
#include "features/common/stock/product_hooks.h"

#include "features/common/stock/product_folder_picker.h"

namespace qirvane {

const Provider<ProductHooks> productHooksProvider{QStringLiteral("productHooksProvider"), [](Ref&) {
                                                    auto hooks = std::make_shared<ProductHooks>();
                                                    // The folder picker is this area's own: bound from the start.
                                                    hooks->pickFolder = [](QWidget* context, QList<db::ProductFolder> folders,
                                                                           QHash<QString, qint64> counts, PickedFolder selected,
                                                                           QString title) {
                                                      // The separate arguments are gathered into one
                                                      // FolderPickerInput, moved because the lambda owns
                                                      // its copies; the picker's task is returned as it
                                                      // is, so the caller does the awaiting.
                                                      FolderPickerInput input;
                                                      input.folders = std::move(folders);
                                                      input.counts = std::move(counts);
                                                      input.selectedId = std::move(selected);
                                                      input.title = std::move(title);
                                                      return showProductFolderPicker(context, std::move(input));
                                                    };
                                                    return hooks;
                                                  }};

}  // namespace qirvane
