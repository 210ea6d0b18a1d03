# The assembler statements that open and close a read-only data section for
# data pulled in with .incbin, in the object format at hand, written as they
# stand inside a C++ string literal. COFF's assembler has no section stack:
# there the data ends back in .text, where the compiler stands before its
# first function.
function(velmo_readonly_section name begin_var end_var)
  if(WIN32)
    set(${begin_var} [[.section .rdata, \"dr\"]] PARENT_SCOPE)
    set(${end_var} ".text" PARENT_SCOPE)
  else()
    set(${begin_var} ".pushsection .rodata.${name}, \\\"a\\\", @progbits" PARENT_SCOPE)
    set(${end_var} ".popsection" PARENT_SCOPE)
  endif()
endfunction()
