# The text of decoders.reg, the REGEDIT4 file that lists the shipped decoder
# plug-ins under the monitor's ParsingDLL key. Included by the build (paths
# in the build tree) and by the install step (paths under the install prefix).

# zephrane_decoders_reg_text(OUT name path [name path ...]): the file's text
# for the plug-ins given, in the order given.
function(zephrane_decoders_reg_text out)
  set(key "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX\\ParsingDLL")
  set(text "REGEDIT4\n\n[${key}]\n")
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  set(i 0)
  while(i LESS count)
    list(GET pairs ${i} name)
    math(EXPR j "${i} + 1")
    list(GET pairs ${j} path)
    string(APPEND text "\n[${key}\\${name}]\n\"Path\"=\"${path}\"\n")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
