#include "lyrics/lrc.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "core/lyric_store.hpp"
#include "lyrics/lyric_store.hpp"
#include "platform/system/cp437.hpp"
#include "platform/system/text_encoding.hpp"
#include "platform/system/unicode_text.hpp"

namespace {
// No disc plays longer: a later time belongs to no line of it.
constexpr int64_t LAST_MINUTE = 99;
constexpr size_t MAX_DIGITS = 9;
constexpr size_t MAX_TAG_KEY = 8;
// The line of a file that clears the karaoke view.
constexpr const char* CLEAR_LINE = ".";

enum Fault : uint8_t {
    FAULT_BAD_TIME,
    FAULT_PAST_DISC,
    FAULT_BRACKET,
    FAULT_WORDS_ONLY,
    FAULT_WORD_EARLY,
    FAULT_WORD_ORDER,
    FAULT_BEFORE_START,
    FAULT_CONTROL,
    FAULT_LATIN1,
    FAULT_BAD_OFFSET,
    FAULT_PAST_LAST,
    FAULTS
};

struct FaultCount {
    int count = 0;
    int first_line = 0;
};

struct Faults {
    std::array<FaultCount, FAULTS> kinds{};
    std::string code_page = CODE_PAGE_FALLBACK;  // what the lines that are not UTF-8 are read in
    void note(Fault fault, int line, int times = 1) {
        FaultCount& kind = kinds[fault];
        if (kind.count == 0) kind.first_line = line;
        kind.count += times;
    }
};

std::string counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::vector<std::string> sentences(const Faults& faults) {
    struct Wording {
        const char* one;
        const char* many;
        const char* what;
    };
    // Said in this order, each with the first line it happened on.
    static const std::array<Wording, FAULTS> WORDING = {{
        {"time", "times", "that cannot be read left out"},
        {"time", "times", "past 99 minutes left out"},
        {"time", "times", "with a bracket missing read all the same"},
        {"line", "lines", "without a line time, timed by its first word tag"},
        {"word time", "word times", "before their line's start moved to it"},
        {"word time", "word times", "before the word ahead of them moved up to it"},
        {"time", "times", "before the track's start after the offset moved to the start"},
        {"line", "lines", "with control characters, shown as blanks"},
        {"line", "lines", "not in UTF-8, read as "},
        {"offset", "offsets", "that cannot be read ignored"},
        {"line", "lines", "past the 500th left out"},
    }};
    std::vector<std::string> out;
    for (size_t k = 0; k < FAULTS; ++k) {
        const FaultCount& kind = faults.kinds[k];
        if (kind.count == 0) continue;
        std::string text = counted(kind.count, WORDING[k].one, WORDING[k].many) + " " + WORDING[k].what;
        if (k == FAULT_LATIN1) text += code_page_name(faults.code_page);
        if (k != FAULT_PAST_LAST) text += " (line " + std::to_string(kind.first_line) + ")";
        out.push_back(with_control_glyphs(text));
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' '; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Up to MAX_DIGITS decimal digits at `at`; false when there are none or too many.
bool read_number(std::string_view s, size_t& at, int64_t& value, size_t& digits) {
    value = 0;
    digits = 0;
    while (at < s.size() && is_digit(s[at])) {
        if (++digits > MAX_DIGITS) return false;
        value = value * 10 + (s[at++] - '0');
    }
    return digits > 0;
}

enum TimeRead : uint8_t { TIME_OK, TIME_BAD, TIME_PAST_DISC };

// "mm:ss", "mm:ss.x...", "mm:ss:xx" at `at`, left after the time.
TimeRead read_time(std::string_view s, size_t& at, int64_t& ms) {
    int64_t minutes = 0, seconds = 0;
    size_t digits = 0;
    if (!read_number(s, at, minutes, digits)) return TIME_BAD;
    if (at >= s.size() || s[at] != ':') return TIME_BAD;
    ++at;
    if (!read_number(s, at, seconds, digits)) return TIME_BAD;
    int64_t fraction_ms = 0;
    if (at + 1 < s.size() && (s[at] == '.' || s[at] == ':') && is_digit(s[at + 1])) {
        ++at;
        int64_t fraction = 0;
        if (!read_number(s, at, fraction, digits)) return TIME_BAD;
        int64_t scale = 1;
        for (size_t k = 0; k < digits; ++k) scale *= 10;
        fraction_ms = (fraction * 2000 + scale) / (2 * scale);
    }
    if (minutes > LAST_MINUTE) return TIME_PAST_DISC;
    ms = (minutes * 60 + seconds) * 1000 + fraction_ms;
    return TIME_OK;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Only blanks: a code-page-437 glyph such as the note (code 13) at a line's end is text.
std::string without_trailing_blanks(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return "";
    return without_trailing_blanks(text.substr(begin));
}

// A tag key: letters or "#", at most MAX_TAG_KEY of them, and followed by ":". Capitals are
// allowed only in the keys everyone writes, so that a lyric line "[Note: ...]" stays text.
bool tag_key_at(std::string_view s, size_t at, size_t& end) {
    end = at;
    while (end < s.size() && (is_letter(s[end]) || s[end] == '#') && end - at < MAX_TAG_KEY + 1) ++end;
    if (end == at || end - at > MAX_TAG_KEY || end >= s.size() || s[end] != ':') return false;
    const std::string_view key = s.substr(at, end - at);
    if (lower(key) == key) return true;
    static const char* const KNOWN[] = {"ti", "ar", "al", "au", "by", "length", "offset", "re", "ve"};
    const std::string low = lower(key);
    return std::any_of(std::begin(KNOWN), std::end(KNOWN), [&](const char* k) { return low == k; });
}

struct WordMark {
    size_t at;  // where its word starts in the line's text
    int64_t ms;
    std::string given;  // the time as the file wrote it
};

// One line of the file as read; number 0 for a line that gives the store nothing.
struct FileLine {
    int number = 0;
    std::vector<int64_t> times;  // its line times, as written
    std::vector<std::string> given;  // the text of each of them
    std::string text;            // code page 437
    std::vector<WordMark> words;
    bool blank = false;  // nothing at all stood on it
};

struct Parse {
    std::vector<std::pair<std::string, std::string>> tags;
    int64_t offset_ms = 0;
    Faults faults;
};

// The offset's value: an optional sign and milliseconds.
bool read_offset(std::string_view value, int64_t& ms) {
    std::string v = trimmed(value);
    size_t at = 0;
    bool negative = false;
    if (at < v.size() && (v[at] == '+' || v[at] == '-')) negative = v[at++] == '-';
    int64_t number = 0;
    size_t digits = 0;
    if (!read_number(v, at, number, digits)) return false;
    ms = negative ? -number : number;
    return true;
}

// The text after the line tags, with its word tags taken out. A word tag inside a word splits
// it there with a hyphen, the store's mark between syllables sung apart.
void read_words(std::string_view s, size_t at, FileLine& line) {
    std::string& text = line.text;
    bool pending = false;
    int64_t pending_ms = 0;
    std::string pending_given;
    auto append = [&](std::string_view chunk) {
        if (chunk.empty()) return;
        if (pending) {
            const bool joined = !text.empty() && !is_blank(text.back()) && text.back() != '-' &&
                                !is_blank(chunk.front()) && chunk.front() != '-';
            if (joined) text += '-';
            line.words.push_back({text.size(), pending_ms, pending_given});
            pending = false;
        }
        text += chunk;
    };
    size_t run = at;
    for (size_t i = at; i < s.size(); ++i) {
        if (s[i] != '<') continue;
        size_t j = i + 1;
        int64_t ms = 0;
        if (j >= s.size() || !is_digit(s[j]) || read_time(s, j, ms) != TIME_OK || j >= s.size() || s[j] != '>')
            continue;
        append(s.substr(run, i - run));
        pending = true;
        pending_ms = ms;
        pending_given = std::string(s.substr(i + 1, j - i - 1));
        run = j + 1;
        i = j;
    }
    append(s.substr(run));
    // Blanks at either end are no part of the lyric; the word marks move with the text.
    const size_t lead = std::min(text.find_first_not_of(' '), text.size());
    text = without_trailing_blanks(text.substr(lead));
    for (WordMark& mark : line.words) mark.at = mark.at >= lead ? mark.at - lead : 0;
}

FileLine read_file_line(std::string_view s, int number, Parse& parse) {
    FileLine line;
    line.number = number;
    size_t at = 0;
    int unreadable = 0, past_disc = 0;
    bool tagged = false;
    while (true) {
        while (at < s.size() && is_blank(s[at])) ++at;
        if (at >= s.size()) break;
        if (s[at] == '[') {
            size_t j = at + 1;
            int64_t ms = 0;
            size_t key_end = 0;
            // A time before the track ("[-00:01.00]") is as unreadable as any other bad one.
            const bool negative = j + 1 < s.size() && s[j] == '-' && is_digit(s[j + 1]);
            if (negative || (j < s.size() && is_digit(s[j]))) {
                const TimeRead read = negative ? TIME_BAD : read_time(s, j, ms);
                if (read == TIME_OK) {
                    line.times.push_back(ms);
                    line.given.emplace_back(s.substr(at + 1, j - at - 1));
                    if (j < s.size() && s[j] == ']') {
                        at = j + 1;
                    } else {
                        parse.faults.note(FAULT_BRACKET, number);
                        at = j;
                    }
                    continue;
                }
                ++(read == TIME_PAST_DISC ? past_disc : unreadable);
                const size_t close = s.find(']', at);
                at = close == std::string_view::npos ? s.size() : close + 1;
                continue;
            }
            if (tag_key_at(s, j, key_end)) {
                const size_t close = s.find(']', key_end);
                const std::string_view value =
                    s.substr(key_end + 1, close == std::string_view::npos ? std::string_view::npos : close - key_end - 1);
                const std::string key = lower(s.substr(j, key_end - j));
                if (key == "offset") {
                    if (!read_offset(value, parse.offset_ms)) parse.faults.note(FAULT_BAD_OFFSET, number);
                } else {
                    parse.tags.emplace_back(key, trimmed(value));
                }
                tagged = true;
                at = close == std::string_view::npos ? s.size() : close + 1;
                continue;
            }
            break;
        }
        // A time whose "[" is missing, at the start of the line: digits, a colon and the "]".
        size_t j = at;
        int64_t ms = 0;
        const bool first = line.times.empty() && !tagged && unreadable == 0 && past_disc == 0;
        if (first && is_digit(s[at]) && read_time(s, j, ms) == TIME_OK && j < s.size() && s[j] == ']') {
            line.times.push_back(ms);
            line.given.emplace_back(s.substr(at, j - at));
            parse.faults.note(FAULT_BRACKET, number);
            at = j + 1;
            continue;
        }
        break;
    }
    if (unreadable > 0) parse.faults.note(FAULT_BAD_TIME, number, unreadable);
    if (past_disc > 0) parse.faults.note(FAULT_PAST_DISC, number, past_disc);
    read_words(s, at, line);
    if (line.times.empty() && !line.words.empty()) {
        line.times.push_back(line.words.front().ms);
        line.given.push_back(line.words.front().given);
        parse.faults.note(FAULT_WORDS_ONLY, number);
    }
    // A line whose only times could not be read has no place to go, nor has a line of tags.
    if (line.times.empty() && (unreadable > 0 || past_disc > 0)) return {};
    if (line.times.empty() && line.text.empty()) {
        if (tagged) return {};
        line.blank = true;
    }
    return line;
}

std::string as_utf8(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return utf16_to_utf8(bytes, false);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return utf16_to_utf8(bytes, true);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

std::vector<std::string_view> split_lines(std::string_view text) {
    // A file of old Macintosh line ends has no line feed at all.
    const char end = text.find('\n') == std::string_view::npos ? '\r' : '\n';
    std::vector<std::string_view> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t stop = text.find(end, begin);
        if (stop == std::string_view::npos) stop = text.size();
        std::string_view line = text.substr(begin, stop - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        begin = stop + 1;
    }
    return lines;
}

// A raw line in code page 437: control bytes blanked (never sent raw to a terminal), the file's
// code page taken where it is not UTF-8.
std::string program_text(std::string_view raw, int number, Faults& faults) {
    std::string line(raw);
    bool controls = false;
    for (char& c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\t') {
            c = ' ';
        } else if (u < 0x20 || u == 0x7F) {
            c = ' ';
            controls = true;
        }
    }
    if (controls) faults.note(FAULT_CONTROL, number);
    if (!is_valid_utf8(line)) {
        line = code_page_to_utf8(line, faults.code_page);
        faults.note(FAULT_LATIN1, number);
    }
    return to_nfc(line);
}

// The code page of the lines that are not UTF-8, judged on them together: a lyric site wrote
// the whole file in one.
std::string code_page_of(const std::vector<std::string_view>& lines) {
    std::string foreign;
    for (std::string_view line : lines)
        if (!is_valid_utf8(line)) foreign.append(line).push_back('\n');
    return foreign.empty() ? CODE_PAGE_FALLBACK : detect_code_page(foreign);
}

// The time of an untimed line before the first timed one: the track's start, whatever the offset.
constexpr int64_t LEADING_LINE = -2;

// One line of the store to be.
struct Sung {
    int64_t ms;     // its time before the offset; -1 for a line of untimed lyrics, LEADING_LINE
    size_t order;   // file order, which keeps lines of one time as they stood
    const FileLine* line;
};

// The line's word times in frames after its start, one per word of its text.
std::vector<int32_t> word_times(const FileLine& line, int32_t start, int64_t offset, Faults& faults,
                                std::vector<std::string>& given) {
    const std::vector<size_t> starts = lyric_word_starts(line.text);
    std::vector<int32_t> words(starts.size(), NO_TIME);
    given.assign(starts.size(), "");
    bool any = false;
    for (size_t m = 0; m < line.words.size(); ++m) {
        const size_t begin = line.words[m].at;
        const size_t end = m + 1 < line.words.size() ? line.words[m + 1].at : line.text.size();
        // The word that starts inside the mark's stretch of text; a mark with none (the end of
        // the last word) times nothing.
        const auto word = std::lower_bound(starts.begin(), starts.end(), begin);
        if (word == starts.end() || *word >= end) continue;
        const int32_t at = lrc_ms_to_frames(std::max<int64_t>(line.words[m].ms - offset, 0));
        int32_t after = at - start;
        if (after < 0) {
            faults.note(FAULT_WORD_EARLY, line.number);
            after = 0;
        }
        words[static_cast<size_t>(word - starts.begin())] = after;
        given[static_cast<size_t>(word - starts.begin())] = line.words[m].given;
        any = true;
    }
    if (!any) {
        given.clear();
        return {};
    }
    int32_t last = 0;
    for (int32_t& t : words) {
        if (t == NO_TIME) continue;
        if (t < last) {
            faults.note(FAULT_WORD_ORDER, line.number);
            t = last;
        }
        last = t;
    }
    return words;
}
}  // namespace

int32_t lrc_ms_to_frames(int64_t ms) {
    const int64_t frames = ms >= 0 ? (ms * 75 + 500) / 1000 : -((-ms * 75 + 500) / 1000);
    return static_cast<int32_t>(std::clamp<int64_t>(frames, -NO_TIME + 1, NO_TIME - 1));
}

std::string lrc_time_text(int32_t frames) {
    const int64_t hundredths = (int64_t{std::max(frames, 0)} * 8 + 3) / 6;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%02lld", static_cast<long long>(hundredths / 6000),
                  static_cast<long long>(hundredths / 100 % 60), static_cast<long long>(hundredths % 100));
    return text;
}

std::vector<std::string> read_lrc(std::string_view bytes, LyricStore& store) {
    lyric_store_clear(store);
    store.count = 0;
    Parse parse;
    const std::string text = as_utf8(bytes);
    const std::vector<std::string_view> raw_lines = split_lines(text);
    parse.faults.code_page = code_page_of(raw_lines);
    std::vector<FileLine> lines;
    int number = 0;
    for (std::string_view raw : raw_lines) {
        ++number;
        FileLine line = read_file_line(program_text(raw, number, parse.faults), number, parse);
        if (line.number != 0) lines.push_back(std::move(line));
    }
    const bool timed = std::any_of(lines.begin(), lines.end(), [](const FileLine& l) { return !l.times.empty(); });

    std::vector<Sung> sung;
    // The time a following untimed line is sung at. A heading before the first time stands from
    // the track's start, so that the timed lines after it can still be reached.
    int64_t before = timed ? LEADING_LINE : -1;
    for (const FileLine& line : lines) {
        if (line.times.empty()) {
            // Blank lines part the verses of plain lyrics; between timed lines they mean nothing.
            if (line.blank && timed) continue;
            sung.push_back({before, sung.size(), &line});
            continue;
        }
        for (int64_t t : line.times) sung.push_back({t, sung.size(), &line});
        before = line.times.front();
    }
    std::stable_sort(sung.begin(), sung.end(), [](const Sung& a, const Sung& b) { return a.ms < b.ms; });
    // Untimed lines at the end of plain lyrics are only the end of the file.
    while (!sung.empty() && sung.back().line->text.empty() && sung.back().ms < 0) sung.pop_back();

    const size_t kept = std::min<size_t>(sung.size(), MAX_LYRIC_LINES);
    if (sung.size() > kept) parse.faults.note(FAULT_PAST_LAST, 0, static_cast<int>(sung.size() - kept));
    for (size_t i = 0; i < kept; ++i) {
        const Sung& s = sung[i];
        const size_t k = i + 1;
        const FileLine& line = *s.line;
        store.text[k] = line.text;
        if (s.ms == LEADING_LINE) {
            store.time[k] = 1;
            continue;
        }
        if (s.ms < 0) continue;
        int64_t ms = s.ms - parse.offset_ms;
        if (ms < 0) {
            parse.faults.note(FAULT_BEFORE_START, line.number);
            ms = 0;
        }
        // A time of 0 marks the catalog's lines, and a lyrics file cannot hold it.
        const int32_t start = std::max(lrc_ms_to_frames(ms), 1);
        store.time[k] = start;
        // The times as written go along, so that an export writes them as they were; an offset
        // moves every time, and then they are written anew.
        const bool as_written = parse.offset_ms == 0 && !line.times.empty();
        if (as_written) {
            const size_t which = static_cast<size_t>(std::find(line.times.begin(), line.times.end(), s.ms) - line.times.begin());
            store.lrc_times[k] = {which < line.given.size() ? line.given[which] : ""};
        }
        if (line.text.empty()) {
            store.text[k] = CLEAR_LINE;
            continue;
        }
        // A line sung with the one before it has no word tags of its own.
        if (line.times.empty()) continue;
        // Word times count from the line's first time, so each repeat of the line sings them alike.
        const int64_t first = *std::min_element(line.times.begin(), line.times.end());
        const int32_t base = std::max(lrc_ms_to_frames(std::max<int64_t>(first - parse.offset_ms, 0)), 1);
        Faults ignored;
        std::vector<std::string> given;
        store.words[k] = word_times(line, base, parse.offset_ms, s.ms == first ? parse.faults : ignored, given);
        // A repeat of the line sings its words at other times than the file wrote.
        if (as_written && s.ms == first) store.lrc_times[k].insert(store.lrc_times[k].end(), given.begin(), given.end());
    }
    store.count = static_cast<int16_t>(kept);
    if (kept < MAX_LYRIC_LINES) store.text[kept + 1].clear();
    store.time[0] = 1;
    store.id_tags = std::move(parse.tags);
    return sentences(parse.faults);
}

namespace {
// The time of `frames` as the file wrote it, while what it wrote still gives those frames.
std::string time_text(const std::vector<std::string>& given, size_t index, int32_t frames) {
    if (index < given.size() && !given[index].empty()) {
        size_t at = 0;
        int64_t ms = 0;
        const std::string& text = given[index];
        if (read_time(text, at, ms) == TIME_OK && at == text.size() &&
            std::max(lrc_ms_to_frames(ms), 1) == std::max(frames, 1))
            return text;
    }
    return lrc_time_text(frames);
}

// Written alone on a line, the text reads back as this text, with no time or tag taken from it.
bool reads_as_text(const std::string& text) {
    if (text.empty() || text == CLEAR_LINE) return false;
    Parse parse;
    const FileLine line = read_file_line(text, 1, parse);
    return line.number != 0 && line.times.empty() && line.words.empty() && parse.tags.empty() &&
           parse.offset_ms == 0 && line.text == text &&
           std::all_of(parse.faults.kinds.begin(), parse.faults.kinds.end(), [](const FaultCount& f) { return f.count == 0; });
}
}  // namespace

std::vector<std::string> write_lrc(const LyricStore& store, const LrcHeader& header) {
    std::vector<std::string> out;
    auto tag = [&](const std::string& key, const std::string& value) {
        if (!value.empty()) out.push_back("[" + key + ":" + with_control_glyphs(value) + "]");
    };
    tag("ti", header.title);
    tag("ar", header.artist);
    tag("al", header.album);
    if (header.length > 0) tag("length", lrc_time_text(header.length).substr(0, 5));
    // The lyrics' own tags go along, but for what the header says itself.
    const std::pair<const char*, bool> said[] = {{"ti", !header.title.empty()},
                                                 {"ar", !header.artist.empty()},
                                                 {"al", !header.album.empty()},
                                                 {"length", header.length > 0},
                                                 {"offset", true}};
    for (const std::pair<std::string, std::string>& id : store.id_tags)
        if (std::none_of(std::begin(said), std::end(said), [&](const auto& s) { return s.second && id.first == s.first; }))
            tag(id.first, id.second);

    const int16_t last = last_lyric_line(store);
    // A line is written untimed where reading it untimed gives its time again: sung with the line
    // before it, or at the track's start before the first timed line of a later time.
    bool later_time = false;
    for (int k = 1; k <= last; ++k) {
        const int32_t time = store.time[static_cast<size_t>(k)];
        later_time = later_time || (time != NO_TIME && time > 1);
    }
    int32_t untimed_at = later_time ? 1 : NO_TIME;
    for (int k = 1; k <= last; ++k) {
        const std::string text = without_trailing_blanks(store.text[static_cast<size_t>(k)]);
        const int32_t time = store.time[static_cast<size_t>(k)];
        const bool as_before = time != NO_TIME && time == untimed_at && reads_as_text(text) &&
                               line_word_times(store, k).empty();
        if (time != NO_TIME) untimed_at = time;
        if (time == NO_TIME || as_before) {
            out.push_back(with_control_glyphs(text));
            continue;
        }
        const std::vector<std::string>& given = store.lrc_times[static_cast<size_t>(k)];
        std::string line = "[" + time_text(given, 0, time) + "]";
        if (text == CLEAR_LINE) {
            out.push_back(line);
            continue;
        }
        const std::vector<int32_t>& words = line_word_times(store, k);
        const std::vector<size_t> starts = lyric_word_starts(text);
        size_t from = 0;
        for (size_t w = 0; w < words.size() && w < starts.size(); ++w) {
            if (words[w] == NO_TIME) continue;
            std::string_view before = std::string_view(text).substr(from, starts[w] - from);
            // The hyphen between two syllables timed apart is the tag itself in LRC.
            if (w > 0 && !before.empty() && before.back() == '-') before.remove_suffix(1);
            line += with_control_glyphs(before) + "<" + time_text(given, w + 1, time + words[w]) + ">";
            from = starts[w];
        }
        out.push_back(line + with_control_glyphs(std::string_view(text).substr(from)));
    }
    return out;
}

std::string lrc_of_synced(const std::vector<SyncedText>& pieces) {
    const bool syllables = std::any_of(pieces.begin(), pieces.end(), [](const SyncedText& piece) {
        return piece.text.find_first_of("\r\n") != std::string::npos;
    });
    std::string out;
    bool open = false;
    for (const SyncedText& piece : pieces) {
        char time[32];
        std::snprintf(time, sizeof time, "%02u:%02u.%03u", piece.ms / 60000, piece.ms / 1000 % 60, piece.ms % 1000);
        std::string text = piece.text;
        std::replace(text.begin(), text.end(), '\r', '\n');
        if (!syllables) {
            out += "[" + std::string(time) + "]" + text + "\n";
            continue;
        }
        size_t at = 0;
        for (bool first = true;; first = false) {
            const size_t end = text.find('\n', at);
            const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!first && open) {
                out += "\n";
                open = false;
            }
            if (!part.empty()) {
                if (!open) out += "[" + std::string(time) + "]";
                out += "<" + std::string(time) + ">" + part;
                open = true;
            }
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    if (open) out += "\n";
    return out;
}

bool lrc_times_needed(const LyricStore& store, int k) {
    const std::vector<std::string>& given = store.lrc_times[static_cast<size_t>(k)];
    const int32_t time = store.time[static_cast<size_t>(k)];
    if (given.empty() || time == NO_TIME) return false;
    if (time_text(given, 0, time) != lrc_time_text(time)) return true;
    const std::vector<int32_t>& words = line_word_times(store, k);
    for (size_t w = 0; w < words.size(); ++w)
        if (words[w] != NO_TIME && time_text(given, w + 1, time + words[w]) != lrc_time_text(time + words[w])) return true;
    return false;
}

bool lyrics_timed(const LyricStore& store) {
    for (int k = 1; k <= store.count; ++k)
        if (store.time[static_cast<size_t>(k)] != NO_TIME) return true;
    return false;
}

bool is_lrc_name(std::string_view name) {
    return name.size() >= 4 && lower(name.substr(name.size() - 4)) == ".lrc";
}
