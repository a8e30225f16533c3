/*
 * Prepares the process, then hands the command-line words and the standard streams to run_engine,
 * whose result becomes the exit status.
 */
#include <string>
#include <vector>

#include "frame/startup.h"
#include "platform/console.h"
#include "platform/termination.h"
#include "protocol/line_io.h"

int main(int argc, char* argv[]) {
  korvel::install_out_of_memory_handler();
  korvel::platform::init_process();
  korvel::platform::watch_termination_requests();  // before any other thread starts
  std::vector<std::string> words(argv + 1, argv + argc);
  korvel::StdoutSink output;
  return korvel::run_engine(words, korvel::make_stdin_source(), output);
}
