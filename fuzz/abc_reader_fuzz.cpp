// Any bytes as an ABC tune book: split into tunes, each read as kv1 reads
// one, to a tune or a refusal and nothing else.

#include <cstddef>
#include <cstdint>
#include <string>

#include "abc_reader/abc_tune.h"
#include "abc_reader/tune_book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const kv1tool::BookTune& tune : kv1tool::SplitTuneBook(text)) {
    try {
      kv1tool::ReadAbcTune(tune);
    } catch (const kv1tool::AbcRefusal&) {
    }
  }
  return 0;
}
