# Writes a font program as one C++ string literal of \x escapes, 64 bytes to
# a line, for font.cpp to include; fails when the file's SHA-256 is not the
# pinned one, so that another release cannot slip in unnoticed.
file(SHA256 ${FONT} digest)
if(NOT digest STREQUAL "${SHA256}")
  message(FATAL_ERROR "${FONT} has SHA-256 ${digest}, expected ${SHA256}")
endif()
file(READ ${FONT} hex HEX)
string(REPEAT "." 128 line)
string(REGEX REPLACE "(${line})" "\\1\n" lines "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
string(REPLACE "\n" "\"\n\"" lines "${lines}")
file(WRITE ${OUT}.tmp "// Generated at build time from ${FONT}; do not edit.\n\"${lines}\"\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
