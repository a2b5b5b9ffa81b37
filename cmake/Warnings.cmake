# Warnings for our own code; outside headers come in as SYSTEM includes.
function(dvdstudio_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(DVDSTUDIO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
