include(GNUInstallDirs)
# Installed headers keep their paths under one folder of the include directory.
set(KY_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kyProgress)

# Warnings for the project's own targets; third-party headers come in as SYSTEM.
function(ky_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
endfunction()
