// kv1: KV1 songs to MIDI, audio, pictures and PDF, and ABC tunes and MIDI
// melodies to KV1 songs, through the player's own engine and renderer.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "abc_book_info.h"
#include "abc_export.h"
#include "abc_import.h"
#include "audio_export.h"
#include "command_line.h"
#include "host/write_failures.h"
#include "midi_export.h"
#include "midi_import.h"
#include "midi_info.h"
#include "musicxml_export.h"
#include "page_thumbnail.h"
#include "picture_export.h"
#include "player_session.h"
#include "regular_input.h"
#include "removed_on_signal.h"
#include "song_info.h"
#include "song_timing.h"
#include "whole_output.h"

namespace {

// These two match the exit statuses listed in HelpText.
constexpr int kConvertFailed = 1;
constexpr int kBadCommandLine = 2;

// What standard output held reaches it, or the run says why not.
int FinishStandardOutput(int status) {
  // Cleared so that a failed flush does not report an error left by some earlier call.
  errno = 0;
  // ferror also catches a write that failed before this point, when the last flush may have
  // nothing left to send. In that case errno can still be 0, and EIO stands in. A failure here
  // replaces whatever status the run had.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "kv1: standard output: cannot be written: %s\n", std::strerror(error));
  return host::WriteFailures::kExitStatus;
}

// False when some of the input could not be converted, each said on its line.
bool Convert(const kv1tool::ConvertCommand& c, const std::filesystem::path& fonts) {
  using kv1tool::Format;
  // The output format picks the writer; the input format matters just for song output, as
  // ParseCommandLine has already refused the other pairs.
  switch (c.to) {
    case Format::kMidi:
      // The player's timing needs both readings of the song: TimeSong for when the notes sound,
      // the written score for where the key changes.
      if (c.player_timing) {
        kv1tool::WriteMidiFile(c.output, kv1tool::TimeSong(c.input, fonts),
                               kv1tool::ReadWrittenScore(c.input, fonts));
      } else {
        kv1tool::WriteWrittenMidiFile(c.output, kv1tool::ReadWrittenScore(c.input, fonts));
      }
      return true;
    case Format::kMusicXml:
      kv1tool::WriteMusicXmlFile(c.output, kv1tool::ReadWrittenScore(c.input, fonts));
      return true;
    case Format::kAbc:
      kv1tool::WriteAbcFile(c.output, kv1tool::ReadWrittenScore(c.input, fonts));
      return true;
    case Format::kWav:
    case Format::kFlac: {
      const kv1tool::SongTiming timing = kv1tool::TimeSong(c.input, fonts);
      // The braces fill AudioJob by position. Its first three fields are all paths, so swapping
      // two of them would still compile.
      kv1tool::WriteAudioFile({c.input, fonts, c.output, c.device, c.progress, c.gain_db}, timing);
      return true;
    }
    case Format::kPdf:
      kv1tool::WritePagesPdf(c.input, fonts, c.output);
      return true;
    case Format::kPng:
      if (c.page) {
        kv1tool::WriteOnePagePng(c.input, fonts, c.output, *c.page, c.size_px);
      } else {
        kv1tool::WritePagePngs(c.input, fonts, c.output);
      }
      return true;
    case Format::kKv1:
      // The one case that can return false, which Run turns into exit status 1.
      if (c.from == Format::kAbc) return kv1tool::ImportAbc(c, fonts);
      kv1tool::ImportMidi(c.input, c.output, {c.track, c.channel, c.transpose}, fonts);
      return true;
    default:
      return true;
  }
}

// Usage errors and help are settled before any file is touched. After that, failures arrive as
// exceptions and are turned into a message and an exit status here.
int Run(int argc, char** argv) {
  const kv1tool::Command command = kv1tool::ParseCommandLine(argc, argv);
  if (const auto* usage = std::get_if<kv1tool::UsageError>(&command)) {
    std::fprintf(stderr, "kv1: %s\n", usage->message.c_str());
    return kBadCommandLine;
  }
  if (std::holds_alternative<kv1tool::HelpCommand>(command)) {
    std::fputs(kv1tool::HelpText(), stdout);
    return 0;
  }
  const std::filesystem::path fonts = kv1tool::FontFileBesideTool(argv[0]);
  try {
    if (const auto* info = std::get_if<kv1tool::InfoCommand>(&command)) {
      kv1tool::RequireRegularFile(info->song);
      // Built in full before printing, so a report that throws halfway leaves nothing on standard
      // output.
      std::string report;
      if (info->format == kv1tool::Format::kAbc) {
        report = kv1tool::AbcBookReport(info->song, fonts);
      } else if (info->format == kv1tool::Format::kMidi) {
        report = kv1tool::MidiReport(info->song);
      } else {
        report = kv1tool::SongReport(info->song, fonts);
      }
      std::fputs(report.c_str(), stdout);
    } else {
      const auto& convert = std::get<kv1tool::ConvertCommand>(command);
      kv1tool::RequireRegularFile(convert.input);
      if (!Convert(convert, fonts)) return kConvertFailed;
    }
  } catch (const kv1tool::BookUsageError& e) {
    std::fprintf(stderr, "kv1: %s%s\n", e.what(), kv1tool::kHelpHint);
    return kBadCommandLine;
  } catch (const kv1tool::OutputError& e) {
    std::fprintf(stderr, "kv1: %s\n", e.what());
    return host::WriteFailures::kExitStatus;
  } catch (const kv1tool::ConvertError& e) {
    std::fprintf(stderr, "kv1: %s\n", e.what());
    return kConvertFailed;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kv1: %s\n", e.what());
    return kConvertFailed;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // Called before Run, so it is in place before any output is started.
  kv1tool::RemoveOnSignals();
  // The flush comes after Run, so that a report or help text that cannot be written still changes
  // the exit status.
  return FinishStandardOutput(Run(argc, argv));
}
