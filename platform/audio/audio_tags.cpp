#include "platform/audio/audio_tags.hpp"

#include <taglib/fileref.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include "platform/system/files.hpp"

namespace {
std::string utf8(const TagLib::String& text) { return text.to8Bit(true); }
}  // namespace

bool read_audio_tags(const std::string& path, AudioTags& tags) {
    tags = AudioTags{};
    std::string problem;
    const int fd = open_regular_file(path, problem);
    if (fd < 0) return false;
    TagLib::FileStream stream(fd, true);  // closes the descriptor when it goes
    if (!stream.isOpen()) {
        ::close(fd);
        return false;
    }
    const TagLib::FileRef file(&stream, false);
    if (file.isNull() || !file.tag()) return false;
    const TagLib::Tag* tag = file.tag();
    tags.album = utf8(tag->album());
    tags.artist = utf8(tag->artist());
    tags.title = utf8(tag->title());
    tags.track_number = static_cast<int>(tag->track());
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto disc = properties.find("DISCNUMBER");
    if (disc != properties.end() && !disc->second.isEmpty()) {
        // "2" or "2/3": the number it starts with.
        int number = 0;
        for (const char c : disc->second.front().to8Bit(false)) {
            if (c < '0' || c > '9' || number > 999) break;
            number = number * 10 + (c - '0');
        }
        tags.disc_number = number;
    }
    const auto album_artist = properties.find("ALBUMARTIST");
    if (album_artist != properties.end() && !album_artist->second.isEmpty())
        tags.album_artist = utf8(album_artist->second.front());
    return true;
}
