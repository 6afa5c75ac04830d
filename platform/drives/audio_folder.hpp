#pragma once
// A folder as a disc: its audio files one per track, or its CUE sheets (or the discs of a set
// ripped into one folder), one disc after another, for a changer.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/drives/cue_sheet.hpp"

// The audio files of `dir`, one track each: in the order of their track-number tags when every
// file has one, else in name order as people read it ("2 - x" before "10 - y"). Track 1 at
// 00:02:00 (Red Book), each next track where the previous one ends, every file rounded up to
// whole frames. Titles come from the files' own tags. A folder holding several discs of a set
// (folder_discs) gives disc number `disc_index` (from 0), counting round. Throws CueError when the folder holds
// no audio file or one that cannot be read.
DiscImage layout_audio_folder(const std::string& dir, size_t disc = 0);
// The audio files of `dir` as the discs they belong to, in disc order, each in name order: a
// disc per disc-number tag; files whose track-number tags repeat within one disc number are
// parted, in name order, where the numbers start again. One disc for an ordinary folder.
std::vector<std::vector<std::string>> folder_discs(const std::string& dir);
// Paths of the audio files of `dir`, in name order as people read it.
std::vector<std::string> audio_files_in(const std::string& dir);
// Paths of the ".cue" files of `dir`, in name order.
std::vector<std::string> cue_files_in(const std::string& dir);
// The folder holds CUE sheets and no audio files, or the audio files of more than one disc:
// each sheet, or each disc, is a disc of a changer.
bool folder_is_changer(const std::string& dir);
