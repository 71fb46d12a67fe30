#pragma once
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>

namespace qirvane {

// Announces, once per commit, the tables whose rows a committed transaction changed.
// Lives on the UI thread; long jobs on other connections announce through post().
// closing() is its database's last word: watched reads over it end then.
class ChangeBus : public QObject {
  Q_OBJECT
 public:
  using TableSet = QSet<QString>;
  explicit ChangeBus(QObject* parent = nullptr) : QObject(parent) {}

  // Called on the bus's thread.
  void announce(const TableSet& tables);
  // Thread-safe: delivers the announcement on the bus's thread.
  void post(const TableSet& tables);

  // While one lives (inside one step of the bus's thread, never across a wait), what is
  // announced is added to `into` instead: writes that must reach the watched reads
  // together with later ones, as one change.
  // While set, what is announced outside a diversion is offered to `take` first: what it
  // takes reaches the watched reads later, with what it keeps (a pull's hold taking a
  // write that would show its rows beside figures not yet rebuilt). `owner` names the
  // holder, so that only it lets the offer go.
  void offerTo(const void* owner, std::function<bool(const TableSet&)> take);
  void stopOffering(const void* owner);
  // Announces at once, offering nothing: what a holder lets go.
  void announceKept(const TableSet& tables);

  class Diversion {
   public:
    Diversion(ChangeBus& bus, TableSet& into) : bus_(bus), before_(std::exchange(bus.into_, &into)) {}
    ~Diversion() { bus_.into_ = before_; }
    Diversion(const Diversion&) = delete;
    Diversion& operator=(const Diversion&) = delete;

   private:
    ChangeBus& bus_;
    TableSet* before_;
  };

 signals:
  void committed(const QSet<QString>& tables);
  void closing();

 private:
  TableSet* into_ = nullptr;
  const void* offerOwner_ = nullptr;
  std::function<bool(const TableSet&)> offer_;
};

}  // namespace qirvane
