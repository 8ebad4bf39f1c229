# The flood benchmark: the window against a device while another host floods
# it (scripts/flood.sh builds the network and runs the two programs).
add_executable(flood_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/flood_bench.cpp)
target_link_libraries(flood_bench PRIVATE vantoui)
add_executable(flood_blaster EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/flood_blaster.cpp)
target_link_libraries(flood_blaster PRIVATE simdevice devlink)
set_target_properties(flood_bench flood_blaster PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
include(${CMAKE_CURRENT_LIST_DIR}/benchmarks.cmake)

# The benchmark programs are not part of the default build: `--target
# benchmarks` builds them all (scripts/test.sh does, so they keep compiling).
add_custom_target(benchmarks)
add_dependencies(benchmarks flood_bench flood_blaster)
if(TARGET ui_bench)
  add_dependencies(benchmarks ui_bench start_tool start_bare)
endif()
