# Writes the manual page kv1.1 from the text `kv1 --help` shows, so the two
# never part: cmake -DKV1=path/to/kv1 -DOUT=kv1.1 -P kv1_man_page.cmake
execute_process(COMMAND ${KV1} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kv1 --help failed: ${status}")
endif()
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
# No line may start with a roff control character.
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE ${OUT}
  ".TH KV1 1\n"
  ".SH NAME\nkv1 \\- KV1 songs to MIDI, MusicXML, ABC, audio, PDF and PNG, and ABC and MIDI to KV1\n"
  ".SH DESCRIPTION\n.nf\n${help}.fi\n"
  ".SH SEE ALSO\n\\fBkivoplay\\fR(1), \\fBabc2midi\\fR(1), \\fBabcm2ps\\fR(1), \\fBmscore\\fR(1)\n")
