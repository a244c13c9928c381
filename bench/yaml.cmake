kolvo_bench(yaml_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/yaml_bench.cpp DEPS kolvo_design_yaml)
