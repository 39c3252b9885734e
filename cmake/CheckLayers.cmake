# Fails when a lower layer includes a higher one (run by the test "layers.IncludesPointDown"):
#   platform/                      nothing of the game logic, the server or the app
#   server/                        nothing of the client (it shares proto/, config/ and platform/)
#   net/ config/ player/ audio/    nothing of the screens (frontend/, ui/), the island or the app
# Usage: cmake -DSW_ROOT=<checkout> -P CheckLayers.cmake
set(rules
  "platform|net/|config/|frontend/|ui/|world/|audio/|player/|app/|server/"
  "server|net/|frontend/|ui/|world/|audio/|player/|app/"
  "net|frontend/|ui/|world/|app/"
  "config|net/|frontend/|ui/|world/|audio/|player/|app/"
  "player|frontend/|ui/|world/|app/"
  "audio|frontend/|ui/|world/|app/")
set(found "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  file(GLOB_RECURSE sources "${SW_ROOT}/${folder}/*.h" "${SW_ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      foreach(higher IN LISTS parts)
        if(line MATCHES "\"${higher}")
          file(RELATIVE_PATH shown "${SW_ROOT}" "${source}")
          string(APPEND found "  ${shown}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "A lower layer includes a higher one:\n${found}")
endif()
message(STATUS "Layers: every include points down")
