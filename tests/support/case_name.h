// Readable names of parameterised test cases, the same in every build (the
// default prints a case's bytes, pointers included):
//   INSTANTIATE_TEST_SUITE_P(Group, Suite, testing::Values(...), CaseName());
//   INSTANTIATE_TEST_SUITE_P(Group, Suite, testing::Values(...), PrintedName());
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Names a case after the `name` member of its parameter.
struct CaseName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& param) const {
    return param.param.name;
  }
};

// Names a case after what its parameter prints (its PrintTo or operator<<),
// made a valid test name: letters and digits stay, a minus sign before a
// digit becomes "minus", a point between digits "p", and every other run of
// characters one underscore.
struct PrintedName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& param) const {
    const std::string text = testing::PrintToString(param.param);
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      const bool digitNext =
          i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
      const bool digitBefore = i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1])) != 0;
      if (std::isalnum(c) != 0) {
        name += static_cast<char>(c);
      } else if (c == '-' && digitNext) {
        name += "minus";
      } else if (c == '.' && digitNext && digitBefore) {
        name += 'p';
      } else if (!name.empty() && name.back() != '_') {
        name += '_';
      }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "case" + std::to_string(param.index) : name;
  }
};
