kolvo_bench(client_answer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/client_answer_bench.cpp DEPS kolvo_client)
