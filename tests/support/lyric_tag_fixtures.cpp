#include "support/lyric_tag_fixtures.hpp"

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/xiphcomment.h>

bool write_vorbis_lyrics(const std::string& path, const std::string& field, const std::string& text) {
    TagLib::FLAC::File file(path.c_str());
    if (!file.isValid()) return false;
    file.xiphComment(true)->addField(field, TagLib::String(text, TagLib::String::UTF8));
    return file.save();
}

bool write_id3_lyrics(const std::string& path, const std::vector<std::pair<unsigned, std::string>>& synced,
                      const std::string& plain, bool in_frames) {
    TagLib::MPEG::File file(path.c_str());
    if (!file.isValid()) return false;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    auto* sylt = new TagLib::ID3v2::SynchronizedLyricsFrame(TagLib::String::UTF8);
    sylt->setType(TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics);
    sylt->setTimestampFormat(in_frames ? TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMpegFrames
                                       : TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
    TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList list;
    for (const auto& [time, text] : synced)
        list.append(TagLib::ID3v2::SynchronizedLyricsFrame::SynchedText(time, TagLib::String(text, TagLib::String::UTF8)));
    sylt->setSynchedText(list);
    tag->addFrame(sylt);
    if (!plain.empty()) {
        auto* uslt = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        uslt->setText(TagLib::String(plain, TagLib::String::UTF8));
        tag->addFrame(uslt);
    }
    return file.save(TagLib::MPEG::File::ID3v2);
}
