# The engrave layer of many filled rings and of one large QR code.
kolvo_bench(engrave_layer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engrave_layer_bench.cpp
            DEPS kolvo_export_boards kolvo_product)
