#pragma once
// charport: asks its questions one after another in plain lines (the answers typed or piped in),
// converts the display adapter's character set, and shows the big-font glyphs or writes them
// as a font file the player loads.
#include <iosfwd>
#include <string>

struct CharportSetup {
    // The console font to read; empty: the Debian console font of the size asked.
    std::string font_file;
    // Answers that come from a pipe are shown after their questions, so the output still reads
    // as a dialogue.
    bool echo_answers = false;
};

// The whole dialogue; the exit status: 0 when the glyphs were shown or the file written, 1 when
// an answer or the console font ended it.
int charport(std::istream& in, std::ostream& out, std::ostream& err, const CharportSetup& setup);
