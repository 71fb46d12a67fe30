#pragma once
// The answer of a repository write that can refuse.
#include <QString>

#include <optional>

namespace qirvane {

// The answer of a repository write that can refuse: written, or the reason it was
// not, as a snake_case code ("not_found": the row is gone). [[nodiscard]]: a caller
// shows a refusal to the user (refusalText in features/common/kit/snack_bar.h) and keeps
// its screen; it never reports a refusal as success.
class [[nodiscard]] WriteResult {
 public:
  static WriteResult written() { return WriteResult(); }
  static WriteResult refused(QString code) {
    WriteResult r;
    r.refusal_ = std::move(code);
    return r;
  }
  bool ok() const { return !refusal_.has_value(); }
  QString refusal() const { return refusal_.value_or(QString()); }

 private:
  std::optional<QString> refusal_;
};

}  // namespace qirvane
