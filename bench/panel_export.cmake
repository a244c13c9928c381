kolvo_bench(panel_export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel_export_bench.cpp
            DEPS kolvo_server_export_panels kolvo_bench_landed_design)
