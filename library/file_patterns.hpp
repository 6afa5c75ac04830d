#pragma once
// The library's file operations of its own: names matched by a wildcard pattern, ignoring case
// as the library's names are; files renamed keeping their extension, deleted by pattern, and
// copied. Nothing goes through a shell. A failure of the folder or a file throws TrapError.
#include <string>
#include <string_view>
#include <vector>

// "*" any run of characters, "?" exactly one; letters match in either case.
bool name_matches(std::string_view pattern, std::string_view name);

// The names in `folder` (a path ending in "/", or "" for the current folder) that match
// `pattern`, in the order the folder lists them. False, with `problem` saying why, when the
// folder cannot be listed.
bool list_matching(const std::string& folder, std::string_view pattern, std::vector<std::string>& names,
                   std::string& problem);

// What a rename or a delete did, and the names it left alone with the reason.
struct FileOperationResult {
    int done = 0;
    std::vector<std::string> problems;
};

// Renames every `from_stem`.EXT in `folder` (the stem matched ignoring case) to `to_stem`.EXT.
// A file is never renamed over one that is there already: that one is reported and both stay.
FileOperationResult rename_stem(const std::string& folder, const std::string& from_stem, const std::string& to_stem);
// Deletes the files in `folder` that match `pattern`; folders are left alone.
FileOperationResult delete_matching(const std::string& folder, std::string_view pattern);
// Deletes one file; false when there was none.
bool delete_file(const std::string& path);
// Copies a file's bytes to `to`, replacing it atomically.
void copy_file(const std::string& from, const std::string& to);
// A name typed for a file in the library folder: refuses one that would lead elsewhere.
void check_plain_name(const std::string& name);
