// The parts of the file layer that are the same on every system.
#include "platform/file_system.h"

namespace korvel::platform {

bool File::read_exact(std::span<std::uint8_t> bytes, std::string& error) {
  while (!bytes.empty()) {
    const std::int64_t got = read_some(bytes, error);
    if (got < 0) return false;
    if (got == 0) {
      error = "the file ended early";
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace korvel::platform
