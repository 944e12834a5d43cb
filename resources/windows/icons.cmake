# Makes the Windows icon files from the SVGs at build time: ICON (the resource id), SIZES (pixel
# sizes, ','-separated), SOURCE_DIR (the SVGs), OUTPUT_DIR.
set(pngs)
string(REPLACE "," ";" sizes "${SIZES}")
foreach(size IN LISTS sizes)
  set(png ${OUTPUT_DIR}/${ICON}-${size}.png)
  execute_process(COMMAND rsvg-convert -w ${size} -h ${size} -o ${png} ${SOURCE_DIR}/${ICON}.svg
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "rsvg-convert could not draw ${ICON}.svg at ${size} pixels")
  endif()
  list(APPEND pngs ${png})
endforeach()
execute_process(COMMAND icotool -c -o ${OUTPUT_DIR}/${ICON}.ico ${pngs} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "icotool could not make ${ICON}.ico")
endif()
