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

# pelmora_changelog_date(YYYY-MM-DD out_var): the day as a Debian changelog writes it,
# "Tue, 15 Dec 2026 12:00:00 +0000"; the weekday is worked out, so it cannot disagree.
function(pelmora_changelog_date iso out_var)
    if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "Not a date of the form YYYY-MM-DD: ${iso}")
    endif()
    set(year ${CMAKE_MATCH_1})
    set(dd ${CMAKE_MATCH_3})
    string(REGEX REPLACE "^0" "" month "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "^0" "" day "${dd}")
    # Days since 1970-01-01, counting years from March so that the leap day comes last.
    set(y ${year})
    if(month LESS_EQUAL 2)
        math(EXPR y "${y} - 1")
        math(EXPR march_month "${month} + 9")
    else()
        math(EXPR march_month "${month} - 3")
    endif()
    math(EXPR era "${y} / 400")
    math(EXPR year_of_era "${y} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    math(EXPR weekday "(${days} + 4) % 7") # 1970-01-01 was a Thursday
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday_name)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    set(${out_var} "${weekday_name}, ${dd} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()
