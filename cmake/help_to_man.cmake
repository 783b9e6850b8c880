# cmake -DPROGRAM=PATH -DNAME=NAME -DSUMMARY=TEXT -DOUT=PATH -P help_to_man.cmake
# Writes a manual page from what `PROGRAM --help` prints, so that the two
# never disagree: its usage lines as the synopsis, the rest as it is.
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
# roff: backslashes escaped, minus signs as such, no line read as a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n\n" "\n.sp\n" help "${help}")
string(TOUPPER "${NAME}" upper)
file(WRITE "${OUT}" ".TH ${upper} 1 \"\" \"KivoPlay ${VERSION}\" \"User Commands\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH DESCRIPTION
.nf
${help}.fi
.SH FILES
.TP
.B tessary.fon
The player's font: beside ${NAME}, or in ../share/kivoplay from it when
installed, or where KIVOPLAY_FONTS names it.
.SH SEE ALSO
.BR kivoplay (1),
.BR abc2midi (1),
.BR abcm2ps (1),
.BR mscore (1)
")
