#pragma once
// The procedures of the player that the dialogs below it must call while they wait: the status
// update that keeps the panel moving, the play's sequencing, and the transport keys the line
// editor takes without leaving its field. The player fills them in when it makes its App.
struct App;

struct PlayerHooks {
    void (*update_status)(App& app) = nullptr;
    // What a pass does for the play whatever the screen shows (the clock, the track followed, the
    // PlayList's and the repeat's sequencing, the end of play), for a dialog that must not stop it.
    void (*keep_playing)(App& app) = nullptr;
    // Alt-Up pause or resume, Alt-Down play, Alt-Left / Alt-Right nudge the position.
    void (*nudge_transport)(App& app, int scan_code) = nullptr;
};
