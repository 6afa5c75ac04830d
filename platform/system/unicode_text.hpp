#pragma once
// Text inside the program is UTF-8. These are its measures: grapheme clusters, display columns
// (a wide East Asian character or an emoji takes two), cuts that never split a cluster, and
// NFC for text read from outside. Widths and breaks come from utf8proc.
#include <cstddef>
#include <string>
#include <string_view>

// One UTF-8 sequence at `at`: its length, or 0 when the bytes there are not valid UTF-8
// (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF).
size_t utf8_sequence(std::string_view text, size_t at, char32_t& code_point);

// The grapheme cluster that starts at `at`, as its length in bytes. An invalid byte is a
// cluster of its own.
size_t grapheme_length(std::string_view text, size_t at);
// The columns a cluster takes on a terminal: 1 or 2, never 0 (a lone combining mark or a
// control code is shown as a glyph of its own).
int cluster_columns(std::string_view cluster);
// The columns of a whole text.
int text_columns(std::string_view text);
// The longest prefix of whole clusters that fits in `columns`.
std::string_view cut_to_columns(std::string_view text, int columns);
// `text` cut to `columns` and padded with blanks to exactly `columns`.
std::string fit_to_columns(std::string_view text, int columns);
// At most `bytes` of `text`, never ending inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, size_t bytes);
// The byte offset of the start of cluster number `index` (0-based), or text.size().
size_t cluster_offset(std::string_view text, size_t index);
// Up to `count` clusters of `text` from cluster `from` (0-based): MID$ by characters.
std::string_view cluster_substr(std::string_view text, size_t from, size_t count);
// How many clusters `text` holds.
size_t cluster_count(std::string_view text);

// Text read from outside in NFC; bytes that are not valid UTF-8 are kept as they are.
std::string to_nfc(std::string_view text);
// The cluster is one character that shown_cluster would give back as it is.
bool plain_character(std::string_view cluster);
// A character's glyph for the terminal: control codes as their code-page-437 symbols, an
// invalid byte as U+FFFD. Whatever comes out is valid UTF-8 with no control byte in it.
std::string shown_cluster(std::string_view cluster);
// A text with each control code (C0 and DEL) as its code-page-437 glyph, all else as it is: a
// line of a file that leaves, which a control byte would break.
std::string with_control_glyphs(std::string_view text);
// A text for a line of standard output: exactly as it is, but control codes as their glyphs
// and invalid bytes as U+FFFD.
std::string printable_text(std::string_view text);
