# Each deliverable takes every source below its folder, so adding a file needs no CMake edit.
function(pelmar_collect_sources out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${dir}/*.cpp ${dir}/*.h)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# A test executable for one deliverable: every *Test.cpp below the folder.
#   pelmar_add_test_suite(name dir [SERVER_LOCK] libraries...)
# SERVER_LOCK: the program's tests take the test server's server-wide named locks (the database
# lock "dblock" above all), so ctest runs them one at a time; they would otherwise wait on each
# other's locks or find them taken.
function(pelmar_add_test_suite name dir)
    cmake_parse_arguments(PARSE_ARGV 2 SUITE "SERVER_LOCK" "" "")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    if(NOT found)
        return()
    endif()
    add_executable(${name} ${found})
    target_link_libraries(${name} PRIVATE pelmar_options pelmar_testsupport ${SUITE_UNPARSED_ARGUMENTS}
        GTest::gtest GTest::gmock)
    set(lock)
    if(SUITE_SERVER_LOCK)
        set(lock RESOURCE_LOCK pelmar_test_server)
    endif()
    # The test framework's header alone is about as long as most tests' own code and headers.
    pelmar_precompile(${name} <gtest/gtest.h> [["platform/base/Types.h"]]
        [["platform/base/string/CString.h"]])
    # Offscreen Qt; the test main sets the pinned fonts, the pictures folder and the leak
    # suppressions itself (the discovered tests' ENVIRONMENT keeps only one entry).
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock})
endfunction()
