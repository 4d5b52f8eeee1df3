# What the runner's users get (scripts/package.sh installs it into the
# package): the runner, the two host libraries and every object's module,
#   bin/mxhost   lib/libmaxapi.so lib/libmaxaudio.so   externals/CLASS.so
# found relative to each other, so the folder runs wherever it is unpacked:
# the programs and modules look for the host libraries through an $ORIGIN
# run path, and mxhost looks for modules in externals/ beside bin/. The build
# folder's own files keep their build run paths.
#   cmake --install BUILD --component runner --prefix DIR
if(WIN32 OR APPLE OR NOT MX_HOST)
  return()
endif()
set_target_properties(mxhost ${MX_OBJECT_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
set_target_properties(maxaudio PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS mxhost RUNTIME DESTINATION bin COMPONENT runner)
install(TARGETS maxapi maxaudio LIBRARY DESTINATION lib COMPONENT runner)
install(TARGETS ${MX_OBJECT_TARGETS} LIBRARY DESTINATION externals COMPONENT runner)
