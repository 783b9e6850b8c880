/*
 * Turns a laid-out song into MusicXML text in one pass: a fixed header, then a measure for each
 * bar, then the closing tags. A measure states only the attributes that differ from what is
 * already in effect, apart from the meter of a song without bar lines. The key in effect and
 * whether a word is still open carry over from bar to bar, so bars and their items must be handled
 * in order. Elements are appended in the sequence the MusicXML schema demands, and moving one can
 * make the score invalid.
 */
#include "musicxml_export.h"

#include "score_text.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

// Each character is looked at once, so the ampersand of an entity just written is not escaped
// again. Bytes above ASCII pass through, which keeps UTF-8 sequences whole.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The value goes in as it is, so that it may hold markup; text from the song must go through
// Escaped first.
std::string Tag(const std::string& name, const std::string& value) {
  return "<" + name + ">" + value + "</" + name + ">";
}

// The octave treble clef is a G clef with a change of -1, so its notes sound an octave below the
// plain one. Plain treble leaves the switch and shares the final return with any unlisted value.
std::string ClefXml(kv1::Clef clef) {
  switch (clef) {
    case kv1::Clef::kBass:
      return "<clef><sign>F</sign><line>4</line></clef>";
    case kv1::Clef::kTrebleOctave:
      return "<clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef>";
    case kv1::Clef::kTreble:
      break;
  }
  return "<clef><sign>G</sign><line>2</line></clef>";
}

// Units are 24 to a quarter note. A value not listed gives an empty string, and the caller then
// leaves the type out and lets the duration alone tell the length.
std::string TypeOf(int value_units) {
  switch (value_units) {
    case 96:
      return "whole";
    case 48:
      return "half";
    case 24:
      return "quarter";
    case 12:
      return "eighth";
    case 6:
      return "16th";
    case 3:
      return "32nd";
    default:
      return "";
  }
}

// Only a count of accidentals comes in, negative for flats, so the mode is written as major
// whatever the song's is; the count alone sets the signature shown.
std::string KeyXml(int fifths) {
  return "<key>" + Tag("fifths", std::to_string(fifths)) + "<mode>major</mode></key>";
}

std::string AccidentalName(int alter) {
  return alter > 0 ? "sharp" : alter < 0 ? "flat" : "natural";
}

}  // namespace

