#pragma once
// Asking LRCLIB for the lyrics of a track that has none anywhere: the service's address, the
// question under way and what it found.
#include <cstdint>
#include <string>
#include <vector>

// What is sent: the track as the disc's titles name it (UTF-8) and its length in whole seconds.
struct LrclibQuery {
    std::string artist, title, album;
    int duration = 0;
};

struct LrclibLyrics {
    std::string text;  // UTF-8: LRC when synced, plain lines otherwise
    bool synced = false;
};

enum LrclibStage : uint8_t { LRCLIB_IDLE, LRCLIB_GET, LRCLIB_SEARCH };

struct LrclibState {
    // From the LOOKUP setting, TUNEDEK_LOOKUP and TUNEDEK_LRCLIB_URL at start-up.
    bool enabled = false;
    std::string url;

    // The question under way: which track of which disc, and what was asked.
    LrclibStage stage = LRCLIB_IDLE;
    uint64_t request = 0;
    LrclibQuery query;
    std::string idnum;
    int16_t track = 0;
    LrclibLyrics found;
    std::string failure;     // why no answer came
    bool no_answer = false;  // the service did not answer at all (no connection, no answer in time)
    bool given_up = false;   // so it is asked no more this run

    // Tracks asked for without being told to ("idnum track"), so each is tried once a run.
    std::vector<std::string> attempted;
};
