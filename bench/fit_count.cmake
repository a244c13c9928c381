kolvo_bench(fit_count_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fit_count_bench.cpp DEPS kolvo_job)
