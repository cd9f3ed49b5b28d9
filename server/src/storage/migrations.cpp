/*
 * Brings the schema up to the newest embedded migration. A first transaction creates the
 * bookkeeping table if needed and reads the highest applied version. Each newer migration then
 * runs its SQL and records its version and name in one transaction of its own. A failing migration
 * rolls back alone, leaving earlier ones applied, so the next start resumes from the migration
 * that failed.
 */
#include "storage/migrations.h"

#include "core/log.h"
#include "storage/database.h"

namespace tallora::storage {

void migrate(Database &db)
{
    int current = 0;
    db.write([&] {
        db.exec("CREATE TABLE IF NOT EXISTS schema_migrations ("
                " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL"
                " DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ','now')))");
        // COALESCE gives 0 for an empty table, so a new database runs every migration.
        auto st = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (st.step())
            current = static_cast<int>(st.i64(0));
    });
    int newest = 0;
    for (const auto &m : embeddedMigrations())
        newest = std::max(newest, m.version);
    if (current > newest)
        throw DatabaseError("the database has schema version " + std::to_string(current)
                            + ", newer than this server knows (" + std::to_string(newest) + ")");
    // current is read once, and migrations run in the order the list holds them, not sorted by
    // version.
    for (const auto &m : embeddedMigrations()) {
        if (m.version <= current)
            continue;
        db.write([&] {
            // sqlite3_exec runs every statement in the text, so one migration may hold several
            // statements.
            db.exec(m.sql);
            db.prepare("INSERT INTO schema_migrations(version, name) VALUES (?, ?)")
                .bindAll(m.version, m.name)
                .run();
        });
        logLine(std::string("applied migration ") + m.name);
    }
}

} // namespace tallora::storage
