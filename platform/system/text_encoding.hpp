#pragma once
// The code pages of text files written outside the program (CUE sheets, LRC files): UTF-8 is
// taken as it is, UTF-16 by its byte-order mark, and anything else is read in the code page that
// rippers and lyric sites of its language used, as uchardet judges it.
#include <string>
#include <string_view>

// The code pages a file that is not UTF-8 may be read in, as iconv names them. Windows-1252 is
// both the commonest and the fallback: every byte of it stands for a character.
extern const char* const CODE_PAGE_FALLBACK;  // "WINDOWS-1252"

// The code page `bytes` were most likely written in, among Windows-1252/1251/1250, Shift-JIS,
// GB18030 (GBK), Big5, EUC-KR and KOI8-R; the fallback when uchardet names none of them.
std::string detect_code_page(std::string_view bytes);
// The name a message shows for a code page ("Shift-JIS", "Windows-1251"; the fallback as
// "Latin-1", which is what most people call it).
std::string code_page_name(const std::string& code_page);
// `bytes` in `code_page` as UTF-8. A byte the code page has no character for makes the whole
// text read as Windows-1252 instead, so nothing is lost.
std::string code_page_to_utf8(std::string_view bytes, const std::string& code_page);
// Windows-1252 as UTF-8; the bytes it leaves undefined become the C1 controls of Latin-1.
std::string windows_1252_to_utf8(std::string_view bytes);
