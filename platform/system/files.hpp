#pragma once
// Whole-file reading and writing as the library does it: lines end in CR LF when written and
// in CR LF or LF when read; every write replaces the file atomically, so a failed write
// leaves the old file as it was. Failures throw TrapError.
#include <string>
#include <vector>

std::vector<std::string> read_text_lines(const std::string& path);
// Writes each line followed by CR LF to a temporary file beside `path`, then renames it over `path`.
void write_text_lines(const std::string& path, const std::vector<std::string>& lines);
void write_file_atomic(const std::string& path, const std::string& bytes);
// The path of `name` in `directory` (which may be "" or end in "/"), matched
// case-insensitively when the exact name is missing; the exact path when nothing matches.
std::string find_file(const std::string& directory, const std::string& name);
