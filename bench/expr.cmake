kolvo_bench(expr_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/expr_bench.cpp DEPS kolvo_definition_expr)
