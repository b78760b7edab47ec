# The user guide as the packages install it: docs/user-guide.md rendered to HTML by
# packaging/make-guide.py (cmark), with the pictures it shows installed beside it in images/.
#   zu_install_user_guide(NAME <page.html> DESTINATION <folder> [COMPONENT <c>]
#                         [SECTION <heading> TITLE <title>])
# SECTION renders only that "## " section. Returns FALSE in ZU_USER_GUIDE_MADE when cmark or
# Python is missing (the caller decides what to install instead).

set(ZU_USER_GUIDE ${PROJECT_SOURCE_DIR}/docs/user-guide.md)
find_program(ZU_CMARK cmark)
find_program(ZU_PYTHON3 NAMES python3 python)

# The pictures the guide shows; a new picture in the guide reconfigures the tree.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${ZU_USER_GUIDE})
file(READ ${ZU_USER_GUIDE} zu_guide_text)
string(REGEX MATCHALL "\\(images/[A-Za-z0-9_.-]+\\.png\\)" zu_guide_links "${zu_guide_text}")
set(ZU_USER_GUIDE_IMAGES)
foreach(link IN LISTS zu_guide_links)
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" picture "${link}")
  list(APPEND ZU_USER_GUIDE_IMAGES ${PROJECT_SOURCE_DIR}/docs/${picture})
endforeach()
list(REMOVE_DUPLICATES ZU_USER_GUIDE_IMAGES)

function(zu_install_user_guide)
  cmake_parse_arguments(arg "" "NAME;DESTINATION;COMPONENT;SECTION;TITLE" "" ${ARGN})
  set(ZU_USER_GUIDE_MADE FALSE PARENT_SCOPE)
  if(NOT ZU_CMARK OR NOT ZU_PYTHON3)
    return()
  endif()
  set(options)
  if(arg_SECTION)
    set(options --section ${arg_SECTION} --title ${arg_TITLE})
  endif()
  set(component)
  if(arg_COMPONENT)
    set(component COMPONENT ${arg_COMPONENT})
  endif()
  set(page "${CMAKE_BINARY_DIR}/doc/${arg_NAME}")
  string(MAKE_C_IDENTIFIER "zu_guide_${arg_NAME}" target)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${ZU_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/make-guide.py ${options}
      ${ZU_USER_GUIDE} ${page}
    DEPENDS ${ZU_USER_GUIDE} ${PROJECT_SOURCE_DIR}/packaging/make-guide.py
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${arg_DESTINATION} ${component})
  set(ZU_USER_GUIDE_MADE TRUE PARENT_SCOPE)
endfunction()

# The pictures, once per folder.
function(zu_install_user_guide_images destination)
  install(FILES ${ZU_USER_GUIDE_IMAGES} DESTINATION ${destination}/images ${ARGN})
endfunction()
