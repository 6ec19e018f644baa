#pragma once
// The smoke run: the register started without a person, its boxes answered by script, up to the
// idle main window, whose picture it writes.

#include <string>

class CTandor2App;

// Starts the application for a smoke run: it agrees to create a missing database and takes note of
// the message that it was. The window system runs in test mode for the scripted boxes, but on the
// system's clock, so whatever the start stores (the first working period, the day of work) carries
// the real date. 0 when the main window came up and its picture was written.
int RunSmoke(CTandor2App& app, const std::string& picture);
