#pragma once
// Fixtures in the formats only outside encoders write (WavPack, APE, ALAC, AAC, TTA, WMA, Opus),
// made from a WAV the test wrote, by Debian's `ffmpeg`, `wavpack` and `opus-tools`.
#include <string>
#include <vector>

// Whether a program of that name is on the PATH.
bool have_program(const std::string& name);
// Runs the program with the arguments (no shell), its output thrown away; true when it succeeded.
bool run_encoder(const std::vector<std::string>& argv);
// `ffmpeg -i source <codec arguments> target`, quietly; true when the target was made.
bool ffmpeg_encode(const std::string& source, const std::vector<std::string>& codec, const std::string& target);
