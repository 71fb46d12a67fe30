#pragma once
// Folder rows for the folder tests: only id, parent, name, icon and colour matter.
#include <QDateTime>
#include <QString>

#include <optional>

#include "db/tables/product_folders.h"

namespace qirvane::test {

inline db::ProductFolder folderRow(const QString& id, std::optional<QString> parent = std::nullopt,
                                   const QString& name = QString(), std::optional<QString> icon = std::nullopt,
                                   std::optional<QString> color = std::nullopt) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  return db::ProductFolder(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"),
                           std::move(parent), name.isEmpty() ? id.toUpper() : name, std::move(icon), std::move(color), 0,
                           std::nullopt);
}

}  // namespace qirvane::test
