#pragma once
// The built-in demo disc: five public-domain songs whose audio is synthesised on demand from
// melody tables, and the library files (titles and timed lyrics) made from the same tables.
// Every sample is a function of its address alone, so any frame can be rendered at any time,
// in any order, with the same result.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int DEMO_SAMPLE_RATE = 44100;
constexpr int DEMO_SAMPLES_PER_FRAME = 588;  // stereo sample pairs in one 1/75-second frame

int demo_track_count();
// Red Book start frames of tracks 1..N: track 1 at 150 (00:02:00), each next where the one
// before ends. Every track ends in about two seconds of silence.
std::vector<int32_t> demo_track_starts_redbook();
int32_t demo_leadout_redbook();

// Fills 588 interleaved stereo pairs (left, right) of 16-bit samples per frame, starting at
// the Red Book frame given. Frames before track 1 and from the lead-out on are silent.
void demo_render(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out);

// Titles in UTF-8 (the library files hold them in code page 437). A track outside 1..N gives "".
const char* demo_disc_title();
const char* demo_track_title(int track);

// The demo disc's library: the disc information file and one lyrics file per track, each as
// its file name ("CD" + IDNUM + extension) and its bytes (code page 437, CR LF line ends).
// The lyric times are the frames at which the first note of each line starts.
std::vector<std::pair<std::string, std::string>> demo_library_files();
