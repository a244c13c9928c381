kolvo_bench(http_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/http_bench.cpp
            DEPS kolvo_server_router kolvo_server_safety kolvo_server_serve kolvo_server_state kolvo_base)
