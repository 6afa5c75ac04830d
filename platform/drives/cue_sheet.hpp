#pragma once
// A disc image as the drive plays it: the table of contents the original disc had, and where
// each stretch of the disc's audio comes from (a file, or silence for gaps and data tracks).
// CUE sheets are read here; a folder of audio files is laid out by audio_folder.hpp.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

constexpr int32_t FRAME_SAMPLES = 588;      // stereo samples in one frame (1/75 s at 44.1 kHz)
constexpr int32_t SECTOR_BYTES = 2352;      // one raw audio sector: FRAME_SAMPLES x 2 channels x 16 bits
constexpr int32_t FIRST_TRACK_FRAME = 150;  // Red Book frame of track 1 on an ordinary disc (00:02:00)

// Control nibble of a track, as the Q channel carries it.
constexpr uint8_t CONTROL_FOUR_CHANNEL = 1, CONTROL_COPY_PERMITTED = 2, CONTROL_DATA = 4, CONTROL_PRE_EMPHASIS = 8;

// How a file's bytes become audio: decoded by libsndfile (WAV, FLAC, AIFF, Ogg...), or raw
// 16-bit stereo sectors, little-endian (BINARY) or big-endian (MOTOROLA).
enum FileType : uint8_t { FILE_WAVE, FILE_BINARY, FILE_MOTOROLA };

struct ImageTrack {
    int number = 0;
    int32_t start = 0;         // Red Book frame of INDEX 01
    int32_t pregap_start = 0;  // Red Book frame where its pregap (INDEX 00) begins; == start when it has none
    bool is_audio = true;
    uint8_t control = 0;  // CONTROL_* bits
    std::string isrc;
    std::string title, performer, songwriter;  // UTF-8
};

enum SegmentSource : uint8_t { SEGMENT_SILENCE, SEGMENT_FILE };

// frame_count frames of the disc from first_frame on, all from one source.
struct Segment {
    int32_t first_frame = 0;  // Red Book
    int32_t frame_count = 0;
    SegmentSource source = SEGMENT_SILENCE;
    std::string path;  // SEGMENT_FILE: the file, resolved
    FileType file_type = FILE_WAVE;
    // Where the segment's first frame lies in the file, in frames of 1/75 s from the file's start
    // (a file at another sample rate than 44.1 kHz is counted at its own rate).
    int32_t file_frame = 0;
    // Raw files: the byte where that frame's sector begins, and the bytes from one sector to the
    // next (2352; 2448 for CD+G sectors that carry their subchannel).
    int64_t file_byte = 0;
    int32_t sector_bytes = SECTOR_BYTES;
};

struct DiscImage {
    std::vector<ImageTrack> tracks;  // in disc order, numbers consecutive
    int32_t lead_out = 0;            // Red Book frame
    std::string catalog;
    std::string title, performer, songwriter;  // UTF-8
    // REM lines before the first track (GENRE, DATE, DISCID, COMMENT...): key upper-cased, value as written.
    std::vector<std::pair<std::string, std::string>> remarks;
    // Contiguous, in disc order, from frame 0 to lead_out.
    std::vector<Segment> segments;
    // What is wrong without keeping the disc from playing (a data track's file is missing), or "".
    std::string problem;
};

// A CUE sheet or folder that cannot make a disc. what() is "<file name>:<line>: <reason>",
// or "<name>: <reason>" when the fault is not on one line.
struct CueError : std::runtime_error {
    std::string file;
    int line = 0;
    std::string reason;
    CueError(const std::string& file_name, int line_number, const std::string& why);
};

// Reads a CUE sheet and measures its files. File names are taken relative to the sheet's
// folder and matched case-insensitively. Throws CueError.
DiscImage parse_cue_sheet(const std::string& path);
// The same for a sheet already read: `bytes` as the file at `path` holds them.
DiscImage parse_cue_text(const std::string& bytes, const std::string& path);

// The segment holding Red Book frame `frame`, or nullptr outside 0..lead_out.
const Segment* segment_at(const DiscImage& image, int32_t frame);
// Appends a segment, joining it to the last one when it simply continues it.
void append_segment(DiscImage& image, const Segment& segment);

// Text of a tag as UTF-8: kept when it is valid UTF-8, else read as Windows-1252,
// which rippers on Windows write.
std::string sheet_text_to_utf8(const std::string& text);
