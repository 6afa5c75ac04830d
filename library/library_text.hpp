#pragma once
// How the library's own files (information, lyrics and album files) are read and written: UTF-8
// out, so that any editor shows them; UTF-8 or code page 437 in, so that old files still load.
#include <string>
#include <vector>

// A library file's lines as UTF-8. Throws TrapError.
std::vector<std::string> read_library_text(const std::string& path);
// Replaces `path` with `lines`, in UTF-8. Throws TrapError.
void write_library_text(const std::string& path, const std::vector<std::string>& lines);
