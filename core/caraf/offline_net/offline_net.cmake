# Binds Xerces-C to the refusing network stand-in of offline_net.cpp, when the installed Xerces-C imports
# exactly what the stand-in defines. Sets ORVELLA_XERCES_LIBRARIES to what a target that parses
# descriptions links: the stand-in (kept on the link line ahead of Xerces-C) and Xerces-C.
set(offline_net_functions
  curl_easy_cleanup curl_easy_getinfo curl_easy_init curl_easy_setopt curl_global_cleanup curl_global_init
  curl_multi_add_handle curl_multi_cleanup curl_multi_fdset curl_multi_info_read curl_multi_init
  curl_multi_perform curl_multi_remove_handle curl_multi_timeout curl_slist_append curl_slist_free_all)

set(ORVELLA_XERCES_LIBRARIES XercesC::XercesC)
file(REAL_PATH "${XercesC_LIBRARY}" xerces_file)
execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${xerces_file}" OUTPUT_VARIABLE xerces_headers ERROR_QUIET)
execute_process(COMMAND ${CMAKE_NM} -D --undefined-only "${xerces_file}" OUTPUT_VARIABLE xerces_imports ERROR_QUIET)
string(REGEX MATCH "NEEDED +(libcurl[^ \n]*\\.so\\.([0-9]+))" curl_needed "${xerces_headers}")
set(curl_soname "${CMAKE_MATCH_1}")
set(curl_major "${CMAKE_MATCH_2}")
string(REGEX MATCH "required from ${curl_soname}:\n[^\n]* ([A-Z0-9_]+)\n" curl_version "${xerces_headers}")
set(curl_version_node "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "curl_[a-z_]+" curl_imports "${xerces_imports}")
list(REMOVE_DUPLICATES curl_imports)
list(SORT curl_imports)

set(offline_net_usable FALSE)
if(curl_soname MATCHES "^lib(curl[^.]*)\\.so$|^lib(curl[^.]*)\\.so\\.[0-9]+$" AND curl_version_node)
  set(curl_name "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  set(offline_net_usable TRUE)
  foreach(function IN LISTS curl_imports)
    if(NOT function IN_LIST offline_net_functions)
      set(offline_net_usable FALSE)
    endif()
  endforeach()
endif()

if(NOT offline_net_usable)
  message(STATUS "Xerces-C keeps its own network library (it imports: ${curl_imports})")
  return()
endif()

set(offline_net_map "${CMAKE_CURRENT_BINARY_DIR}/offline_net.map")
list(JOIN curl_imports "; " offline_net_exports)
# Written only when its text changes: the map is a link dependency of the stand-in, and through it of every
# target that links Xerces-C, so a rewrite at every configure would relink them all.
file(CONFIGURE OUTPUT "${offline_net_map}"
  CONTENT "${curl_version_node} { global: ${offline_net_exports}; local: *; };\n" @ONLY)

add_library(offline_net SHARED "${CMAKE_CURRENT_LIST_DIR}/offline_net.cpp")
set_target_properties(offline_net PROPERTIES
  OUTPUT_NAME "${curl_name}" SOVERSION "${curl_major}" LINK_DEPENDS "${offline_net_map}"
  CXX_VISIBILITY_PRESET hidden UNITY_BUILD OFF)
target_link_options(offline_net PRIVATE "LINKER:--version-script=${offline_net_map}")

# A module never calls the stand-in itself, but must name it, ahead of Xerces-C.
set(ORVELLA_XERCES_LIBRARIES "$<LINK_LIBRARY:ORVELLA_KEEP,offline_net>" XercesC::XercesC)
message(STATUS "Xerces-C binds to the offline network stand-in ${curl_soname} (${curl_version_node})")
