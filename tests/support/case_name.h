// Names parameterised test cases after the `name` member of their parameter:
//   INSTANTIATE_TEST_SUITE_P(Group, Suite, testing::Values(...), CaseName());
#pragma once

#include <gtest/gtest.h>

#include <string>

struct CaseName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& param) const {
    return param.param.name;
  }
};
