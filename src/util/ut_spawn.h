// Child processes with redirected standard handles and added environment variables.
//
// Channels stored through the out pointers are new UTChannel objects owned by the caller (null when
// not asked for). A process handle is the child's pid (0 when none). Added variables come first in
// the child's environment and each name is there once: an inherited entry of that name is dropped.
#pragma once
#include <stdio.h>

class UTChannel;
class UTStringList;

// Starts argv (with dash, argv[0] begins with a '-' that is not part of the program path) with pipes
// for the standard handles asked for; with merge its standard error is its standard output and
// *stderr_channel becomes null. names and values (null or empty: none) are added to its
// environment. True when the child runs; on failure nothing is left open.
bool ut_spawn_redirected(char *const *argv, const char *directory, int *process, UTChannel **stdin_channel,
                         UTChannel **stdout_channel, UTChannel **stderr_channel, bool merge, bool dash,
                         const UTStringList *names, const UTStringList *values);
bool ut_spawn_redirected_ex(char *const *argv, int count, int *process, UTChannel **stdin_channel,
                            UTChannel **stdout_channel, UTChannel **stderr_channel, bool merge,
                            const char *directory, bool dash, const UTStringList *names,
                            const UTStringList *values);
// Splits the line (ut_split_command_line) and starts it; false when it has no word.
bool ut_spawn_command_line(const char *command_line, int *process, UTChannel **stdin_channel,
                           UTChannel **stdout_channel, UTChannel **stderr_channel, bool merge,
                           const char *directory);
// Starts the command line with its standard output and/or error on the stream (flushed first; with
// unbuffered its buffering is turned off) and, when asked for, a pipe for its standard input. The
// directory becomes the child's working directory. False without a stream or command.
bool ut_run_with_output_stream(const char *command_line, int *process, UTChannel **input,
                               bool stdout_to_stream, bool stderr_to_stream, FILE *stream, bool unbuffered,
                               const char *directory);
// The same with a file opened for appending (null: this process's standard output); false when
// the file cannot be opened.
bool ut_run_with_output_file(const char *command_line, int *process, UTChannel **input, bool stdout_to_file,
                             bool stderr_to_file, const char *file_name, bool unbuffered,
                             const char *directory);
