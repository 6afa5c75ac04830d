#pragma once
// The two procedures of the player that the dialogs below it must call while they wait: the
// status update that keeps the panel moving, and the transport keys the line editor takes
// without leaving its field. The player fills them in when it makes its App.
struct App;

struct PlayerHooks {
    void (*update_status)(App& app) = nullptr;
    // Alt-Up pause or resume, Alt-Down play, Alt-Left / Alt-Right nudge the position.
    void (*nudge_transport)(App& app, int scan_code) = nullptr;
};
