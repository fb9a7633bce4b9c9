# How the tree becomes libraries, tests and fuzz targets.
#
#   fm_module(NAME DIR [DEPS lib...] [PUBLIC_LIBS lib...] [TEST_LIBS lib...])
#     one static library of the sources of one folder (the platform library's
#     folders, the builder's writers, the shared test helpers);
#   fm_layer(NAME ROOT... [DEPS lib...] [TEST_LIBS lib...])
#     one static library of every source below the given roots (the game),
#     whose folders call each other freely.
#
# Sources are every *.cpp and *.c except tests, fuzz targets and program
# entries, globbed so that a new file needs no edit here. Beside each library,
# every folder with tests gets one GoogleTest executable FOLDER_tests (the
# folder's path below src/ or tools/ with "/" as "_"), and every *_fuzz.cpp one
# libFuzzer executable in FM_FUZZ builds (which build the tests as well).

set(FM_ENTRY_REGEX "(_test|_fuzz|_main)\\.c(pp)?$")

# Test programs whose tests each run in a process of their own, one CTest
# test each: the end-to-end tests, which start programs and play for seconds
# to minutes, so that CTest spreads them over the cores. Every other program
# runs as one CTest test a suite.
set(FM_TESTS_ONE_A_PROCESS e2e)

# The test executable's name for a folder: src/app/ui -> app_ui.
function(fm_folder_name out dir)
  string(REGEX REPLACE "^(src|tools)/" "" n "${dir}")
  string(REPLACE "/" "_" n "${n}")
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# Tests and fuzz targets of one folder, linked against LIBS.
function(fm_folder_checks dir name)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_fuzz.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    # The test sources are mostly gtest and gmock templates that run once:
    # compiled unoptimised, with line tables only, they take half the time
    # of the tree's -O2 -g (or the sanitizer tree's -O2), and the code under
    # test keeps the tree's flags.
    if(NOT FM_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name}_tests PRIVATE -O0 -g1)
    elseif(FM_SANITIZE OR FM_TSAN)
      target_compile_options(${name}_tests PRIVATE -O0)
    endif()
    # libFuzzer's coverage hooks serve the fuzz targets, which link the
    # libraries and not the tests: without them a test object of the
    # sanitizer tree compiles in about two thirds of the time.
    if(FM_FUZZ)
      target_compile_options(${name}_tests PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
    # gtest and gmock are a third to a half of each test source's compile:
    # they are compiled once, into the first test program's precompiled
    # header, which every other test program reuses.
    if(FM_TEST_PCH)
      get_property(pch GLOBAL PROPERTY FM_TEST_PCH_TARGET)
      if(pch)
        target_precompile_headers(${name}_tests REUSE_FROM ${pch})
      else()
        target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
        set_property(GLOBAL PROPERTY FM_TEST_PCH_TARGET ${name}_tests)
      endif()
    endif()
    set(env "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;${FM_TEST_PATHS_ENV}")
    # A suite whose fixture has a SetUpTestSuite shares what it sets up (a
    # built data set, say) among its tests; it runs as one CTest test, in
    # one process, so that the set-up is done once and not once per test.
    set(whole "")
    foreach(t ${tests})
      file(READ ${t} text)
      # A ";" in the class (a member before SetUpTestSuite) would cut the
      # match into two list entries, the second taken for a suite's name.
      string(REPLACE ";" " " text "${text}")
      string(REGEX MATCHALL "class[ \t\n]+[A-Za-z0-9_]+[^{;]*{[^}]*SetUpTestSuite" found "${text}")
      foreach(m ${found})
        string(REGEX REPLACE "^class[ \t\n]+([A-Za-z0-9_]+).*" "\\1" suite "${m}")
        list(APPEND whole ${suite})
      endforeach()
    endforeach()
    # A suite that runs a whole build of the data set (the builder's own
    # tests), or plays as long (a hole played end to end), is marked
    # "// whole-build suite" on its first line; it also runs as one CTest
    # test, with a long time limit, and is started first so that the other
    # tests fill the cores around it.
    # Such a suite with nothing set up for the whole of it (no
    # SetUpTestSuite) runs as one CTest test for each of its tests, so that
    # no single entry takes as long as all of them together.
    set(shared ${whole})
    set(long "")
    set(single "")
    foreach(t ${tests})
      file(STRINGS ${t} first LIMIT_COUNT 1)
      if(first MATCHES "^// whole-build suite: ([A-Za-z0-9_ ]+)")
        string(REPLACE " " ";" suites "${CMAKE_MATCH_1}")
        list(APPEND whole ${suites})
        list(APPEND long ${suites})
        # A test added to the file is registered at the next build.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${t})
        file(READ ${t} text)
        foreach(suite ${suites})
          if(NOT suite IN_LIST shared)
            string(REGEX MATCHALL "TEST_F\\([ \t\n]*${suite}[ \t\n]*,[ \t\n]*[A-Za-z0-9_]+" found "${text}")
            foreach(m ${found})
              string(REGEX REPLACE ".*,[ \t\n]*([A-Za-z0-9_]+)$" "\\1" test "${m}")
              list(APPEND single ${suite}.${test})
            endforeach()
          endif()
        endforeach()
      endif()
    endforeach()
    set(filter "")
    if(whole)
      list(REMOVE_DUPLICATES whole)
      list(TRANSFORM whole APPEND ".*" OUTPUT_VARIABLE globs)
      list(JOIN globs ":" filter)
      set(filter "-${filter}")
      foreach(suite ${whole})
        set(parts "")
        foreach(one ${single})
          if(one MATCHES "^${suite}\\.")
            list(APPEND parts ${one})
          endif()
        endforeach()
        if(NOT parts)
          set(parts ${suite})
        endif()
        foreach(part ${parts})
          set(filter_of ${part})
          if(part STREQUAL suite)
            set(filter_of ${suite}.*)
          endif()
          add_test(NAME ${name}_tests/${part} COMMAND ${name}_tests --gtest_filter=${filter_of})
          # A suite that sets up for the whole of it runs for seconds: it
          # starts before the short ones, the long ones before it.
          set_tests_properties(${name}_tests/${part} PROPERTIES ENVIRONMENT "${env}" LABELS ${name} COST 500)
          if(suite IN_LIST long)
            set_tests_properties(${name}_tests/${part} PROPERTIES TIMEOUT 1500 COST 100000)
          endif()
        endforeach()
      endforeach()
    endif()
    if(name IN_LIST FM_TESTS_ONE_A_PROCESS)
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}")
      # The discovered tests get their environment from a script CTest reads
      # after the discovery's own: given through the discovery, a list is cut
      # to its first entry. Every test of the program is labelled with the
      # program's name ("ctest -L '^e2e$'": the end-to-end tests), and they
      # start before the short ones around them.
      set(envfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_env.cmake)
      file(WRITE ${envfile} "foreach(t IN LISTS ${name}_tests_TESTS)\n"
                            "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"${env}\" LABELS ${name} COST 1000)\n"
                            "endforeach()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envfile})
    else()
      # One CTest test a suite (cmake/suite_tests.cmake), listed from the
      # program when CTest starts, as GoogleTest's own discovery does.
      set(prog ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests)
      set(listed ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_suites.cmake)
      set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_suites_include.cmake)
      file(WRITE ${include}
           "if(EXISTS [==[${prog}]==])\n"
           "  if(NOT EXISTS [==[${listed}]==] OR NOT [==[${listed}]==] IS_NEWER_THAN [==[${prog}]==]\n"
           "     OR NOT [==[${listed}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
           "    include([==[${CMAKE_SOURCE_DIR}/cmake/suite_tests.cmake]==])\n"
           "    fm_write_suite_tests([==[${prog}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${listed}]==] ${name}\n"
           "                         \"${filter}\" \"${env}\" 900)\n"
           "  endif()\n"
           "  include([==[${listed}]==])\n"
           "else()\n"
           "  add_test(${name}_tests_NOT_BUILT ${name}_tests_NOT_BUILT)\n"
           "endif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
    endif()
  endif()
  if(FM_FUZZ)
    foreach(f ${fuzzers})
      get_filename_component(fn ${f} NAME_WE)
      add_executable(${fn} ${f})
      target_link_libraries(${fn} PRIVATE ${ARGN})
      target_link_options(${fn} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY FM_FUZZERS ${fn})
      # Its seeds (the inputs that once found a fault among them) replay as a
      # test of the sanitizer tree: every report fails it, a recovered one too.
      set(seeds ${CMAKE_SOURCE_DIR}/tests/fuzz-seeds/${fn})
      if(IS_DIRECTORY ${seeds})
        add_test(NAME ${fn}_seeds COMMAND ${fn} -runs=0 -timeout=10 -rss_limit_mb=2048 ${seeds})
        set_tests_properties(${fn}_seeds PROPERTIES COST 100
          ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
      endif()
    endforeach()
  endif()
endfunction()

function(fm_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PUBLIC_LIBS" ${ARGN})
  list(FILTER L_SOURCES EXCLUDE REGEX "${FM_ENTRY_REGEX}")
  if(NOT L_SOURCES)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// ${name} has no sources yet\n")
    endif()
    set(L_SOURCES ${stub})
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} ${L_PUBLIC_LIBS})
endfunction()

function(fm_module name dir)
  cmake_parse_arguments(M "" "" "DEPS;PUBLIC_LIBS;TEST_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  fm_library(${name} SOURCES ${srcs} DEPS ${M_DEPS} PUBLIC_LIBS ${M_PUBLIC_LIBS})
  fm_folder_checks(${dir} ${name} ${name} ${M_TEST_LIBS})
endfunction()

function(fm_layer name)
  cmake_parse_arguments(G "" "" "ROOTS;DEPS;TEST_LIBS" ${ARGN})
  set(srcs "")
  set(dirs "")
  foreach(root ${G_ROOTS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*.cpp ${CMAKE_SOURCE_DIR}/${root}/*.c)
    list(APPEND srcs ${found})
    foreach(f ${found})
      get_filename_component(d ${f} DIRECTORY)
      file(RELATIVE_PATH d ${CMAKE_SOURCE_DIR} ${d})
      list(APPEND dirs ${d})
    endforeach()
  endforeach()
  fm_library(${name} SOURCES ${srcs} DEPS ${G_DEPS})
  list(REMOVE_DUPLICATES dirs)
  list(SORT dirs)
  foreach(d ${dirs})
    fm_folder_name(n ${d})
    fm_folder_checks(${d} ${n} ${name} ${G_TEST_LIBS})
  endforeach()
endfunction()
