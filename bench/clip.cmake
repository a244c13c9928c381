kolvo_bench(clip_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clip_bench.cpp DEPS kolvo_geometry Boost::headers ${KOLVO_POLYCLIPPING})
