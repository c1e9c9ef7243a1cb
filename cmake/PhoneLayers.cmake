# phone_check_layers(): writes layers/targets.txt in the build folder, one line
# per target the project's folders make, "NAME FOLDER" (the folder relative to
# the top: a library's own folder, any other target's the folder whose
# CMakeLists.txt makes it), for scripts/check-layers-built.sh. That script judges every
# target's resolved links (cmake --graphviz) against scripts/layers.txt: a
# target may link what its folder's row may include, bans included ("!Q" bans
# every Qt6:: library, "!QtNetwork" Qt6::Network, "!sqlite3.h" sqlite3 however
# it is named). Targets of the top folder (wrappers of outside libraries) are
# judged as outside libraries.

function(_phone_layer_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    set(lines "")
    foreach(t ${targets})
        get_target_property(folder ${t} PHONE_FOLDER)
        if(folder)
            file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
        else()
            set(folder "${rel}")
        endif()
        if(NOT folder STREQUAL "")
            string(APPEND lines "${t} ${folder}\n")
        endif()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        _phone_layer_targets(${child} child_lines)
        string(APPEND lines "${child_lines}")
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(phone_check_layers)
    _phone_layer_targets(${CMAKE_SOURCE_DIR} lines)
    file(WRITE ${CMAKE_BINARY_DIR}/layers/targets.txt "${lines}")
endfunction()
