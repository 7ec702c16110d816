#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <csignal>

#include <cstddef>
#include <ctime>

// Every call the program makes to the host goes through here: one place that retries calls
// interrupted by a signal, and one place for a test to make a call fail. Each function keeps
// the POSIX contract: -1 (or nullptr) with errno set on failure. The one exception is the
// handling of signals (signal_cleanup.cpp): its handlers may only make async-signal-safe
// calls, and it makes them directly.
namespace vorn::sys {

// Files.
int Open(const char* path, int flags, mode_t mode = 0) noexcept;
ssize_t Read(int fd, void* buffer, std::size_t count) noexcept;
// Reads at `offset`, whatever the file's position.
ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) noexcept;
// Writes all `count` bytes unless the host refuses; returns count, or -1 with errno. When
// `accepted` is given it receives how many bytes the host took, also on failure.
ssize_t WriteAll(int fd, const void* buffer, std::size_t count,
                 std::size_t* accepted = nullptr) noexcept;
// The same at `offset`, leaving the file position alone.
ssize_t WriteAllAt(int fd, const void* buffer, std::size_t count, off_t offset) noexcept;
int Close(int fd) noexcept;
int Fsync(int fd) noexcept;
int Fstat(int fd, struct stat* status) noexcept;
int Ftruncate(int fd, off_t length) noexcept;
// Reserves the disk blocks for the first `length` bytes, the file's length unchanged
// (EOPNOTSUPP where the file system cannot).
int Reserve(int fd, off_t length) noexcept;
int Fchmod(int fd, mode_t mode) noexcept;
int Fchown(int fd, uid_t owner, gid_t group) noexcept;
// Extended attributes (ACLs among them) of an open file.
ssize_t ListAttributes(int fd, char* names, std::size_t size) noexcept;
ssize_t GetAttribute(int fd, const char* name, void* value, std::size_t size) noexcept;
int SetAttribute(int fd, const char* name, const void* value, std::size_t size) noexcept;
int RemoveAttribute(int fd, const char* name) noexcept;
// Clears O_NONBLOCK, so that reads wait for data.
int MakeBlocking(int fd) noexcept;
// fcntl's F_GETFD (FD_CLOEXEC) and F_GETFL (the access mode, O_APPEND).
int DescriptorFlags(int fd) noexcept;
int StatusFlags(int fd) noexcept;
// A new descriptor of the same open file (offset and flags shared), closed on exec.
int Duplicate(int fd) noexcept;
// Where in the file the next write of `fd` goes (lseek's SEEK_CUR).
off_t Position(int fd) noexcept;
// Waits until the FIFO `fd` reads from has data, or has had a writer that is gone again; 0,
// or -1 with errno. A read alone would find the end at once while no writer has come yet.
int AwaitWriter(int fd) noexcept;
// Whether a read of `fd` would return at once (data, the end or a failure wait there);
// true when it cannot be told.
bool ReadWouldReturn(int fd) noexcept;

// Names and directories.
int Stat(const char* path, struct stat* status) noexcept;
int Lstat(const char* path, struct stat* status) noexcept;
int Rename(const char* from, const char* to) noexcept;
int Unlink(const char* path) noexcept;
// A regular file of no name in `directory` (O_TMPFILE), which is gone with its last
// descriptor however the program ends, unless LinkDescriptor names it first; -1 with errno.
int OpenUnnamed(const char* directory, int flags, mode_t mode) noexcept;
// Whether OpenUnnamed failed only because the file system, or the host, has no unnamed
// files: a named file is to be made instead.
bool LacksUnnamedFiles(int errno_value) noexcept;
// Gives the unnamed file `fd` the name `path`, which must not exist yet (EEXIST).
int LinkDescriptor(int fd, const char* path) noexcept;
// The path with every link followed (free() it), or nullptr.
char* RealPath(const char* path) noexcept;
// What the symbolic link `path` holds, up to `size` bytes (not ended by NUL); its length.
ssize_t ReadLink(const char* path, char* target, std::size_t size) noexcept;
DIR* OpenDirectory(const char* path) noexcept;
// The next entry, or nullptr: at the end with errno 0, on a failure with errno set.
const dirent* ReadDirectory(DIR* directory) noexcept;
int CloseDirectory(DIR* directory) noexcept;
// The same calls on the entry `name` of the open directory `directory`, a link never
// followed: what the entry itself is, what a link holds, the entry opened (O_NOFOLLOW, so
// that a link there fails with ELOOP), and a directory's listing on its descriptor (taken
// over; CloseDirectory closes it).
int StatEntry(int directory, const char* name, struct stat* status) noexcept;
ssize_t ReadLinkEntry(int directory, const char* name, char* target, std::size_t size) noexcept;
int OpenEntry(int directory, const char* name, int flags) noexcept;
DIR* ListDirectory(int fd) noexcept;
// The descriptor a listing reads, for the calls on its entries.
int DirectoryDescriptor(DIR* directory) noexcept;

// Terminals and pipes.
bool IsTerminal(int fd) noexcept;
// The terminal's height in rows, or 0 when it does not say.
int TerminalRows(int fd) noexcept;
// Whether this process is in the terminal's foreground (true when that cannot be told).
bool InForeground(int fd) noexcept;
// Whether the reading end of the pipe `fd` writes to has been closed: a write would fail.
bool PipeReaderGone(int fd) noexcept;

// Memory.
// Pages of the process's own, zero, for a large buffer (mmap); nullptr with errno.
void* MapMemory(std::size_t bytes) noexcept;
int UnmapMemory(void* memory, std::size_t bytes) noexcept;
// Asks the host for pages of 2 MiB in `memory` where it has them (transparent huge pages,
// MADV_HUGEPAGE); a host that has none refuses, and the pages stay as they were.
int AdviseHugePages(void* memory, std::size_t bytes) noexcept;
// Makes the pages of `memory` ready to be written, the faults of their first writes taken
// now (MADV_POPULATE_WRITE); a host without it refuses, and they are taken as they come.
int PopulatePages(void* memory, std::size_t bytes) noexcept;

// The process and its clock.
// Gives each of descriptors 0, 1 and 2 that the program was started without a stand-in, so
// that no file it opens later becomes standard input, output or error and receives its
// messages. The stand-in faces the wrong way (standard input opened for writing only, the
// other two for reading only), so that using a closed stream still fails as it would have.
void ReserveStandardDescriptors() noexcept;
// Whether descriptor `fd` (0, 1 or 2) is such a stand-in.
bool IsStandIn(int fd) noexcept;
pid_t ProcessId() noexcept;
uid_t EffectiveUser() noexcept;
gid_t EffectiveGroup() noexcept;
int ReadClock(clockid_t clock, timespec* now) noexcept;
// The calling thread's signal mask, as pthread_sigmask: 0, or an errno value.
int SetSignalMask(int how, const sigset_t* signals, sigset_t* before) noexcept;
int LocalTime(time_t seconds, tm* local) noexcept;
// The value of an environment variable, or nullptr.
const char* Environment(const char* name) noexcept;
// The host's words for an errno value.
const char* ErrorDescription(int errno_value) noexcept;
// Takes the character set from the environment's locale; whether it is UTF-8.
bool UseLocaleCharacterSet() noexcept;

}  // namespace vorn::sys
