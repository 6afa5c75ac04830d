#pragma once
// Small pieces the player tests share: a disc, the screen read back as cells, a PlayList.
#include <cstdint>
#include <initializer_list>
#include <string>

struct TextScreen;
struct PlayList;

// Twelve tracks of 3 to 5 minutes; the lead-out at 48:32:17 (the content of a .disc file).
extern const char* const TWELVE_TRACKS;

// `length` cells of a row of the visible page from `column`, as code-page-437 bytes.
std::string screen_cells(const TextScreen& screen, int row, int column, int length);
// Programmed play over `steps`, from step 1, the marker after the last step.
void use_playlist(PlayList& list, std::initializer_list<int16_t> steps);
