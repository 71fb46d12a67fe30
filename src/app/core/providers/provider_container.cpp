/*
 * Keeps a graph of lazily built values, where each element records what it watches and what
 * watches it. A read or watch finds or creates the element and builds its value, and watching
 * links the two elements as the create function runs. When a value is invalidated or its notifier
 * signals a change, the affected elements go to pending_ and flush drops them oldest first,
 * rebuilding those that a listener still reaches. Work that arrives during a build or flush waits
 * for the outermost one to finish. Auto-dispose elements without listeners or dependents are
 * collected later from the event loop.
 */
#include "core/providers/provider_container.h"
#include "core/providers/declared_doors.h"
#include "core/providers/service_seam.h"

#include <QMetaObject>

#include <algorithm>

#include "core/util/log.h"

namespace qirvane {

// A function-local static exists from its first use, so providers constructed at file scope in
// other translation units can register here whatever the initialization order.
QStringList& declaredProviderNames() {
  static QStringList names;
  return names;
}

QList<DeclaredSeam>& declaredSeams() {
  static QList<DeclaredSeam> seams;
  return seams;
}

namespace {
QList<DeclaredDoor>& processDoors() {
  static QList<DeclaredDoor> doors;
  return doors;
}
}  // namespace

DoorDeclaration::DoorDeclaration(const QString& name, std::function<bool(ProviderContainer&)> isSet) {
  processDoors().push_back({name, std::move(isSet)});
}

QList<DeclaredDoor> declaredDoors() {
  QList<DeclaredDoor> doors;
  for (const DeclaredSeam& seam : declaredSeams()) {
    // The reader is copied because the returned door may outlive this reference into the list.
    // Calling it builds the seam in the given container if it has no value yet.
    auto read = seam.read;
    doors.push_back({seam.name, [read](ProviderContainer& c) { return read(c).bound(); }});
  }
  doors << processDoors();
  return doors;
}

using providers_detail::Key;
using providers_detail::Recipe;

// One node of the graph, owned by the container through a raw pointer in elements_. It outlasts
// its value: a rebuild replaces the value but keeps the node, its listeners and its dependents.
struct ProviderElement {
  struct Listener {
    quint64 id = 0;
    std::function<void(void*)> fn;
    QMetaObject::Connection destroyedConn;
  };

