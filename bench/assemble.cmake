kolvo_bench(assemble_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/assemble_bench.cpp DEPS kolvo_job)
