# Compile settings shared by every target of ours.
function(pelmora_target_settings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
                                                 QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
endfunction()

# pelmora_add_test(name SOURCES ... LIBS ... [GUI])
# GUI tests run on the offscreen platform so that no display is needed.
function(pelmora_add_test name)
    cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test)
    target_compile_definitions(${name} PRIVATE PELMORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                               PELMORA_CLI="$<TARGET_FILE:pelmora-cli>")
    pelmora_target_settings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(T_GUI)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()
