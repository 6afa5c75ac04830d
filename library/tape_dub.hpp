#pragma once
// The tape-dub PlayList: the disc's tracks in order with a pause wherever a cassette side
// would end inside a track, so that every side ends between two tracks.
#include <cstdint>

struct DiscToc;
struct PlayList;

// Every track 1..N in order, a pause step put before each track that would end more than
// `side_frames` after the start of its side (that track then starts the next side). The list
// stops when it is full; the marker goes after the last step, and the list plays from its start.
// Returns how many tracks did not fit.
int16_t fit_tracks_to_sides(PlayList& list, const DiscToc& toc, int32_t disc_end, int32_t side_frames,
                         int16_t current_track);
