#pragma once
// The BIOS keyboard buffer.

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

 private:
  std::deque<KeyStroke> keys_;
};

}  // namespace pc
