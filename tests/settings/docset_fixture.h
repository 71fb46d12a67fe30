/*
 * Gives each test a database file with one business, b1, and a container whose providers read that
 * same database. The constructor opens the file, builds the container and inserts the row, but the
 * business is not active until activate() is called. The settings helpers read and write the row
 * directly, so a test that changes it behind an open page must announce the table itself.
 */
#pragma once
// A shop with one business whose settings already hold a stamp and another type's
// document settings, in a container the document screens read.
#include <QApplication>
#include <QString>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/util/payload.h"
#include "support/test_env.h"

namespace qirvane::test {

struct DocsetShop {
  DocsetShop() {
    db = AppDb::openFile(testDir() + QStringLiteral("/docset.sqlite"), QStringLiteral("docset"));
    // The provider's shared_ptr has an empty deleter because the db member owns the database.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    db->connection().run(
        QStringLiteral("INSERT INTO businesses (id, name, owner_id, currency, settings_json, created_at, updated_at) "
                       "VALUES ('b1', 'Al Noor & Sons', 'owner-1', 'PKR', ?, 0, 0)"),
        QStringLiteral("{\"theme\":\"x\",\"stamp\":{\"design\":\"rect\",\"color\":\"blue\",\"business_name\":\"Al Noor\","
                       "\"proprietor\":\"\",\"phone\":\"\"},\"pdf_docs\":{\"sale_invoice\":{\"paper_size\":\"a5\"}}}"));
  }
  void activate() { container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b1")); }
  QString settings() const {
    return query::scalar<QString>(db->connection(), QStringLiteral("SELECT settings_json FROM businesses WHERE id = 'b1'"));
  }
  Payload settingsMap() const { return Payload::parse(settings()); }
  void setSettings(const QString& json) {
    db->connection().run(QStringLiteral("UPDATE businesses SET settings_json = ? WHERE id = 'b1'"), json);
  }
  // The stored member of a document type, or null.
  nlohmann::ordered_json doc(const char* type) const {
    // The row is read afresh on each call, so a test sees what was really stored.
    const auto j = settingsMap().json();
    if (!j.contains("pdf_docs") || !j["pdf_docs"].contains(type)) return nullptr;
    return j["pdf_docs"][type];
  }
  // Declared before the container, so it is destroyed after it.
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

inline void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace qirvane::test
