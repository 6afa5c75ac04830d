#pragma once
// Whole-file reading and writing as the program does it. A read opens only a regular file, never
// blocks on the open (a named pipe, a device), and takes at most a limit fitting the file's kind;
// lines end in CR LF when written and in CR LF or LF when read. Every write replaces the file
// atomically, so a failed write leaves the old file as it was. Failures throw TrapError, whose
// text names the file and says what is wrong with it.
#include <cstddef>
#include <string>
#include <vector>

// What one read may take, by kind of file. Past it, the file is refused and nothing is read.
constexpr size_t LIBRARY_FILE_LIMIT = size_t{4} << 20;  // information, lyrics and album files
constexpr size_t SETUP_FILE_LIMIT = size_t{1} << 20;    // settings, messages, fonts, .disc files
constexpr size_t STATE_FILE_LIMIT = size_t{64} << 10;   // what the drive server keeps between runs

// A descriptor of `path` opened for reading, or -1 with `problem` saying why ("<path>: a named
// pipe, not a file"). The open never waits: on a pipe without a writer or a device it comes back
// at once and the file is refused.
int open_regular_file(const std::string& path, std::string& problem);
// The same, throwing TrapError when it cannot be opened.
int open_regular_file(const std::string& path);
// `problem` without the name of the file it begins with, for a caller that names the file its
// own way ("a named pipe, not a file").
std::string unnamed_problem(const std::string& path, const std::string& problem);
// The whole file, at most `limit` bytes; false with `problem` (naming the file) otherwise.
bool read_file_bytes(const std::string& path, size_t limit, std::string& bytes, std::string& problem);
// The same, throwing TrapError on a fault.
std::string read_file_bytes(const std::string& path, size_t limit);
// Throws the TrapError of a system call on `path` (a file or a folder) that failed with `err`: the
// trap's number for it, and the file's name with the system's words.
[[noreturn]] void fail_on_file(const std::string& path, int err);
// The file's lines, without their CR LF or LF.
std::vector<std::string> read_text_lines(const std::string& path, size_t limit = LIBRARY_FILE_LIMIT);
std::vector<std::string> split_text_lines(const std::string& bytes);

// Writes each line followed by CR LF, replacing `path` atomically.
void write_text_lines(const std::string& path, const std::vector<std::string>& lines);
// Writes `bytes` to a new file of a unique name beside `path` (created exclusively, never through
// a link), syncs it and renames it over `path`: a link at `path` is replaced, never followed.
// Temporary files that an earlier save of `path` left behind (it was killed) are removed first.
// A full disk throws ERR_DISK_FULL, other write failures ERR_WRITE_REFUSED; the old file is kept.
void write_file_atomic(const std::string& path, const std::string& bytes);

// Something is there under that name, following links: a file, or a folder or a pipe in a file's
// place, which a read then refuses with a message saying so.
bool path_present(const std::string& path);
// What is there, following links: "a file", "a folder", "a named pipe", "a device", "a socket";
// "" when nothing is.
std::string file_kind_name(const std::string& path);

// The path of `name` in `directory` (which may be "" or end in "/"), matched
// case-insensitively when the exact name is missing; the exact path when nothing matches.
std::string find_file(const std::string& directory, const std::string& name);
