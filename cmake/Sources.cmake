# Each deliverable takes every source below its folder, so adding a file needs no CMake edit.
function(pelmar_collect_sources out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${dir}/*.cpp ${dir}/*.h)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# A test executable for one deliverable: every *Test.cpp below the folder.
function(pelmar_add_test_suite name dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    if(NOT found)
        return()
    endif()
    add_executable(${name} ${found})
    target_link_libraries(${name} PRIVATE pelmar_options pelmar_testsupport ${ARGN}
        GTest::gtest GTest::gmock)
    # The test framework's header alone is about as long as most tests' own code and headers.
    pelmar_precompile(${name} <gtest/gtest.h> [["platform/base/Types.h"]]
        [["platform/base/string/CString.h"]])
    # Offscreen Qt; the test main sets the pinned fonts, the pictures folder and the leak
    # suppressions itself (the discovered tests' ENVIRONMENT keeps only one entry).
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
