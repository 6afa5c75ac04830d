#pragma once
// Several releases match the disc: a list in the work area to choose one from (title, artist,
// year, country, format), with Esc for none.
#include <vector>

#include "core/lookup_state.hpp"

struct App;

// The index of the release chosen, or -1 for none. Keeps the panel moving, the clock and the
// play's sequencing going while it waits.
// Up/Down and Enter choose, a digit 1..9 chooses that line, a click chooses the line clicked.
int choose_release(App& app, const std::vector<ReleaseChoice>& releases);
