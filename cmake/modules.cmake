# fm_module(NAME DIR [DEPS mod...] [PUBLIC_LIBS lib...])
#
# One static library per source folder: every *.cpp in DIR except tests,
# fuzz targets and program entries. Beside it:
#   NAME_tests   every *_test.cpp in DIR, one GoogleTest executable;
#   NAME_FILE    one libFuzzer executable per *_fuzz.cpp (FM_FUZZ builds only).
# Sources are globbed so that a new file needs no edit here.
set(FM_ALL_MODULES "" CACHE INTERNAL "")

function(fm_module name dir)
  cmake_parse_arguments(M "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_fuzz.cpp)
  list(FILTER srcs EXCLUDE REGEX "(_test|_fuzz|_main)\\.cpp$")
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// ${name} has no sources yet\n")
    endif()
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC FM_DATA_DIR="${CMAKE_BINARY_DIR}/data"
                                            FM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_PUBLIC_LIBS})
  set(FM_ALL_MODULES ${FM_ALL_MODULES} ${name} CACHE INTERNAL "")

  if(tests AND NOT FM_FUZZ)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT name STREQUAL "testsupport")
      target_link_libraries(${name}_tests PRIVATE $<$<TARGET_EXISTS:testsupport>:testsupport>)
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;FM_DATA_DIR=${CMAKE_BINARY_DIR}/data")
  endif()

  if(FM_FUZZ)
    foreach(f ${fuzzers})
      get_filename_component(fn ${f} NAME_WE)
      add_executable(${fn} ${f})
      target_link_libraries(${fn} PRIVATE ${name})
      target_link_options(${fn} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY FM_FUZZERS ${fn})
    endforeach()
  endif()
endfunction()
