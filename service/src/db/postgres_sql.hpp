#pragma once

#include <string>
#include <string_view>

namespace tovu::db {

// `?` parameters become PostgreSQL's `$1`, `$2`, ...; a `?` inside a quoted string, a quoted name
// or a comment is left alone.
std::string numbered_placeholders(std::string_view sql);

// Migration SQL written for SQLite, in PostgreSQL's types: an `id INTEGER PRIMARY KEY` column
// becomes a 64-bit identity, other INTEGER columns 64-bit, REAL double precision, BLOB bytea.
std::string postgres_schema(std::string_view sql);

}  // namespace tovu::db
