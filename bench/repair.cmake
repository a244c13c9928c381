kolvo_bench(repair_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/repair_bench.cpp ${CMAKE_SOURCE_DIR}/design/repair/tests/repair_fixture.cpp
  DEPS kolvo_design_repair)
