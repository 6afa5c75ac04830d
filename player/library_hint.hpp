#pragma once
// A library an older version kept in the folder the player is started in stays where it is:
// nothing is moved or deleted. Its owner is told once, on row 1, how to go on using it.
#include <string>

struct App;

constexpr const char* LIBRARY_HERE_HINT = "This folder's library is not used: start with TUNEDEK=. for it";
// Where the folders already told about are kept, in the settings folder.
constexpr const char* HINTS_GIVEN_FILE = "hints-given.txt";

// The folder holds the library's files: information, lyrics or album files, or tunedek.cfg.
bool folder_holds_library(const std::string& folder);
// Shows the hint when TUNEDEK is unset, the current folder holds a library that is not the one
// in use, and this folder has not been told about before.
void hint_library_in_current_folder(App& app);
