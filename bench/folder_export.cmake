kolvo_bench(folder_export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/folder_export_bench.cpp
            DEPS kolvo_server_designs kolvo_bench_landed_design)
