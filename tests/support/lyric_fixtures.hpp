#pragma once
// A started player with a LyricStore and the lyric views' record, for the tests of the
// lyrics files and views. A pass runs the steps of the main loop that the lyric views take
// part in, in their order: the view, the track change with its lyrics load, the status update.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lyrics/lyric_store.hpp"
#include "support/view_fixtures.hpp"
#include "views/lyrics_view.hpp"

// Three tracks of two minutes (IDNUM 027000).
extern const char* const THREE_TRACK_DISC;
constexpr const char* THREE_TRACK_IDNUM = "027000";

struct LyricRig {
    ViewRig v;
    LyricStore store;
    LyricView view;
    double play_started = 0;  // the clock when play() started the drive

    explicit LyricRig(const std::string& disc = THREE_TRACK_DISC);
    App& app() { return v.app(); }
    PlayerState& player() { return v.player(); }
    ManualClock& clock() { return v.rig.clock; }
    // "CD" + idnum + ".Tnn" in the library.
    std::string write_lyrics(int track, const std::string& content);
    // Shows `mode`, as the display-mode change does it for the lyric views.
    void show(int16_t mode);
    // Plays `track` from its start and shows `mode`.
    void play(int track, int16_t mode);
    // Sets the clock so that the drive stands `frames` (and a half) into the play.
    void at_frame(int32_t frames);
    // A search to `frames` into the current track, which restarts the drive there.
    void seek(int32_t frames);
    // One pass: the view of the current mode (3 or 4), the lyrics load of a track change,
    // the status update, and the end-of-pass markers.
    void pass(int count = 1);
    std::string cells(int row, int column, int length) { return v.cells(row, column, length); }
    uint8_t attr(int row, int column) { return v.attr(row, column); }
    uint8_t ch(int row, int column) { return v.ch(row, column); }
};

// A lyric line with its time column: the time in 8 columns, a blank, the text.
std::string timed_line(int32_t time, const std::string& text);
// The lines, each ended by CR LF.
std::string lyric_file(const std::vector<std::string>& lines);
// A file's bytes; "" when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);
