#pragma once
// A changer's folder: two CUE sheets over raw sectors (no audio files beside them, or the folder
// would be one disc of those files). The first sheet in name order is a disc of one track,
// 20 frames long; the second a disc of two tracks, 30 frames in all.
#include "support/audio_fixtures.hpp"

void write_two_disc_changer(const TempFolder& dir);
