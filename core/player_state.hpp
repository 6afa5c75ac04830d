#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "cdrom/disc.hpp"
#include "core/version.hpp"

enum DisplayMode : int16_t {
    MODE_HELP = 0,
    MODE_PLAYLIST = 1,
    MODE_CD_INFO = 2,
    MODE_LYRICS = 3,
    MODE_KARAOKE = 4,
    MODE_TRACK = 5,
    MODE_CD_TITLE = 6,
    MODE_FREQ_BARS = 7,
    MODE_SCOPE = 8,
    MODE_CONFIG = 9,
    MODE_ABOUT = 10,
    MODE_CATALOG = 11,
    MODE_UTILITY_HELP = 12,
    MODE_TIMER = 13,
    MODE_UNIT_SCAN = 14,
    MODE_FONT_EDITOR = 15,
    MODE_CALENDAR = 16,
    MODE_MIXER = 17,
};

enum RepeatMode : int16_t {
    REPEAT_NONE = 0,
    REPEAT_ONE = 1,
    REPEAT_STEP = 2,
    REPEAT_ALL = 3,
    REPEAT_DRIVE = 4,
    REPEAT_A = 5,
    REPEAT_AB = 6,
};

// What row 3 shows.
enum BarMode : int16_t { BAR_TICKER = 0, BAR_MODES = 1, BAR_TRANSPORT = 2, BAR_PROGRAM = 3, BAR_LEVEL = 4 };

constexpr const char* VERSION_TEXT = TUNEDEK_VERSION " - Dec 21/96";

struct PlayerState {
    int16_t drive = 0;
    int16_t first_drive = 0, last_drive = 0, drive_count = 0;
    std::string drive_letter = "A";
    CdPosition position;
    DiscToc toc;
    int16_t track_count = 0;
    int16_t current_track = 0;
    int16_t selected_track = 1;
    int16_t shown_track = -1;
    int32_t track_start = 0, track_end = 0, track_length = 0;
    int32_t track_offset = 0;
    int16_t play_active = 0;
    int16_t display_mode = MODE_PLAYLIST;
    int16_t shown_mode = -1;
    int16_t mode_before_help = MODE_PLAYLIST;
    int16_t full_screen = 0;
    int16_t alt_video = 0;
    bool redraw = true;
    int16_t time_display = 1;
    int16_t repeat_mode = REPEAT_NONE;
    int16_t intro_on = 0;
    int16_t volume = 99, mute_volume = 0, fade_direction = 0, fade_limit = 0;
    double fade_clock = 0;
    int32_t a_frame = 0, b_frame = 0, a_length = 0;
    int16_t a_lyric_line = 0;
    std::string entry;
    std::string key;
    std::string pending_key;  // the scan code of an extended key wait_key has handed out half of
    int16_t bar_mode = BAR_TICKER;
    std::string bar_codes;
    int16_t mouse_row = 0, mouse_column = 0, mouse_buttons = 0;
    std::array<int32_t, 2> loops_per_second{};  // count/50 truncated, and rounded
    // Redraw markers of the views (see clear_work_area).
    int16_t drawn_top = -1;
    // What the panel shows now, so it rewrites only what changed.
    std::string shown_clock;
    int16_t shown_state = -1;
    int16_t shown_bar = -1;
    int16_t shown_tick = 0;
    std::string shown_time_text;
    uint32_t shown_font = 0;  // the font load the panel's large fields were drawn in; 0 before any
    // The drive's own word in the disc title's place (see show_drive_note), and the restarts seen.
    std::string shown_drive_note;
    uint32_t seen_restarts = 0;
    double restart_note_until = 0;
    std::string data_path;
    int16_t sb_base = 0x220;
    bool mouse_present = false;
    bool quit = false;  // set by exit_player; main_loop returns
    int exit_code = 0;
};
