#pragma once
// The commands that look after the current disc's library files: renaming hand-typed files to
// the disc's names, pulling a song out of an album file, making an album, importing and
// exporting a lyrics file, and deleting files. Each explains itself in the work area and asks
// before it changes anything; the file work is the library's own (no shell), under the trap.
#include <string>
#include <vector>

struct App;

void rename_named_files(App& app);        // "!": {NAME}.* to CD{idnum}.*
void rename_placeholder_files(App& app);  // "@": CD000000.* to CD{idnum}.*
// "#": the caller shows the lyrics view first.
void extract_album_lyrics(App& app);
void make_album(App& app);            // "$"
void import_lyrics(App& app);         // "&"
void export_lyrics(App& app);         // "*"
void delete_lyrics(App& app);         // Delete in the lyrics and karaoke views
void delete_disc_files(App& app);     // Delete in the track-title view
void delete_catalog_entry(App& app);  // Delete in the catalog: the top entry's file or disc

// True, after telling so, when no disc is identified: the command has no file names to use.
bool refused_without_disc(App& app, const std::string& title);
// Lists what a command left alone and why, then waits for a key; nothing when all went well.
void show_file_problems(App& app, const std::string& title, const std::vector<std::string>& problems);
