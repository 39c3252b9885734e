# For the nested clang fuzz builds: the protobuf classes of every schema, generated into this
# build and compiled with the sanitizers (no coverage feedback inside generated code, which is
# trusted and big), as the static library fuzz_proto. Needs SW_ROOT and find_package(Protobuf).
file(GLOB schemas CONFIGURE_DEPENDS ${SW_ROOT}/proto/*.proto)
set(gen ${CMAKE_CURRENT_BINARY_DIR}/gen)
file(MAKE_DIRECTORY ${gen})
set(generated "")
foreach(schema IN LISTS schemas)
  get_filename_component(stem ${schema} NAME_WE)
  add_custom_command(
    OUTPUT ${gen}/${stem}.pb.cc ${gen}/${stem}.pb.h
    COMMAND protobuf::protoc --cpp_out=${gen} -I ${SW_ROOT}/proto ${schema}
    DEPENDS ${schema}
    VERBATIM)
  list(APPEND generated ${gen}/${stem}.pb.cc)
endforeach()
add_library(fuzz_proto STATIC ${generated})
target_include_directories(fuzz_proto SYSTEM PUBLIC ${gen})
target_link_libraries(fuzz_proto PUBLIC protobuf::libprotobuf)
target_compile_options(fuzz_proto PRIVATE -fsanitize=address,undefined -w)
