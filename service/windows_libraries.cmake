# The Windows server's libraries: static OpenSSL, leptonica and Tesseract
# from LUMISCRIBE_WINDOWS_DEPS (made by scripts/windows-deps), Debian's Boost
# headers for Beast and Asio, and the platform's own libraries; cpp-httplib,
# the single header of its Debian source, for the tests' client alone.
set(deps ${LUMISCRIBE_WINDOWS_DEPS})
file(GLOB tesseract_library ${deps}/lib/libtesseract*.a)
file(GLOB leptonica_library ${deps}/lib/libleptonica*.a)
foreach(found IN ITEMS tesseract_library leptonica_library)
  if(NOT ${found})
    message(FATAL_ERROR "${found} is missing from ${deps}: run scripts/windows-deps")
  endif()
endforeach()

add_library(ocr_server_libraries INTERFACE)
target_include_directories(ocr_server_libraries SYSTEM INTERFACE ${deps}/include)
# ZXing-cpp, the code reader, when scripts/windows-deps could build it; a
# server without it answers the qrcode endpoint that the service is not
# supported.
file(GLOB LUMISCRIBE_WINDOWS_ZXING ${deps}/lib/libZXing.a)
if(LUMISCRIBE_WINDOWS_ZXING)
  target_link_libraries(ocr_server_libraries INTERFACE ${LUMISCRIBE_WINDOWS_ZXING})
else()
  message(STATUS "no ZXing-cpp in ${deps}: the Windows server is built without the code reader")
endif()
# The POSIX reentrant time functions (gmtime_r), which MinGW's headers give
# under this name.
# Boost's headers through a folder that holds only them: all of /usr/include
# would put the host's C library before MinGW's.
set(boost_headers ${CMAKE_BINARY_DIR}/boost-headers)
if(NOT EXISTS /usr/include/boost/beast.hpp)
  message(FATAL_ERROR "no Boost headers in /usr/include/boost: run scripts/setup")
endif()
file(MAKE_DIRECTORY ${boost_headers})
file(CREATE_LINK /usr/include/boost ${boost_headers}/boost SYMBOLIC)
target_include_directories(ocr_server_libraries SYSTEM INTERFACE ${boost_headers})
target_compile_definitions(ocr_server_libraries INTERFACE
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
add_library(ocr_http_test_client INTERFACE)
target_compile_definitions(ocr_http_test_client INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
# gomp: the OpenMP run-time the engine's thread limits call (Tesseract itself
# is built without OpenMP here), linked statically like the rest.
target_link_libraries(ocr_server_libraries INTERFACE
  ${tesseract_library} ${leptonica_library} ${deps}/lib/libssl.a ${deps}/lib/libcrypto.a
  gomp ws2_32 mswsock crypt32 bcrypt advapi32 user32 ole32 shell32 windowscodecs uuid)
