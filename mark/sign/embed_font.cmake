# Writes a binary file as one C++ string literal of \x escapes, 64 bytes to a
# line, for bold_font.cpp to include; fails when the file is not SIZE bytes
# long, so that a different font release cannot slip in unnoticed.
file(SIZE ${FONT} size)
if(NOT size EQUAL ${SIZE})
  message(FATAL_ERROR "${FONT} is ${size} bytes, expected ${SIZE}")
endif()
file(READ ${FONT} hex HEX)
string(REPEAT "." 128 line)
string(REGEX REPLACE "(${line})" "\\1\n" lines "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
string(REPLACE "\n" "\"\n\"" lines "${lines}")
file(WRITE ${OUT}.tmp "// Generated at build time from ${FONT}; do not edit.\n\"${lines}\"\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
