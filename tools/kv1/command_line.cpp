/*
 * Turns the argument words into one Command value. A single pass over the words fills a
 * ConvertCommand and collects the plain words, so options may stand before, between or after the
 * file names. Whether an option suits the command and the two formats is checked after that pass,
 * when all of them are known. A bad command line comes back as a UsageError value rather than an
 * exception, and the first fault found is the one reported.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/whole_number.h"
#include "kv1/record.h"

namespace kv1tool {
namespace {

// Text that is no whole number and a number out of range both give nullopt, so callers need one
// test for either. Both limits are themselves allowed.
std::optional<int> NumberOf(const std::string& text, int lowest, int highest) {
  const std::optional<int> value = host::WholeNumber<int>(text);
  if (!value || *value < lowest || *value > highest) return std::nullopt;
  return value;
}

bool IsAudio(Format f) { return f == Format::kWav || f == Format::kFlac; }

// The --size message and HelpText spell these two limits out as text, so the three places change
// together.
constexpr int kSmallestSizePx = 16;
constexpr int kLargestSizePx = 4096;

// The parser's errors are built here, which is what puts the help hint at the end of each message.
UsageError Usage(const std::string& message) { return UsageError{message + kHelpHint}; }

// An output name numbered from 1: its one % is the %d.
bool HoldsOneNumber(const std::string& name) {
  // With a single % in the name, finding %d proves that this % belongs to it. "p%d.png" passes;
  // "50%_%d.png" has two and "p%02d.png" has no %d, so both fail.
  return std::count(name.begin(), name.end(), '%') == 1 && name.find("%d") != std::string::npos;
}

}  // namespace

// Goes by the last extension alone, in upper or lower case, and never opens the file: "SONG.KV1"
// and "song.kv1" are both kKv1. A name with no extension, or one that is nothing but ".kv1", is
// kUnknown, because a leading dot starts no extension.
Format FormatOf(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  // The parameter is unsigned char because tolower is undefined for the negative values a plain
  // char can hold in a non-ASCII name.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".kv1") return Format::kKv1;
  if (ext == ".mid" || ext == ".midi") return Format::kMidi;
  if (ext == ".wav") return Format::kWav;
  if (ext == ".flac") return Format::kFlac;
  if (ext == ".pdf") return Format::kPdf;
  if (ext == ".png") return Format::kPng;
  if (ext == ".abc") return Format::kAbc;
  if (ext == ".musicxml") return Format::kMusicXml;
  return Format::kUnknown;
}

// The text holds %d as plain characters, so it must be printed as a string, as main does with
// fputs, and not used as a printf format. Its ranges and defaults are typed in by hand and have to
// follow the checks in ParseCommandLine.
const char* HelpText() {
  return "usage: kv1 info SONG.KV1|BOOK.abc|FILE.mid\n"
         "       kv1 convert INPUT OUTPUT [options]\n"
         "\n"
         "info     of a song: pages, staves, notes, rests, tempo, length in seconds,\n"
         "         lyrics, the MIDI beat and tempo map, the notes whose stored length or\n"
         "         pitch is not what the staff shows, and every record the player would\n"
         "         drop or pass over; of an ABC tune book: a line a tune, its X:,\n"
         "         title, pages and notes or why it cannot be converted; of a MIDI\n"
         "         file: its format, division, key signature and tempo map, a line a\n"
         "         track, and the changes of key and meter with their ticks and bars\n"
         "convert  from a KV1 song to\n"
         "           .mid         a Standard MIDI File on the written beat, with the song's\n"
         "                        name, meter, key and lyrics (--timing)\n"
         "           .musicxml    a MusicXML score for notation programs\n"
         "           .abc         an ABC tune, a line of music a staff, with its lyrics\n"
         "           .wav .flac   the sound the player makes (--device)\n"
         "           .pdf         every page as the screen shows it, a PDF page each\n"
         "           NAME%d.png   one screenshot a page, %d the page number\n"
         "         and to a KV1 song from\n"
         "           .abc         an ABC tune, laid out on the player's staves; from a\n"
         "                        tune book, NAME%d.KV1 writes a song a tune, %d its X:\n"
         "                        (--tune N takes one)\n"
         "           .mid .midi   the notes of one track or channel, quantised; a note\n"
         "                        the staves cannot show moves by whole octaves\n"
         "         a tune alone in its file or a MIDI melody longer than 25 pages goes to\n"
         "         NAME%d.KV1 as songs of 25 pages at most, numbered from 1\n"
         "\n"
         "options\n"
         "  --device speaker|fm|midi  the output device the sound is made on (fm)\n"
         "  --timing written|player   MIDI export: each note at the value its symbol\n"
         "                            shows (written), or as the player sounds it\n"
         "  --gain DB                 sound output: louder (quieter below 0) by DB decibels,\n"
         "                            -60 to 60; what would clip saturates\n"
         "  --tune N                  ABC import: the tune X:N of a book\n"
         "  --voice ID                ABC import: the voice V:ID (default the first)\n"
         "  --transpose N             ABC and MIDI import: N semitones up (down below 0)\n"
         "  --track N                 MIDI import: track N (from 1)\n"
         "  --channel N               MIDI import: channel N (1 to 16)\n"
         "                            (default: the melody, the track off channel 10\n"
         "                            with the most notes, a chord counting once;\n"
         "                            kv1 info FILE.mid marks it)\n"
         "  --no-progress             no progress bar while sound is made\n"
         "  --page N                  PNG output: page N alone, to OUTPUT as named\n"
         "  --size PIXELS             with --page: the page scaled to PIXELS wide (16 to\n"
         "                            4096), 3/4 of that high, in full colour\n"
         "  --help                    this text\n"
         "\n"
         "Outputs appear whole or not at all; an interrupted run leaves none.\n"
         "Exit status: 0 done, 1 the input cannot be converted (or is no regular file),\n"
         "2 a bad command line, 3 an output or standard output cannot be written,\n"
         "128 + N ended by signal N.\n";
}

// Returns at the first fault, so the order of the checks decides which message a line with several
// faults gets. An option given twice keeps its last value.
Command ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> words;
  std::optional<std::string> device;
  ConvertCommand convert;
  // The given flags, and the optional device and timing, record that an option was present even
  // when its value equals the default. Without them "--transpose 0" or "--gain 0" would slip past
  // the checks on where an option belongs.
  bool progress_given = false;
  bool transpose_given = false;
  std::optional<std::string> timing;
  bool gain_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The word after an option.
    auto value = [&]() -> std::optional<std::string> {
      // Moves i on, so the loop does not read the value again as an option or a file name. The
      // next word is taken whatever it starts with, which lets "--transpose -3" work. At the end
      // of the line i stays put and the caller reports the missing value.
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    // Ends the parse at once: faults in later words are not looked at, while a fault in an earlier
    // option has already been returned.
    if (arg == "--help" || arg == "-h") return HelpCommand{};
    if (arg == "--device") {
      // Kept as text here; the name is checked further down, once the output is known to be sound.
      device = value();
      if (!device) return Usage("--device needs speaker, fm or midi");
    } else if (arg == "--track") {
      const auto v = value();
      convert.track = v ? NumberOf(*v, 1, 65535) : std::nullopt;
      if (!convert.track) return Usage("--track needs a track number from 1");
    } else if (arg == "--channel") {
      const auto v = value();
      convert.channel = v ? NumberOf(*v, 1, 16) : std::nullopt;
      if (!convert.channel) return Usage("--channel needs a channel from 1 to 16");
    } else if (arg == "--tune") {
      const auto v = value();
      // Parsed as long long without an upper limit of its own; 0 is accepted and a negative number
      // refused.
      convert.tune = v ? host::WholeNumber<long long>(*v) : std::nullopt;
      if (!convert.tune || *convert.tune < 0) return Usage("--tune needs the tune's X: number");
    } else if (arg == "--voice") {
      convert.voice = value();
      if (!convert.voice || convert.voice->empty()) return Usage("--voice needs a voice's ID");
    } else if (arg == "--transpose") {
      const auto v = value();
      const auto semitones = v ? NumberOf(*v, -127, 127) : std::nullopt;
      if (!semitones) return Usage("--transpose needs semitones from -127 to 127");
      convert.transpose = *semitones;
      transpose_given = true;
    } else if (arg == "--page") {
      const auto v = value();
      convert.page = v ? NumberOf(*v, 1, kv1::kLastPage) : std::nullopt;
      if (!convert.page) {
        std::string message = "--page needs a page from 1 to ";
        message += std::to_string(kv1::kLastPage);
        return Usage(message);
      }
    } else if (arg == "--size") {
      const auto v = value();
      convert.size_px = v ? NumberOf(*v, kSmallestSizePx, kLargestSizePx) : std::nullopt;
      if (!convert.size_px) return Usage("--size needs pixels from 16 to 4096");
    } else if (arg == "--timing") {
      timing = value();
      if (!timing || (*timing != "written" && *timing != "player")) {
        return Usage("--timing takes written or player");
      }
      // The choice is stored now, while timing itself stays set to show later that the option was
      // given.
      convert.player_timing = *timing == "player";
    } else if (arg == "--gain") {
      const auto v = value();
      char* end = nullptr;
      // strtod stops at the first character it cannot use, so end must reach the end of the word:
      // "3dB" stops at the d and is refused. The range test is written as a negated "inside"
      // because strtod also reads "nan", for which both comparisons are false; testing for
      // "outside" would let it through.
      const double db = v && !v->empty() ? std::strtod(v->c_str(), &end) : 0;
      if (!v || v->empty() || end != v->c_str() + v->size() || !(db >= -60 && db <= 60)) {
        return Usage("--gain needs decibels from -60 to 60");
      }
      convert.gain_db = db;
      gain_given = true;
    } else if (arg == "--no-progress") {
      convert.progress = false;
      progress_given = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty()) return Usage("no command: info or convert");
  if (words[0] == "info") {
    if (words.size() != 2) return Usage("info takes one song");
    // Lists the options that set something, so that info refuses them instead of ignoring them. A
    // new option needs its place here too.
    if (device || convert.track || convert.channel || progress_given || convert.tune ||
        convert.voice || transpose_given || convert.page || convert.size_px || timing ||
        gain_given) {
      return Usage("info takes no options");
    }
    const Format format = FormatOf(words[1]);
    if (format != Format::kKv1 && format != Format::kAbc && format != Format::kMidi) {
      return Usage(words[1] + " is no .KV1 song, .abc tune book or .mid file");
    }
    return InfoCommand{words[1], format};
  }
  if (words[0] != "convert") return Usage("unknown command " + words[0]);
  if (words.size() != 3) return Usage("convert takes an input and an output");
  convert.input = words[1];
  convert.output = words[2];
  convert.from = FormatOf(convert.input);
  convert.to = FormatOf(convert.output);
  const bool from_song = convert.from == Format::kKv1;
  // A song goes to any known format but its own; ABC and MIDI go to a song and nothing else. So
  // .mid to .wav is refused, as is an unknown extension on either side. Later checks, and Convert
  // in main, rely on these pairs.
  const bool supported =
      (from_song && convert.to != Format::kKv1 && convert.to != Format::kUnknown) ||
      ((convert.from == Format::kAbc || convert.from == Format::kMidi) &&
       convert.to == Format::kKv1);
  if (!supported) {
    return Usage("no conversion from " + convert.input + " to " + convert.output);
  }
  if (std::filesystem::path(convert.input).lexically_normal() ==
      std::filesystem::path(convert.output).lexically_normal()) {
    return Usage("the output would overwrite the input");
  }
  if ((convert.page || convert.size_px) && convert.to != Format::kPng) {
    return Usage("--page and --size are for PNG output");
  }
  if (convert.size_px && !convert.page) return Usage("--size is for one page: give --page");
  // Without --page there is a file a page, so the name needs a %d. The missing %d is tested before
  // HoldsOneNumber to give it a message of its own. With --page the name is used as it stands and
  // may hold any %.
  if (convert.to == Format::kPng && !convert.page &&
      convert.output.find("%d") == std::string::npos) {
    return Usage("a PNG holds one page: put %d in " + convert.output +
                 " for the page number, or give --page");
  }
  if (convert.to == Format::kPng && !convert.page && !HoldsOneNumber(convert.output)) {
    return Usage(convert.output + " may hold one %d and no other %");
  }
  if (device) {
    if (!IsAudio(convert.to)) return Usage("--device is for .wav and .flac output");
    if (*device == "speaker") {
      convert.device = Device::kSpeaker;
    } else if (*device == "fm") {
      convert.device = Device::kFm;
    } else if (*device == "midi") {
      convert.device = Device::kMidi;
    } else {
      return Usage("--device takes speaker, fm or midi, not " + *device);
    }
  }
  // Tested on the input format, since ABC input also ends in a song.
  if ((convert.track || convert.channel) && convert.from != Format::kMidi) {
    return Usage("--track and --channel are for MIDI input");
  }
  if (convert.track && convert.channel) return Usage("give --track or --channel, not both");
  if ((convert.tune || convert.voice) && convert.from != Format::kAbc) {
    return Usage("--tune and --voice are for ABC input");
  }
  // Song output comes from ABC or MIDI input alone, so testing the output format covers both.
  if (transpose_given && convert.to != Format::kKv1) {
    return Usage("--transpose is for ABC and MIDI input");
  }
  // A name without % is accepted here and means one song. With one it must be a single %d, which
  // --tune rules out because it picks a single tune.
  if (convert.to == Format::kKv1 && convert.output.find('%') != std::string::npos) {
    if (!HoldsOneNumber(convert.output)) {
      return Usage(convert.output + " may hold one %d and no other %");
    }
    if (convert.tune) return Usage("--tune takes one tune: its output name has no %d");
  }
  if (timing && (!from_song || convert.to != Format::kMidi)) {
    return Usage("--timing is for .mid output");
  }
  if (gain_given && !IsAudio(convert.to)) return Usage("--gain is for .wav and .flac output");
  if (progress_given && !IsAudio(convert.to)) return Usage("--no-progress is for sound output");
  return convert;
}

}  // namespace kv1tool
