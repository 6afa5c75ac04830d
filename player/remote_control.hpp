#pragma once
// The desktop's remote control (media keys, playerctl, panel widgets) while this player is on
// screen: the drive server hands it what the remote control asks, and it carries that out as its
// own keys would, so that the PlayList, the repeat modes and the pause steps apply.
#include "platform/drives/remote_command.hpp"

struct App;

// Tells the drive server that this player is there and which drive it shows, and sends the
// disc's titles whenever they change (a disc identified, titles typed or looked up).
void tell_drive_server(App& app);
// Sends the disc's titles when they differ from those last sent; also for a batch run.
void send_disc_titles(App& app);
// Takes what the remote control asked since the last pass and carries it out.
void take_remote_commands(App& app);
void run_remote_command(App& app, const RemoteCommand& command);
