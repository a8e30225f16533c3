// The parts of the file layer that are the same on every system.
#include "platform/file_system.h"

namespace korvel::platform {

std::string refusal_reason(SpecialFile kind) {
  const char* name = "a device";
  switch (kind) {
    case SpecialFile::fifo: name = "a FIFO"; break;
    case SpecialFile::character_device: name = "a character device"; break;
    case SpecialFile::block_device: name = "a block device"; break;
    case SpecialFile::socket: name = "a socket"; break;
    // Both keep the general wording: "the path names a device, not a regular file".
    case SpecialFile::none:
    case SpecialFile::other: break;
  }
  return std::string("the path names ") + name + ", not a regular file";
}

// Repeats read_some, because one read may return less than asked. An empty span succeeds without a
// read.
bool File::read_exact(std::span<std::uint8_t> bytes, std::string& error) {
  while (!bytes.empty()) {
    const std::int64_t got = read_some(bytes, error);
    if (got < 0) return false;
    // End of file is no error to read_some and leaves no reason behind, so the text is set here.
    if (got == 0) {
      error = "the file ended early";
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace korvel::platform
