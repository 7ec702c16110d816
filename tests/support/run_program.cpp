#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace vorn::testing {

namespace {

// The sanitizers' settings reach the program under test, however bare its environment.
constexpr const char* kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

}  // namespace

std::string VornBinary() { return VORN_BINARY; }

void RunAsOrdinaryUser(RunOptions& options, const std::filesystem::path& directory) {
  if (::geteuid() != 0) return;
  RunAsUser(options, directory, 65534, 65534, {});
}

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

ProgramRun RunVorn(const std::filesystem::path& directory,
                   const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> command = options.prefix;
  command.push_back(options.binary.empty() ? VornBinary() : options.binary);
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "LANG=C.UTF-8"};
  for (const char* name : kPassedThrough) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  environment.insert(environment.end(), options.extra_environment.begin(),
                     options.extra_environment.end());

  std::vector<char*> argv, envp;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Nothing of the test runner's leaks into the program: it starts with three descriptors.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    ::close(pipe_ends[0]);
    throw std::runtime_error("cannot start " + command.front());
  }

  ProgramRun run;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got > 0) {
      run.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace vorn::testing
