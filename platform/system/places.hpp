#pragma once
// Where the program keeps its files, in the folders the desktop's XDG variables name: the
// settings (tunedek.cfg, tunedek.msg, tunedek.fnt) in $XDG_CONFIG_HOME/tunedek/, the library in
// $XDG_DATA_HOME/tunedek/ unless TUNEDEK names another folder. Each folder ends in "/".
#include <string>

// The settings folder: $XDG_CONFIG_HOME/tunedek/, else ~/.config/tunedek/.
std::string settings_folder();
// The library folder: $TUNEDEK, else $XDG_DATA_HOME/tunedek/, else ~/.local/share/tunedek/.
std::string library_folder();

// The same from the variables' values (null or "" when unset). A relative XDG value is ignored,
// as XDG requires; with no home either, the folder is "" (the current one).
std::string settings_folder_from(const char* xdg_config_home, const char* home);
std::string library_folder_from(const char* tunedek, const char* xdg_data_home, const char* home);

// Makes `folder` and its parents when missing (mode 0700 for what it makes: a library holds a
// person's own titles); false when it cannot. "" is the current folder and always there.
bool make_folder(const std::string& folder);
