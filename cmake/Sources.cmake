# Each deliverable takes every source below its folder, so adding a file needs no CMake edit.
function(pelmar_collect_sources out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${dir}/*.cpp ${dir}/*.h)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# A test executable for one deliverable: every *Test.cpp below the folder.
#   pelmar_add_test_suite(name dir [SERVER_LOCK] [QT_WEBENGINE suite] libraries...)
# SERVER_LOCK: the program's tests take the test server's server-wide named locks (the database
# lock "dblock" above all), so ctest runs them one at a time; they would otherwise wait on each
# other's locks or find them taken. Their cost puts them first in ctest's order, so that the one
# line of them runs from the start beside the others instead of alone at the end.
# QT_WEBENGINE: the test suite (a regular expression of suite names) that runs the real Qt
# WebEngine. The engine's own library deletes an object with another size than it was made with,
# and it holds blocks in heaps of its own that the leak checker does not scan; the sanitizer builds
# run those tests (and only them) without AddressSanitizer's new-delete type check and with the
# leak suppressions of tests/support/qtwebengine.lsan-suppressions.
function(pelmar_add_test_suite name dir)
    cmake_parse_arguments(PARSE_ARGV 2 SUITE "SERVER_LOCK" "QT_WEBENGINE" "")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    if(NOT found)
        return()
    endif()
    add_executable(${name} ${found})
    target_link_libraries(${name} PRIVATE pelmar_options pelmar_testsupport ${SUITE_UNPARSED_ARGUMENTS}
        GTest::gtest GTest::gmock)
    set(lock)
    if(SUITE_SERVER_LOCK)
        set(lock RESOURCE_LOCK pelmar_test_server COST 1)
    endif()
    # The test framework's header alone is about as long as most tests' own code and headers.
    pelmar_precompile(${name} <gtest/gtest.h> [["platform/base/Types.h"]]
        [["platform/base/string/CString.h"]])
    # Offscreen Qt; the test main sets the pinned fonts, the pictures folder and the leak
    # suppressions itself (the discovered tests' ENVIRONMENT keeps only one entry).
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock})
    if(PELMAR_SANITIZE AND SUITE_QT_WEBENGINE)
        # Runs after the discovered tests are defined (the discovery's list names them); a property
        # set here keeps all of its entries.
        set(suppressions ${PROJECT_SOURCE_DIR}/tests/support/qtwebengine.lsan-suppressions)
        set(modification "ASAN_OPTIONS=path_list_append:new_delete_type_mismatch=0"
            "LSAN_OPTIONS=path_list_append:suppressions=${suppressions}")
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_qtwebengine.cmake)
        file(WRITE ${script}
            "foreach(test IN LISTS ${name}_TESTS)\n"
            "    if(test MATCHES [[^(${SUITE_QT_WEBENGINE})\\.]])\n"
            "        set_tests_properties(\"\${test}\" PROPERTIES\n"
            "            ENVIRONMENT_MODIFICATION [[${modification}]])\n"
            "    endif()\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
endfunction()
