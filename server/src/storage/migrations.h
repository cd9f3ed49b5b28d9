#pragma once

#include <string>
#include <vector>

namespace tallora::storage {

class Database;

struct Migration
{
    int version;
    const char *name;
    const char *sql;
};

const std::vector<Migration> &embeddedMigrations();

// Applies every migration newer than the database's version, each in its own transaction.
// Refuses a database written by a newer server.
void migrate(Database &db);

} // namespace tallora::storage
