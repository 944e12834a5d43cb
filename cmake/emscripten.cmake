# WebAssembly with emscripten: the toolkit-free core, its tests and tolvik-cli run under node, and
# the page's module (web/) for the browser.
#
# The code catches bad_alloc, so exceptions are on. Programs run under node see the host's files
# (NODERAWFS) and compile their module synchronously: node 18 and later have a global fetch, which
# the asynchronous loader would take for a browser's and fail on a file path. A target that sets
# TOLVIK_BROWSER gets neither and sets its own options.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB)
set(node_program "$<NOT:$<BOOL:$<TARGET_PROPERTY:TOLVIK_BROWSER>>>")
add_link_options("$<${node_program}:-sNODERAWFS=1>" "$<${node_program}:-sWASM_ASYNC_COMPILATION=0>"
                 "$<${node_program}:-sEXIT_RUNTIME=1>")
define_property(TARGET PROPERTY TOLVIK_BROWSER BRIEF_DOCS "Linked for the browser, not for node")

# The tests and tolvik-cli run under node; the toolchain's own choice of emulator may carry flags a
# newer node refuses.
find_program(TOLVIK_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVIK_NODE} CACHE FILEPATH "Runs the programs built for node" FORCE)
