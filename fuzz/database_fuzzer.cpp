// Arbitrary bytes as a database file: loading must never crash, and whatever loads must survive
// canonicalisation, lookups, merges and a save-and-reload round trip unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/symmetry.h"
#include "fuzz_support.h"

namespace korvel {
namespace {

// Found a fault: abort so that libFuzzer reports the input.
void require(bool condition) {
  if (!condition) std::abort();
}

const std::string& database_path() {
  static const std::string path = (fuzz::scratch_directory() / "loaded.db").string();
  return path;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Every image of a record has the same canonical form, and canonical forms are fixed points.
void check_canonical_forms(const DbRecord& record) {
  DbRecord canonical = record;
  canonicalize(canonical);
  DbRecord again = canonical;
  canonicalize(again);
  require(again == canonical);
  for (int symmetry = 0; symmetry < kSymmetryCount; ++symmetry) {
    DbRecord image = record;
    transform_key(image, symmetry);
    canonicalize(image);
    require(image == canonical);
  }
}

}  // namespace
}  // namespace korvel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel;
  fuzz::remove_database_files(database_path());
  write_file(database_path(), data, size);
  std::vector<DbRecord> loaded;
  {
    Database database(database_path());
    const bool read_whole = database.load();
    loaded = database.records();
    for (const DbRecord& record : loaded) {
      // Lookups of what is stored must not fail however the file was ordered.
      (void)database.query(record);
      check_canonical_forms(record);
    }
    // Merging canonicalises: a database built by merges is in key order, so it can be saved, and
    // a reload gives back exactly what was saved.
    Database merged(database_path() + ".merged");
    for (const DbRecord& record : loaded) merged.merge(record);
    const std::vector<DbRecord> kept = merged.records();
    require(std::is_sorted(kept.begin(), kept.end(), key_less));
    for (const DbRecord& record : kept) {
      const DbResult result = merged.query(record);
      require(result.label == record.label() && result.score == record.score() && result.depth == record.depth());
    }
    require(merged.save());
    if (!kept.empty()) {
      Database reloaded(merged.path());
      require(reloaded.load());
      require(reloaded.records() == kept);
    }
    // A file read whole was not changed by loading it: destroying the database writes nothing.
    // A damaged one stays dirty, so that the next save replaces it with a whole file.
    if (read_whole) require(!database.dirty());
  }
  fuzz::remove_database_files(database_path());
  fuzz::remove_database_files(database_path() + ".merged");
  return 0;
}
