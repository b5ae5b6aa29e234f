#pragma once

// The toolkit's own connection to the X server, on which it makes and maps the program's windows:
// nothing where the toolkit runs on another platform (the tests' offscreen one) or before its
// application is made.
//
// Thread contract: main thread only.

struct xcb_connection_t;

namespace velmo {

xcb_connection_t* toolkitConnection();

} // namespace velmo
