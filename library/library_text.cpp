#include "library/library_text.hpp"

#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "platform/system/files.hpp"

std::vector<std::string> read_library_text(const std::string& path) { return decode_text_lines(read_text_lines(path)); }

void write_library_text(const std::string& path, const std::vector<std::string>& lines) {
    write_text_lines(path, encode_text_lines(lines));
}
