#pragma once
// What the products board lists: its product rows' names and its folders' names.
#include <QStringList>

#include "features/products/products_screen.h"

namespace qirvane::test {

inline QStringList names(const ProductsScreen& s) {
  QStringList out;
  for (const auto& p : s.model()->rows()) out << p.name();
  return out;
}
inline QStringList folderNames(const ProductsScreen& s) {
  QStringList out;
  for (const auto& f : s.foldersShown()) out << f.name();
  return out;
}

}  // namespace qirvane::test
