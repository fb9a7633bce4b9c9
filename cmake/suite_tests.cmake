# Run by CTest before the tests (see fm_folder_checks): one CTest test for
# each GoogleTest suite of a test program, all of the suite's tests in one
# process. Most tests take a few milliseconds, and a process of its own cost
# each one more than that (the sanitizer tree's start and leak check about
# 55 ms); every test program passes run whole, so a suite's tests share one.
#
# fm_write_suite_tests(PROGRAM WORKDIR OUT NAME FILTER ENV TIMEOUT)
#   lists PROGRAM's tests (those FILTER lets through) and writes to OUT the
#   add_test() of each suite, named NAME_tests/SUITE, run in WORKDIR with
#   the environment ENV (a list), the label NAME, the time limit TIMEOUT,
#   and a cost of its number of tests, so that without earlier timings the
#   larger suites start first.

function(fm_write_suite_tests program workdir out name filter env timeout)
  set(args --gtest_list_tests)
  if(filter)
    list(APPEND args --gtest_filter=${filter})
  endif()
  execute_process(COMMAND ${program} ${args}
                  WORKING_DIRECTORY ${workdir}
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    # A program that cannot list its tests is one failing test, not none.
    file(WRITE ${out} "add_test([==[${name}_tests/listing]==] ${program} --gtest_list_tests)\n")
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line ${lines})
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
      set(suite ${CMAKE_MATCH_1})
      list(APPEND suites ${suite})
      set(count_${suite} 0)
    elseif(suite AND line MATCHES "^  [A-Za-z0-9_]")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()
  set(text "")
  foreach(suite ${suites})
    if(count_${suite} EQUAL 0)
      continue()
    endif()
    set(test "${name}_tests/${suite}")
    string(APPEND text
           "add_test([==[${test}]==] ${program} [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
           " ENVIRONMENT \"${env}\" LABELS ${name} TIMEOUT ${timeout} COST ${count_${suite}})\n")
  endforeach()
  file(WRITE ${out}.new "${text}")
  file(RENAME ${out}.new ${out})
endfunction()
