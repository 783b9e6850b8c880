/*
 * Routes each port access to the handlers attached for that port number; a read nobody handles
 * yields 0xFF and such a write is dropped.
 */
#include "pc/port_bus.h"

namespace pc {

void PortBus::attach(std::uint16_t port, Reader reader, Writer writer) {
  // Attaching a port again replaces both handlers; either may be empty.
  ports_[port] = Handlers{std::move(reader), std::move(writer)};
}

std::uint8_t PortBus::read(std::uint16_t port) {
  const auto it = ports_.find(port);
  // An unconnected ISA port floats high.
  if (it == ports_.end() || !it->second.reader) return 0xFF;
  return it->second.reader();
}

void PortBus::write(std::uint16_t port, std::uint8_t value) {
  const auto it = ports_.find(port);
  if (it != ports_.end() && it->second.writer) it->second.writer(value);
}

}  // namespace pc
