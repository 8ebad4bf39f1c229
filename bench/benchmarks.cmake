# Google Benchmark programs (scripts/bench.sh runs them): link and window
# costs, and the start-up probe built for the tool and for a bare window.
find_package(benchmark QUIET)
option(QX_BENCH "Build the Google Benchmark programs in bench/" ${benchmark_FOUND})
if(QX_BENCH AND benchmark_FOUND)
  add_executable(ui_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
  target_link_libraries(ui_bench PRIVATE vantoui simdevice benchmark::benchmark)
  add_executable(start_tool EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/start_probe.cpp)
  target_compile_definitions(start_tool PRIVATE QX_TOOL_WINDOW)
  target_link_libraries(start_tool PRIVATE vantoui)
  add_executable(start_bare EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/start_probe.cpp)
  target_link_libraries(start_bare PRIVATE Qt::Widgets)
  set_target_properties(ui_bench start_tool start_bare PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
elseif(QX_BENCH)
  message(STATUS "Google Benchmark not found: bench/ programs other than the flood benchmark are not built")
endif()
