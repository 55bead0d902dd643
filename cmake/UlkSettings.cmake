# One INTERFACE target carries the language standard, warnings and
# sanitizer flags; every target of the project opts in by linking it.
add_library(ulk_settings INTERFACE)
target_compile_features(ulk_settings INTERFACE cxx_std_20)
target_compile_options(ulk_settings INTERFACE -Wall -Wextra)
if(ULK_WERROR)
  target_compile_options(ulk_settings INTERFACE -Werror)
endif()
target_compile_definitions(ulk_settings INTERFACE
  QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

if(ULK_SANITIZE)
  target_compile_options(ulk_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(ulk_settings INTERFACE -fsanitize=address,undefined)
endif()

if(ULK_FUZZ)
  # Everything a fuzzer links is instrumented for coverage.
  target_compile_options(ulk_settings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(ulk_settings INTERFACE -fsanitize=address,undefined)
endif()

# Adds a libFuzzer target; only built in the fuzz configuration (clang).
function(ulk_add_fuzzer name)
  if(ULK_FUZZ)
    add_executable(${name} ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ulk_settings)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  endif()
endfunction()
