#pragma once
// The track-title list (mode 2, "CD Info"): number, PlayList use, time column, lyric mark
// and title of each track, scrolled so that the current track stands in the middle.
#include <cstdint>
#include <string>

struct App;
struct ViewState;

constexpr int16_t TRACK_TITLE_COLUMN = 15;
constexpr size_t TRACK_TITLE_WIDTH = 64;

void draw_track_list(App& app, ViewState& views);
// The first track shown when the list is drawn now.
int16_t track_list_first_line(const App& app);
// The first line that puts `track` in the middle of the work area, within the list.
int16_t track_list_first_line_for(const App& app, int16_t track);
// Tracks beyond what the table of contents or the title table hold are not listed.
int16_t listed_tracks(const App& app);
// The rows of the list from `first_line`, blank below its end, and the scroll arrows.
void draw_track_rows(App& app, int16_t first_line);
// One track's line (columns 1 to 78) at `row`; the title editor redraws lines with it.
void draw_track_line(App& app, int16_t track, int16_t row);
// The time column (six characters) of a track in the current time display.
std::string track_time_text(const App& app, int16_t track);
