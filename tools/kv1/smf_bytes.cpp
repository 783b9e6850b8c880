/*
 * Runs smf_save into a seekable file in memory, with a log handler that drops libsmf's messages in
 * place only while it saves.
 */
#include "smf_bytes.h"

#include <glib.h>
#include <smf.h>

#include "memory_file.h"

namespace kv1tool {

std::optional<std::vector<std::uint8_t>> SavedSmfBytes(smf_struct* smf, int& error) {
  const guint quiet = g_log_set_handler(
      "libsmf", G_LOG_LEVEL_MASK, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
      nullptr);
  auto bytes =
      BytesWrittenSeekablyBy([&](const char* name) { return smf_save(smf, name) == 0; }, error);
  // The result is held first so that the handler comes off after a failed save too.
  g_log_remove_handler("libsmf", quiet);
  return bytes;
}

}  // namespace kv1tool
