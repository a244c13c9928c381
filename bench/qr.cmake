kolvo_bench(qr_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qr_bench.cpp DEPS kolvo_mark)
