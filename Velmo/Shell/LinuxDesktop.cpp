/*
 * Wires the desktop's members together in one constructor: a single connection object is made
 * first and passed to the X11 backends, and the poster goes to both the key sender and the input
 * source.
 */
#include "Velmo/Shell/LinuxDesktop.h"

#include "Velmo/Shell/ProgramEntry.h"
#include "Velmo/Shell/ToolkitConnection.h"

namespace velmo {

// Members are built in the header's declaration order, whatever the order here, so connection must
// stay declared before the members that take it.
LinuxDesktop::LinuxDesktop(VelmoLog& log)
    : connection(std::make_shared<Platform::X11Connection>()), log(log), clock(Time::systemClock()),
      pasteboard(connection), poster(connection),
      sender({pasteboard, poster, queue, log, front, accessibility}), screens(connection),
      input(connection, {.ownKeys = &poster, .marker = KeySender::eventMarker}), primary(connection),
      front(connection), windows(connection), hotKeys(connection),
      // The earlier edition's program is named after its product.
      processes(std::map<std::string, std::string>{{ProgramEntry::earlierEditionIdentifier, "zub"}}),
      windowShapes(std::make_shared<Platform::LinuxWindowShapes>(connection, toolkitConnection())) {}

} // namespace velmo
