kolvo_bench(send_report_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/send_report_bench.cpp DEPS kolvo_bug_report)
