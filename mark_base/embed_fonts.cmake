# Writes the line-font data texts as C++ raw string literals, one per font in
# the given order, for line_font.cpp to include.
set(content "// Generated at build time from mark_base/fonts/; do not edit.\n")
foreach(name IN LISTS FONT_FILES)
  file(READ ${FONTS_DIR}/${name} text)
  string(APPEND content "R\"kolvo_font(${text})kolvo_font\",\n")
endforeach()
file(WRITE ${OUT}.tmp "${content}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
