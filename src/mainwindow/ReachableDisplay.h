#pragma once
// Whether the display the environment names answers: an X server named by DISPLAY that accepts a
// connection (through the X client library, loaded at run time as the toolkit's own platform
// plugin loads it), or a Wayland compositor listening on the socket WAYLAND_DISPLAY names. A
// display that is named but gone, refuses the connection, or whose client library is missing does
// not answer. Call before the application is made; any thread.

bool DisplayAnswers();
