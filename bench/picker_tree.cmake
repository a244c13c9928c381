kolvo_bench(picker_tree_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picker_tree_bench.cpp DEPS kolvo_ui_core)
