#pragma once
// The doors the program's boot must set: every service seam (`SeamProvider` lists each)
// and every process-wide hook, loader or source that the root installs (listed by a
// `DoorDeclaration` beside its slot). A test builds the real boot and fails on any door
// left unset.
#include <QList>
#include <QString>

#include <functional>

namespace qirvane {

class ProviderContainer;

// One declared door: its name and whether the boot of a container has set it.
struct DeclaredDoor {
  QString name;
  std::function<bool(ProviderContainer&)> isSet;
};
// Every declared door, the seams first.
QList<DeclaredDoor> declaredDoors();

// Lists a process-wide door at file scope, next to the slot it reads.
struct DoorDeclaration {
  DoorDeclaration(const QString& name, std::function<bool(ProviderContainer&)> isSet);
};

}  // namespace qirvane
