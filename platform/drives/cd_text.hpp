#pragma once
// The CD-Text of a pressed disc (or of an image that carries it), through libcdio.
#include <cdio/cdio.h>

#include <string>

#include "platform/drives/carried_titles.hpp"

// The disc's and each track's title and performer from the first CD-Text block; an empty source
// when the disc has none. Track numbers are counted from the disc's first track as track 1.
TitleSource cd_text_titles(CdIo_t* cdio);
// The same for a CUE/BIN image read by libcdio's image driver, and for the disc in a drive.
TitleSource image_cd_text(const std::string& cue_path);
TitleSource device_cd_text(const std::string& device);
