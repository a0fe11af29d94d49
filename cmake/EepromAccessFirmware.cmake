# Builds our EEPROM access firmware from firmware/ with sdcc into an Intel HEX file. sdcc writes
# records of up to 32 bytes in no particular order; objcopy rewrites them as records of 16 bytes
# in address order.
#   add_eeprom_access_firmware(<target> <hex file> [ALL] [DEFINES <-Dname[=value]>...])
# builds <hex file> under the custom target <target> and sets <target>_IHX, and the target's
# property IHX_FILE for other folders, to sdcc's own output;
# DEFINES go to every compilation, so that tests and benchmarks can build variants of the same
# sources.
find_program(SDCC sdcc REQUIRED)
find_program(OBJCOPY objcopy REQUIRED)

set(EEPROM_ACCESS_FIRMWARE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../firmware)
set(EEPROM_ACCESS_FIRMWARE_UNITS main endpoint0 eeprom_requests identify eeprom i2c)

function(add_eeprom_access_firmware target hex)
  cmake_parse_arguments(ARG "ALL" "" "DEFINES" ${ARGN})
  set(source_dir ${EEPROM_ACCESS_FIRMWARE_SOURCE_DIR})
  set(work_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(GLOB headers CONFIGURE_DEPENDS ${source_dir}/*.h)
  set(sdcc_flags -mmcs51 --model-small --std-c11 --Werror ${ARG_DEFINES})
  # Code from 0 in the program RAM; sdcc's external data in the FX2's 512 bytes at 0xE000, which
  # would otherwise overlay the code.
  set(link_flags --code-loc 0 --xram-loc 0xE000 --xram-size 0x200)

  set(rels)
  foreach(unit IN LISTS EEPROM_ACCESS_FIRMWARE_UNITS)
    set(rel ${work_dir}/${unit}.rel)
    add_custom_command(OUTPUT ${rel}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${work_dir}
                       COMMAND ${SDCC} ${sdcc_flags} -c ${source_dir}/${unit}.c -o ${rel}
                       DEPENDS ${source_dir}/${unit}.c ${headers}
                       VERBATIM)
    list(APPEND rels ${rel})
  endforeach()

  set(ihx ${work_dir}/${target}.ihx)
  get_filename_component(hex_dir ${hex} DIRECTORY)
  add_custom_command(OUTPUT ${ihx}
                     COMMAND ${SDCC} ${sdcc_flags} ${link_flags} -o ${ihx} ${rels}
                     DEPENDS ${rels}
                     VERBATIM)
  add_custom_command(OUTPUT ${hex}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${hex_dir}
                     COMMAND ${OBJCOPY} -I ihex -O ihex ${ihx} ${hex}
                     DEPENDS ${ihx}
                     VERBATIM)
  set(${target}_IHX ${ihx} PARENT_SCOPE)
  if(ARG_ALL)
    add_custom_target(${target} ALL DEPENDS ${hex})
  else()
    add_custom_target(${target} DEPENDS ${hex})
  endif()
  set_target_properties(${target} PROPERTIES IHX_FILE ${ihx})
endfunction()
