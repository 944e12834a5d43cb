# Fails unless the desktop entry names exactly one of the desktop menus' main categories, so a
# menu lists the program once.
#   cmake -DDESKTOP=path -DEXPECTED=Game -P desktop_categories.cmake
cmake_minimum_required(VERSION 3.25)
set(main_categories AudioVideo Audio Video Development Education Game Graphics Network Office Science
                    Settings System Utility)
file(READ "${DESKTOP}" entry)
if(NOT entry MATCHES "\nCategories=([^\n]*)")
  message(FATAL_ERROR "${DESKTOP} names no categories")
endif()
# The value's ';' separators make it a list as it is.
set(categories "${CMAKE_MATCH_1}")
set(found "")
foreach(category IN LISTS categories)
  if(category IN_LIST main_categories)
    list(APPEND found "${category}")
  endif()
endforeach()
if(NOT found STREQUAL EXPECTED)
  message(FATAL_ERROR "${DESKTOP}: main categories [${found}], expected [${EXPECTED}]")
endif()
