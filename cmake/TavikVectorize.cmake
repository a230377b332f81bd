# tavik_vectorize_element_loops(<target>)
#
# Release builds run at -O2, where GCC vectorises a loop only when no
# remainder loop or overlap check is needed. The element loops over whole
# arrays (conversions, scaling, table products, accumulation) are
# vectorised wherever the compiler finds it pays. Without reassociation (no
# fast-math) and without FMA in the baseline instruction set, each element
# is computed as in the plain loop: results stay the same to the bit.
function(tavik_vectorize_element_loops target)
  target_compile_options(${target} PRIVATE -fvect-cost-model=dynamic)
endfunction()
