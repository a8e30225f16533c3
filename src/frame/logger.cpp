/*
 * Holds the log level and the directory text in two file-level variables, which init sets and the
 * getters hand out.
 */
#include "frame/logger.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvel::Logger {

namespace {
int g_level = DEBUG;
char g_directory[kDirectoryCapacity] = "./log/";
}  // namespace

void init(int level, const char* directory) {
  g_level = level;
  std::error_code error;
  auto status = std::filesystem::status(g_directory, error);
  if (error || !std::filesystem::is_directory(status)) {
    std::filesystem::create_directory(g_directory, error);  // failure is silent by design
  }
  if (directory != nullptr) {
    std::strncpy(g_directory, directory, kDirectoryCapacity - 1);
  }
  // strncpy adds no terminator when the text fills all 127 bytes, so the last byte is set here.
  g_directory[kDirectoryCapacity - 1] = '\0';
}

int level() { return g_level; }

const char* directory() { return g_directory; }

}  // namespace korvel::Logger
