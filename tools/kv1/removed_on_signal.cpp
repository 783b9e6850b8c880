#include "removed_on_signal.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "kv1/record.h"

namespace kv1tool {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Every page of a song as a PNG, and room for the rest.
constexpr int kSlots = kv1::kLastPage + 8;

struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 file, 3 folder
  char path[PATH_MAX] = {};
};
std::array<Slot, kSlots> Table;

void RemoveAndExit(int signal) {
  // Files before folders: a folder goes only once it is empty.
  for (int kind : {2, 3}) {
    for (Slot& slot : Table) {
      if (slot.state.load() != kind) continue;
      if (kind == 2) {
        unlink(slot.path);
      } else {
        rmdir(slot.path);
      }
    }
  }
  _exit(128 + signal);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void RemoveOnSignals() {
  struct sigaction action {};
  action.sa_handler = &RemoveAndExit;
  // One signal at a time runs the handler.
  action.sa_mask = EndingSignals();
  for (int s : kEndingSignals) sigaction(s, &action, nullptr);
  signal(SIGXFSZ, SIG_IGN);
}

RemovedOnSignal::RemovedOnSignal(const std::filesystem::path& path, Kind kind) : slot_(-1) {
  const std::string& name = path.native();
  if (name.size() >= PATH_MAX) throw std::runtime_error(name + ": the name is too long");
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (!Table[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(Table[i].path, name.c_str(), name.size() + 1);
    Table[i].state.store(kind == Kind::kFile ? 2 : 3);
    slot_ = i;
    return;
  }
  throw std::runtime_error(name + ": too many files at once");
}

RemovedOnSignal::~RemovedOnSignal() { Table[slot_].state.store(0); }

SignalsHeld::SignalsHeld() {
  const sigset_t set = EndingSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

SignalsHeld::~SignalsHeld() {
  const sigset_t set = EndingSignals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace kv1tool
