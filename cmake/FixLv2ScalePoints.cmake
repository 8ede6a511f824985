# Run after the LV2 manifest is generated. The framework's generator writes the menu entries of choice
# parameters as normalised values (0, 1/7, ... 1) while it declares the plain range (0 .. 7) and reads
# patch:Set values as plain, so a host menu would pick the wrong entry. Each entry's value becomes its index.
if(NOT EXISTS "${TTL}")
    message(FATAL_ERROR "No LV2 description at ${TTL}")
endif()

file(READ "${TTL}" text)
# Turtle is full of semicolons and brackets, which CMake's lists treat as separators and groups:
# hide them while splitting lines.
string(REPLACE ";" "<zb-semicolon>" text "${text}")
string(REPLACE "[" "<zb-open>" text "${text}")
string(REPLACE "]" "<zb-close>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(fixed "")
set(index 0)
foreach(line IN LISTS lines)
    if(line MATCHES "lv2:scalePoint")
        set(index 0)
    elseif(line MATCHES "^([ \t]*rdf:value )[-0-9.e+]+( <zb-semicolon>.*)$")
        set(line "${CMAKE_MATCH_1}${index}${CMAKE_MATCH_2}")
        math(EXPR index "${index} + 1")
    endif()
    string(APPEND fixed "${line}\n")
endforeach()

string(REPLACE "<zb-semicolon>" ";" fixed "${fixed}")
string(REPLACE "<zb-open>" "[" fixed "${fixed}")
string(REPLACE "<zb-close>" "]" fixed "${fixed}")
file(WRITE "${TTL}" "${fixed}")
