# A run-time loaded library lands in the run folder's library/ under the plain
# name QLibrary looks for (lib<name>.so), so the program can load it by name.
function(add_panel_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${PANELSIM_LIBRARY_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# One short call per PLC family: add_panel_driver(MelFX SOURCES melfx.cpp)
function(add_panel_driver name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_panel_module(${name} SOURCES ${ARG_SOURCES} LIBS panel_driver_common ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY PANELSIM_DRIVER_TARGETS ${name})
endfunction()
