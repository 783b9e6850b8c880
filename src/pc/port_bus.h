#pragma once
// I/O port dispatch: each device registers the ports it owns.

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace pc {

class PortBus {
 public:
  using Reader = std::function<std::uint8_t()>;
  using Writer = std::function<void(std::uint8_t)>;

  void attach(std::uint16_t port, Reader reader, Writer writer);
  std::uint8_t read(std::uint16_t port);
  void write(std::uint16_t port, std::uint8_t value);

 private:
  struct Handlers {
    Reader reader;
    Writer writer;
  };
  std::unordered_map<std::uint16_t, Handlers> ports_;
};

}  // namespace pc
