kolvo_bench(job_nest_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/job_nest_bench.cpp
            DEPS kolvo_job kolvo_product kolvo_nest_layout_check)
