# site.cmake -- puts the site folder together: every file but index.html under a name that holds a
# hash of its content, index.html naming those (its own script inside it), and a brotli and a gzip
# copy beside each file; beside the folder, SITE.headers says what a server must send with it.
# Run as: cmake -DSITE=folder -DMODULES_DIR=folder "-DMODULES=glyphwr;glyphtry;homefolder"
#               "-DPAGE_FILES=index.html;page.js;..." -DBROTLI=brotli -DGZIP=gzip -DSTAMP=file -P site.cmake
# MODULES are the page's WebAssembly modules, NAME.js and NAME.wasm each, in MODULES_DIR; PAGE_FILES
# are full paths. index.html names every other file by its plain name in double quotes, and a
# module's script names its WebAssembly so too.
# SPDX-License-Identifier: MIT

cmake_policy(SET CMP0054 NEW)  # "script" in if() is the word, whatever a variable of that name holds

foreach(variable SITE MODULES_DIR MODULES PAGE_FILES BROTLI GZIP STAMP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "site.cmake needs -D${variable}=...")
  endif()
endforeach()

set(work ${SITE}.new)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
set(renames)  # pairs: plain name, hashed name

# The name `name` with the first 12 hex digits of `hash` before its extension: page.js becomes
# page.0123456789ab.js. The server knows such a name by that shape and lets browsers keep it.
function(hashed_name name hash out)
  string(SUBSTRING ${hash} 0 12 hash)
  string(REGEX REPLACE "^(.*)(\\.[^.]+)$" "\\1.${hash}\\2" hashed ${name})
  set(${out} ${hashed} PARENT_SCOPE)
endfunction()

# Writes text `content` under its hashed name; notes the pair.
function(put_hashed name content)
  string(SHA256 hash "${content}")
  hashed_name(${name} ${hash} hashed)
  file(WRITE ${work}/${hashed} "${content}")
  set(renames ${renames} ${name} ${hashed} PARENT_SCOPE)
endfunction()

# The same for a binary file, copied as it stands.
function(copy_hashed name from)
  file(SHA256 ${from} hash)
  hashed_name(${name} ${hash} hashed)
  file(COPY_FILE ${from} ${work}/${hashed})
  set(renames ${renames} ${name} ${hashed} PARENT_SCOPE)
endfunction()

# Each module: its WebAssembly first, then its script with the WebAssembly's new name.
foreach(module ${MODULES})
  copy_hashed(${module}.wasm ${MODULES_DIR}/${module}.wasm)
  list(GET renames -1 wasm)
  file(READ ${MODULES_DIR}/${module}.js script)
  string(FIND "${script}" "\"${module}.wasm\"" at)
  if(at LESS 0)
    message(FATAL_ERROR "${module}.js does not name ${module}.wasm as this build expects")
  endif()
  string(REPLACE "\"${module}.wasm\"" "\"${wasm}\"" script "${script}")
  put_hashed(${module}.js "${script}")
endforeach()

# The SHA-256 of `text`, in base64, as a Content-Security-Policy names a script by its hash.
function(base64_sha256 text out)
  string(SHA256 hex "${text}")
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(encoded "")
  set(bits 0)
  set(held 0)
  foreach(i RANGE 0 63)
    string(SUBSTRING ${hex} ${i} 1 digit)
    math(EXPR held "(${held} << 4) | 0x${digit}")
    math(EXPR bits "${bits} + 4")
    if(bits GREATER_EQUAL 6)
      math(EXPR bits "${bits} - 6")
      math(EXPR index "(${held} >> ${bits}) & 63")
      string(SUBSTRING ${alphabet} ${index} 1 char)
      string(APPEND encoded ${char})
      math(EXPR held "${held} & ((1 << ${bits}) - 1)")
    endif()
  endforeach()
  # 256 bits leave 4: the last character carries them, zero-padded, and one "=" ends it.
  math(EXPR index "(${held} << 2) & 63")
  string(SUBSTRING ${alphabet} ${index} 1 char)
  set(${out} "${encoded}${char}=" PARENT_SCOPE)
endfunction()

set(index_html)
set(script_hashes)
foreach(file ${PAGE_FILES})
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "index.html")
    set(index_html ${file})
  endif()
