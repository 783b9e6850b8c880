// Any bytes as an ABC tune: read as kv1 reads one, to a tune or a refusal
// and nothing else.

#include <cstddef>
#include <cstdint>
#include <string>

#include "../tools/kv1/abc_tune.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    kv1tool::ReadAbc(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const kv1tool::AbcRefusal&) {
  }
  return 0;
}
