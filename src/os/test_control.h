// The test-only control: a Unix socket through which an end-to-end test
// drives the running program. It is there only when $FAIRMOOR_TEST_CONTROL
// names the socket's path; without the variable nothing of it exists.
//
// The socket is made with mode 0600, and only in a folder that the user
// owns and that nobody else may write. One connection at a time; each
// command is a line, and each gets one answer line:
//   key NAME [TEXT]  a key pressed and released (SDL scancode names:
//                    "Return", "Space", "A", "Left", "Left_Alt" for
//                    "Left Alt", ...); with TEXT, the
//                    characters it types between the two, as a keyboard
//                    gives a letter
//   keydown NAME     the key goes down (and stays down)
//   keyup NAME       the key comes up
//   text TEXT        characters typed
//   click X Y [right]  a button pressed and released at window coordinates
//   down X Y [right], up X Y [right], move X Y
//   wheel X Y N      the pointer to X Y and the mouse wheel turned N
//                    notches there (positive away from the person: up)
//   close            the window is closed
//   size             "size W H": the window's size, whose pixels the
//                    positions above are in
//   frame            "frame W H", then W x H RGB565 pixels (little-endian)
//                    of the last presented frame ("error no frame" before one)
//   state            "state " and what the program's hook answers
//   press NAME       a click at the point the state names as " @NAME=X,Y"
//                    (in the frame's pixels): a box's button, say
//   advance MS       on the test clock (os/time.h): the program's time goes
//                    on by MS milliseconds; "ok T" with the new time
//   stand MS         on the test clock: the program stands still for MS
//                    milliseconds and goes on, as when stopped (SIGSTOP)
//                    and continued (os/time.h standtestclock); "ok T"
//   time             "time T": the program's time in milliseconds
//   netstall MS      the program's stream sockets go unread for MS
//                    milliseconds of its time (os/socket.h)
//   stick plug AXES BUTTONS HATS
//                    a joystick is plugged in: one of SDL's virtual sticks,
//                    which the program reads through SDL's joystick calls
//                    as it reads a device; "ok N", N naming it below
//   stick axis N A V, stick button N B 0|1, stick hat N H V
//                    stick N's axis A goes to V (-32768..32767), its
//                    button B down (1) or up (0), its hat H to V (SDL_HAT_*)
//   stick pull N     stick N is pulled out
// On the test clock every command first lets the program settle at the
// current time, and input is taken before the answer comes: a press sent
// at time T is handled at T, however slow the machine.
// Others answer "error ...". Input goes in as the SDL events that the
// window thread turns into the program's messages, so that it takes the
// road a person's input takes.
#pragma once
#include <functional>
#include <string>

namespace os {

constexpr const char* TEST_CONTROL_VARIABLE = "FAIRMOOR_TEST_CONTROL";

// Opens the socket and starts the control's thread when the variable is
// set; true when the control runs. A path whose folder is not the user's
// own, or that cannot be bound, is refused with a line on standard error.
bool starttestcontrol();
// Stops the thread, joins it and removes the socket. Also run at exit.
void stoptestcontrol();
bool testcontrolrunning();

// The program's answer to "state". It is asked on the thread that presents
// frames, at each presentation, so that it may look at that thread's data;
// "state" answers what it said last. On the test clock "state" asks it
// afresh, on the control's thread, once the program has settled.
void settestcontrolstate(std::function<std::string()> hook);
// From the display, after each presentation.
void testcontrolpresented();

}  // namespace os
