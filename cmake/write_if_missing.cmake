# cmake -DFILE=PATH -DTEXT=TEXT -P write_if_missing.cmake
# Writes TEXT into FILE unless FILE exists: a choice the user made stays.
if(NOT EXISTS "${FILE}")
  file(WRITE "${FILE}" "${TEXT}")
endif()
