#pragma once
// Lyrics written into test audio files through TagLib, as taggers write them.
#include <string>
#include <utility>
#include <vector>

// A Vorbis comment (FLAC, Ogg) of that name and text; false when TagLib cannot write it.
bool write_vorbis_lyrics(const std::string& path, const std::string& field, const std::string& text);
// An ID3v2 SYLT frame of lyrics, each piece with its start (in milliseconds, or in MPEG frames
// when `in_frames`), and a USLT frame when `plain` is not empty.
bool write_id3_lyrics(const std::string& path, const std::vector<std::pair<unsigned, std::string>>& synced,
                      const std::string& plain = "", bool in_frames = false);
