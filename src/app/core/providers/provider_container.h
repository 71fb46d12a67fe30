#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/util/errors.h"

namespace qirvane {

class ProviderContainer;
class Ref;
struct ProviderElement;

// Base of every notifier: a QObject holding one value and announcing its changes.
// Templates cannot declare signals, so the signal lives here.
class NotifierBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 signals:
  void changed();
};

// A notifier holding one value; set() announces only real changes.
template <typename T>
class ValueNotifier : public NotifierBase {
 public:
  using ValueType = T;
  explicit ValueNotifier(T initial = T{}) : value_(std::move(initial)) {}
  const T& value() const { return value_; }
  void set(T v) {
    if (v == value_) return;
    value_ = std::move(v);
    emit changed();
  }

 private:
  T value_;
};

// The state of a value that arrives later: loading, then data or an error. A
// rebuild keeps the last data visible while it loads again (isRefreshing).
template <typename T>
class AsyncValue {
 public:
  enum class State { loading, error, data };
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue withData(T v) {
    AsyncValue a;
    a.state_ = State::data;
    a.value_ = std::move(v);
    return a;
  }
  static AsyncValue withError(QString message, QString code = {}) {
    AsyncValue a;
    a.state_ = State::error;
    a.error_ = std::move(message);
    a.code_ = std::move(code);
    return a;
  }
  State state() const { return state_; }
  bool isLoading() const { return state_ == State::loading; }
  bool hasError() const { return state_ == State::error; }
  bool hasValue() const { return state_ == State::data; }
  const T& value() const { return *value_; }
  // The data, or fallback while loading or failed.
  T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  const QString& error() const { return error_; }
  const QString& errorCode() const { return code_; }
  friend bool operator==(const AsyncValue& a, const AsyncValue& b) {
    return a.state_ == b.state_ && a.value_ == b.value_ && a.error_ == b.error_ && a.code_ == b.code_;
  }

 private:
  State state_ = State::loading;
  std::optional<T> value_;
  QString error_;
  QString code_;
};

// The cell behind a future or stream provider: a notifier of AsyncValue<T>.
template <typename T>
class AsyncCell : public NotifierBase {
 public:
  const AsyncValue<T>& value() const { return value_; }
  void setData(T v) { put(AsyncValue<T>::withData(std::move(v))); }
  void setError(const std::exception& e) { put(AsyncValue<T>::withError(errorText(e), errorCode(e))); }
  void setError(QString message) { put(AsyncValue<T>::withError(std::move(message))); }

 private:
  void put(AsyncValue<T> v) {
    if (v == value_) return;
    value_ = std::move(v);
    emit changed();
  }
  AsyncValue<T> value_;
};

// Names of every provider and family declared in the program, in declaration order.
QStringList& declaredProviderNames();

namespace providers_detail {

// A family argument with value semantics, erased so that elements of different
// families can share one table.
struct ArgBase {
  virtual ~ArgBase() = default;
  virtual size_t hash() const = 0;
  virtual bool equals(const ArgBase& other) const = 0;
  virtual QString text() const = 0;
};

template <typename A>
struct ArgHolder final : ArgBase {
  explicit ArgHolder(A a) : value(std::move(a)) {}
  size_t hash() const override { return qHash(value); }
  bool equals(const ArgBase& other) const override {
    auto* o = dynamic_cast<const ArgHolder<A>*>(&other);
    return o && o->value == value;
  }
  QString text() const override {
    if constexpr (std::is_convertible_v<A, QString>) return QString(value);
    else if constexpr (std::is_arithmetic_v<A>) return QString::number(value);
    else return QStringLiteral("…");
  }
  A value;
};

struct Key {
  const void* def = nullptr;
  std::shared_ptr<const ArgBase> arg;
  friend bool operator==(const Key& a, const Key& b) {
    if (a.def != b.def) return false;
    if (!a.arg || !b.arg) return !a.arg && !b.arg;
    return a.arg->equals(*b.arg);
  }
};
inline size_t qHash(const Key& k, size_t seed = 0) {
  return ::qHash(quintptr(k.def), seed) ^ (k.arg ? k.arg->hash() : 0);
}

using ErasedCreate = std::function<std::shared_ptr<void>(Ref&)>;

// What the container needs to know about one provider: its name, how to make its
// value, whether it goes away when nobody listens, and how to reach its notifier.
struct Recipe {
  QString name;
  ErasedCreate create;
  bool autoDispose = false;
  NotifierBase* (*notifierOf)(void*) = nullptr;
};

template <typename T>
NotifierBase* notifierOf(void* p) {
  if constexpr (std::is_base_of_v<NotifierBase, T>) return static_cast<T*>(p);
  else return nullptr;
}

}  // namespace providers_detail

