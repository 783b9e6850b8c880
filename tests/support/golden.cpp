#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {

void ExpectMatchesGolden(const host::IndexedImage& shot, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "tests/golden";
  const auto reference = golden / (name + ".png");
  const auto actual = golden / (name + ".actual.png");
  if (std::getenv("KIVOPLAY_UPDATE_GOLDEN") != nullptr) host::WriteIndexedPng(reference, shot);
  const auto want = host::ReadIndexedPng(reference);
  ASSERT_TRUE(want.has_value()) << reference;
  if (want->indices != shot.indices || want->palette != shot.palette) {
    host::WriteIndexedPng(actual, shot);
    ADD_FAILURE() << name << " differs from " << reference << "; see " << actual;
  } else {
    std::filesystem::remove(actual);
  }
}

}  // namespace testing_support
