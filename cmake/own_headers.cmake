# A target's include folder holds its own headers only: <build>/include/<target>/<folder>/x.h, each forwarding
# to the source. A library then offers its users its own folder and, through what it links, the folders of the
# layers below; an include of any other folder does not compile.
function(tuk_own_headers target folder)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${folder}
         ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(header ${headers})
        file(CONFIGURE OUTPUT ${root}/${folder}/${header}
             CONTENT "#pragma once\n#include \"${CMAKE_SOURCE_DIR}/${folder}/${header}\"\n")
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
