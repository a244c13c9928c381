kolvo_bench(svg_reader_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/svg_reader_bench.cpp DEPS kolvo_formats)
