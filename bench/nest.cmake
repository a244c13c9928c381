kolvo_bench(nest_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nest_bench.cpp
            DEPS kolvo_nest kolvo_nest_layout_check kolvo_product_build)
