kolvo_bench(tabbed_panels_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tabbed_panels_bench.cpp DEPS kolvo_export_panels)
