# Writes each SVG document as a C++ raw string literal initialising one
# std::string_view, for builtin_art.cpp to include: NAMES and FILES pair up.
set(content "// Generated at build time from mark/art/; do not edit.\n")
foreach(name file IN ZIP_LISTS NAMES FILES)
  file(READ ${ART_DIR}/${file} text)
  string(APPEND content "const std::string_view ${name} = R\"kolvo_art(${text})kolvo_art\";\n")
endforeach()
file(WRITE ${OUT}.tmp "${content}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
