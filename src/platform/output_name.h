#pragma once

#include <optional>
#include <string>

namespace vorn {

// Where the name of an output leads, before anything is written there.
//
// A name may reach one of the descriptors the program was started with, as /dev/stdout,
// /dev/stderr, /dev/fd/N and /proc/self/fd/N do, and any link that leads to one of them.
// Writing it means writing through that descriptor as the shell opened it (its offset, its
// O_APPEND), never opening anew or replacing what is behind it, which may be a log the shell
// appends to.

// The number of the descriptor `path` reaches; nothing for a name that reaches none. A
// failure to follow its links is raised, naming it `name`: a descriptor is never taken for
// a file on a guess.
std::optional<int> DescriptorNamed(const std::string& path, const std::string& name);

// A descriptor of its own for writing through descriptor `number`: the same open file, its
// offset and flags shared. EBADF (raised) when the program was started without it (one the
// program opened itself, or a stand-in for a closed standard stream, is not the user's), or
// when it is not open for writing.
int DuplicateForWriting(int number, const std::string& name);

// Whether `path` names a terminal, by whatever name: a descriptor that is one, or a terminal
// device. False when it cannot be told; opening the output tells the rest.
bool NamesTerminal(const std::string& path);

// Where a link that leads nowhere (yet) leads: the links followed one by one, however many
// there are in a row; `path` itself when it is no link. The file made there is the one the
// links then reach, as opening the name for writing would have made it.
std::string LinkTarget(const std::string& path, const std::string& name);

}  // namespace vorn
