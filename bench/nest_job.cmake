kolvo_bench(nest_job_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nest_job_bench.cpp DEPS kolvo_job)
