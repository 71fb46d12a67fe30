#pragma once
// The waits the HTTP client and its realtime channels share (http_backend_client.cpp,
// http_realtime_channel.cpp).
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/util/payload.h"

namespace qirvane::http {

// One wait of a request or of a channel's join: for the reply, for the socket to
// connect or for the join reply. It ends when that comes, when its time limit passes,
// or when its owner closes (a channel left or destroyed, the client destroyed), so a
// coroutine never stays suspended on something that is gone. Signals reach it through
// a weak handle: a queued call that arrives after the wait is over finds nothing.
class ChannelWait {
 public:
  // failed: the link under the wait broke (a channel's socket), its owner still stands.
  enum class End { arrived, timedOut, closed, failed };
  struct State {
    std::optional<End> end;
    std::optional<Payload> reply;
    std::coroutine_handle<> waiting;
  };

  bool await_ready() const noexcept { return s_->end.has_value(); }
  void await_suspend(std::coroutine_handle<> h) noexcept { s_->waiting = h; }
  End await_resume() const { return *s_->end; }

  std::weak_ptr<State> handle() const { return s_; }
  const std::optional<Payload>& reply() const { return s_->reply; }

  static void finish(const std::weak_ptr<State>& w, End end, std::optional<Payload> reply = std::nullopt) {
    const auto s = w.lock();
    if (!s || s->end) return;
    s->end = end;
    s->reply = std::move(reply);
    if (auto h = std::exchange(s->waiting, {})) h.resume();
  }

 private:
  std::shared_ptr<State> s_ = std::make_shared<State>();
};

// The time limit and the signal connections of one wait; they go with it.
class ChannelWaitLinks {
 public:
  ChannelWaitLinks(QObject* context, const ChannelWait& wait, std::chrono::milliseconds limit) {
    timer_.setSingleShot(true);
    add(QObject::connect(&timer_, &QTimer::timeout, context,
                         [w = wait.handle()] { ChannelWait::finish(w, ChannelWait::End::timedOut); }, Qt::QueuedConnection));
    timer_.start(limit);
  }
  ChannelWaitLinks(const ChannelWaitLinks&) = delete;
  ChannelWaitLinks& operator=(const ChannelWaitLinks&) = delete;
  ~ChannelWaitLinks() {
    for (const auto& c : links_) QObject::disconnect(c);
  }
  void add(QMetaObject::Connection c) { links_.push_back(std::move(c)); }

 private:
  QTimer timer_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace qirvane::http
