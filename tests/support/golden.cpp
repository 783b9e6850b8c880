/*
 * Compares a screen's pixel indices and palette with a stored PNG, and fails the test when they
 * differ or the reference cannot be read.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {

void ExpectMatchesGolden(const host::IndexedImage& shot, const std::string& name) {
  const std::filesystem::path relative = std::filesystem::path("tests/golden") / (name + ".png");
  const auto reference = std::filesystem::path(KIVOPLAY_SOURCE_DIR) / relative;
  const auto actual = std::filesystem::path(KIVOPLAY_BUILD_DIR) / relative;
  // The rewritten reference is read back below, so an update run still checks the round trip.
  if (std::getenv("KIVOPLAY_UPDATE_GOLDEN") != nullptr) host::WriteIndexedPng(reference, shot);
  const auto want = host::ReadIndexedPng(reference);
  ASSERT_TRUE(want.has_value()) << reference;
  if (want->indices != shot.indices || want->palette != shot.palette) {
    std::filesystem::create_directories(actual.parent_path());
    host::WriteIndexedPng(actual, shot);
    ADD_FAILURE() << name << " differs from " << reference << "; see " << actual;
  } else {
    // Clears the image left by an earlier mismatch.
    std::filesystem::remove(actual);
  }
}

}  // namespace testing_support
