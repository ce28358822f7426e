// main of every test program: GoogleTest with ResetProgramState before and
// after each test.
#include <gtest/gtest.h>

#include "support/program_state.h"

namespace {

class ProgramStateReset : public testing::EmptyTestEventListener {
  // Before the fixture is made: a test starts from program start.
  void OnTestStart(const testing::TestInfo& /*test*/) override { ResetProgramState(); }
  // After the fixture is gone: nothing a test left is seen by the next one
  // or by the end of the program.
  void OnTestEnd(const testing::TestInfo& /*test*/) override { ResetProgramState(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The listeners own what they are given.
  testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateReset);
  return RUN_ALL_TESTS();
}
