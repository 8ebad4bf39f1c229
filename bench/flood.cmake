# The flood benchmark: the window against a device while another host floods
# it (scripts/flood.sh builds the network and runs the two programs).
add_executable(flood_bench ${CMAKE_CURRENT_LIST_DIR}/flood_bench.cpp)
target_link_libraries(flood_bench PRIVATE vantoui)
add_executable(flood_blaster ${CMAKE_CURRENT_LIST_DIR}/flood_blaster.cpp)
target_link_libraries(flood_blaster PRIVATE simdevice devlink)
set_target_properties(flood_bench flood_blaster PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
include(${CMAKE_CURRENT_LIST_DIR}/benchmarks.cmake)
