// korvel-debug: developer introspection of the engine's tables and positions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void print_usage() {
  std::puts(
      "usage: korvel-debug COMMAND [ARGUMENTS]\n"
      "\n"
      "commands:\n"
      "  --help             this text");
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    print_usage();
    return args.empty() ? 2 : 0;
  }
  std::fprintf(stderr, "korvel-debug: unknown command '%s' (try --help)\n", args[0].c_str());
  return 2;
}
