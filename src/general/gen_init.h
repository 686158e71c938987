// Start-up and shut-down of the general library and argument files. (Machine queries:
// general/gen_machine.h; gen_file_size: general/gen_file.h.)
//
// Start-up sets the program path and name (the prefix of every diagnostic), processes the switch
// arguments once, looks up the trace buffer once and turns view paths on. It may run more than
// once (a second service in one library): the program path and name are then replaced.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "general/gen_file.h"
#include "general/gen_machine.h"

// View-path modes of the start-up.
enum { GEN_VP_OFF = 0, GEN_VP_SLOW = 1, GEN_VP_FAST = 2 };

// Trace logging has started: the trace buffer is not looked up again. A hosted service's entry
// point sets it before gen_init_service.
extern unsigned char gen_log_started;

// Start-up of a program: switch arguments are removed from argv (*argc drops).
void gen_init(int *argc, char **argv, int file_flag, int viewpath_mode);
// Start-up of a library loaded by a host, with the library's own path as the program path.
void gen_init_service(const char *program_path, int file_flag, int viewpath_mode);
// The steps both share; is_program changes nothing.
void gen_init_common(int is_program, int *argc, char **argv, int file_flag, int viewpath_mode);
// Library shut-down; runs once, every step traced under "indgeninit".
void gen_destruct(void);

// Connections to the file layer and the view paths (tests replace them); a null hook does nothing.
extern void (*gen_init_viewpathing_hook)(int mode);                          // turn view paths on/off
extern void (*gen_init_file_hook)(const char *program_path, int file_flag);  // file-layer start-up
extern void (*gen_destruct_zeb_hook)(void);                                  // file-layer shut-down
extern void (*gen_destruct_vp_cleanup_hook)(void);                           // free view-path state

// Path of the running executable (new string), null when the platform cannot tell.
char *gen_executable_path(void);

// ---- Argument files ----
// An argument "@@name" stands for the lines of the file name, one argument per line (leading
// blank space skipped, empty lines dropped). "-remove_atatfile" anywhere in the vector or the file
// is dropped and the file is deleted after reading.
//
// The vector for the "@@" argument at *index: a new null-terminated array holding the other
// arguments (the same strings) and the file's lines (new strings); *argc becomes its count and
// *index the last inserted argument. Null, with nothing changed, when the file cannot be read.
char **gen_read_atat_file(const char *file, char **argv, int *index, int *argc);
// Expands every "@@" argument from element 1 on (inserted lines are not expanded again); returns
// argv itself when there is none. Intermediate arrays are freed, argv never is.
char **gen_expand_atat_args(char **argv, int argc, int *new_argc);
// When the arguments of the null-terminated list (each counted with its terminator) total limit
// bytes or more and the list is not empty, writes "-remove_atatfile" and every argument, one a
// line, into a new temporary file, frees the list's strings and leaves the list as
// ["@@" + file name, null]; returns that argument. Otherwise (an empty list even at limit 0) the
// list is left alone and the result is null. Failing to create the file stops the process (exit
// code 1). Arguments that are empty, begin with blank space or hold a line end do not survive the
// round trip.
const char *gen_write_atat_file(char **list, size_t limit);

// ---- Test support ----
// Forgets that the switch arguments were processed, that logging started and that shut-down ran.
void gen_init_test_reset(void);
