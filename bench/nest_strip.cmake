kolvo_bench(nest_strip_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nest_strip_bench.cpp
            DEPS kolvo_nest kolvo_nest_layout_check kolvo_nest_peer)
