kolvo_bench(sheet_route_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sheet_route_bench.cpp
            DEPS kolvo_server_designs kolvo_server_design_renders kolvo_server_design_sessions
                 kolvo_server_design_frame kolvo_server_design_rebuild kolvo_server_serve kolvo_server_state
                 kolvo_part kolvo_product kolvo_base)
