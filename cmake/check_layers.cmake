# Refuses an include that points up a layer. Run as
#   cmake -DSOURCE_DIR=<src> -P check_layers.cmake
# Every folder of src/ has a floor; a file may include its own folder and folders on lower floors
# only, so two folders on one floor never include each other and no circle can form. The window's
# feature folders under gui/ have floors of their own inside the gui floor. A folder missing from
# the tables below is refused too, so a new folder is placed on a floor when it is made.

set(floors
    core=0 platform=0
    io=1
    config=2
    services=3 download=3 export=3 gps=3
    places=4
    boundary=5
    tasks=6
    cli=7 gui=7
    app=8)
set(gui_floors
    widgets=0
    settings=1 mapview=1
    markers=2 regions=2
    download=3 merge=3 places=3 gps=3 elevation=3 tools=3
    shell=4)

function(floor_of table name out)
    set(result "")
    foreach(entry ${${table}})
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 key)
        list(GET pair 1 value)
        if(key STREQUAL name)
            set(result ${value})
        endif()
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# "gui/places/poi_panel.h" -> top "gui", feature "places"; "core/area.h" -> top "core".
function(split_folder path top_out feature_out)
    string(REPLACE "/" ";" parts "${path}")
    list(GET parts 0 top)
    set(feature "")
    list(LENGTH parts count)
    if(top STREQUAL "gui" AND count GREATER 2)
        list(GET parts 1 feature)
    endif()
    set(${top_out} ${top} PARENT_SCOPE)
    set(${feature_out} "${feature}" PARENT_SCOPE)
endfunction()

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(problems "")
foreach(file ${files})
    if(file MATCHES "node_modules/" OR NOT file MATCHES "/")
        continue()
    endif()
    split_folder(${file} own_top own_feature)
    floor_of(floors ${own_top} own_floor)
    if(own_floor STREQUAL "")
        list(APPEND problems "${file}: the folder ${own_top}/ has no floor in cmake/check_layers.cmake")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
        split_folder(${target} top feature)
        floor_of(floors ${top} floor)
        if(floor STREQUAL "")
            list(APPEND problems "${file}: includes ${target} from a folder with no floor")
        elseif(NOT top STREQUAL own_top)
            if(NOT floor LESS own_floor)
                list(APPEND problems "${file}: ${own_top}/ includes ${target}, which is not on a lower floor")
            endif()
        elseif(NOT feature STREQUAL own_feature)
            floor_of(gui_floors "${own_feature}" own_sub)
            floor_of(gui_floors "${feature}" sub)
            if(own_sub STREQUAL "" OR sub STREQUAL "")
                list(APPEND problems "${file}: includes ${target}; window folders need a floor in cmake/check_layers.cmake")
            elseif(NOT sub LESS own_sub)
                list(APPEND problems "${file}: gui/${own_feature}/ includes ${target}, which is not on a lower floor")
            endif()
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Includes that point up a layer or sideways:\n  ${text}")
endif()
