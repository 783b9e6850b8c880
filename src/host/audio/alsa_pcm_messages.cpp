#include "host/audio/alsa_pcm_messages.h"

#include <alsa/asoundlib.h>

namespace host {
namespace {

extern "C" void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/,
                                  int /*err*/, const char* /*fmt*/, ...) {}

}  // namespace

void SilenceAlsaPcmMessages() { snd_lib_error_set_handler(&IgnoreAlsaMessage); }

}  // namespace host
