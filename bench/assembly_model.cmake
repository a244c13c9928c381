kolvo_bench(assembly_model_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/assembly_model_bench.cpp
  DEPS kolvo_assembly kolvo_product_builders)