endforeach()
if(NOT index_html)
  message(FATAL_ERROR "PAGE_FILES has no index.html")
endif()
file(READ ${index_html} html)

# The page's own files; a pointer to a source map that is not shipped is dropped. A style sheet or
# script that index.html names with data-inline goes into the page itself,
#   <link rel="stylesheet" href="NAME" data-inline>  as  <style>...</style>
#   <script src="NAME" data-inline></script>           as  <script>...</script>
# so what the page needs before its buttons work comes with it, not a round trip later.
foreach(file ${PAGE_FILES})
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "index.html")
    continue()
  endif()
  file(READ ${file} content)
  string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*\n?$" "\n" content "${content}")
  string(REGEX REPLACE "\n/\\*# sourceMappingURL=[^\n]*\\*/\n?$" "\n" content "${content}")
  set(inlined FALSE)
  foreach(form "<link rel=\"stylesheet\" href=\"${name}\" data-inline>|style"
               "<script src=\"${name}\" data-inline></script>|script")
    string(REGEX MATCH "^(.*)\\|([a-z]+)$" parts "${form}")
    set(tag "${CMAKE_MATCH_1}")
    set(element "${CMAKE_MATCH_2}")
    string(FIND "${html}" "${tag}" at)
    if(at LESS 0)
      continue()
    endif()
    string(TOLOWER "${content}" lower)
    string(FIND "${lower}" "</${element}" closes)
    if(closes GREATER_EQUAL 0)
      message(FATAL_ERROR "${name} holds </${element}, so it cannot go inside index.html")
    endif()
    string(REPLACE "${tag}" "<${element}>\n${content}</${element}>" html "${html}")
    if(element STREQUAL "script")
      base64_sha256("\n${content}" digest)
      list(APPEND script_hashes "'sha256-${digest}'")
    endif()
    set(inlined TRUE)
  endforeach()
  if(NOT inlined)
    put_hashed(${name} "${content}")
  endif()
endforeach()

list(LENGTH renames count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET renames ${i} name)
  list(GET renames ${j} hashed)
  string(FIND "${html}" "\"${name}\"" at)
  if(at LESS 0)
    message(FATAL_ERROR "index.html does not name \"${name}\", so the page would never load it")
  endif()
  string(REPLACE "\"${name}\"" "\"${hashed}\"" html "${html}")
endforeach()
file(WRITE ${work}/index.html "${html}")

# What a server of the site must send with index.html (tools/serve.mjs works the same out from the
# page): the policy that lets the page run its own code alone, the inline script by its hash.
list(JOIN script_hashes " " hashes)
string(CONCAT policy "default-src 'none'; script-src 'self' ${hashes} 'wasm-unsafe-eval'; "
       "style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'; "
       "base-uri 'none'; form-action 'none'; frame-ancestors 'none'")
file(WRITE ${SITE}.headers
     "# The headers a server of the site folder beside this file sends (web/site.cmake wrote it).\n"
     "# With index.html:\n"
     "Content-Security-Policy: ${policy}\n"
     "# With every answer:\n"
     "X-Content-Type-Options: nosniff\n")

# A compressed copy of each file beside it, kept only where it is smaller.
file(GLOB files RELATIVE ${work} ${work}/*)
foreach(name ${files})
  execute_process(COMMAND ${BROTLI} --quality=11 --force --no-copy-stat
                          --output=${work}/${name}.br ${work}/${name}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${BROTLI} could not compress ${name}")
  endif()
  # brotli makes its file readable by its owner alone; a server run as another user reads it too.
  file(CHMOD ${work}/${name}.br PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND ${GZIP} -9 --no-name --stdout ${work}/${name}
                  OUTPUT_FILE ${work}/${name}.gz RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${GZIP} could not compress ${name}")
  endif()
  file(SIZE ${work}/${name} size)
  foreach(suffix br gz)
    file(SIZE ${work}/${name}.${suffix} packed)
    if(NOT packed LESS size)
      file(REMOVE ${work}/${name}.${suffix})
    endif()
  endforeach()
endforeach()

# The new site replaces the old whole, so no file of an earlier build stays behind.
file(REMOVE_RECURSE ${SITE})
file(RENAME ${work} ${SITE})
file(TOUCH ${STAMP})
