#pragma once
// The two disc IDs the metadata services know a disc by, beside the IDNUM: the freedb/CDDB ID
// (8 hex digits, what rippers write as REM DISCID) and the MusicBrainz disc ID (28 characters),
// both made by libdiscid from the table of contents.
#include <cstdint>
#include <string>
#include <vector>

#include "cdrom/disc.hpp"

struct DiscRecord;

// A table of contents as the IDs read it: Red Book frames (track 1 of an ordinary disc at 150).
struct TocLayout {
    std::vector<int32_t> starts;  // tracks 1..N
    std::vector<bool> data;       // which of them are data tracks
    int32_t lead_out = 0;
};

// Between an Enhanced CD's last audio track and its data track lie the first session's lead-out
// and the second's lead-in: MusicBrainz counts the audio session only, ending that much earlier.
constexpr int32_t DATA_SESSION_GAP = 11400;

struct DiscIds {
    std::string freedb;       // lower-case hex, "" for no disc
    std::string musicbrainz;  // "" for no disc
};

// The layout of the drive's table (which counts from the end of the two-second pregap): its
// starts and control bits, and the lead-out at track 1's start plus `disc_length`.
TocLayout toc_layout(const DiscToc& toc, int32_t disc_length);
// freedb counts every track up to the real lead-out; MusicBrainz leaves out a data track at the
// end of the disc. An empty or impossible table gives no IDs.
DiscIds disc_ids_of(const TocLayout& layout);
// Sets `freedb_id` and `musicbrainz_id` from the table; call after compute_idnum.
void compute_disc_ids(DiscRecord& disc, const DiscToc& toc);
// What a CDDB query says of the disc after its ID: the track count, each track's start in
// frames and the disc's length in seconds ("3 150 15150 30150 602").
std::string cddb_toc_words(const TocLayout& layout);
