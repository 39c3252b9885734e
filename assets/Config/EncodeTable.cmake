# cmake -P EncodeTable.cmake: protoc --encode of one table source into its binary asset.
# Variables: PROTOC, PROTO_DIR, MESSAGE (e.g. pbcfg.PropCfgList), INPUT, OUTPUT.
# A source that does not parse fails the build and leaves no asset behind.
execute_process(
  COMMAND ${PROTOC} -I ${PROTO_DIR} --encode=${MESSAGE} PbCfg.proto
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${OUTPUT}.tmp
  ERROR_VARIABLE error
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${INPUT}: cannot encode as ${MESSAGE}:\n${error}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
