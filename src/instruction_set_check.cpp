// Compiled for the baseline x86-64 whatever instruction set the rest of the engine targets: it
// runs before anything else and must not itself use the instructions it checks for.

#include <cstdio>
#include <cstdlib>

#ifdef KORVEL_REQUIRED_LEVEL

namespace {

// Runs before every other constructor of the program (priority 101 is the first one free for
// programs), so that a processor without the build's instruction set gets a clear line instead of
// an illegal-instruction fault somewhere in the start-up.
__attribute__((constructor(101))) void check_instruction_set() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports(KORVEL_REQUIRED_LEVEL)) return;
  constexpr const char* kMessage =
      "ERROR this Korvel build is for " KORVEL_REQUIRED_LEVEL
      " processors and this processor lacks that instruction set: use the baseline build pbrain-korvel instead\n";
  std::fputs(kMessage, stdout);
  std::fflush(stdout);
  std::fputs(kMessage, stderr);
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

#endif
