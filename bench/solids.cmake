kolvo_bench(solids_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/solids_bench.cpp DEPS kolvo_assembly_solids)
