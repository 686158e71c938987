// Starting the IDE so that it attaches to a process, opening a URL in the web browser and a file
// with the program the desktop associates with it.
//
// Paths and URLs always travel as single argument-vector items, never through a text split again.
// Texts returned are new strings (gen_calloc_fn) owned by the caller; error texts too.
#pragma once

// The directory beside the type-4 installation directory that holds the IDE program.
extern const char *const ut_ide_directory_name;

// Starts the IDE program (null: "talvo" in the IDE directory) with the arguments (null:
// "-sr_private -nosplash -P", split into words) and the process id. False when the program is a
// directory or does not start. For this process's own id, the IDE may trace it, and it waits in a
// busy loop for a while so that the IDE can attach.
bool ut_launch_ide_attach(int pid, const char *program, const char *arguments);
bool ut_launch_ide_attach_self(const char *program, const char *arguments);

// The browser command: "BROWSER" when set and not empty, else xdg-open found on PATH; null with
// *error (when given) set to a new error text when there is neither.
char *ut_get_browser_command(int ignored, char **error);
// The command text with "%1" replaced by the URL, or the URL appended after a blank.
char *ut_browser_command_for(const char *url, char **error, int ignored);
// Starts the browser on the URL (the URL one argument); whether it started.
bool ut_open_url_in_browser(const char *url, char **error, int ignored);
// xdg-open on the path; whether it started.
bool ut_shell_open(const char *path, int ignored1, int ignored2);
