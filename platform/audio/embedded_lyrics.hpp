#pragma once
// Lyrics that rippers and taggers keep inside an audio file, as TagLib reads them: the Vorbis
// comments SYNCEDLYRICS, LYRICS and UNSYNCEDLYRICS (FLAC, Ogg, Opus) and their counterparts in
// other tag kinds, and the ID3v2 frames SYLT (synced) and USLT (MP3, WAV, AIFF).
#include <cstdint>
#include <string>
#include <vector>

// One piece of SYLT text and when it starts. A piece that begins a new line starts with a line
// feed, as karaoke taggers write syllables; without any, each piece is a line of its own.
struct SyncedText {
    uint32_t ms = 0;
    std::string text;  // UTF-8
};

struct TaggedLyrics {
    std::string field;  // "SYNCEDLYRICS", "LYRICS", "UNSYNCEDLYRICS" (USLT reads as LYRICS), or "SYLT"
    std::string text;   // UTF-8, for the text fields
    std::vector<SyncedText> synced;  // SYLT
};

// Every lyrics field of the file, in the order the tags hold them; none when the file is no
// regular file or holds no tags TagLib knows. The open never waits.
std::vector<TaggedLyrics> read_tagged_lyrics(const std::string& path);
