kolvo_bench(job_export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/job_export_bench.cpp
            DEPS kolvo_server_export_job kolvo_server_quorvane kolvo_bench_landed_design)
