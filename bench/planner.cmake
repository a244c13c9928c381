kolvo_bench(planner_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/planner_bench.cpp
  DEPS kolvo_assembly kolvo_assembly_render kolvo_product)
