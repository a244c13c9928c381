# Applying a design answer to the state and every (recording) view.
if(TARGET kolvo_ui_app_testing)
  kolvo_bench(design_answer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/design_answer_bench.cpp
              DEPS kolvo_ui_app kolvo_ui_app_testing)
endif()
