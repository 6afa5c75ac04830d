#pragma once
// The tape-dub PlayList: the disc's tracks in order with a pause wherever a cassette side
// would end inside a track, so that every side ends between two tracks.
#include <cstdint>

struct App;
struct DiscToc;
struct PlayList;

// "%": asks for the length of one side in minutes, then fits the tracks to the sides.
// Nothing changes when the answer is empty, not above 0, or given up with Esc. Programmed
// play stays as it was.
void tape_dub(App& app);

// Every track 1..N in order, a pause step put before each track that would end more than
// `side_frames` after the start of its side (that track then starts the next side). The list
// stops when it is full; the marker goes after the last step, and the list plays from its start.
void fit_tracks_to_sides(PlayList& list, const DiscToc& toc, int32_t disc_length, int32_t side_frames,
                         int16_t current_track);
