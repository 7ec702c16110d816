#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace vorn::testing {

namespace {

// The sanitizers' settings reach the program under test, however bare its environment.
constexpr const char* kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                                          "TSAN_OPTIONS"};

}  // namespace

std::string VornBinary() { return VORN_BINARY; }

bool LoadsPreloadedLibraries() {
#ifdef VORN_STATIC_BINARY
  return false;
#else
  return true;
#endif
}

void RunAsOrdinaryUser(RunOptions& options, const std::filesystem::path& directory) {
  if (::geteuid() != 0) return;
  RunAsUser(options, directory, 65534, 65534, {});
}

// Replaces any prefix and binary already in the options. Groups 5 and 7 give "--groups=5,7", and
// an empty list drops the supplementary groups. The closing "--" keeps setpriv from reading the
// program's arguments as its own.
void RunAsUser(RunOptions& options, const std::filesystem::path& directory, int uid, int gid,
               const std::vector<int>& groups) {
  std::string group_list;
  for (const int group : groups)
    group_list += (group_list.empty() ? "" : ",") + std::to_string(group);
  options.prefix = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                    groups.empty() ? "--clear-groups" : "--groups=" + group_list, "--"};
  options.binary = (directory / "vorn").string();
  std::filesystem::copy_file(VornBinary(), options.binary,
                             std::filesystem::copy_options::overwrite_existing);
  ::chmod(options.binary.c_str(), 0755);
}

VornProcess::VornProcess(const std::filesystem::path& directory,
                         const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> command = options.prefix;
  command.push_back(options.binary.empty() ? VornBinary() : options.binary);
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "LANG=C.UTF-8"};
  for (const char* name : kPassedThrough) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  // An entry of the test's own replaces one passed through.
  for (const std::string& entry : options.extra_environment) {
    // The name keeps its '=', so an entry for LANG does not also remove one for LANGUAGE. PATH and
    // LANG above can be replaced in the same way.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment, [&](const std::string& old) { return old.starts_with(name); });
    environment.push_back(entry);
  }

  // These arrays point into the strings of command and environment, so neither vector may change
  // from here until the spawn.
  std::vector<char*> argv, envp;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // An end left at -1 was never made, and the code below tests for that before closing. O_CLOEXEC
  // keeps these pipes out of other programs started meanwhile, which could otherwise hold a write
  // end open and delay end of file.
  int output_ends[2], error_ends[2] = {-1, -1}, input_ends[2] = {-1, -1};
  if (::pipe2(output_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (options.separate_error && ::pipe2(error_ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (options.input && ::pipe2(input_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // File actions run in the order they were added, so the pipe ends must be copied to 0, 1 and 2
  // before everything from 3 up is closed.
  posix_spawn_file_actions_adddup2(&actions, output_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(
      &actions, options.separate_error ? error_ends[1] : output_ends[1], STDERR_FILENO);
  if (options.input) {
    posix_spawn_file_actions_adddup2(&actions, input_ends[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // Nothing of the test runner's leaks into the program: it starts with three descriptors.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The program starts with every signal at its default, whatever this process ignores (a
  // closed pipe among them, so that a program that stops reading its input cannot end
  // the tests).
  std::signal(SIGPIPE, SIG_IGN);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all{};
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Blocked signals survive an exec just as ignored ones do, so the child also gets an empty mask.
  // Neither setting takes effect without its flag below.
  sigset_t none{};
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int spawned = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output_ends[1]);
  // The child's ends must be closed here too. With a write end still open in this process, Wait
  // would never see end of file, and with the input's read end open, the feeder would not notice
  // that the program had gone.
  if (error_ends[1] >= 0) ::close(error_ends[1]);
  if (input_ends[0] >= 0) ::close(input_ends[0]);
  output_ = output_ends[0];
  error_ = error_ends[0];
  if (spawned != 0) {
    if (input_ends[1] >= 0) ::close(input_ends[1]);
    throw std::runtime_error("cannot start " + command.front());
  }
  if (options.input) {
    // Feeding needs a thread because a pipe holds a limited amount: a large input written here
    // could block while the program itself blocks on output nobody is reading yet. The bytes are
    // copied in, so the options need not outlive the constructor. Closing the descriptor gives the
    // program its end of input.
    feeder_ = std::thread([fd = input_ends[1], bytes = *options.input] {
      std::size_t sent = 0;
      while (sent < bytes.size()) {
        const ssize_t got = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the program stopped reading
        sent += static_cast<std::size_t>(got);
      }
      ::close(fd);
    });
  }
}

// Blocks until the program ends, if the test has not waited already. The feeder must be joined
// before its member is destroyed, since destroying a joinable thread ends the process.
VornProcess::~VornProcess() { Wait(); }

void VornProcess::CloseOutput() {
  // The -1 left behind makes a second call harmless and tells Wait to leave this pipe out.
  if (output_ >= 0) ::close(std::exchange(output_, -1));
}

ProgramRun VornProcess::Wait() {
  // The child can be reaped only once, so later calls return the stored result.
  if (result_) return *result_;
  ProgramRun run;
  // Both pipes are read as they fill, so that neither can hold the program up.
  std::vector<pollfd> ends;
  if (output_ >= 0) ends.push_back({output_, POLLIN, 0});
  if (error_ >= 0) ends.push_back({error_, POLLIN, 0});
  char buffer[65536];
  while (!ends.empty()) {
    if (::poll(ends.data(), ends.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < ends.size();) {
      // A hang-up also sets revents, so a closed pipe is read too; that read returns 0 and drops
      // the entry.
      if (ends[i].revents == 0) {
        ++i;
        continue;
      }
      const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (ends[i].fd == output_ ? run.output : run.error)
            .append(buffer, static_cast<std::size_t>(got));
        ++i;
      } else if (got < 0 && errno == EINTR) {
        ++i;
      } else {
        // The next entry moves into position i, so i stays as it is.
        ends.erase(ends.begin() + static_cast<long>(i));
      }
    }
  }
  CloseOutput();
  if (error_ >= 0) ::close(std::exchange(error_, -1));
  // Joined only after the output is drained: a program stuck on a full output pipe would not read
  // its input, and the feeder would never finish.
  if (feeder_.joinable()) feeder_.join();
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by signal 11 gives 139.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result_ = run;
  return run;
}

ProgramRun RunVorn(const std::filesystem::path& directory,
                   const std::vector<std::string>& arguments, const RunOptions& options) {
  return VornProcess(directory, arguments, options).Wait();
}

}  // namespace vorn::testing
