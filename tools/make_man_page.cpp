// Writes the manual page kivoplay.1 from the text --help shows.

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "host/usage.h"

namespace {

// Text safe for roff: backslashes escaped, minus signs as such, and no line
// starting with a control character.
std::string Roff(std::string_view text) {
  // One pass over the input into a new string, so the backslashes added here are not escaped
  // again: a-b\c becomes a\-b\ec.
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // The \& prints nothing but takes the first place on the line, where roff would read a dot or
  // apostrophe as a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// The font switches are added after escaping; passed through Roff they would print as text.
std::string Bold(std::string_view text) { return "\\fB" + Roff(text) + "\\fR"; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_man_page OUTPUT\n");
    return 2;
  }
  const host::Usage& u = host::ProgramUsage();
  std::ofstream out(argv[1]);
  out << ".TH " << Upper(u.name) << " 1 \"\" \"KivoPlay " << Roff(host::ProgramVersion())
      << "\" \"User Commands\"\n";
  out << ".SH NAME\n" << Roff(u.name) << " \\- " << Roff(u.summary) << "\n";
  // Between .nf and .fi roff keeps the line breaks, so the synopsis lines are not run together
  // into a paragraph.
  out << ".SH SYNOPSIS\n.nf\n";
  for (const std::string_view line : u.synopsis) out << Roff(line) << "\n";
  out << ".fi\n";
  out << ".SH DESCRIPTION\n" << Roff(u.description) << "\n";
  out << ".SH OPTIONS\n";
  for (const host::UsageEntry& e : u.arguments) {
    // .TP takes the next line as the tag and what follows as its indented body, hence the newline
    // after the term.
    out << ".TP\n" << Bold(e.term) << "\n" << Roff(e.text) << "\n";
  }
  out << ".SH FILES\n" << Roff(u.files_intro) << "\n";
  for (const host::UsageEntry& e : u.files) {
    out << ".TP\n" << Bold(e.term) << "\n" << Roff(e.text) << "\n";
  }
  // .PP ends the indent of the last .TP entry.
  out << ".PP\n" << Roff(u.drives) << "\n";
  out << ".SH ENVIRONMENT\n" << Roff(u.settings_intro) << "\n";
  for (const host::SettingEntry& s : u.settings) {
    out << ".TP\n"
        << Bold(s.name) << "\n"
        << Roff(s.values) << " (default: " << Roff(s.default_value) << ")\n";
  }
  out << ".SH SEE ALSO\n" << Roff(u.more) << "\n";
  // Closing flushes the buffer, so the test below also catches a write that fails only then, as
  // well as a failed open.
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_man_page: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
