#pragma once
// ALSA's "Master" mixer control, which the virtual card's master level drives when the drives
// play through ALSA: the card's master is then the machine's, as a real card's is.
#include <memory>
#include <string>

#include "platform/sound/sound_card.hpp"

// The mixer of the card behind the PCM `device` ("default", "hw:1,0", "plughw:CARD=X,DEV=0"):
// the card's control device, or "default".
std::string alsa_control_device(const std::string& pcm_device);

// Opens the mixer afresh for each level, so a control that comes or goes is found as it is.
// Nothing ALSA says reaches the terminal; a failure answers false.
std::unique_ptr<MasterVolume> make_alsa_master(const std::string& pcm_device);
