#pragma once
// The catalog (mode 11): the library files of one type listed with the title each carries,
// built in the LyricStore, sorted by number, file name or title, scrolled, saved as
// CATALOG.TXT, and its top entry opened in the text editor.
#include <cstdint>
#include <string>
#include <string_view>

struct App;

constexpr const char* CATALOG_FILE = "CATALOG.TXT";
constexpr int16_t CATALOG_TYPES = 4;
// Where an entry's parts begin (from 1): the file name and the title.
constexpr int16_t CATALOG_NAME_COLUMN = 6, CATALOG_TITLE_COLUMN = 20;

// "CD*.CD", "CD*.T??", "CD*.ALB", "CD*.*".
std::string catalog_pattern(int16_t type);
// The six-character name of a type: "Discs ", "Lyrics", "Albums", "All   ".
std::string catalog_type_name(int16_t type);
// The title a library file carries on its first line: a lyrics file's header without "; "
// and "TITLE: ", an album's without "@ALBUM: ", a disc information file's as it is.
std::string catalog_title(std::string_view first_line);
// "007. " + the name padded to 14 characters + the title.
std::string catalog_entry(int number, std::string_view name, std::string_view title);

// Lists the files of the current type into the store, in the folder's order.
void scan_catalog(App& app);
// Insert: the next of the three sort orders, by a Shell sort of the entries.
void sort_catalog(App& app);
// "\" or "/": the next type, scanned when next drawn.
void next_catalog_type(App& app);
// Home, Up, Page Up, Down, Page Down, End move the top entry.
void catalog_key(App& app, int scan_code);
// W: "Save Catalog?", and Y writes CATALOG.TXT in the library folder.
void save_catalog(App& app);
// E: runs the text editor on the top entry's file, the terminal handed over while it runs.
// The caller draws the frame again.
void edit_catalog_entry(App& app);

// The store holds a catalog with an entry on the top row.
bool catalog_has_top_entry(const App& app);
// The top entry's file name as it is on disk, and its title.
std::string catalog_top_file(const App& app);
std::string catalog_top_title(const App& app);
