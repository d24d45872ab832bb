# qd_add_subsystem(<name> [DEPENDS targets...] [LIBS libraries...])
# One static library per subsystem folder, built from every source in it.
function(qd_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Platform-specific sources are picked by file suffix.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  add_library(qd_${name} STATIC ${sources})
  qd_batch_sources(qd_${name})
  target_include_directories(qd_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qd_${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})
  # One precompiled header for every library (same flags), built with core.
  if(name STREQUAL "core")
    qd_precompile_headers(qd_${name})
  else()
    qd_precompile_headers(qd_${name} REUSE_FROM qd_core)
  endif()
endfunction()
