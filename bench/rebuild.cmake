kolvo_bench(rebuild_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rebuild_bench.cpp DEPS kolvo_server_design_rebuild)
