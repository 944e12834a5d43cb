# The page as one self-contained HTML file: the style sheet and the page's scripts inlined, and the
# core (its .wasm embedded) and the worker carried as text, from which the page starts them.
#   cmake -DSOURCE_DIR=web -DCORE=tolvik-core-single.js -DOUTPUT=tolvik-builder.html -P single_file.cmake

# Script text inside <script>: the HTML parser ends the element at the first "</script", and
# "<!--" starts an escaped state. Both mean the same to JavaScript with a backslash put in.
function(script_text out file)
  file(READ "${file}" text)
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(REPLACE "<!--" "<\\!--" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The page's modules as one script: each module's own imports dropped, its exports made plain
# declarations. The modules import only one another, on lines of their own at the top, and their
# top-level names differ, as they share one scope here.
set(bundle "")
foreach(module storage.js zip.js page.js)
  script_text(text "${SOURCE_DIR}/${module}")
  string(REGEX REPLACE "(^|\n)import [^\n]*\n" "\\1" text "${text}")
  string(REGEX REPLACE "(^|\n)export " "\\1" text "${text}")
  string(APPEND bundle "// ${module}\n${text}\n")
endforeach()

file(READ "${SOURCE_DIR}/index.html" html)
file(READ "${SOURCE_DIR}/page.css" css)
script_text(core "${CORE}")
script_text(worker "${SOURCE_DIR}/worker.js")

set(stylesheet "<link rel=\"stylesheet\" href=\"page.css\">")
set(page_script "<script type=\"module\" src=\"page.js\"></script>")
foreach(marker stylesheet page_script)
  string(FIND "${html}" "${${marker}}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html has no ${${marker}}")
  endif()
endforeach()
string(REPLACE "${stylesheet}" "<style>\n${css}</style>" html "${html}")
string(REPLACE "${page_script}"
       "<script type=\"text/plain\" id=\"core-source\">${core}</script>\n<script type=\"text/plain\" id=\"worker-source\">${worker}</script>\n<script type=\"module\">\n${bundle}</script>"
       html "${html}")
file(WRITE "${OUTPUT}" "${html}")
