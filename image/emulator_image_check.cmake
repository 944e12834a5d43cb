# The one check of an emulator image file given to embed: used when configuring, so a wrong file
# stops the configure, and again when generating, in case the file changed since.
function(tolvik_check_emulator_image path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "TOLVIK_EMULATOR_IMAGE: ${path} is not a file")
  endif()
  file(SIZE "${path}" size)
  math(EXPR remainder "${size} % 4")
  if(NOT remainder EQUAL 0)
    message(FATAL_ERROR
      "TOLVIK_EMULATOR_IMAGE: ${path} is ${size} bytes long; an emulator image must be a multiple of 4 bytes")
  endif()
endfunction()
