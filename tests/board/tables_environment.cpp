#include <gtest/gtest.h>

#include "board/class_table.h"
#include "board/pattern_table.h"

namespace {

// Every board test needs the process-wide tables, built once as start-up builds them.
class BoardTablesEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    korvel::build_pattern_tables();
    korvel::build_class_table();
  }
};

[[maybe_unused]] const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new BoardTablesEnvironment);

}  // namespace
