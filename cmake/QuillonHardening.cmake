# Compiler and linker hardening for every target of the project, in every build type: stack
# protector, stack clash protection, control-flow protection, format-string checks, FORTIFY
# (optimised builds without sanitizers only: it needs optimisation, and it hides calls from the
# sanitizers' interceptors), position-independent executables, full RELRO and immediate binding.
#
# A feature the caller's flags already choose (a distribution's build flags, -fno-stack-protector
# on the command line) is left as the caller set it, so nothing is given twice or contradicted.
#
# Sets QUILLON_HARDENING_COMPLETE when every feature the binary check (tests/hardening/) looks
# for is in force, so that check runs on builds that should pass it.
option(QUILLON_HARDENING "harden the compiled code (stack protector, FORTIFY, PIE, RELRO, BIND_NOW)" ON)
set(QUILLON_HARDENING_COMPLETE OFF)
if(NOT QUILLON_HARDENING)
  return()
endif()

include(CheckCCompilerFlag)
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

string(TOUPPER "${CMAKE_BUILD_TYPE}" quillon_build_type)
set(quillon_given_compile_flags
  "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS_${quillon_build_type}} ${CMAKE_CXX_FLAGS_${quillon_build_type}}")
set(quillon_given_link_flags
  "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_MODULE_LINKER_FLAGS}")

set(quillon_complete ON)

# quillon_harden_compile(REGEX FLAG...): the FLAGs for C and C++ unless the given flags match
# REGEX (the caller chose this feature) or the compiler does not take them (a warning counts).
function(quillon_harden_compile regex)
  if(quillon_given_compile_flags MATCHES "${regex}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "QUILLON_HAS ${ARGN}" var)
  list(JOIN ARGN " " CMAKE_REQUIRED_FLAGS)
  check_c_compiler_flag("" ${var}_C)
  check_cxx_compiler_flag("" ${var}_CXX)
  if(${var}_C AND ${var}_CXX)
    add_compile_options(${ARGN})
  else()
    message(STATUS "hardening: the compiler does not take ${ARGN}")
  endif()
endfunction()

quillon_harden_compile("(^| )-f(no-)?stack-protector" -fstack-protector-strong)
quillon_harden_compile("(^| )-f(no-)?stack-clash-protection" -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  quillon_harden_compile("(^| )-f(no-)?cf-protection" -fcf-protection)
endif()
quillon_harden_compile("format-security" -Wformat -Werror=format-security)

# FORTIFY: only where the code is optimised and no sanitizer intercepts the C library.
if(quillon_given_compile_flags MATCHES "(^| )-fsanitize=")
  set(quillon_complete OFF)
  message(STATUS "hardening: no FORTIFY under sanitizers")
elseif(quillon_given_compile_flags MATCHES "(^| )-[DU] ?_FORTIFY_SOURCE")
  # The caller's choice stands.
else()
  # The last -O of the flags decides (none: -O0).
  string(REGEX MATCHALL "(^| )-O[^ ]*" quillon_optimisation " ${quillon_given_compile_flags}")
  list(POP_BACK quillon_optimisation quillon_optimisation)
  string(STRIP "${quillon_optimisation}" quillon_optimisation)
  if(quillon_optimisation STREQUAL "" OR quillon_optimisation STREQUAL "-O0")
    set(quillon_complete OFF)
    message(STATUS "hardening: no FORTIFY in an unoptimised build")
  else()
    add_compile_definitions(_FORTIFY_SOURCE=2)
  endif()
endif()

# Position-independent executables (the linker's -pie with the objects' -fPIE).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES C CXX)

# Relocations read-only after start, every symbol bound at load.
if(NOT quillon_given_link_flags MATCHES "-z,relro|-z relro")
  add_link_options("LINKER:-z,relro")
endif()
if(NOT quillon_given_link_flags MATCHES "-z,now|-z now")
  add_link_options("LINKER:-z,now")
endif()

set(QUILLON_HARDENING_COMPLETE ${quillon_complete})
