# The item card's record built for the catalog's largest product form, as on
# every selection of an item.
kolvo_bench(item_card_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/item_card_bench.cpp
            DEPS kolvo_ui_bridge kolvo_ui_app kolvo_client kolvo_server_router kolvo_server_safety kolvo_server_serve
                 kolvo_server_state kolvo_base)
