#pragma once
// The virtual card's mixer settings kept between runs of the drive server, as a card keeps
// them until the machine is switched off: one file in the user's runtime directory.
#include <string>

#include "platform/sound/sb16_mixer.hpp"

// <runtime directory>/sb16.mixer
std::string mixer_file_path(const std::string& runtime_directory);
// False (and the mixer untouched) when there is no such file or it is not one of ours.
bool load_mixer_file(const std::string& path, Sb16Mixer& mixer);
// False when it could not be written; the old file is then as it was.
bool save_mixer_file(const std::string& path, const Sb16Mixer& mixer);
