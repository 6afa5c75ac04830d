#include "platform/audio/embedded_lyrics.hpp"

#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <unistd.h>

#include "platform/system/files.hpp"

namespace {
// Tags are read to show lyrics, not to hold a book: a longer field is no lyrics.
constexpr size_t LYRICS_FIELD_LIMIT = size_t{1} << 20;
constexpr size_t SYNCED_PIECE_LIMIT = 20000;
// No disc plays 100 minutes: a later time belongs to no line of it.
constexpr double LONGEST_DISC_MS = 100.0 * 60 * 1000;
constexpr const char* const TEXT_FIELDS[] = {"SYNCEDLYRICS", "LYRICS", "UNSYNCEDLYRICS"};

std::string utf8(const TagLib::String& text) { return text.to8Bit(true); }

TagLib::ID3v2::Tag* id3v2_tag(TagLib::File* file) {
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) return mpeg->ID3v2Tag(false);
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) return wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) return aiff->hasID3v2Tag() ? aiff->tag() : nullptr;
    return nullptr;
}

// An MPEG frame's length in milliseconds, for SYLT frames timed in MPEG frames.
double mpeg_frame_ms(const TagLib::File* file) {
    const TagLib::AudioProperties* audio = file->audioProperties();
    if (!audio || audio->sampleRate() <= 0) return 0;
    const int samples = audio->sampleRate() >= 32000 ? 1152 : 576;
    return samples * 1000.0 / audio->sampleRate();
}

void read_sylt(TagLib::File* file, std::vector<TaggedLyrics>& found) {
    TagLib::ID3v2::Tag* tag = id3v2_tag(file);
    if (!tag) return;
    const TagLib::ID3v2::FrameListMap& frames = tag->frameListMap();
    const auto sylt = frames.find("SYLT");
    if (sylt == frames.end()) return;
    for (TagLib::ID3v2::Frame* frame : sylt->second) {
        const auto* lyrics = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame*>(frame);
        if (!lyrics || lyrics->type() != TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics) continue;
        double scale = 1;
        if (lyrics->timestampFormat() == TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMpegFrames) {
            scale = mpeg_frame_ms(file);
        } else if (lyrics->timestampFormat() != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds) {
            continue;
        }
        if (scale <= 0) continue;
        TaggedLyrics entry;
        entry.field = "SYLT";
        for (const auto& piece : lyrics->synchedText()) {
            if (entry.synced.size() >= SYNCED_PIECE_LIMIT) break;
            // Converted only once it is known to fit, so a huge frame count cannot wrap.
            const double ms = piece.time * scale + 0.5;
            if (!(ms < LONGEST_DISC_MS)) continue;
            entry.synced.push_back({static_cast<uint32_t>(ms), utf8(piece.text)});
        }
        if (!entry.synced.empty()) found.push_back(std::move(entry));
    }
}
}  // namespace

std::vector<TaggedLyrics> read_tagged_lyrics(const std::string& path) {
    std::vector<TaggedLyrics> found;
    std::string problem;
    const int fd = open_regular_file(path, problem);
    if (fd < 0) return found;
    TagLib::FileStream stream(fd, true);  // closes the descriptor when it goes
    if (!stream.isOpen()) {
        ::close(fd);
        return found;
    }
    const TagLib::FileRef file(&stream, true);
    if (file.isNull()) return found;
    const TagLib::PropertyMap properties = file.file()->properties();
    for (const char* field : TEXT_FIELDS) {
        for (const auto& [key, values] : properties) {
            // "LYRICS:description" is an ID3v2 USLT frame with a description.
            const std::string name = utf8(key);
            if (name != field && name.rfind(std::string(field) + ":", 0) != 0) continue;
            for (const TagLib::String& value : values) {
                std::string text = utf8(value);
                if (!text.empty() && text.size() <= LYRICS_FIELD_LIMIT) found.push_back({field, std::move(text), {}});
            }
        }
    }
    read_sylt(file.file(), found);
    return found;
}