  Key key;
  std::shared_ptr<const Recipe> recipe;
  // The recipe's create, or the container's override for the same definition.
  providers_detail::ErasedCreate create;
  std::shared_ptr<void> value;
  bool hasValue = false;
  bool building = false;
  // Set while the element waits in pending_, so that it is queued only once.
  bool dirty = false;
  // Order of the last completed build: a provider always finishes after those it
  // watches, so a higher number never feeds a lower one.
  quint64 seq = 0;
  // Mirror lists: if A is in B's dependents, B is in A's deps. Both hold plain pointers, so an
  // element must leave them before it is deleted.
  std::vector<ProviderElement*> deps;
  std::vector<ProviderElement*> dependents;
  std::vector<std::function<void()>> disposers;
  std::unique_ptr<QObject> lifetime;
  std::vector<Listener> listeners;
};

namespace {
void eraseOne(std::vector<ProviderElement*>& v, ProviderElement* e) {
  auto it = std::find(v.begin(), v.end(), e);
  if (it != v.end()) v.erase(it);
}
// Watching the same provider twice gives one link, which is why eraseOne need remove only one
// entry.
void addOnce(std::vector<ProviderElement*>& v, ProviderElement* e) {
  if (std::find(v.begin(), v.end(), e) == v.end()) v.push_back(e);
}
}  // namespace

// The QPointer turns null when the container is destroyed, so closing afterwards does nothing, and
// neither does a second close.
void ProviderSubscription::close() {
  if (container_) container_->removeListener(id_);
  container_.clear();
}

bool ProviderSubscription::isActive() const { return container_ && container_->hasListener(id_); }

void Ref::onDispose(std::function<void()> fn) { element_->disposers.push_back(std::move(fn)); }

void Ref::invalidateSelf() {
  ProviderContainer* c = container_;
  // The key is captured instead of the element, which may be deleted before the queued call runs;
  // the lookup then finds nothing.
  Key key = element_->key;
  QMetaObject::invokeMethod(
      c, [c, key] {
        if (auto* e = c->findElement(key)) c->invalidateElement(e);
      },
      Qt::QueuedConnection);
}

QObject* Ref::lifetime() {
  if (!element_->lifetime) element_->lifetime = std::make_unique<QObject>();
  return element_->lifetime.get();
}

ProviderContainer::ProviderContainer(std::vector<Override> overrides, QObject* parent)
    : QObject(parent), overrides_(std::move(overrides)) {}

ProviderContainer::~ProviderContainer() {
  // From here elementFor throws, so a disposer cannot create new elements during teardown.
  disposing_ = true;
  std::vector<ProviderElement*> all(elements_.begin(), elements_.end());
  // Dependents before what they watch: the later a value was built, the earlier it goes.
  std::sort(all.begin(), all.end(), [](ProviderElement* a, ProviderElement* b) { return a->seq > b->seq; });
  for (ProviderElement* e : all) {
    for (auto& l : e->listeners) QObject::disconnect(l.destroyedConn);
    e->listeners.clear();
    dropValue(e);
  }
  // Deletion waits until every value is dropped, because dropValue still edits the dependents
  // lists of other elements.
  for (ProviderElement* e : all) delete e;
  elements_.clear();
}

ProviderElement* ProviderContainer::findElement(const Key& key) const { return elements_.value(key, nullptr); }

ProviderElement* ProviderContainer::elementFor(const Key& key, std::shared_ptr<const Recipe> recipe) {
  if (disposing_) throw AppError::withCode(QStringLiteral("container_disposed"), QStringLiteral("provider container is being disposed"));
  if (auto* e = findElement(key)) return e;
  auto* e = new ProviderElement;
  e->key = key;
  e->create = recipe->create;
  // The loop does not stop at a match, so the last override for a definition wins. A family's
  // override covers all its members, each passing its own argument.
  for (const Override& o : overrides_) {
    if (o.def == key.def) {
      auto fn = o.create;
      auto arg = key.arg;
      e->create = [fn, arg](Ref& ref) { return fn(ref, arg.get()); };
    }
  }
  e->recipe = std::move(recipe);
  elements_.insert(key, e);
  // A provider that is read once and never listened to is also picked up by the next collection.
  if (e->recipe->autoDispose) scheduleCollect();
  return e;
}

void* ProviderContainer::valueOf(ProviderElement* e) {
  if (!e->hasValue) build(e);
  return e->value.get();
}

void* ProviderContainer::watchFrom(ProviderElement* dependent, const Key& key, std::shared_ptr<const Recipe> recipe) {
  ProviderElement* d = elementFor(key, std::move(recipe));
  if (d == dependent) throw ArgumentError(QStringLiteral("provider %1 watches itself").arg(d->recipe->name));
  // The links are made before the value is built. If that build throws and the dependent's create
  // fails with it, dropValue on the dependent removes them again.
  addOnce(dependent->deps, d);
  addOnce(d->dependents, dependent);
  return valueOf(d);
}

void ProviderContainer::build(ProviderElement* e) {
  // Reached when A watches B and B watches A: A is still building and has no value, so the second
  // request for it ends here instead of recursing forever.
  if (e->building)
    throw ArgumentError(QStringLiteral("provider %1 depends on itself").arg(e->recipe->name));
  e->building = true;
  ++building_;
  Ref ref(this, e);
  try {
    e->value = e->create(ref);
  } catch (...) {
    e->building = false;
    --building_;
    // Runs the disposers registered before the failure and undoes the links, so the next read
    // starts afresh.
    dropValue(e);
    throw;
  }
  e->building = false;
  --building_;
  e->hasValue = true;
  e->dirty = false;
  // Numbered after create returns: if A watches B and both are new, B gets 1 and A gets 2.
  e->seq = nextSeq_++;
  if (NotifierBase* n = e->recipe->notifierOf(e->value.get())) {
    if (!e->lifetime) e->lifetime = std::make_unique<QObject>();
    ProviderContainer* self = this;
    // The lifetime object is the connection's context, so dropValue ends the connection before it
    // releases the notifier.
    QObject::connect(n, &NotifierBase::changed, e->lifetime.get(), [self, e] { self->changedElement(e); });
  }
  if (building_ == 0 && !flushing_ && !pending_.empty()) flush();
}

// The order matters: disposers run while the value still exists, then the lifetime ends its
// connections, and the value is released last. Dependents stay linked, since markDirty queues them
// separately.
void ProviderContainer::dropValue(ProviderElement* e) {
  auto disposers = std::move(e->disposers);
  e->disposers.clear();
  for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) (*it)();
  e->lifetime.reset();
  for (ProviderElement* d : e->deps) eraseOne(d->dependents, e);
  e->deps.clear();
  e->value.reset();
  e->hasValue = false;
}

void ProviderContainer::markDirty(ProviderElement* e) {
  // An element without a value has nothing stale to drop; its next read builds it anyway.
  if (!e->hasValue && !e->dirty) return;
  if (!e->dirty) {
    e->dirty = true;
    pending_.push_back(e);
  }
  // Everything built on top of the old value is stale too.
  for (ProviderElement* d : std::vector<ProviderElement*>(e->dependents))
    if (!d->dirty) markDirty(d);
}

void ProviderContainer::invalidateElement(ProviderElement* e) {
  markDirty(e);
  if (building_ == 0 && !flushing_) flush();
}

void ProviderContainer::changedElement(ProviderElement* e) {
  if (disposing_) return;
  // The notifier itself stays in place; only what was built from it is rebuilt. Its own listeners
  // are told before that rebuild starts.
  for (ProviderElement* d : std::vector<ProviderElement*>(e->dependents)) markDirty(d);
  notify(e);
  if (building_ == 0 && !flushing_ && !pending_.empty()) flush();
}

// A listener counts even through a chain: if C is listened to and watches B, which watches A, then
// A is used.
bool ProviderContainer::isUsed(const ProviderElement* e) const {
  if (!e->listeners.empty()) return true;
  for (const ProviderElement* d : e->dependents)
    if (isUsed(d)) return true;
  return false;
}

