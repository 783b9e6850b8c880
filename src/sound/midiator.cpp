/*
 * Finds the serial interface by counting events on each port in turn; a sum inside a fixed window
 * means the device is there. A hit leaves the kit running and sets the flag that decides the late
 * close at program end. A miss closes the kit before the next port is tried.
 */
#include "sound/midiator.h"

#include "pc/services/midiator_kit.h"

std::int16_t MidiatorKitOpened = 0;

namespace {

constexpr std::uint16_t kVariant = 0x67;  // 'g'
constexpr std::uint16_t kLineSwitchDelay = 7;
constexpr std::uint16_t kProbeLines = 1;
constexpr std::uint16_t kNormalLines = 0;
constexpr std::uint16_t kCountEveryEvent = 0xFF;
constexpr int kProbeTicks = 18;
constexpr std::uint16_t kFewestEvents = 392;
constexpr std::uint16_t kMostEvents = 1312;
constexpr std::uint16_t kLastPort = 2;

std::uint16_t ProbeSum() {
  pc::MidiatorOpen();
  pc::MidiatorWaitTicks(6);
  pc::MidiatorSetCountStep(kCountEveryEvent);
  std::uint16_t sum = 0;
  pc::MidiatorWaitTicks(1);
  pc::MidiatorStart();
  for (int i = 0; i < kProbeTicks; ++i) {
    pc::MidiatorWaitTicks(1);
    sum = static_cast<std::uint16_t>(sum + pc::MidiatorTakeCount());
  }
  pc::MidiatorPause();
  return sum;
}

}  // namespace

std::int16_t MidiatorInit() {
  pc::MidiatorSetVariant(kVariant);
  pc::MidiatorSetLineMode(kLineSwitchDelay, kProbeLines);
  std::uint16_t port = 1;  // the kit starts on COM1
  for (;;) {
    const std::uint16_t sum = ProbeSum();
    // Over 18 ticks the window averages about 22 to 73 counts a tick; silence sums to 0 and fails.
    if (sum >= kFewestEvents && sum <= kMostEvents) break;
    ++port;
    pc::MidiatorClose();
    // Asked for port 3, the kit goes back to COM1.
    pc::MidiatorSelectPort(port);
    // A miss on COM1 makes port 2 and probes again; a second miss makes 3 and gives up.
    if (port > kLastPort) {
      MidiatorKitOpened = 0;
      return 0;
    }
  }
  pc::MidiatorSetLineMode(kLineSwitchDelay, kNormalLines);
  // ProbeSum ended with a pause, so the kit has to be started again.
  pc::MidiatorStart();
  MidiatorKitOpened = 1;
  return 1;
}

void MidiatorShutdown() {
  pc::MidiatorClose();
  MidiatorKitOpened = 0;
}

void MidiatorCloseLeftOpen() {
  if (MidiatorKitOpened != 0) MidiatorShutdown();
}
