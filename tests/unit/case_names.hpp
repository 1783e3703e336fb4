// Names parameterized tests after the `name` member of their case records.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param_info) const {
    return std::string(param_info.param.name);
  }
};

}  // namespace test