std::string MusicXmlText(const WrittenScore& score) {
  // Converted before it is escaped, because the header declares UTF-8; used for both the work and
  // the part.
  const std::string title = Escaped(Utf8FromCp437(score.title));
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
      "<score-partwise version=\"3.1\">\n"
      "  <work>" +
      Tag("work-title", title) +
      "</work>\n"
      "  <identification><encoding><software>kv1</software></encoding></identification>\n"
      "  <part-list><score-part id=\"P1\">" +
      Tag("part-name", title) +
      "<score-instrument id=\"P1-I1\"><instrument-name>Piano</instrument-name>"
      "</score-instrument><midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel>"
      "<midi-program>1</midi-program></midi-instrument></score-part></part-list>\n"
      "  <part id=\"P1\">\n";
  const std::vector<WrittenBar> bars = BarsOf(score);
  bool syllable_open = false;  // the last syllable joins the next
  int fifths = 0;              // the key in effect at the end of the bar before
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const WrittenBar& bar = bars[b];
    const WrittenStaff& staff = score.staves[bar.staff];
    // A bar opens a staff when the bar before lies on another one. The first bar counts too, but
    // needs no break before it.
    const bool staff_start = b == 0 || bars[b - 1].staff != bar.staff;
    out += "    <measure number=\"" + std::to_string(b + 1) + "\"" +
           (bar.upbeat ? " implicit=\"yes\"" : "") + ">\n";
    if (staff_start && b > 0) {
      const bool new_page = score.staves[bars[b - 1].staff].page != staff.page;
      out += new_page ? "      <print new-page=\"yes\"/>\n" : "      <print new-system=\"yes\"/>\n";
    }
    std::string attributes;
    // With the divisions set to the score's own units a quarter, durations below are written
    // without conversion.
    if (b == 0) attributes += Tag("divisions", std::to_string(kv1::kQuarterUnits));
    const WrittenStaff* before = b == 0 ? nullptr : &score.staves[bars[b - 1].staff];
    // Compared with the key in effect, not with the one the staff before opened in. If that staff
    // opened with 1 sharp and changed to 2 on the way, a new staff in 2 sharps writes no key.
    if (before == nullptr || (staff_start && fifths != staff.fifths)) {
      attributes += KeyXml(staff.fifths);
      fifths = staff.fifths;
    }
    // Without bar lines each measure states its meter, hidden from print; otherwise only a change
    // is written.
    if (b == 0 || !score.has_bar_lines || bars[b - 1].beats != bar.beats ||
        bars[b - 1].beat_type != bar.beat_type) {
      attributes += std::string(score.has_bar_lines ? "<time>" : "<time print-object=\"no\">") +
                    Tag("beats", std::to_string(bar.beats)) +
                    Tag("beat-type", std::to_string(bar.beat_type)) + "</time>";
    }
    if (before == nullptr || (staff_start && before->clef != staff.clef)) {
      attributes += ClefXml(staff.clef);
    }
    if (!attributes.empty()) out += "      <attributes>" + attributes + "</attributes>\n";
    if (b == 0) {
      out +=
          "      <direction placement=\"above\"><direction-type><metronome>"
          "<beat-unit>quarter</beat-unit>" +
          Tag("per-minute", std::to_string(score.tempo)) +
          "</metronome></direction-type><sound tempo=\"" + std::to_string(score.tempo) +
          "\"/></direction>\n";
    }
    for (const std::size_t i : bar.items) {
      const WrittenItem& it = staff.items[i];
      if (it.kind == WrittenItem::Kind::kKey) {
        // Within the measure, before the note it stands before.
        if (it.fifths != fifths)
          out += "      <attributes>" + KeyXml(it.fifths) + "</attributes>\n";
        // Kept up to date so that the next staff is compared with this key.
        fifths = it.fifths;
        continue;
      }
      // MusicXML wants a duration above 0, so an item without length gets no note.
      if (it.units <= 0) continue;
      std::string note = "      <note>";
      if (it.kind == WrittenItem::Kind::kRest) {
        note += "<rest/>";
      } else {
        // Steps count letter names from the C of octave 0: 28 gives 28 % 7 = 0, a C, and 28 / 7 =
        // 4. The alteration is separate and does not move the step.
        note += "<pitch>" + Tag("step", std::string(1, "CDEFGAB"[it.step % 7])) +
                (it.alter != 0 ? Tag("alter", std::to_string(it.alter)) : "") +
                Tag("octave", std::to_string(it.step / 7)) + "</pitch>";
      }
      note += Tag("duration", std::to_string(it.units));
      // A note in the middle of a tied chain both stops and starts one. The tie elements here are
      // for the sound; the tied ones under notations draw the curve.
      if (it.tie_stop) note += "<tie type=\"stop\"/>";
      if (it.tie_start) note += "<tie type=\"start\"/>";
      note += Tag("voice", "1");
      if (const std::string type = TypeOf(it.value_units); !type.empty()) note += Tag("type", type);
      if (it.kind == WrittenItem::Kind::kNote && (it.shows_accidental || it.misspelt)) {
        note += Tag("accidental", AccidentalName(it.alter));
      }
      if (it.triplet != 0) {
        note +=
            "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
            "</time-modification>";
      }
      if (it.kind == WrittenItem::Kind::kNote) note += Tag("stem", it.stem_down ? "down" : "up");
      std::string notations;
      if (it.tie_stop) notations += "<tied type=\"stop\"/>";
      if (it.tie_start) notations += "<tied type=\"start\"/>";
      // Places 1 and 3 open and close the bracket; the one between carries only the 3 in the time
      // of 2 above.
      if (it.triplet == 1) notations += "<tuplet type=\"start\" bracket=\"yes\"/>";
      if (it.triplet == 3) notations += "<tuplet type=\"stop\"/>";
      if (!notations.empty()) note += "<notations>" + notations + "</notations>";
      if (!it.syllable.empty()) {
        // Three syllables of which the first two join the next come out as begin, middle, end; a
        // word of one is single. Notes without a syllable leave the open state alone, so a word
        // can be held across them.
        const bool joins = JoinsNext(it.syllable);
        const char* syllabic =
            syllable_open ? (joins ? "middle" : "end") : (joins ? "begin" : "single");
        note += "<lyric number=\"1\">" + Tag("syllabic", syllabic) +
                Tag("text", Escaped(Utf8FromCp437(SyllableText(it.syllable)))) + "</lyric>";
        syllable_open = joins;
      }
      out += note + "</note>\n";
    }
    if (!bar.closed) {
      out += "      <barline location=\"right\"><bar-style>none</bar-style></barline>\n";
    }
    out += "    </measure>\n";
  }
  // A part must hold at least one measure, so an empty song gets a bare one.
  if (bars.empty()) {
    out += "    <measure number=\"1\"><attributes>" + Tag("divisions", "24") +
           "</attributes></measure>\n";
  }
  out += "  </part>\n</score-partwise>\n";
  return out;
}

// The text is complete before the file is touched.
void WriteMusicXmlFile(const std::filesystem::path& path, const WrittenScore& score) {
  const std::string text = MusicXmlText(score);
  WriteWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace kv1tool