void ProviderContainer::flush() {
  flushing_ = true;
  int rounds = 0;
  while (!pending_.empty()) {
    // A rebuild that keeps changing something it watches would refill pending_ without end; this
    // limit stops the loop.
    if (++rounds > 100000) {
      logLine("[providers] ", QStringLiteral("rebuild loop stopped"));
      pending_.clear();
      break;
    }
    // Oldest first, so a provider is rebuilt after everything it watches.
    auto it = std::min_element(pending_.begin(), pending_.end(),
                               [](ProviderElement* a, ProviderElement* b) { return a->seq < b->seq; });
    ProviderElement* e = *it;
    pending_.erase(it);
    if (!e->dirty) continue;
    bool used = isUsed(e);
    // Detach from the old dependencies first; a rebuild watches them again.
    dropValue(e);
    e->dirty = false;
    // An unused element stays empty until somebody reads it.
    if (used) {
      try {
        build(e);
      } catch (const std::exception& ex) {
        logLine("[providers] ", e->recipe->name + QStringLiteral(" failed to rebuild: ") + errorText(ex));
        // The element is left without a value and its listeners are not called; they stay
        // registered, and a later read tries the build again.
        continue;
      }
      notify(e);
    }
  }
  flushing_ = false;
  scheduleCollect();
}

void ProviderContainer::notify(ProviderElement* e) {
  if (!e->hasValue) return;
  // A callback may add or remove listeners; call the ones present now that still exist.
  std::vector<quint64> ids;
  for (auto& l : e->listeners) ids.push_back(l.id);
  for (quint64 id : ids) {
    auto it = std::find_if(e->listeners.begin(), e->listeners.end(), [id](const auto& l) { return l.id == id; });
    if (it == e->listeners.end() || !e->hasValue) continue;
    // Copied because the callback may close its own subscription, which destroys the stored
    // function while it runs.
    auto fn = it->fn;
    fn(e->value.get());
  }
}

ProviderSubscription ProviderContainer::addListener(ProviderElement* e, QObject* context, std::function<void(void*)> fn,
                                                    bool fire) {
  quint64 id = nextListener_++;
  ProviderElement::Listener l;
  l.id = id;
  l.fn = std::move(fn);
  if (context) {
    ProviderContainer* self = this;
    l.destroyedConn = QObject::connect(context, &QObject::destroyed, this, [self, id] { self->removeListener(id); });
  }
  try {
    // Built before the listener is stored, so a failing create leaves no listener behind and the
    // first build does not notify this one.
    valueOf(e);
  } catch (...) {
    QObject::disconnect(l.destroyedConn);
    if (e->recipe->autoDispose) scheduleCollect();
    throw;
  }
  e->listeners.push_back(std::move(l));
  if (fire) e->listeners.back().fn(e->value.get());
  return ProviderSubscription(this, id);
}

bool ProviderContainer::hasListener(quint64 id) const {
  for (ProviderElement* e : elements_)
    for (const auto& l : e->listeners)
      if (l.id == id) return true;
  return false;
}

void ProviderContainer::removeListener(quint64 id) {
  for (ProviderElement* e : elements_) {
    auto it = std::find_if(e->listeners.begin(), e->listeners.end(), [id](const auto& l) { return l.id == id; });
    if (it != e->listeners.end()) {
      QObject::disconnect(it->destroyedConn);
      e->listeners.erase(it);
      scheduleCollect();
      return;
    }
  }
}

void ProviderContainer::scheduleCollect() {
  // One queued pass serves any number of requests. Waiting for the event loop lets a provider lose
  // one listener and gain another in the same turn without being rebuilt.
  if (collectScheduled_ || disposing_) return;
  collectScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        collectScheduled_ = false;
        collectUnused();
      },
      Qt::QueuedConnection);
}

void ProviderContainer::collectUnused() {
  if (building_ > 0 || flushing_ || disposing_) return;
  bool again = true;
  // Removing one element can free those it watched: if A watches B and nobody listens, the first
  // pass takes A and the second takes B.
  while (again) {
    again = false;
    std::vector<ProviderElement*> victims;
    for (ProviderElement* e : elements_)
      if (e->recipe->autoDispose && e->listeners.empty() && e->dependents.empty()) victims.push_back(e);
    std::sort(victims.begin(), victims.end(), [](ProviderElement* a, ProviderElement* b) { return a->seq > b->seq; });
    for (ProviderElement* e : victims) {
      disposeElement(e);
      again = true;
    }
  }
}

void ProviderContainer::disposeElement(ProviderElement* e) {
  // A pointer left in pending_ would have flush touch a deleted element.
  eraseOne(pending_, e);
  dropValue(e);
  for (ProviderElement* d : e->dependents) eraseOne(d->deps, e);
  elements_.remove(e->key);
  delete e;
}

int ProviderContainer::liveCount() const {
  int n = 0;
  for (ProviderElement* e : elements_)
    if (e->hasValue) ++n;
  return n;
}

}  // namespace qirvane