// A handle to one provider (or one member of a family): what read/watch/listen take.
template <typename T>
class ProviderRef {
 public:
  ProviderRef(providers_detail::Key key, std::shared_ptr<const providers_detail::Recipe> recipe)
      : key_(std::move(key)), recipe_(std::move(recipe)) {}
  const providers_detail::Key& key() const { return key_; }
  const providers_detail::Recipe& recipe() const { return *recipe_; }
  std::shared_ptr<const providers_detail::Recipe> recipePtr() const { return recipe_; }

 private:
  providers_detail::Key key_;
  std::shared_ptr<const providers_detail::Recipe> recipe_;
};

// Replaces what a provider (or a whole family) makes, for one container.
struct Override {
  const void* def = nullptr;
  std::function<std::shared_ptr<void>(Ref&, const providers_detail::ArgBase*)> create;
};

// A provider of a T made on first use and kept for the container's life (or, with
// autoDispose, until nobody listens). A T derived from NotifierBase is a notifier
// provider: its listeners and dependents follow the notifier's changed signal.
template <typename T>
class Provider {
 public:
  using Create = std::function<std::shared_ptr<T>(Ref&)>;
  Provider(QString name, Create create, bool autoDispose = false) {
    auto r = std::make_shared<providers_detail::Recipe>();
    r->name = std::move(name);
    Create c = std::move(create);
    r->create = [c](Ref& ref) -> std::shared_ptr<void> { return c(ref); };
    r->autoDispose = autoDispose;
    r->notifierOf = &providers_detail::notifierOf<T>;
    declaredProviderNames().push_back(r->name);
    recipe_ = std::move(r);
  }
  operator ProviderRef<T>() const { return ProviderRef<T>({this, nullptr}, recipe_); }
  ProviderRef<T> ref() const { return *this; }
  const QString& name() const { return recipe_->name; }

  Override overrideWith(Create create) const {
    return Override{this, [create](Ref& ref, const providers_detail::ArgBase*) -> std::shared_ptr<void> {
                      return create(ref);
                    }};
  }
  Override overrideWithValue(std::shared_ptr<T> value) const {
    return Override{this, [value](Ref&, const providers_detail::ArgBase*) -> std::shared_ptr<void> { return value; }};
  }

 private:
  std::shared_ptr<const providers_detail::Recipe> recipe_;
};

// A provider of AsyncValue<T> fed by a task: loading until the task ends, then its
// value or its error. A rebuild drops the old task's result.
template <typename T>
using FutureProvider = Provider<AsyncCell<T>>;

// One provider per argument value (compared with ==, hashed with qHash). Members are
// disposed as soon as nobody listens to them or depends on them.
template <typename T, typename Arg>
class Family {
 public:
  using Create = std::function<std::shared_ptr<T>(Ref&, const Arg&)>;
  Family(QString name, Create create, bool autoDispose = true)
      : name_(std::move(name)), create_(std::move(create)), autoDispose_(autoDispose) {
    declaredProviderNames().push_back(name_);
  }

  ProviderRef<T> operator()(Arg arg) const {
    auto holder = std::make_shared<const providers_detail::ArgHolder<Arg>>(std::move(arg));
    auto r = std::make_shared<providers_detail::Recipe>();
    r->name = name_ + QLatin1Char('(') + holder->text() + QLatin1Char(')');
    Create c = create_;
    r->create = [c, holder](Ref& ref) -> std::shared_ptr<void> { return c(ref, holder->value); };
    r->autoDispose = autoDispose_;
    r->notifierOf = &providers_detail::notifierOf<T>;
    return ProviderRef<T>({this, holder}, std::move(r));
  }
  const QString& name() const { return name_; }

  Override overrideWith(Create create) const {
    return Override{this, [create](Ref& ref, const providers_detail::ArgBase* arg) -> std::shared_ptr<void> {
                      return create(ref, static_cast<const providers_detail::ArgHolder<Arg>*>(arg)->value);
                    }};
  }

 private:
  QString name_;
  Create create_;
  bool autoDispose_;
};

// A listener's handle; closing it (or destroying its context object) stops the
// callbacks and lets an auto-disposed provider go.
class ProviderSubscription {
 public:
  ProviderSubscription() = default;
  ProviderSubscription(ProviderContainer* c, quint64 id) : container_(c), id_(id) {}
  void close();
  bool isActive() const;

 private:
  QPointer<ProviderContainer> container_;
  quint64 id_ = 0;
};

// What a provider's create function gets: watch makes the provider rebuild when the
// watched one changes; read takes the current value without depending on it.
class Ref {
 public:
  template <typename T>
  T& watch(const ProviderRef<T>& p);
  template <typename T>
  T& read(const ProviderRef<T>& p);
  template <typename T>
  T& watch(const Provider<T>& p) { return watch(p.ref()); }
  template <typename T>
  T& read(const Provider<T>& p) { return read(p.ref()); }
  // Runs when this provider's value is dropped (rebuild or disposal), latest first.
  void onDispose(std::function<void()> fn);
  // Asks for a rebuild of this provider after the current work.
  void invalidateSelf();
  ProviderContainer& container() { return *container_; }
  // A QObject that lives exactly as long as this provider's current value: a
  // context for connections and spawned work that must stop with the value.
  QObject* lifetime();

