# brisklane_embed_text(TARGET HEADER name.h NAMESPACE ns FILES a.glsl b.glsl ...)
# Gives TARGET a header, made at build time in build/<preset>/generated, that
# holds each file's text as a std::string_view constant (see embed_text.cmake).
# An edit to any of the files makes the header again and rebuilds what
# includes it.
function(brisklane_embed_text target)
  cmake_parse_arguments(E "" "HEADER;NAMESPACE" "FILES" ${ARGN})
  set(out ${CMAKE_BINARY_DIR}/generated/${E_HEADER})
  set(script ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake)
  string(REPLACE ";" "|" files "${E_FILES}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNAMESPACE=${E_NAMESPACE} -DFILES=${files}
            -DROOT=${PROJECT_SOURCE_DIR} -P ${script}
    DEPENDS ${E_FILES} ${script}
    COMMENT "Embedding ${E_HEADER}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
