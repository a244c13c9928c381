kolvo_bench(design_read_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/design_read_bench.cpp
            DEPS kolvo_bench_landed_design kolvo_server_router kolvo_server_safety kolvo_server_serve
                 kolvo_server_state kolvo_server_designs kolvo_server_design_rebuild kolvo_server_design_sessions
                 kolvo_product kolvo_geometry kolvo_base)
