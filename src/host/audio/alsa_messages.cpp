#include "host/audio/alsa_messages.h"

#include <alsa/asoundlib.h>

namespace host {
namespace {

extern "C" void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/,
                                  int /*err*/, const char* /*fmt*/, ...) {}

}  // namespace

void SilenceAlsaLibraryMessages() { snd_lib_error_set_handler(&IgnoreAlsaMessage); }

}  // namespace host
