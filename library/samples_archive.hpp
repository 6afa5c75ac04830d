#pragma once
// The samples archive: "samples.zip" in the library folder, holding discs' library files by
// their plain names. ")" adds the current disc's files to it, "(" takes them out again into the
// library. Extraction writes nothing outside the library folder: an entry named with a folder,
// an absolute path or "..", a symbolic link, or a name that comes twice is refused and named.
#include <string>
#include <vector>

struct App;

constexpr const char* SAMPLES_ARCHIVE = "samples.zip";

struct ArchiveResult {
    int done = 0;
    std::vector<std::string> problems;  // what was left alone, and why
};

// Adds (or replaces) the files of `folder` matching `pattern`; the archive is replaced whole,
// so a failed write leaves the old one. Throws TrapError.
ArchiveResult add_to_archive(const std::string& archive, const std::string& folder, const std::string& pattern);
// Writes the entries matching `pattern` into `folder`, each file replaced atomically. An
// archive that is no zip file, is cut short or holds a damaged entry writes nothing and throws
// TrapError.
ArchiveResult extract_from_archive(const std::string& archive, const std::string& folder, const std::string& pattern);

// ")" (add) and "(" (extract): the question, the archive work, then the disc read again.
void samples_archive(App& app, bool add);
