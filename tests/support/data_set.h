// The built data set (the data target's tree) as a test's installation:
// FAIRMOOR_HOME is the data set, and the disc drive is a folder that holds
// no disc, so that only the installed courses are found.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include "tests/support/paths.h"

namespace fmtest {

// A failure (to be asserted) when the data set has not been built.
inline ::testing::AssertionResult UseBuiltDataSet() {
  if (!std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/COURSES"))
    return ::testing::AssertionFailure() << "the data set is built by the data target";
  setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
  setenv("FAIRMOOR_DISC", (std::string(fmtest::DataDir()) + "/no-disc").c_str(), 1);
  return ::testing::AssertionSuccess();
}

}  // namespace fmtest
