kolvo_bench(event_fanout_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/event_fanout_bench.cpp
            DEPS kolvo_server_router kolvo_server_safety kolvo_server_serve kolvo_server_state kolvo_server_events
                 kolvo_server_design_sessions kolvo_base)
