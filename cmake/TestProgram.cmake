# A test program's tests run together in one process: the web engine, the
# run loop and the loopback servers' trust start once per process, not once
# per test. A program with many tests is split into shards (gtest's own
# sharding; a shard is a CTest test of its own) so that the cores stay busy.
# A shard's output, shown when it fails, names each test it ran and lists the
# failed ones at its end. Its time limit grows with its share of the tests,
# so a test that hangs ends its shard, not the run: the last
# "[ RUN      ]" line of the output names it. That limit grows with the
# machine's load while the shard runs (scripts/with-load-scaled-time-limit.sh);
# CTest's own limit is QUORLIN_LOADED_TIME_FACTOR times as long, the outer
# bound on the busiest machine. Each shard runs on an X server of its own
# (scripts/with-own-display.sh).
#
#   SOURCES  the program's test sources, where its tests are counted
#   SHARDS   processes the tests are split over (default: one for every
#            QUORLIN_TESTS_PER_SHARD tests)
#   TIMEOUT  seconds one shard may take on the plain build with the machine
#            to itself (default: a start-up allowance and
#            QUORLIN_SECONDS_PER_TEST for each of its tests); instrumented
#            builds, several times slower, get QUORLIN_INSTRUMENTED_TIME_FACTOR
#            times as long
#   LABELS   CTest labels
set(QUORLIN_TESTS_PER_SHARD 50)
# Programs without web views that run once more under a Turkish desktop's
# locale (decimal comma, dotless i), which each takes from the environment
# as the application does; on the plain build only. The programs with web
# views, the slowest, run only once.
set(QUORLIN_TURKISH_LOCALE_PROGRAMS platform_foundation_tests json_tests platform_graphics_tests platform_ui_tests
    platform_ui_display_tests platform_services_tests platform_net_tests http_tests http_keyring_tests lqdb_tests
    adsfoundation_tests webimage_tests photobrowser_tests widgets_tests)
set(QUORLIN_SHARD_START_SECONDS 60)
set(QUORLIN_SECONDS_PER_TEST 6)
set(QUORLIN_INSTRUMENTED_TIME_FACTOR 4)
set(QUORLIN_LOADED_TIME_FACTOR 8)

# Adds a test whose time limit grows with the machine's load, from SECONDS
# with the cores to itself (on the plain build; instrumented builds get
# QUORLIN_INSTRUMENTED_TIME_FACTOR times as long) up to
# QUORLIN_LOADED_TIME_FACTOR times that.
function(quorlin_add_load_scaled_test name seconds)
  if(QUORLIN_SANITIZERS OR QUORLIN_FUZZ)
    math(EXPR seconds "${seconds} * ${QUORLIN_INSTRUMENTED_TIME_FACTOR}")
  endif()
  add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/with-load-scaled-time-limit.sh ${seconds} ${ARGN})
  math(EXPR outer "${seconds} * ${QUORLIN_LOADED_TIME_FACTOR}")
  # Without timings from an earlier run CTest starts the costliest first, so
  # that a long test does not start last and end the run alone.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${outer} COST ${seconds})
endfunction()

# How many tests the sources define (a parameterized test counts once).
function(quorlin_count_tests sources out)
  set(count 0)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} definitions REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH definitions found)
    math(EXPR count "${count} + ${found}")
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

function(quorlin_add_test_program name)
  cmake_parse_arguments(ARG "" "SHARDS;TIMEOUT" "SOURCES;LABELS" ${ARGN})
  quorlin_count_tests("${ARG_SOURCES}" tests)
  set(shards ${ARG_SHARDS})
  if(NOT shards)
    math(EXPR shards "(${tests} + ${QUORLIN_TESTS_PER_SHARD} - 1) / ${QUORLIN_TESTS_PER_SHARD}")
    if(shards LESS 1)
      set(shards 1)
    endif()
  endif()
  set(timeout ${ARG_TIMEOUT})
  if(NOT timeout)
    math(EXPR timeout "${QUORLIN_SHARD_START_SECONDS} + ${QUORLIN_SECONDS_PER_TEST} * ((${tests} + ${shards} - 1) / ${shards})")
  endif()
  # A program that runs through a wrapper of its own (its CROSSCOMPILING_EMULATOR)
  # still does, on its own display.
  get_target_property(wrapper ${name} CROSSCOMPILING_EMULATOR)
  if(NOT wrapper)
    set(wrapper "")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    if(shards EQUAL 1)
      set(test ${name})
    else()
      math(EXPR number "${index} + 1")
      set(test ${name}-${number}-of-${shards})
    endif()
    set(runs ${test})
    if(name IN_LIST QUORLIN_TURKISH_LOCALE_PROGRAMS AND NOT QUORLIN_SANITIZERS)
      list(APPEND runs ${test}-tr_TR)
    endif()
    foreach(run IN LISTS runs)
      quorlin_add_load_scaled_test(${run} ${timeout} bash ${PROJECT_SOURCE_DIR}/scripts/with-own-display.sh
                                   ${wrapper} $<TARGET_FILE:${name}> --gtest_color=no)
      # Without timings from an earlier run CTest starts the costliest first.
      set_tests_properties(${run} PROPERTIES
        LABELS "${ARG_LABELS}"
        COST ${timeout}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
    if(${test}-tr_TR IN_LIST runs)
      set_property(TEST ${test}-tr_TR APPEND PROPERTY ENVIRONMENT "LANG=tr_TR.UTF-8;LC_ALL=tr_TR.UTF-8")
      set_property(TEST ${test}-tr_TR APPEND PROPERTY LABELS tr_TR)
    endif()
  endforeach()
endfunction()
