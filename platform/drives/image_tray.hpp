#pragma once
// A drive made of a CD image, for tests: the entry "cdio:/path/disc.cue" puts a BIN/CUE image,
// read through libcdio's image driver, in a physical drive's place. It answers the ioctls of a
// drive that reads discs but cannot play them itself: its table of contents, its tray (the image
// is read afresh each time the tray closes), its lock and its media-changed flag.
#include <memory>
#include <string>

#include "platform/drives/cdrom_ioctl.hpp"

std::unique_ptr<CdromIoctl> make_image_tray(const std::string& cue_path);
