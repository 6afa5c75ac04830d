#pragma once
// The print command ("?"): the disc's track list, the current track's lyrics or the catalog,
// by the view shown, as plain lines ending in CR LF and a closing form feed, in UTF-8 like the
// library files, handed to the printer under the trap so that a printer not ready can be retried.
#include <string>
#include <vector>

struct App;

// The listings as lines of the program's code page.
std::vector<std::string> disc_info_listing(const App& app);
std::vector<std::string> lyrics_listing(const App& app);
std::vector<std::string> catalog_listing(App& app);
// What the printer gets: every line in UTF-8 and ended by CR LF, then a form feed.
std::string listing_bytes(const std::vector<std::string>& lines);

void print_command(App& app);
