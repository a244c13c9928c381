kolvo_bench(holding_tabs_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/holding_tabs_bench.cpp DEPS kolvo_export_panels)
