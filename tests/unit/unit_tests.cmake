# The unit tests' sources, named once for the Linux build and the Windows
# cross build. The converter's tests link archive/ alone; the platform's
# link its shared code.
set(PORTEMINA_CONVERTER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/entry_name_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzss_decode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_pieces_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/piece_writer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_expansion_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_test.cpp
)
set(PORTEMINA_PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/dialog_filter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/directory_rule_test.cpp
)
# Linux only: the decoder against the plain decoder on inputs of megabytes,
# archives cut short while they are read, and the reader of Wine's registry,
# which Windows does not use.
set(PORTEMINA_CONVERTER_TESTS_LINUX
  ${CMAKE_CURRENT_LIST_DIR}/interrupted_pieces_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzss_differential_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shrinking_archive_test.cpp
)
set(PORTEMINA_PLATFORM_TESTS_LINUX ${CMAKE_CURRENT_LIST_DIR}/wine_registry_test.cpp)
