// The message of the last script error, for a caller that reads a file
// outside any script: there a script error ends in fatal("KestScript
// Error"), and the caller names what went wrong with this message.
#pragma once

#include <string>

namespace kest {

struct Channel;

// The message of the last script error raised; "" after clearlasterror.
const std::string& lasterror();
void clearlasterror();

// Why the read of a file from in ended with a failure whose message is
// message: the message itself, or for a script error of the reader or of a
// record ("KestScript Error"), that error's own message and the line the
// reader had come to, which says where in the file it stopped.
std::string readfailure(const std::string& message, const Channel* in);

} // namespace kest
