kolvo_bench(formats_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/formats_bench.cpp DEPS kolvo_formats)
