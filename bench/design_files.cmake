kolvo_bench(design_files_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/design_files_bench.cpp
            DEPS kolvo_server_designs kolvo_server_state kolvo_server_design_edits kolvo_server_design_sessions
                 kolvo_server_answers kolvo_product kolvo_design kolvo_design_store kolvo_base)
