# cmake -DINPUT=file -DOUTPUT=source.cpp -DSYMBOL=name -P EmbedFile.cmake
# Writes a C++ source that defines `extern const std::span<const unsigned char> SYMBOL` holding
# the bytes of INPUT, for a program that must carry a file with it.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
     "#include <span>\nnamespace {\nconst unsigned char data[] = {${bytes}};\n}\n"
     "extern const std::span<const unsigned char> ${SYMBOL}(data, sizeof data);\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
