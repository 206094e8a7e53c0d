# upload_add_uploader(<target> HOST <host> PORT <port> BUNDLE <pem file> [BUNDLE_DEPENDS <targets>])
# Builds the uploader executable for one service endpoint: the host, the port and the
# bytes of the trust bundle are compiled into it. The product is `uploader`; tests
# build a second one for their loopback service.
function(upload_add_uploader target)
  cmake_parse_arguments(U "" "HOST;PORT;BUNDLE;OUTPUT_NAME" "BUNDLE_DEPENDS" ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target}_trust_bundle.cpp)
  add_custom_command(
    OUTPUT ${gen}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${U_BUNDLE} -DOUTPUT=${gen}
            -DNAMESPACE=com::corvanta::upload::client -DFUNCTION=builtInTrustBundle
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResource.cmake
    DEPENDS ${U_BUNDLE} ${U_BUNDLE_DEPENDS} ${PROJECT_SOURCE_DIR}/cmake/EmbedResource.cmake
    COMMENT "Packing the trust bundle into ${target}")
  add_executable(${target}
    ${PROJECT_SOURCE_DIR}/upload/client/main.cpp
    ${gen})
  target_compile_definitions(${target} PRIVATE
    UPLOAD_SERVICE_HOST="${U_HOST}" UPLOAD_SERVICE_PORT=${U_PORT})
  target_link_libraries(${target} PRIVATE upload_client upload_warnings)
  if(U_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${U_OUTPUT_NAME})
  endif()
endfunction()
