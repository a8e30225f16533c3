// The engine inside a browser's Web Worker, or under node. The worker's own script (engine_pre.js)
// hands every piece of text the page posts, or that arrives on node's standard input, to
// korvel_web_input; every line the engine prints goes to standard output, which that script posts
// back to the page line by line. The engine's command loop is the native one. With threads it runs
// in a thread of its own (the worker's event loop must stay free to take the page's messages);
// without them each piece of input is handled before korvel_web_input returns, a search included.
#include <emscripten.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "platform/threads.h"
#include "protocol/line_io.h"
#include "protocol/protocol.h"

namespace {

using korvel::Protocol;

// Input may arrive before the protocol exists (the page posts its first commands at once): it is
// kept until then.
struct WebInput {
  std::mutex mutex;
  korvel::ByteLineSplitter splitter;
  Protocol* protocol = nullptr;
  std::vector<std::string> early;
};

WebInput& web_input() {
  static WebInput input;
  return input;
}

korvel::StdoutSink& web_output() {
  static korvel::StdoutSink sink;
  return sink;
}

std::unique_ptr<Protocol>& single_thread_engine() {
  static std::unique_ptr<Protocol> engine;
  return engine;
}

void attach(Protocol* protocol) {
  WebInput& input = web_input();
  std::lock_guard lock(input.mutex);
  input.protocol = protocol;
  if (protocol == nullptr) return;
  for (const std::string& line : input.early) protocol->push_input(line);
  input.early.clear();
}

// The engine without threads has ended (END): what it owes is written, then the runtime goes.
[[noreturn, maybe_unused]] void finish_single_thread_engine() {
  attach(nullptr);
  single_thread_engine().reset();
  emscripten_force_exit(0);
  __builtin_unreachable();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void korvel_web_input(const char* data, int size) {
  WebInput& input = web_input();
  {
    std::lock_guard lock(input.mutex);
    if (size > 0) input.splitter.feed(data, static_cast<std::size_t>(size));
    std::string line;
    while (input.splitter.take_line(line)) {
      if (input.protocol != nullptr)
        input.protocol->push_input(line);
      else
        input.early.push_back(line);
    }
  }
  if constexpr (!korvel::platform::kHasThreads) {
    Protocol* engine = single_thread_engine().get();
    if (engine != nullptr && !engine->run_available()) finish_single_thread_engine();
  }
}

int main(int argc, char* argv[]) {
  korvel::install_out_of_memory_handler();
  std::vector<std::string> words(argv + 1, argv + argc);
  korvel::EngineStart start = korvel::start_engine(words, nullptr, web_output());
  if (start.protocol == nullptr) return start.exit_status;  // BENCH, or its setting was refused
  if constexpr (korvel::platform::kHasThreads) {
    attach(start.protocol.get());
    start.protocol->run();
    attach(nullptr);
    start.protocol.reset();
    return 0;
  } else {
    single_thread_engine() = std::move(start.protocol);
    attach(single_thread_engine().get());
    if (!single_thread_engine()->run_available()) finish_single_thread_engine();
    // The runtime stays: the next input comes with the page's next message.
    emscripten_exit_with_live_runtime();
  }
}
