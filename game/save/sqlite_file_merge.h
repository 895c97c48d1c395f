#pragma once
// Worlds of older versions kept their stashes and their market in files of
// their own beside the sheets; they now live in the sheets' file, so that
// one transaction can write all three. This moves such a file's rows in.
#include <string>
#include <vector>

struct sqlite3;

namespace vorthune {

// Copies the rows of `tables` (those the old file has) from the file at
// `legacyPath` into the same tables of `db`, in one transaction, rows
// already in `db` winning; then renames the old file (and its journal) to
// "<legacyPath>.moved", kept rather than deleted. Nothing when there is no
// file there. Throws std::runtime_error with SQLite's reason; `db` is then
// unchanged and the old file stays where it is.
void moveInLegacyFile(sqlite3* db, const std::string& legacyPath, const std::vector<std::string>& tables);

}  // namespace vorthune
