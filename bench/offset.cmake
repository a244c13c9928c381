find_package(Boost 1.74 REQUIRED)
kolvo_bench(offset_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/offset_bench.cpp DEPS kolvo_geometry Boost::headers ${KOLVO_POLYCLIPPING})
