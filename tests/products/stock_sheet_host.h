#pragma once
// The stock paper's sheet in a phone-sized window whose stack holds it, as the board
// pushes it, over the shop's live folders.
#include <QVBoxLayout>
#include <QWidget>

#include "core/nav/nav_stack.h"
#include "core/repos/folder_repo.h"
#include "features/products/stock_export_sheet.h"
#include "products/shop_fixture.h"

namespace qirvane::test {

inline QList<db::ProductFolder> foldersOf(Shop& shop) { return FolderRepo(*shop.db).liveFolders(QStringLiteral("biz")); }

struct SheetHost {
  QWidget host;
  StockExportSheet* sheet = nullptr;
  explicit SheetHost(Shop& shop) {
    host.resize(390, 844);
    auto* l = new QVBoxLayout(&host);
    auto* stack = new NavStack(&host);
    l->addWidget(stack);
    sheet = new StockExportSheet(*shop.container, true, ProductFilter{}, foldersOf(shop), {});
    stack->replaceAll(sheet, QStringLiteral("sheet"));
    host.show();
    Shop::settle();
  }
};

}  // namespace qirvane::test
