# Fails when a folder includes one it may not (run by the test "layers.IncludesPointDown").
# Every source folder of the tree has a rule: the folders it may include besides itself. An
# include of any other folder of the tree fails, and so does a source folder without a rule, so
# a new folder must be placed in the house before it builds green. The rules themselves must
# form no circle, which is checked too.
#
#   platform/   the engine stand-in and its backends: nothing of ours above it
#   proto/      the schemas (generated headers are included without a folder)
#   config/     the tables                       player/  the local player's state
#   audio/      the sound manager                net/     transport, hub, services, storage
#   screens/    what every scene shows           frontend/ the scenes before the island
#   world/      the island's scene and entities (it announces; it knows no interface)
#   hud/        the in-room interface            app/     main, driver, bots, the island builder
#   server/     the local server: never the client
#   tools/      build-time generators            tests/ bench/ fuzz/  may include anything
# Usage: cmake -DSW_ROOT=<checkout> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
set(rules
  "platform|"
  "proto|"
  "config|platform"
  "player|platform|config"
  "audio|platform|config"
  "net|platform|player|config"
  "screens|platform|audio|config|net"
  "frontend|platform|screens|net|config|player|audio"
  "world|platform|screens|net|config|player|audio"
  "hud|platform|world|screens|net|config|player|audio"
  "server|platform|config"
  "tools|platform|config"
  "app|platform|hud|world|frontend|screens|net|config|player|audio|server"
  "tests|*"
  "bench|*"
  "fuzz|*")
# Folders that hold no C++ of their own.
set(unruled assets cmake docs scripts build)

set(found "")
set(folders "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  list(APPEND folders ${folder})
  set(allowed_${folder} ${parts})
endforeach()

# Every folder with sources has a rule.
file(GLOB entries RELATIVE "${SW_ROOT}" "${SW_ROOT}/*")
foreach(entry IN LISTS entries)
  if(NOT IS_DIRECTORY "${SW_ROOT}/${entry}" OR entry MATCHES "^\\." OR entry IN_LIST unruled
     OR entry MATCHES "^build")
    continue()
  endif()
  file(GLOB_RECURSE code "${SW_ROOT}/${entry}/*.h" "${SW_ROOT}/${entry}/*.cpp")
  if(code AND NOT entry IN_LIST folders)
    string(APPEND found "  ${entry}/ has no rule in cmake/CheckLayers.cmake\n")
  endif()
endforeach()

# Every include of a folder of the tree is allowed by the includer's rule.
foreach(folder IN LISTS folders)
  if(allowed_${folder} STREQUAL "*")
    continue()
  endif()
  file(GLOB_RECURSE sources "${SW_ROOT}/${folder}/*.h" "${SW_ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([A-Za-z_]+)/.*" "\\1" target "${line}")
      if(target STREQUAL folder OR target IN_LIST allowed_${folder} OR NOT target IN_LIST folders)
        continue()
      endif()
      file(RELATIVE_PATH shown "${SW_ROOT}" "${source}")
      string(APPEND found "  ${shown}: ${line}   (${folder}/ may not include ${target}/)\n")
    endforeach()
  endforeach()
endforeach()

# The rules point down: walking the allowed folders from any folder never comes back to it.
foreach(start IN LISTS folders)
  if(allowed_${start} STREQUAL "*")
    continue()
  endif()
  set(frontier ${allowed_${start}})
  set(seen "")
  while(frontier)
    list(POP_FRONT frontier next)
    if(next STREQUAL start)
      string(APPEND found "  the rules let ${start}/ reach itself through the folders it includes\n")
      break()
    endif()
    if(next IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${next})
    list(APPEND frontier ${allowed_${next}})
  endwhile()
endforeach()

if(found)
  message(FATAL_ERROR "The house's layers are broken:\n${found}")
endif()
message(STATUS "Layers: every include points down")
