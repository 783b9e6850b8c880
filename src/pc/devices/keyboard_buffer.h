#pragma once
// The BIOS keyboard buffer.

#include <cstdint>
#include <deque>
#include <optional>

#include "pc/host_interfaces.h"

namespace pc {

class KeyboardBuffer {
 public:
  bool empty() const { return keys_.empty(); }
  void push(KeyStroke key) { keys_.push_back(key); }
  KeyStroke pop() {
    const KeyStroke key = keys_.front();
    keys_.pop_front();
    return key;
  }

  // The run-time library's console read hands out an extended key as 0 and
  // then, on the next read, its scan code, kept here meanwhile.
  std::optional<int> console_pending_scan;

  // How often the program has looked and found no key: a person types the
  // next key only after the program has taken the last one and looked again.
  std::uint64_t empty_seen = 0;

 private:
  std::deque<KeyStroke> keys_;
};

}  // namespace pc
