#pragma once
// The services one area of the program offers the others (the approval gate, the
// e-mailed codes, a sync run, the app's download link...). Each is a small interface
// held by a provider, bound by the owning area when the boot registers the screens.
// Until then every call refuses: a gate says no, a call fails or reports the service
// as not available, a permission is denied. An absent service never allows.
//
// Every seam provider is declared with SeamProvider, which lists it; a test reads each
// from a real boot and fails on one left unbound.
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

#include "core/providers/provider_container.h"

namespace qirvane {

class ServiceSeam {
 public:
  virtual ~ServiceSeam() = default;
  // Whether the owning area has bound the calls the other areas rely on.
  virtual bool bound() const = 0;
};

// One declared seam provider: its name and how to read its seam from a container.
struct DeclaredSeam {
  QString name;
  std::function<const ServiceSeam&(ProviderContainer&)> read;
};
QList<DeclaredSeam>& declaredSeams();

// A provider of a seam, made unbound (refusing) and listed among the declared seams.
template <typename T>
class SeamProvider : public Provider<T> {
  static_assert(std::is_base_of_v<ServiceSeam, T>, "a seam provider holds a ServiceSeam");

 public:
  explicit SeamProvider(const QString& name) : Provider<T>(name, [](Ref&) { return std::make_shared<T>(); }) {
    declaredSeams().push_back({name, [this](ProviderContainer& c) -> const ServiceSeam& { return c.read(*this); }});
  }
};

}  // namespace qirvane
