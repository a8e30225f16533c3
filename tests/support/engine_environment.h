#pragma once

// Include in one file of a test binary that drives a Protocol or a search in-process: the
// engine's tables, search thread and hash table are set up once before the tests run.
#include <gtest/gtest.h>

#include "frame/command_line.h"
#include "frame/startup.h"

namespace korvel::testing {

class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { initialize_engine(StartupOptions{}); }
};

inline ::testing::Environment* const engine_environment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace korvel::testing
