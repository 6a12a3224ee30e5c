# Run as a script (cmake -P) by brisklane_embed_text: writes OUT, a header
# holding each of FILES (separated by "|") as a std::string_view in
# NAMESPACE, named after the file (shaders/solid.vert.glsl: solid_vert).
string(REPLACE "|" ";" files "${FILES}")
set(body "")
foreach(file ${files})
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "[.][^.]*$" "" name ${name})
  string(MAKE_C_IDENTIFIER ${name} name)
  file(READ ${file} text)
  if(text MATCHES "[)]text\"")
    message(FATAL_ERROR "${file} holds )text\" and cannot be embedded as it is")
  endif()
  file(RELATIVE_PATH rel ${ROOT} ${file})
  string(APPEND body "/// ${rel}\ninline constexpr std::string_view ${name} = R\"text(${text})text\";\n\n")
endforeach()
set(header "// Made by cmake/embed_text.cmake from the files it names: edit those.\n#pragma once\n\n")
string(APPEND header "#include <string_view>\n\nnamespace ${NAMESPACE} {\n\n${body}}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUT} "${header}")
