# Writes a C++ source that holds the bytes of INPUT as a function returning them.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DFUNCTION=<name> -P EmbedResource.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# The bytes are handed on as a C string (gRPC takes the PEM roots so): a NUL byte would
# cut them short, and a trust bundle cut before its certificates trusts nothing.
string(FIND "${bytes}" "0x00," nul)
if(NOT nul EQUAL -1)
  math(EXPR offset "${nul} / 5")
  message(FATAL_ERROR "The trust bundle ${INPUT} holds a NUL byte at offset ${offset}: the "
                      "bundle is read as text up to its first NUL byte, so it would be cut "
                      "short there. Remove the NUL byte.")
endif()
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${INPUT}; do not edit.
#include <cstddef>
#include <string_view>

namespace ${NAMESPACE} {
namespace {
// unsigned char, so that every byte value from 0x00 to 0xff is a valid initialiser;
// char may be signed, and then 0x80 and above would be narrowing conversions.
constexpr unsigned char kBytes[${size} + 1] = {
  ${bytes}0};
}  // namespace

std::string_view ${FUNCTION}() {
  return std::string_view(reinterpret_cast<const char*>(kBytes), ${size});
}

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
