# Writes a binary file (a font program) as one C++ string literal of \x
# escapes, 64 bytes to a line, for a source file to include. The file must be
# the release the program was made with: SIZE pins its length, SHA256 its
# digest (either or both), so that another release cannot slip in unnoticed.
#   cmake -DFONT=file -DOUT=include [-DSIZE=n] [-DSHA256=hex] -P embed_bytes.cmake
if(DEFINED SIZE)
  file(SIZE ${FONT} size)
  if(NOT size EQUAL ${SIZE})
    message(FATAL_ERROR "${FONT} is ${size} bytes, expected ${SIZE}")
  endif()
endif()
if(DEFINED SHA256)
  file(SHA256 ${FONT} digest)
  if(NOT digest STREQUAL "${SHA256}")
    message(FATAL_ERROR "${FONT} has SHA-256 ${digest}, expected ${SHA256}")
  endif()
endif()
if(NOT DEFINED SIZE AND NOT DEFINED SHA256)
  message(FATAL_ERROR "embedding ${FONT} pins neither its size nor its digest")
endif()
file(READ ${FONT} hex HEX)
string(REPEAT "." 128 line)
string(REGEX REPLACE "(${line})" "\\1\n" lines "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
string(REPLACE "\n" "\"\n\"" lines "${lines}")
file(WRITE ${OUT}.tmp "// Generated at build time from ${FONT}; do not edit.\n\"${lines}\"\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
