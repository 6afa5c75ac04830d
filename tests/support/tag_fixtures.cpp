#include "support/tag_fixtures.hpp"

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

bool write_tags(const std::string& path, const TagsToWrite& tags) {
    TagLib::FileRef file(path.c_str());
    if (file.isNull() || !file.tag()) return false;
    const auto text = [](const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); };
    TagLib::Tag* tag = file.tag();
    tag->setAlbum(text(tags.album));
    tag->setArtist(text(tags.artist));
    tag->setTitle(text(tags.title));
    tag->setTrack(static_cast<unsigned>(tags.track));
    if (!tags.album_artist.empty()) {
        TagLib::PropertyMap properties = file.file()->properties();
        properties.replace("ALBUMARTIST", TagLib::StringList(text(tags.album_artist)));
        file.file()->setProperties(properties);
    }
    return file.save();
}

bool write_disc_number(const std::string& path, const std::string& disc) {
    TagLib::FileRef file(path.c_str());
    if (file.isNull() || !file.file()) return false;
    TagLib::PropertyMap properties = file.file()->properties();
    properties.replace("DISCNUMBER", TagLib::StringList(TagLib::String(disc, TagLib::String::UTF8)));
    file.file()->setProperties(properties);
    return file.save();
}

std::vector<std::string> titles_of(const TitleSource& source) {
    std::vector<std::string> out;
    for (const CarriedText& t : source.tracks) out.push_back(t.performer.empty() ? t.title : t.performer + "|" + t.title);
    return out;
}
