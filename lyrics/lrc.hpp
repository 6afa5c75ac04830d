#pragma once
// LRC, the lyrics format most players read and write: line times "[mm:ss.xx]" before a line's
// text (several before a line sung more than once), an "[offset:+ms]" for the whole file, ID
// tags such as "[ti:...]", and the enhanced form's word times "<mm:ss.xx>" inside the text.
// LRC time 0 is the start of the track's INDEX 01, the start of its time in the store.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/embedded_lyrics.hpp"

struct LyricStore;

// Frames (1/75 s) of an LRC time, rounded to the nearest.
int32_t lrc_ms_to_frames(int64_t ms);
// "mm:ss.xx" of a time in frames, to the nearest hundredth.
std::string lrc_time_text(int32_t frames);

// Reads LRC (or plain lyrics, which is LRC without times) into the store, which is cleared
// first: one line per line time, in time order; a line without a time after timed ones is sung
// with the line before it. An empty timed line becomes "." (the line that clears the karaoke
// view). Bytes in UTF-8, UTF-16 with its mark, or the code page a lyric site wrote (detected,
// Latin-1 when unsure) are all read. Whatever cannot be
// taken is left out and said in the returned sentences, one for each kind of fault; nothing
// is ever thrown.
std::vector<std::string> read_lrc(std::string_view bytes, LyricStore& store);

// SYLT pieces as LRC text: each piece that starts a line becomes a line time, every piece a word
// time; pieces without any line feed among them are each a line.
std::string lrc_of_synced(const std::vector<SyncedText>& pieces);
// The store holds at least one timed line.
bool lyrics_timed(const LyricStore& store);

// What stands in an exported file's head, besides the ID tags the store kept.
struct LrcHeader {
    std::string title, artist, album;  // code page 437; "" leaves the tag out
    int32_t length = 0;                // frames; 0 leaves the tag out
};

// The store's lines 1 to the last with text as LRC, in UTF-8: the header's tags and the store's
// ID tags for what the header does not say, then each line with its time when it has one and its word times when it has
// them. Reading the result gives the same lines, times and word times again.
std::vector<std::string> write_lrc(const LyricStore& store, const LrcHeader& header);

// Line k's times as an LRC wrote them say more than its frames do (17.300 where the frame
// alone would give 17.31), so a lyrics file keeps them for a later export.
bool lrc_times_needed(const LyricStore& store, int k);

// The file name ends in ".lrc", in any case.
bool is_lrc_name(std::string_view name);
