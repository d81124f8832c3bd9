// Names the cases of a table test after their `what`, as gtest accepts names: letters
// and digits, everything else made '_'.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name = info.param.what;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
  }
};
