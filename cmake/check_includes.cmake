cmake_minimum_required(VERSION 3.25)
# Run as a script (cmake -P) before a layer compiles: none of the files that
# LIST names (one a line, under ROOT) includes by a path with ".." in it.
# Such an include is looked for beside the including file first, where the
# layer's include folder cannot stop it from reaching a layer above; the
# layers are included by their paths from the tree's root instead.
# Touches STAMP when all is well.
file(STRINGS ${LIST} files)
set(problems "")
foreach(file ${files})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*/)?[.][.][/\">]")
  foreach(line ${includes})
    file(RELATIVE_PATH shown ${ROOT} ${file})
    string(STRIP "${line}" line)
    string(APPEND problems "  ${shown}: ${line}\n")
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "A relative include, which could reach past its layer: include by the path "
                      "from the tree's root (\"game/level/game_manager.h\") instead.\n${problems}")
endif()
file(TOUCH ${STAMP})
