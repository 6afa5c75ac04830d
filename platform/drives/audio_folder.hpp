#pragma once
// A folder as a disc: its audio files (WAV, FLAC, AIFF, Ogg, MP3) one per track, or its CUE
// sheets, one disc after another, for a changer.
#include <string>
#include <vector>

#include "platform/drives/cue_sheet.hpp"

// The audio files of `dir`, one track each: in the order of their track-number tags when every
// file has one, else in name order as people read it ("2 - x" before "10 - y"). Track 1 at
// 00:02:00 (Red Book), each next track where the previous one ends, every file rounded up to
// whole frames. Titles come from the files' own tags. Throws CueError when the folder holds no
// audio file or one that cannot be read.
DiscImage layout_audio_folder(const std::string& dir);
// Paths of the audio files of `dir`, in name order as people read it.
std::vector<std::string> audio_files_in(const std::string& dir);
// Paths of the ".cue" files of `dir`, in name order.
std::vector<std::string> cue_files_in(const std::string& dir);
// The folder holds CUE sheets and no audio files: each sheet is a disc of a changer.
bool folder_is_changer(const std::string& dir);
