# Redrawing the hand-made layout on every drag step.
if(TARGET kolvo_ui_app_testing)
  kolvo_bench(layout_pane_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/layout_pane_bench.cpp
              DEPS kolvo_ui_app kolvo_ui_app_testing)
endif()
