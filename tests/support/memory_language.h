#pragma once
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include "core/l10n/language_notifier.h"

namespace qirvane::test {

// A language kept in memory and made the current one for one scope (English again
// afterwards): for tests of texts read through currentStrings().
class MemoryLanguage {
 public:
  explicit MemoryLanguage(AppLanguage language) : notifier_(&store_) {
    notifier_.setValue(language);
    setCurrentLanguage(&notifier_);
  }
  ~MemoryLanguage() { setCurrentLanguage(nullptr); }
  MemoryLanguage(const MemoryLanguage&) = delete;
  MemoryLanguage& operator=(const MemoryLanguage&) = delete;
  LanguageNotifier& notifier() { return notifier_; }

 private:
  class Store : public StringSettingStore {
   public:
    std::optional<QString> stringSetting(const QString& key) const override {
      auto it = values_.constFind(key);
      return it == values_.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    void setStringSetting(const QString& key, const QString& value) override { values_[key] = value; }

   private:
    QHash<QString, QString> values_;
  };
  Store store_;
  LanguageNotifier notifier_;
};

}  // namespace qirvane::test
