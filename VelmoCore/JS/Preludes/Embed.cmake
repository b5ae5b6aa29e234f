# Writes OUTPUT, a C++ source that defines the prelude text `velmo::Preludes::<NAME>` declared in
# HEADER as the bytes of INPUT, unchanged. The text becomes an array of character escapes rather
# than a string literal, so that no sequence in the script can end the literal and no line of the
# source grows with the script's lines.
#   cmake -DINPUT=<file.js> -DOUTPUT=<file.cpp> -DHEADER=<JS/...h> -DNAME=<identifier> -P Embed.cmake

foreach(argument INPUT OUTPUT HEADER NAME)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "Embed.cmake needs -D${argument}=...")
  endif()
endforeach()

file(READ ${INPUT} bytes HEX)
if(bytes STREQUAL "")
  message(FATAL_ERROR "${INPUT} is empty")
endif()
# Only the file's name goes into the source, so that the object does not depend on where the
# checkout lies and the compiler cache serves every clone.
cmake_path(GET INPUT FILENAME script)
string(REGEX REPLACE "(..)" "'\\\\x\\1'," characters "${bytes}")
# Sixteen characters to a line (CMake's expressions have no counted repetition).
string(REPEAT "'....'," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" characters "${characters}")

file(WRITE ${OUTPUT}
     "// Made by the build from JS/Preludes/${script}; edit that file instead.\n"
     "#include \"${HEADER}\"\n"
     "\n"
     "namespace velmo {\n"
     "\n"
     "namespace Preludes {\n"
     "\n"
     "namespace {\n"
     "\n"
     "constexpr char ${NAME}Bytes[] = {\n"
     "${characters}\n"
     "};\n"
     "\n"
     "} // namespace\n"
     "\n"
     "const std::string_view ${NAME}{${NAME}Bytes, sizeof ${NAME}Bytes};\n"
     "\n"
     "} // namespace Preludes\n"
     "\n"
     "} // namespace velmo\n")
