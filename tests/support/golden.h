#pragma once
// Screens compared with the reference images under tests/golden. On a
// mismatch the actual image is written into the build tree at the
// reference's relative path (BUILD/tests/golden/NAME.png);
// KIVOPLAY_UPDATE_GOLDEN=1 rewrites the references.

#include <string>

#include "host/video/png_io.h"

namespace testing_support {

// Adds a test failure naming both files when the pixels differ.
void ExpectMatchesGolden(const host::IndexedImage& shot, const std::string& name);

}  // namespace testing_support
