# phone_add_library(NAME DIR [DEPS ...] [PRIVATE ...])
# One library per folder: every .cpp/.c under DIR (recursively) is a source.
# DEPS reach the library's users too (their headers and their links); PRIVATE
# ones only the library's own sources, so a module whose headers a layer above
# must not see (Qt6::Network) stays below. With no sources yet the target is an
# INTERFACE library so dependants link.
function(phone_add_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    # The folder whose layer rules the library keeps (PhoneLayers.cmake).
    set_target_properties(${name} PROPERTIES PHONE_FOLDER ${dir})
endfunction()

# phone_add_test(NAME DIR [LIBS ...])
# One test program per folder: every *_test.cpp under DIR, plus any other
# .cpp there as shared test support; tests are discovered by CTest.
function(phone_add_test name dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${dir})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
    target_compile_definitions(${name} PRIVATE
        PHONE_BUNDLE_DIR="${PHONE_BUNDLE_DIR}"
        PHONE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # One variable in ENVIRONMENT: a list there would be split into property
    # names and values, and TIMEOUT lost (the bundle folder reaches the tests
    # through the compile definition above).
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   TIMEOUT 120)
endfunction()

# phone_add_subdirectories(): add every child folder that has a CMakeLists.txt,
# in name order, so areas can be added without touching the parent.
function(phone_add_subdirectories)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