 private:
  friend class ProviderContainer;
  Ref(ProviderContainer* c, ProviderElement* e) : container_(c), element_(e) {}
  ProviderContainer* container_;
  ProviderElement* element_;
};

// One container per account boot. Providers are made lazily, rebuilt when what they
// watch changes (never while they are being built: a change that arrives then is
// applied right after), and all disposed, dependents first, when the container goes.
class ProviderContainer : public QObject {
  Q_OBJECT
 public:
  explicit ProviderContainer(std::vector<Override> overrides = {}, QObject* parent = nullptr);
  ~ProviderContainer() override;

  template <typename T>
  T& read(const ProviderRef<T>& p) {
    return *static_cast<T*>(valueOf(elementFor(p.key(), p.recipePtr())));
  }
  template <typename T>
  T& read(const Provider<T>& p) {
    return read(p.ref());
  }

  // Calls fn with the new value whenever the provider's value changes (a rebuild, or
  // the notifier's changed signal). The subscription ends with the context object.
  template <typename T>
  ProviderSubscription listen(const ProviderRef<T>& p, QObject* context, std::function<void(T&)> fn,
                              bool fireImmediately = false) {
    ProviderElement* e = elementFor(p.key(), p.recipePtr());
    auto erased = [fn](void* v) { fn(*static_cast<T*>(v)); };
    return addListener(e, context, std::move(erased), fireImmediately);
  }

  template <typename T, typename Fn>
  ProviderSubscription listen(const Provider<T>& p, QObject* context, Fn fn, bool fireImmediately = false) {
    return listen<T>(p.ref(), context, std::function<void(T&)>(std::move(fn)), fireImmediately);
  }
  template <typename T, typename Fn>
  ProviderSubscription listen(const ProviderRef<T>& p, QObject* context, Fn fn, bool fireImmediately = false) {
    return listen<T>(p, context, std::function<void(T&)>(std::move(fn)), fireImmediately);
  }

  // Drops the provider's value; it is made again on the next read (at once when
  // somebody listens).
  template <typename T>
  void invalidate(const ProviderRef<T>& p) {
    if (auto* e = findElement(p.key())) invalidateElement(e);
  }

  // Whether the provider currently holds a value in this container (for tests).
  template <typename T>
  bool exists(const ProviderRef<T>& p) const {
    return findElement(p.key()) != nullptr;
  }

  // Disposes every auto-dispose provider nobody uses now (normally done on the next
  // turn of the event loop after the last listener leaves).
  void collectUnused();

  // Names of the providers in the order their values were disposed (tests).
  const QStringList& disposalLog() const { return disposalLog_; }
  int liveCount() const;

 private:
  friend class Ref;
  friend class ProviderSubscription;
  ProviderElement* elementFor(const providers_detail::Key& key, std::shared_ptr<const providers_detail::Recipe> recipe);
  ProviderElement* findElement(const providers_detail::Key& key) const;
  void* valueOf(ProviderElement* e);
  void* watchFrom(ProviderElement* dependent, const providers_detail::Key& key,
                  std::shared_ptr<const providers_detail::Recipe> recipe);
  void build(ProviderElement* e);
  void dropValue(ProviderElement* e);
  void invalidateElement(ProviderElement* e);
  void markDirty(ProviderElement* e);
  void changedElement(ProviderElement* e);
  void flush();
  void notify(ProviderElement* e);
  bool isUsed(const ProviderElement* e) const;
  void scheduleCollect();
  void disposeElement(ProviderElement* e);
  ProviderSubscription addListener(ProviderElement* e, QObject* context, std::function<void(void*)> fn, bool fire);
  void removeListener(quint64 id);
  bool hasListener(quint64 id) const;

  std::vector<Override> overrides_;
  QHash<providers_detail::Key, ProviderElement*> elements_;
  std::vector<ProviderElement*> pending_;
  QStringList disposalLog_;
  quint64 nextSeq_ = 1;
  quint64 nextListener_ = 1;
  int building_ = 0;
  bool flushing_ = false;
  bool collectScheduled_ = false;
  bool disposing_ = false;
};

template <typename T>
T& Ref::watch(const ProviderRef<T>& p) {
  return *static_cast<T*>(container_->watchFrom(element_, p.key(), p.recipePtr()));
}

template <typename T>
T& Ref::read(const ProviderRef<T>& p) {
  return container_->read(p);
}

}  // namespace qirvane
