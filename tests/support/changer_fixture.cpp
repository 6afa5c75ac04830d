#include "support/changer_fixture.hpp"

void write_two_disc_changer(const TempFolder& dir) {
    dir.write("a.bin", raw_ramp(0, 20));
    dir.write("b.bin", raw_ramp(0, 30));
    dir.write("a.cue", "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    dir.write("b.cue",
              "FILE \"b.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n");
}
