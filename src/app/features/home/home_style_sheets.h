#pragma once
// The two sheets of the home layout editor's title bar: "Home style" (the ready-made
// designs drawn as small phone screens) and "Look" (theme mode and language).
#include <QString>
#include <QStringList>
#include <QWidget>

#include "features/common/home/home_layout.h"

namespace qirvane {

class ProviderContainer;
class Strings;

// The twelve designs of the "Home style" grid, in order ("classic" first).
QStringList homeStylePresetIds();
// The card name of a design: "hlPreset" + the id with its first letter upper-cased,
// or the id itself when that key has no text.
QString homeStylePresetName(const QString& id, const Strings& s);

// The card width that two columns leave in a sheet of the given width.
int homeStyleCardWidth(int sheetWidth);

// The content of the "Home style" sheet; a tapped card closes the sheet with its
// design id. A card is selected when `current.preset` is its id.
QWidget* makeHomePresetsSheet(ProviderContainer& container, const HomeLayout& current, const QStringList& shortcutIds,
                              int sheetWidth);

// The content of the "Look" sheet: each choice applies at once.
QWidget* makeHomeLookSheet(ProviderContainer& container);

}  // namespace qirvane
