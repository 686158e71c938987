// Redirected child processes.
#include "util/ut_spawn.h"

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_viewpath.h"
#include "util/ut_argv.h"
#include "util/ut_channel.h"
#include "util/ut_list.h"
#include "util/ut_process.h"

extern char **environ;

namespace {

// Pipe ends made for one start; whatever is not handed out is closed on destruction.
struct PipeEnds {
  int parent[3] = {-1, -1, -1};  // kept by the parent: stdin's write end, stdout's and stderr's read ends
  int child[3] = {-1, -1, -1};   // the child's standard handles
  ~PipeEnds() {
    for (int i = 0; i < 3; ++i) {
      if (parent[i] >= 0)
        close(parent[i]);
      if (child[i] >= 0)
        close(child[i]);
    }
  }
  bool make(int which) {
    int write_end, read_end;
    if (ut_make_pipe_pair(&write_end, &read_end) != 0)
      return false;
    parent[which] = which == 0 ? write_end : read_end;
    child[which] = which == 0 ? read_end : write_end;
    return true;
  }
  UTChannel *take(int which) {
    UTChannel *channel = new UTChannel(parent[which], false);
    parent[which] = -1;
    return channel;
  }
};

std::string name_of(const char *entry) {
  const char *equals = strchr(entry, '=');
  return equals ? std::string(entry, static_cast<size_t>(equals - entry)) : std::string(entry);
}

// The added variables, each name once (a later value replaces an earlier one), then the inherited
// entries whose names were not added.
std::vector<std::string> environment_with(const UTStringList *names, const UTStringList *values) {
  std::vector<std::string> added;
  const UTStringListNode *value = values ? values->first : nullptr;
  for (const UTStringListNode *name = names->first; name; name = name->next) {
    std::string entry = std::string(name->item.c_str() ? name->item.c_str() : "") + "=" +
                        (value && value->item.c_str() ? value->item.c_str() : "");
    std::string key = name_of(entry.c_str());
    bool replaced = false;
    for (std::string &old : added)
      if (name_of(old.c_str()) == key) {
        old = entry;
        replaced = true;
      }
    if (!replaced)
      added.push_back(entry);
    value = value ? value->next : nullptr;
  }
  std::vector<std::string> all = added;
  for (char **entry = environ; entry && *entry; ++entry) {
    std::string key = name_of(*entry);
    bool shadowed = false;
    for (const std::string &mine : added)
      shadowed = shadowed || name_of(mine.c_str()) == key;
    if (!shadowed)
      all.push_back(*entry);
  }
  return all;
}

}  // namespace

bool ut_spawn_redirected_ex(char *const *argv, int, int *process, UTChannel **stdin_channel,
                            UTChannel **stdout_channel, UTChannel **stderr_channel, bool merge,
                            const char *directory, bool dash, const UTStringList *names,
                            const UTStringList *values) {
  if (process)
    *process = 0;
  if (merge && stderr_channel) {
    *stderr_channel = nullptr;
    stderr_channel = nullptr;
  }
  if (!argv || !argv[0])
    return false;
  PipeEnds ends;
  UTChannel **wanted[3] = {stdin_channel, stdout_channel, stderr_channel};
  for (int i = 0; i < 3; ++i)
    if (wanted[i] && !ends.make(i))
      return false;
  int standard[3] = {ends.child[0], ends.child[1], ends.child[2]};
  if (merge && standard[1] >= 0)
    standard[2] = standard[1];
  const char *program = dash && argv[0][0] == '-' ? argv[0] + 1 : argv[0];
  int started;
  if (names && names->count > 0) {
    std::vector<std::string> strings = environment_with(names, values);
    std::vector<char *> envp;
    for (std::string &entry : strings)
      envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    started = gen_spawn_argv_env(program, argv, directory, process, standard, envp.data());
  } else {
    started = gen_spawn_argv_env(program, argv, directory, process, standard, nullptr);
  }
  if (!started)
    return false;
  for (int i = 0; i < 3; ++i)
    if (wanted[i])
      *wanted[i] = ends.take(i);
  return true;
}

bool ut_spawn_redirected(char *const *argv, const char *directory, int *process, UTChannel **stdin_channel,
                         UTChannel **stdout_channel, UTChannel **stderr_channel, bool merge, bool dash,
                         const UTStringList *names, const UTStringList *values) {
  return ut_spawn_redirected_ex(argv, -1, process, stdin_channel, stdout_channel, stderr_channel, merge,
                                directory, dash, names, values);
}

bool ut_spawn_command_line(const char *command_line, int *process, UTChannel **stdin_channel,
                           UTChannel **stdout_channel, UTChannel **stderr_channel, bool merge,
                           const char *directory) {
  int count = 0;
  char **argv = ut_split_command_line(command_line, &count, false, false);
  if (process)
    *process = 0;
  if (!argv)
    return false;
  bool started = ut_spawn_redirected_ex(argv, count, process, stdin_channel, stdout_channel, stderr_channel,
                                        merge, directory, false, nullptr, nullptr);
  ut_free_argv(argv);
  return started;
}

bool ut_run_with_output_stream(const char *command_line, int *process, UTChannel **input,
                               bool stdout_to_stream, bool stderr_to_stream, FILE *stream, bool unbuffered,
                               const char *directory) {
  if (process)
    *process = 0;
  if (input)
    *input = nullptr;
  if (!stream || !command_line || !*command_line)
    return false;
  if (unbuffered)
    setvbuf(stream, nullptr, _IONBF, 0);
  fflush(stream);  // what the stream holds goes before the child's output
  PipeEnds ends;
  if (input && !ends.make(0))
    return false;
  int fd = fileno(stream);
  int saved_hide = gen_set_hide_console(1);
  int started = gen_run_command_line_in(command_line, directory, process, ends.child[0],
                                        stdout_to_stream ? fd : -1, stderr_to_stream ? fd : -1, 8);
  gen_set_hide_console(saved_hide);
  if (!started)
    return false;
  if (input)
    *input = ends.take(0);
  return true;
}

bool ut_run_with_output_file(const char *command_line, int *process, UTChannel **input, bool stdout_to_file,
                             bool stderr_to_file, const char *file_name, bool unbuffered,
                             const char *directory) {
  FILE *stream = file_name ? gen_vp_fopen(file_name, "at+") : stdout;
  if (!stream) {
    if (process)
      *process = 0;
    return false;
  }
  bool started = ut_run_with_output_stream(command_line, process, input, stdout_to_file, stderr_to_file,
                                           stream, unbuffered, directory);
  if (file_name)
    fclose(stream);
  return started;
}
