kolvo_bench(job_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/job_bench.cpp
            DEPS kolvo_job kolvo_nest_layout_check)
