kolvo_bench(job_export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/job_export_bench.cpp
            DEPS kolvo_server_export_job kolvo_server_design_rebuild kolvo_server_design_relations
                 kolvo_server_design_stocks kolvo_server_quorvane kolvo_assembly kolvo_product)
